#include "app/uSkinBackdrop.h"

#include "app/uQtImage.h"
#include "platform/uQtPlatform.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace kv {

namespace {

QFont ClockFont(const TSkinClock& clock) {
  QFont font(QtText(clock.FontName));
  if (clock.FontSize > 0)
    font.setPointSize(clock.FontSize);
  else if (clock.FontHeight != 0)
    font.setPixelSize(std::abs(clock.FontHeight));
  font.setBold((clock.FontStyle & 1) != 0);
  font.setItalic((clock.FontStyle & 2) != 0);
  font.setUnderline((clock.FontStyle & 4) != 0);
  font.setStrikeOut((clock.FontStyle & 8) != 0);
  return font;
}

} // namespace

TSkinBackdrop::TSkinBackdrop(QWidget* parent) : QWidget(parent) {
  setObjectName("ImageBack");
}

void TSkinBackdrop::SetSkin(const TBitmap32& picture, const std::vector<TSkinClock>& clocks) {
  FPicture = picture.Empty() ? QImage() : QtImage(picture);
  FClocks.clear();
  for (const TSkinClock& clock : clocks) {
    const QFont font = ClockFont(clock);
    // Placed as if the text were "88:88:88", so that the digits stay put as they change.
    const QFontMetrics metrics(font);
    const TPoint at = ClockTextPosition(clock.Bounds, metrics.horizontalAdvance(kvClockSample),
                                        metrics.boundingRect(kvClockSample).height());
    FClocks.push_back(
        {QRect(clock.Bounds.Left, clock.Bounds.Top, clock.Bounds.Width(), clock.Bounds.Height()),
         clock.Background.Empty() ? QImage() : QtImage(clock.Background), font,
         QColor::fromRgb(clock.FontColor & 0xFFFFFFu), QPoint(at.X, at.Y + metrics.ascent())});
  }
  update();
}

void TSkinBackdrop::SetClockText(const QString& text) {
  if (text == FClockText) return;
  FClockText = text;
  for (const TClock& clock : FClocks) update(clock.Bounds);
}

void TSkinBackdrop::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
  for (const TClock& clock : FClocks) {
    if (!clock.Background.isNull()) painter.drawImage(clock.Bounds.topLeft(), clock.Background);
    painter.setFont(clock.Font);
    painter.setPen(clock.Colour);
    painter.setClipRect(clock.Bounds);
    painter.drawText(clock.TextOrigin, FClockText);
    painter.setClipping(false);
  }
}

void TSkinBackdrop::mousePressEvent(QMouseEvent* event) {
  FGrip = event->position().toPoint() + mapTo(window(), QPoint(0, 0));
  QWidget::mousePressEvent(event);
}

void TSkinBackdrop::mouseMoveEvent(QMouseEvent* event) {
  // Only the borderless skin window is moved this way; a framed window has its title bar.
  if (HasSkin() && (event->buttons() & Qt::LeftButton))
    window()->move(event->globalPosition().toPoint() - FGrip);
  QWidget::mouseMoveEvent(event);
}

} // namespace kv

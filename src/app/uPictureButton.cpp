#include "app/uPictureButton.h"

#include "app/uQtImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace kv {

TPictureButton::TPictureButton(const TSkinButton& button, QWidget* parent)
    : QWidget(parent), FOnPress(button.OnPress), FHasCommand(button.Script.has_value()) {
  for (std::size_t i = 0; i < FPictures.size(); ++i) FPictures[i] = QtImage(button.Pictures[i], true);
  setGeometry(button.Bounds.Left, button.Bounds.Top, button.Bounds.Width(), button.Bounds.Height());
  setObjectName(QString("ImageButton%1").arg(button.ID));
  setAttribute(Qt::WA_Hover);
}

int TPictureButton::PictureShown() const {
  return FPressed ? 2 : FHot ? 1 : 0;
}

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPictures[static_cast<std::size_t>(PictureShown())]);
}

void TPictureButton::enterEvent(QEnterEvent* event) {
  FHot = true;
  update();
  QWidget::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent* event) {
  FHot = false;
  update();
  QWidget::leaveEvent(event);
}

void TPictureButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FPressed = true;
  repaint();
  if (FOnPress && FHasCommand && OnCommand) OnCommand();
}

void TPictureButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FPressed) return;
  FPressed = false;
  const bool over = rect().contains(event->position().toPoint());
  FHot = over;
  update();
  // The command may take this button away with the skin: nothing of it is touched afterwards.
  if (over && !FOnPress && FHasCommand && OnCommand) OnCommand();
}

} // namespace kv

#include "app/uWindowStyle.h"

#include "app/uBannerPanel.h"
#include "app/uQtPaintBox.h"
#include "app/uSkinBackdrop.h"

#include <QImage>

#include <cstring>

namespace kv {

QRegion QtRegion(const TWindowRegion& region) {
  std::vector<QRect> rects;
  rects.reserve(region.Rects.size());
  for (const TRect& r : region.Rects) rects.emplace_back(r.Left, r.Top, r.Width(), r.Height());
  QRegion result;
  // The rectangles come in rows from the top, left to right, without overlap: as the region stores them.
  if (!rects.empty()) result.setRects(rects.data(), static_cast<int>(rects.size()));
  return result;
}

TWindowStyle::TWindowStyle(TParts parts, const TTimerFactory& threadTimers)
    : FParts(parts), FCurtainWindow(std::make_unique<TfmCurtain>()),
      FCurtain(std::make_unique<TCurtain>(*FCurtainWindow, threadTimers)) {
  // The menu bar faded out is hidden once the curtain has faded in over it.
  FCurtain->OnFinished = [this](TCurtain& curtain) {
    if (curtain.Mode == kvCurtainFadeIn && FFadingBar) FFadingBar->hide();
  };
}

TWindowStyle::~TWindowStyle() = default;

void TWindowStyle::SetFrameless(bool frameless) {
  QMainWindow& window = *FParts.Window;
  if (window.windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
  const bool shown = window.isVisible();
  window.setWindowFlag(Qt::FramelessWindowHint, frameless);
  // A change of flags hides the window.
  if (shown) window.show();
}

void TWindowStyle::FreeButtons() {
  for (const QPointer<TPictureButton>& button : FButtons)
    if (button) button->deleteLater();
  FButtons.clear();
}

void TWindowStyle::Reset() {
  QMainWindow& window = *FParts.Window;
  FreeButtons();
  FSkin.reset();
  FParts.Backdrop->ClearSkin();
  window.clearMask();
  if (window.isFullScreen()) window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
  SetFrameless(false);
  window.menuBar()->show();
  window.statusBar()->show();
  delete FFadingBar.data();
  delete FClockEntry.data();
  if (FParts.Column->indexOf(FParts.PlayingArea) < 0) FParts.Column->addWidget(FParts.PlayingArea, 1);
  FParts.PlayingArea->SetAlign(alClient);
  FParts.Window->setMinimumSize(0, 0);
  FParts.Window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TWindowStyle::ApplySkin(TSkinLayout layout) {
  QMainWindow& window = *FParts.Window;
  window.statusBar()->hide();
  FParts.Banners->hide();
  SetFrameless(true);
  window.menuBar()->hide();
  if (!layout.Picture.Empty()) {
    const QSize size(layout.Picture.Width(), layout.Picture.Height());
    window.setMask(QtRegion(layout.Region));
    window.setFixedSize(size);
    FParts.Backdrop->SetSkin(layout.Picture, layout.Clocks);
  } else {
    FParts.Backdrop->SetSkin(TBitmap32(), {});
  }
  if (layout.PlayingArea) {
    const TRect& area = *layout.PlayingArea;
    FParts.Column->removeWidget(FParts.PlayingArea);
    FParts.PlayingArea->SetAlign(alNone);
    FParts.PlayingArea->SetBounds(area.Left, area.Top, area.Width(), area.Height());
  }
  FreeButtons();
  for (const TSkinButton& record : layout.Buttons) {
    auto* button = new TPictureButton(record, FParts.Backdrop);
    const uint32_t id = record.ID;
    button->OnCommand = [this, id, button] {
      if (!FSkin || !OnButtonCommand) return;
      for (const TSkinButton& b : FSkin->Buttons)
        if (b.ID == id) {
          // A copy: the command may apply another skin and free this one.
          const TSkinButton pressed = b;
          OnButtonCommand(pressed, button);
          return;
        }
    };
    button->show();
    button->raise();
    FButtons.emplace_back(button);
  }
  FSkin = std::move(layout);
}

void TWindowStyle::SetFullScreen(bool toolbarShown, const QRect& screen) {
  QMainWindow& window = *FParts.Window;
  window.statusBar()->hide();
  SetFrameless(true);
  window.setGeometry(screen);
  window.setWindowState(window.windowState() | Qt::WindowFullScreen);
  if (toolbarShown) {
    window.menuBar()->show();
    FClockEntry = window.menuBar()->addAction("00:00:00");
    return;
  }
  // The menu bar lies over the playing area, hidden until the pointer rests at the top: the board keeps its
  // size when it shows. Its entries are the window's own.
  window.menuBar()->hide();
  auto* bar = new QMenuBar(FParts.Backdrop);
  bar->setObjectName("FadingMenuBar");
  bar->setStyleSheet(window.menuBar()->styleSheet());
  bar->addActions(window.menuBar()->actions());
  bar->setGeometry(0, 0, screen.width(), bar->sizeHint().height());
  bar->hide();
  FFadingBar = bar;
}

void TWindowStyle::FadeOver(uint8_t mode) {
  QMenuBar& bar = *FFadingBar;
  const QRect covered(0, 0, bar.width(), bar.height());
  const QImage under = FParts.PlayingArea->grab(covered.translated(-FParts.PlayingArea->pos()))
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  TBitmap32 copy(under.width(), under.height());
  for (int y = 0; y < under.height(); ++y)
    std::memcpy(copy.ScanLine(y), under.constScanLine(y), static_cast<std::size_t>(under.width()) * 4);
  FCurtainWindow->move(bar.mapToGlobal(QPoint(0, 0)));
  FCurtain->Mode = mode;
  FCurtain->SetPicture(copy);
  FCurtain->StartFade();
}

void TWindowStyle::ShowToolbarFaded() {
  if (!FFadingBar) return;
  // Over the top of the playing area, wherever the banner strip has put it.
  const QRect area = FParts.PlayingArea->geometry();
  FFadingBar->setGeometry(area.x(), area.y(), area.width(), FFadingBar->sizeHint().height());
  FFadingBar->show();
  FFadingBar->raise();
  // What lay under the bar fades away over it: the bar seems to fade in.
  FadeOver(kvCurtainFadeOut);
}

void TWindowStyle::HideToolbarFaded() {
  if (!FFadingBar) return;
  // What lies under the bar fades in over it; the bar goes when the curtain is done.
  FadeOver(kvCurtainFadeIn);
}

void TWindowStyle::SetClockText(const QString& text) {
  FParts.Backdrop->SetClockText(text);
  if (FClockEntry) FClockEntry->setText(text);
}

} // namespace kv

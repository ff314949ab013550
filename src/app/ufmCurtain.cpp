#include "app/ufmCurtain.h"

#include "app/uQtImage.h"

#include <QPainter>

namespace kv {

TfmCurtain::TfmCurtain(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
  setObjectName("fmCurtain");
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(327, 52);
}

void TfmCurtain::ShowPicture(const TBitmap32& picture) {
  FPicture = QtImage(picture);
  resize(picture.Width(), picture.Height());
  update();
}

void TfmCurtain::SetAlpha(uint8_t alpha) {
  setWindowOpacity(alpha / 255.0);
}

void TfmCurtain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, FPicture);
}

} // namespace kv

#include "app/uKVBGVFormPlayer.h"

#include "app/uModalDialog.h"
#include "app/uQtImage.h"
#include "platform/uQtPlatform.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace kv {

TKVBGVFormPlayer::TKVBGVFormPlayer(bool closeOnInput, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FCloseOnInput(closeOnInput) {
  setObjectName(closeOnInput ? "AboutPlayer" : "SplashPlayer");
  // What lies behind shows through wherever the frame is see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating, !closeOnInput);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { NextFrame(); });
}

TKVBGVFormPlayer::~TKVBGVFormPlayer() = default;

void TKVBGVFormPlayer::Play(const TKVBGVClass& stored) {
  Stop();
  FAnimation.LoadFrom(stored);
  FPlayer = std::make_unique<TKVBGVFramePlayer>(FAnimation, FCloseOnInput);
  if (FPlayer->FrameCount() == 0 || FPlayer->FrameWidth() <= 0 || FPlayer->FrameHeight() <= 0) {
    FPlayer.reset();
    return;
  }
  setFixedSize(FPlayer->FrameWidth(), FPlayer->FrameHeight());
  CentreOnScreen(*this);
  // A display that does not blend see-through windows shows what lay behind as it was when play began.
  FUnderlay = {};
  if (!DesktopBlendsTranslucentWindows())
    if (QScreen* screen = QGuiApplication::primaryScreen())
      FUnderlay = screen->grabWindow(0, x(), y(), width(), height());
  FFrame = -1;
  NextFrame();
  show();
  if (FCloseOnInput) {
    raise();
    activateWindow();
    setFocus();
  }
  FTimer.start(FPlayer->FrameDelay());
}

void TKVBGVFormPlayer::Stop() {
  FTimer.stop();
  const bool wasShown = isVisible();
  hide();
  if (wasShown && OnStopped) OnStopped();
}

void TKVBGVFormPlayer::NextFrame() {
  if (!FPlayer) return;
  // The last frame stays.
  if (FFrame + 1 >= FPlayer->FrameCount()) {
    FTimer.stop();
    return;
  }
  ++FFrame;
  FPlayer->DrawFrame(FFrame, FSurface);
  FImage = QtImage(FSurface, true);
  update();
}

void TKVBGVFormPlayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (!FUnderlay.isNull()) {
    painter.drawPixmap(0, 0, FUnderlay);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  painter.drawImage(0, 0, FImage);
}

void TKVBGVFormPlayer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && FPlayer && FPlayer->KeyPressed(27)) Stop();
}

void TKVBGVFormPlayer::mousePressEvent(QMouseEvent*) {
  if (FPlayer && FPlayer->Clicked()) Stop();
}

} // namespace kv

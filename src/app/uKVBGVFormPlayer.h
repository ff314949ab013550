// The form player: an animation of the package in a borderless window with per-pixel alpha, centred on the
// screen, its frames drawn one after another at the animation's pace. The About box's player closes on
// Escape or a click; the splash screen's stays until it is stopped.
#pragma once

#include "gui/uBitmap32.h"
#include "script/uKVBGVItems.h"
#include "script/uKVBGVPlayer.h"

#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kv {

class TKVBGVFormPlayer : public QWidget {
public:
  explicit TKVBGVFormPlayer(bool closeOnInput, QWidget* parent = nullptr);
  ~TKVBGVFormPlayer() override;

  // Shows the animation's first frame centred on the screen and plays on; an animation without items shows
  // nothing. Raises kv::Exception when its stream cannot be read.
  void Play(const TKVBGVClass& stored);
  void Stop();
  bool Playing() const { return isVisible(); }
  int32_t FrameShown() const { return FFrame; }
  // Told when the window closes (by Stop, Escape or a click).
  std::function<void()> OnStopped;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void NextFrame();

  bool FCloseOnInput;
  TKVBGVAnimation FAnimation;
  std::unique_ptr<TKVBGVFramePlayer> FPlayer;
  TBitmap32 FSurface;
  QImage FImage;
  // What lay behind the window, where the display does not blend it in by itself.
  QPixmap FUnderlay;
  QTimer FTimer;
  int32_t FFrame = -1;
};

} // namespace kv

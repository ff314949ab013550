// The curtain: a borderless window that shows one picture and fades it in or out over about 0.4 s (13 ticks
// of 30 ms), then closes itself and says it has finished. The full-screen window lays a copy of the menu
// bar's pixels over the screen and lets the curtain fade that copy, so that the menu bar seems to fade. The
// fading is worked out here; the window itself (its picture, alpha, showing and closing) is ICurtainWindow.
#pragma once

#include "gui/uBitmap32.h"
#include "platform/uTimer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kv {

class ICurtainWindow {
public:
  virtual ~ICurtainWindow() = default;
  // Shows a copy of the picture at the picture's size.
  virtual void ShowPicture(const TBitmap32& picture) = 0;
  // Whole-window alpha, 0 transparent to 255 opaque.
  virtual void SetAlpha(uint8_t alpha) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;
};

// Modes: fading out (opaque to transparent) and fading in; any other mode leaves the curtain inert.
inline constexpr uint8_t kvCurtainFadeOut = 0;
inline constexpr uint8_t kvCurtainFadeIn = 1;
inline constexpr int32_t kvCurtainTick = 30; // milliseconds

class TCurtain {
public:
  // The window and the timer factory (a thread timer's ticks arrive on the user-interface thread) must
  // outlive the curtain.
  TCurtain(ICurtainWindow& window, const TTimerFactory& timers);

  uint8_t Mode = kvCurtainFadeOut;
  // Called once at the end of each fade that runs to its end, with the curtain.
  std::function<void(TCurtain& curtain)> OnFinished;

  void SetPicture(const TBitmap32& picture);
  // Starts a fade from the mode's first alpha (254 out, 1 in), also over one that runs, and shows the window.
  void StartFade();
  // One tick: the alpha moves by 20 until its limit, the tick after that closes the window and finishes.
  void FadeStep();

  uint8_t Alpha() const { return FAlpha; }
  bool Fading() const { return FTimer->Enabled(); }

private:
  ICurtainWindow& FWindow;
  std::unique_ptr<TTimer> FTimer;
  uint8_t FAlpha = 255;
};

} // namespace kv

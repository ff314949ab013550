#include "script/uCurtain.h"

namespace kv {

TCurtain::TCurtain(ICurtainWindow& window, const TTimerFactory& timers)
    : FWindow(window), FTimer(CreateTimer(timers)) {
  FTimer->SetInterval(kvCurtainTick);
  FTimer->OnTimer = [this] { FadeStep(); };
}

void TCurtain::SetPicture(const TBitmap32& picture) {
  FWindow.ShowPicture(picture);
}

void TCurtain::StartFade() {
  if (Mode == kvCurtainFadeOut)
    FAlpha = 254;
  else if (Mode == kvCurtainFadeIn)
    FAlpha = 1;
  FWindow.SetAlpha(FAlpha);
  // Enabled again, the timer waits a whole tick from now.
  FTimer->SetEnabled(false);
  FTimer->SetEnabled(true);
  FWindow.Show();
}

void TCurtain::FadeStep() {
  if (Mode == kvCurtainFadeOut) {
    if (FAlpha > 20) {
      FAlpha = static_cast<uint8_t>(FAlpha - 20);
      FWindow.SetAlpha(FAlpha);
      return;
    }
  } else if (Mode == kvCurtainFadeIn) {
    if (FAlpha < 235) {
      FAlpha = static_cast<uint8_t>(FAlpha + 20);
      FWindow.SetAlpha(FAlpha);
      return;
    }
  } else {
    return;
  }
  FTimer->SetEnabled(false);
  FWindow.Close();
  if (OnFinished) OnFinished(*this);
}

} // namespace kv

// How the package dresses the main window: the ordinary window with its bars, a borderless window cut to the
// shape of a skin with image buttons and clock displays on it, or a full-screen window whose menu bar stays
// or fades in when the pointer rests at the top. The skin itself is worked out by BuildSkinLayout; this only
// applies it to the window's widgets.
#pragma once

#include "app/uPictureButton.h"
#include "app/ufmCurtain.h"
#include "gui/uSkinLayout.h"
#include "platform/uTimer.h"
#include "script/uCurtain.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRegion>
#include <QStatusBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {

class TBannerPanel;
class TQtPaintBox;
class TSkinBackdrop;

// A window region as the platform takes it.
QRegion QtRegion(const TWindowRegion& region);

class TWindowStyle {
public:
  struct TParts {
    QMainWindow* Window;
    TSkinBackdrop* Backdrop;
    QVBoxLayout* Column; // of the backdrop: the banner strip over the playing area
    TQtPaintBox* PlayingArea;
    TBannerPanel* Banners;
  };
  // threadTimers: the curtain's ticks.
  TWindowStyle(TParts parts, const TTimerFactory& threadTimers);
  ~TWindowStyle();
  TWindowStyle(const TWindowStyle&) = delete;
  TWindowStyle& operator=(const TWindowStyle&) = delete;

  // Runs a skin button's command, with the button as the sender.
  std::function<void(const TSkinButton& button, QWidget* sender)> OnButtonCommand;

  // The ordinary window: border, menu and status bars, the playing area under the banner strip, no skin, no
  // buttons, no full screen, no clock entry.
  void Reset();
  // The borderless window of the skin's shape and size, its playing area, buttons and clocks.
  void ApplySkin(TSkinLayout layout);
  // Borderless over the whole screen; the menu bar shown with a clock entry, or hidden until it is faded in.
  void SetFullScreen(bool toolbarShown, const QRect& screen);
  void ShowToolbarFaded();
  void HideToolbarFaded();
  // The running time, for the skin's clock displays and the full-screen clock entry.
  void SetClockText(const QString& text);

  bool Skinned() const { return FSkin.has_value(); }
  const std::optional<TSkinLayout>& Skin() const { return FSkin; }
  const std::vector<QPointer<TPictureButton>>& Buttons() const { return FButtons; }
  // The menu bar of the full-screen window whose bar fades; null otherwise.
  QMenuBar* FadingMenuBar() const { return FFadingBar; }
  QAction* ClockEntry() const { return FClockEntry; }
  TCurtain& Curtain() { return *FCurtain; }

private:
  void SetFrameless(bool frameless);
  void FreeButtons();
  // The curtain over the fading menu bar with a copy of what lies under the bar.
  void FadeOver(uint8_t mode);

  TParts FParts;
  std::optional<TSkinLayout> FSkin;
  std::vector<QPointer<TPictureButton>> FButtons;
  QPointer<QMenuBar> FFadingBar;
  QPointer<QAction> FClockEntry;
  std::unique_ptr<TfmCurtain> FCurtainWindow;
  std::unique_ptr<TCurtain> FCurtain;
};

} // namespace kv

// The strip at the top of the main window that shows the package's banners in turn: one picture centred in
// it, each banner for its own interval. A click on the picture runs the banner's action; a banner with a link
// shows "Visit " and the link as the picture's hint.
#pragma once

#include "data/uBannerSwitcher.h"
#include "data/uBanners.h"
#include "platform/uTimer.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace kv {

class TBannerPanel : public QWidget {
public:
  static constexpr int DesignHeight = 74;
  // The strip's height for banners of this height, bounded by the screen.
  int StripHeight(int bannersHeight) const;

  // A click on a banner runs its script through run, which must outlive the panel.
  TBannerPanel(const TScriptCommandRunner& run, QWidget* parent = nullptr);
  ~TBannerPanel() override;

  // Every banner of the list, in order, from the first; the strip is shown when the list holds any and
  // hidden otherwise. Timers come from the factory.
  void Place(TBanners& banners, const TTimerFactory& timers);
  // A window-shape skin's banners: for each container of the skin, a picture on host at the container's
  // place cycling through its banners. The strip stays hidden.
  void PlaceOnSkin(TBannerContainerManager& containers, uint32_t skinId, QWidget& host,
                   const TTimerFactory& timers);
  // Stops and frees the switchers, the skin's pictures and the strip's banner; hides the strip.
  void Clear();

  QLabel* Picture() const { return FPicture; }
  const TBannerSwitcher* Switcher() const { return FSwitchers.Count() > 0 ? FSwitchers.Items(0) : nullptr; }

protected:
  // The picture stays centred whatever width the window gives the strip.
  void resizeEvent(QResizeEvent* event) override;

private:
  void ShowBanner(TBannerSwitcher& switcher);
  void CentrePicture();

  const TScriptCommandRunner& FRun;
  QLabel* FPicture;
  // The pictures on a skin, one per container, each at its container's place.
  std::vector<QPointer<QLabel>> FSkinPictures;
  std::unique_ptr<TBannerContainer> FContainer;
  TBannerSwitcherManager FSwitchers;
};

} // namespace kv

// The main window's client area. In a window-shape style it shows the skin's picture, draws the clock
// displays on it and lets the player drag the borderless window by any part of the skin outside the playing
// area; otherwise it only holds the banner strip and the playing area.
#pragma once

#include "gui/uSkinLayout.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

namespace kv {

class TSkinBackdrop : public QWidget {
public:
  explicit TSkinBackdrop(QWidget* parent = nullptr);

  // The skin's picture and clocks; an empty picture clears the skin.
  void SetSkin(const TBitmap32& picture, const std::vector<TSkinClock>& clocks);
  void ClearSkin() { SetSkin(TBitmap32(), {}); }
  bool HasSkin() const { return !FPicture.isNull(); }
  // The running time the clock displays show.
  void SetClockText(const QString& text);
  const QString& ClockText() const { return FClockText; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  struct TClock {
    QRect Bounds;
    QImage Background;
    QFont Font;
    QColor Colour;
    // Where the text's baseline starts: centred as "88:88:88" would be, found once for the font.
    QPoint TextOrigin;
  };

  QImage FPicture;
  std::vector<TClock> FClocks;
  QString FClockText = "00:00:00";
  // Where the pointer took hold of the window, in the window.
  QPoint FGrip;
};

} // namespace kv

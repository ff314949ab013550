// An image button on a window-shape skin: its normal picture, the hot one while the pointer is over it, the
// pressed one while the left button is held down on it. Some commands run as soon as it is pressed, the
// others on a click released over it.
#pragma once

#include "gui/uSkinLayout.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

namespace kv {

class TPictureButton : public QWidget {
public:
  TPictureButton(const TSkinButton& button, QWidget* parent);

  // Told on a press when the button acts on press, else on a click released over it; nothing without a
  // script.
  std::function<void()> OnCommand;
  // 0 normal, 1 hot, 2 pressed.
  int PictureShown() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::array<QImage, 3> FPictures;
  bool FOnPress = false;
  bool FHasCommand = false;
  bool FHot = false;
  bool FPressed = false;
};

} // namespace kv

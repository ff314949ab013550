// The curtain's window: borderless, above the others, never taking the focus, showing one picture with
// whole-window transparency.
#pragma once

#include "script/uCurtain.h"

#include <QImage>
#include <QWidget>

namespace kv {

class TfmCurtain : public QWidget, public ICurtainWindow {
public:
  explicit TfmCurtain(QWidget* parent = nullptr);

  void ShowPicture(const TBitmap32& picture) override;
  void SetAlpha(uint8_t alpha) override;
  void Show() override { show(); }
  void Close() override { hide(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage FPicture;
};

} // namespace kv

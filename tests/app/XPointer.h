// The X server's own pointer for the tests on a real X display: moves and button 1, as a mouse gives them.
#pragma once

#include <QPoint>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kvapptest {

class TXPointer {
public:
  TXPointer() : FDisplay(XOpenDisplay(nullptr)) {}
  ~TXPointer() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  TXPointer(const TXPointer&) = delete;
  TXPointer& operator=(const TXPointer&) = delete;
  bool Ready() const { return FDisplay != nullptr; }
  void MoveTo(QPoint p) {
    XTestFakeMotionEvent(FDisplay, -1, p.x(), p.y(), CurrentTime);
    Flush();
  }
  void Button(bool down) {
    XTestFakeButtonEvent(FDisplay, 1, down ? True : False, CurrentTime);
    Flush();
  }

private:
  // Each event reaches the window before the next one is sent, as a hand moves a mouse.
  void Flush() {
    XSync(FDisplay, False);
    QTest::qWait(30);
  }
  Display* FDisplay;
};

} // namespace kvapptest

// What a window-shape skin of the package makes of the main window, worked out without any toolkit: the
// skin's picture and the window region cut from it, where the playing area goes, the image buttons with their
// pictures and commands, and the clock displays with their backgrounds. The window applies it as it is.
#pragma once

#include "core/uKVTypes.h"
#include "data/uScriptAction.h"
#include "gui/uBitmap32.h"
#include "gui/uWindowShape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class TJigsawProject2;

// The kind of skin that shapes the window.
inline constexpr int16_t kvWindowShapeSkin = 19;

// The commands a skin button runs as soon as it is pressed (open saved game, select skin, play picture, new
// game, change difficulty); every other command runs on a click released over the button.
bool ActsOnPress(int32_t action);

struct TSkinButton {
  uint32_t ID = 0;
  int32_t Action = 0;
  TRect Bounds;
  // Normal, hot (pointer over it) and pressed, each of the button's size.
  std::array<TBitmap32, 3> Pictures;
  // The command it runs (the button's action) with the parameters of its script; none: the button does
  // nothing.
  std::optional<TScriptItem> Script;
  bool OnPress = false;
};

struct TSkinClock {
  uint32_t ID = 0;
  TRect Bounds;
  // What the time is drawn on: the skin under the display when it is see-through, else its colour.
  TBitmap32 Background;
  TColor32 FontColor = clBlack32;
  std::string FontName;   // Windows-1252
  int32_t FontSize = 0;   // points; 0: FontHeight counts
  int32_t FontHeight = 0; // pixels, negative as stored
  uint8_t FontStyle = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};

struct TSkinLayout {
  uint32_t SkinID = 0;
  // The window's picture and its size; empty when the skin has no picture (the window keeps its size).
  TBitmap32 Picture;
  TWindowRegion Region;
  // Where the playing area lies on the skin; none when the skin gives no size for it.
  std::optional<TRect> PlayingArea;
  std::vector<TSkinButton> Buttons;
  std::vector<TSkinClock> Clocks;
};

// The skin at index (the first one when the index is out of range). Nothing when the package has no skins or
// the skin is not a window-shape skin. Raises EImageError when the skin's or a button's picture cannot be
// read.
std::optional<TSkinLayout> BuildSkinLayout(const TJigsawProject2& project, int32_t skinIndex);

// Where the clock text goes in its display: centred as if it were as wide and high as "88:88:88" measured
// in the display's font, so that the digits do not move as they change.
TPoint ClockTextPosition(const TRect& display, int32_t measuredWidth, int32_t measuredHeight);

// The clock text the displays show: "hh:mm:ss".
inline constexpr const char* kvClockSample = "88:88:88";

} // namespace kv

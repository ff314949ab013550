// Drawing a vector animation onto a surface. Frames are not cleared in between: each show-frame draws the
// shapes placed at the depths over what the frames before it left, so a half-transparent shape shown twice
// grows more opaque. Alpha stays per pixel in the surface, for a window that shows it with per-pixel alpha.
#pragma once

#include "gui/uBitmap32.h"
#include "script/uKVBGVItems.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

// Frame timing. The stream's third value is taken as frames per second when it is one of 1..MaxFrameRate;
// any other value plays at DefaultFrameRate.
inline constexpr int32_t kvbgvDefaultFrameRate = 12;
inline constexpr int32_t kvbgvMaxFrameRate = 100;
int32_t FramesPerSecond(int32_t thirdValue);
// Milliseconds between two frames: 1000 / frames per second, rounded.
int32_t FrameDelay(int32_t thirdValue);

class TKVBGVPlayer {
public:
  static constexpr int DepthCount = 256;
  static constexpr int32_t NoObject = -1;

  virtual ~TKVBGVPlayer() = default;

  // Neither is owned; both must outlive the playing.
  void SetAnimation(const TKVBGVAnimation* animation);
  void SetTarget(TBitmap32* target) { Target = target; }

  // Every frame at once onto the target, sized to the animation and cleared first. Without an animation the
  // target is emptied (0 x 0); without a target nothing happens.
  virtual void Play();
  // Draws what the depth table holds, depth 0 first: the last shape of each id.
  virtual void RenderFrame();
  virtual void Stop() {}

  int32_t DepthObject(int depth) const { return Depths[static_cast<std::size_t>(depth)]; }

protected:
  // The target sized and cleared, all depths empty, the walk back at the first item.
  void Rewind();
  // Walks the items from where the last step stopped to the next show-frame and renders it. False when no
  // show-frame is left (the place-objects passed on the way still count).
  bool Step();

  const TKVBGVAnimation* Animation = nullptr;
  TBitmap32* Target = nullptr;

private:
  void DrawShape(const TKVBGVShape& shape);

  std::array<int32_t, DepthCount> Depths{};
  std::size_t Next = 0;
};

// What a window needs to show an animation frame by frame: the size, the frames, the pause between them and
// whether Escape or a click closes it (the About box's animation; the splash screen stays until the game
// is ready). The window calls DrawFrame(n) with n = 0, 1, 2 ... on one surface; each call draws onto what
// the call before left, as the frames build on one another (a skipped frame is drawn on the way). An earlier
// n or another surface starts over and draws frames 0..n.
class TKVBGVFramePlayer : public TKVBGVPlayer {
public:
  TKVBGVFramePlayer(const TKVBGVAnimation& animation, bool closeOnInput);

  int32_t FrameCount() const { return Frames; }
  int32_t FrameWidth() const;
  int32_t FrameHeight() const;
  int32_t FrameDelay() const;
  bool ClosesOnInput() const { return CloseOnInput; }

  void DrawFrame(int32_t frame, TBitmap32& surface);

  // Whether the key (27 Escape) or a click closes the window.
  bool KeyPressed(int key) const { return CloseOnInput && key == 27; }
  bool Clicked() const { return CloseOnInput; }

private:
  int32_t Frames;
  bool CloseOnInput;
  int32_t Drawn = 0; // frames drawn onto the target since the last rewind
};

} // namespace kv

// Drawing animations: frames over one another, the depth table, which shape an id means, solid and pattern
// fills with their alpha pixel by pixel, the frame-by-frame player of the window and the frame timing.
#include "AnimationFixtures.h"
#include "script/uKVBGVPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kv;
using kvtest::Place;
using kvtest::RectShape;
using kvtest::ShowFrame;

namespace {

// The blend of the surface on each of the four channels: weight w of F over B, no shortcut but w = 0.
TColor32 Blend(TColor32 f, TColor32 b, uint32_t w) {
  if (w == 0) return b;
  TColor32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t fc = f >> shift & 0xFF, bc = b >> shift & 0xFF;
    out |= ((w * fc + (256 - w) * bc + 128) >> 8) << shift;
  }
  return out;
}

TKVBGVAnimation Animation(int width, int height) {
  TKVBGVAnimation a;
  a.Width = width;
  a.Height = height;
  return a;
}

TBitmap32 Played(const TKVBGVAnimation& a) {
  TBitmap32 surface;
  TKVBGVPlayer player;
  player.SetAnimation(&a);
  player.SetTarget(&surface);
  player.Play();
  return surface;
}

// Every pixel of the surface: inside(x, y) decides between the two expected values.
template <class Inside>
void ExpectPixels(const TBitmap32& s, Inside inside, TColor32 in, TColor32 out, const std::string& what) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      EXPECT_EQ(s.PixelAt(x, y), inside(x, y) ? in : out) << what << " at " << x << "," << y;
}

bool InSquare(int x, int y) {
  return x >= 1 && x < 3 && y >= 1 && y < 3;
}

} // namespace

TEST(AnimationPlayer, PlaySizesAndClearsTheSurfaceAndDrawsEveryFrame) {
  TKVBGVAnimation a = Animation(5, 4);
  a.Items.push_back(RectShape(1, 0xFFFF0000u, 255, 1, 1, 3, 3));
  a.Items.push_back(Place(0, 1));
  a.Items.push_back(ShowFrame());
  TBitmap32 surface(9, 9);
  surface.Clear(0xFFFFFFFFu);
  TKVBGVPlayer player;
  player.SetAnimation(&a);
  player.SetTarget(&surface);
  int changes = 0;
  surface.OnChange = [&](TBitmap32&) { ++changes; };
  player.Play();
  ASSERT_EQ(surface.Width(), 5);
  ASSERT_EQ(surface.Height(), 4);
  EXPECT_GE(changes, 1);
  // An opaque fill is the colour itself; outside the outline the cleared surface stays transparent.
  ExpectPixels(surface, InSquare, 0xFFFF0000u, 0, "opaque");
}

TEST(AnimationPlayer, WithoutAnAnimationTheSurfaceIsEmptied) {
  TBitmap32 surface(3, 3);
  TKVBGVPlayer player;
  player.SetTarget(&surface);
  player.Play();
  EXPECT_TRUE(surface.Empty());
}

// Two frames after one place-object draw the half-transparent shape twice, so it is more opaque than after
// one frame; the alpha stays in the surface.
TEST(AnimationPlayer, TwoFramesOverOnePlaceObjectDrawTwice) {
  TKVBGVAnimation once = Animation(4, 4);
  once.Items.push_back(RectShape(1, 0xFF20A0FFu, 128, 1, 1, 3, 3));
  once.Items.push_back(Place(3, 1));
  once.Items.push_back(ShowFrame());
  const TColor32 first = Blend(0x8020A0FFu, 0, 128);
  ExpectPixels(Played(once), InSquare, first, 0, "one frame");

  once.Items.push_back(ShowFrame());
  const TColor32 second = Blend(0x8020A0FFu, first, 128);
  EXPECT_GT(second >> 24, first >> 24);
  ExpectPixels(Played(once), InSquare, second, 0, "two frames");
}

TEST(AnimationPlayer, TheLaterPlaceObjectWinsTheDepth) {
  TKVBGVAnimation a = Animation(4, 4);
  a.Items.push_back(RectShape(1, 0xFFFF0000u, 255, 0, 0, 4, 4));
  a.Items.push_back(RectShape(2, 0xFF0000FFu, 255, 1, 1, 3, 3));
  a.Items.push_back(Place(7, 1));
  a.Items.push_back(Place(7, 2));
  a.Items.push_back(ShowFrame());
  ExpectPixels(Played(a), InSquare, 0xFF0000FFu, 0, "second place-object");
}

TEST(AnimationPlayer, DepthsAreDrawnFromTheLowestUp) {
  for (const bool redBelow : {true, false}) {
    TKVBGVAnimation a = Animation(4, 4);
    a.Items.push_back(RectShape(1, 0xFFFF0000u, 255, 0, 0, 4, 4));
    a.Items.push_back(RectShape(2, 0xFF0000FFu, 255, 1, 1, 3, 3));
    a.Items.push_back(Place(redBelow ? 10 : 20, 1));
    a.Items.push_back(Place(redBelow ? 20 : 10, 2));
    a.Items.push_back(ShowFrame());
    const TBitmap32 s = Played(a);
    if (redBelow)
      ExpectPixels(s, InSquare, 0xFF0000FFu, 0xFFFF0000u, "blue over red");
    else
      ExpectPixels(s, InSquare, 0xFFFF0000u, 0xFFFF0000u, "red over blue");
  }
}

TEST(AnimationPlayer, ADepthWithoutAShapeDrawsNothing) {
  TKVBGVAnimation a = Animation(4, 4);
  a.Items.push_back(RectShape(1, 0xFFFF0000u, 255, 0, 0, 4, 4));
  TBitmap32 pattern(1, 1);
  pattern.Clear(0xFF00FF00u);
  a.Items.push_back(kvtest::BitmapItem(99, pattern)); // an id, but of a bitmap, not a shape
  a.Items.push_back(Place(0, 99));
  a.Items.push_back(Place(1, 5));
  a.Items.push_back(ShowFrame());
  ExpectPixels(Played(a), InSquare, 0, 0, "no shape");
}

TEST(AnimationPlayer, AnIdMeansTheLastShapeOfThatIdInTheWholeList) {
  TKVBGVAnimation a = Animation(4, 4);
  a.Items.push_back(RectShape(1, 0xFFFF0000u, 255, 0, 0, 4, 4));
  a.Items.push_back(Place(0, 1));
  a.Items.push_back(ShowFrame());
  a.Items.push_back(RectShape(1, 0xFF00FF00u, 255, 1, 1, 3, 3)); // after the frame, still the one drawn
  ExpectPixels(Played(a), InSquare, 0xFF00FF00u, 0, "last shape");
}

TEST(AnimationPlayer, SolidFillsTakeTheShapesAlpha) {
  for (const int alpha : {0, 1, 64, 200, 254}) {
    TKVBGVAnimation a = Animation(4, 4);
    a.Items.push_back(RectShape(1, 0x11336699u, static_cast<uint8_t>(alpha), 1, 1, 3, 3));
    a.Items.push_back(Place(0, 1));
    a.Items.push_back(ShowFrame());
    ExpectPixels(Played(a), InSquare, Blend(SetAlpha(0x336699u, alpha), 0, static_cast<uint32_t>(alpha)), 0,
                 "alpha " + std::to_string(alpha));
  }
}

// A 2 x 2 pattern with its own alpha, tiled from the surface's corner, at the shape's alpha as master alpha:
// weight ((a + 1) * M) >> 8 without the shortcut for 255.
TEST(AnimationPlayer, BitmapFillsTileThePatternWithTheShapesAlpha) {
  TBitmap32 pattern(2, 2);
  const TColor32 colours[2][2] = {{0xFFFF0000u, 0x8000FF00u}, {0x400000FFu, 0x00FFFFFFu}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) pattern.SetPixel(x, y, colours[y][x]);
  for (const int alpha : {255, 128}) {
    TKVBGVAnimation a = Animation(5, 4);
    a.Items.push_back(kvtest::BitmapItem(3, pattern));
    auto shape = RectShape(1, 0, static_cast<uint8_t>(alpha), 1, 0, 5, 3);
    shape->FillID = 3;
    a.Items.push_back(std::move(shape));
    a.Items.push_back(Place(0, 1));
    a.Items.push_back(ShowFrame());
    const TBitmap32 s = Played(a);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const TColor32 p = colours[y % 2][x % 2];
        const bool inside = x >= 1 && y < 3;
        TColor32 expected = 0;
        if (inside)
          expected = alpha == 255 ? (p >> 24 == 255 ? p : Blend(p, 0, p >> 24))
                                  : Blend(p, 0, ((p >> 24) + 1) * static_cast<uint32_t>(alpha) >> 8);
        EXPECT_EQ(s.PixelAt(x, y), expected) << "alpha " << alpha << " at " << x << "," << y;
      }
  }
}

TEST(AnimationPlayer, ABitmapFillWithoutItsBitmapDrawsNothing) {
  TKVBGVAnimation a = Animation(4, 4);
  auto shape = RectShape(1, 0xFFFF0000u, 255, 0, 0, 4, 4);
  shape->FillID = 12;
  a.Items.push_back(std::move(shape));
  a.Items.push_back(Place(0, 1));
  a.Items.push_back(ShowFrame());
  ExpectPixels(Played(a), InSquare, 0, 0, "missing bitmap");
}

TEST(AnimationFramePlayer, DrawsFrameByFrameWhatPlayDrawsAtOnce) {
  TKVBGVAnimation a = Animation(6, 3);
  a.ThirdValue = 20;
  a.Items.push_back(RectShape(1, 0xFFFF0000u, 100, 0, 0, 2, 3));
  a.Items.push_back(RectShape(2, 0xFF00FF00u, 100, 2, 0, 4, 3));
  a.Items.push_back(RectShape(3, 0xFF0000FFu, 100, 4, 0, 6, 3));
  a.Items.push_back(Place(0, 1));
  a.Items.push_back(ShowFrame());
  a.Items.push_back(Place(1, 2));
  a.Items.push_back(ShowFrame());
  a.Items.push_back(Place(0, 3));
  a.Items.push_back(ShowFrame());
  a.Items.push_back(Place(2, 9)); // nothing shows it

  TKVBGVFramePlayer player(a, true);
  EXPECT_EQ(player.FrameCount(), 3);
  EXPECT_EQ(player.FrameWidth(), 6);
  EXPECT_EQ(player.FrameHeight(), 3);
  EXPECT_EQ(player.FrameDelay(), 50);

  // The frames one after another on one surface, each checked against the same frame drawn afresh.
  TBitmap32 running;
  std::vector<std::vector<TColor32>> frames;
  for (int n = 0; n < 3; ++n) {
    player.DrawFrame(n, running);
    frames.emplace_back(running.Bits(), running.Bits() + 18);
    TKVBGVFramePlayer fresh(a, true);
    TBitmap32 alone;
    fresh.DrawFrame(n, alone);
    EXPECT_EQ(std::vector<TColor32>(alone.Bits(), alone.Bits() + 18), frames.back()) << n;
  }
  // Frame 0: only the red strip; frame 1 adds green, red twice; frame 2 blue (depth 0) and green again.
  EXPECT_EQ(frames[0][0], Blend(0x64FF0000u, 0, 100));
  EXPECT_EQ(frames[0][2], 0u);
  EXPECT_EQ(frames[1][0], Blend(0x64FF0000u, frames[0][0], 100));
  EXPECT_EQ(frames[1][2], Blend(0x6400FF00u, 0, 100));
  EXPECT_EQ(frames[2][0], frames[1][0]);
  EXPECT_EQ(frames[2][4], Blend(0x640000FFu, 0, 100));
  EXPECT_EQ(frames[2][2], Blend(0x6400FF00u, frames[1][2], 100));
  const TBitmap32 atOnce = Played(a);
  EXPECT_EQ(frames[2], std::vector<TColor32>(atOnce.Bits(), atOnce.Bits() + 18));

  // Back to an earlier frame starts over.
  player.DrawFrame(0, running);
  EXPECT_EQ(std::vector<TColor32>(running.Bits(), running.Bits() + 18), frames[0]);
}

TEST(AnimationFramePlayer, EscapeAndClicksCloseOnlyWhenAsked) {
  TKVBGVAnimation a = Animation(1, 1);
  const TKVBGVFramePlayer about(a, true), splash(a, false);
  EXPECT_TRUE(about.KeyPressed(27));
  EXPECT_FALSE(about.KeyPressed(13));
  EXPECT_TRUE(about.Clicked());
  EXPECT_FALSE(splash.KeyPressed(27));
  EXPECT_FALSE(splash.Clicked());
  EXPECT_EQ(about.FrameCount(), 0);
}

// The third value is the frame rate when it is 1..100 frames a second; anything else plays at 12.
TEST(AnimationFrameTiming, TheThirdValueIsThePlausibleFrameRate) {
  const struct {
    int32_t third, rate, delay;
  } cases[] = {{1, 1, 1000}, {3, 3, 333},  {12, 12, 83},  {24, 24, 42},   {25, 25, 40},       {100, 100, 10},
               {0, 12, 83},  {-1, 12, 83}, {101, 12, 83}, {3072, 12, 83}, {INT32_MIN, 12, 83}};
  for (const auto& c : cases) {
    EXPECT_EQ(FramesPerSecond(c.third), c.rate) << c.third;
    EXPECT_EQ(FrameDelay(c.third), c.delay) << c.third;
  }
}

// What a window-shape skin makes of the window, without the window: the region cut from the skin's
// picture, the playing area, the image buttons and the clock displays.
#include "core/uKVErrors.h"
#include "data/uExecData.h"
#include "gui/uResizePicture.h"
#include "gui/uSkinLayout.h"
#include "gui/uWindowShape.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using kv::TBitmap32;
using kv::TColor32;

namespace {

// A skin picture: grey with a black border of 3 pixels, a black hole and a black notch cut in from the right.
TBitmap32 Skin(int w, int h) {
  TBitmap32 skin(w, h);
  skin.Clear(0xFF808080u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      const bool hole = x >= 10 && x < 14 && y >= 8 && y < 12;
      const bool notch = x >= w - 9 && y >= 15 && y < 18;
      // Near-black and a black of another alpha: only the colour counts.
      if (border || hole || notch) skin.SetPixel(x, y, (x + y) % 2 ? 0xFF000000u : 0x00000000u);
    }
  skin.SetPixel(20, 20, 0xFF010000u);
  return skin;
}

kv::TMemoryStream Bmp(const TBitmap32& picture) {
  kv::TMemoryStream stream;
  picture.SaveToStream(stream);
  return stream;
}

kv::TMemoryStream RawPixels(int w, int h, TColor32 colour) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &colour, 4);
  return kv::TMemoryStream(bytes);
}

// A package with two skins (a window shape of 40 x 30 and one of another kind), three buttons, and clocks.
void AddSkins(kv::TJigsawProject2& p) {
  auto shape = std::make_unique<kv::TSkinEntry>();
  shape->ID = 7;
  shape->SkinMode = 19;
  shape->Data = Bmp(Skin(40, 30));
  shape->Area = {4, 5, 20, 12, 0};
  shape->ButtonIds = {101, 102};
  p.Skins.push_back(std::move(shape));
  auto other = std::make_unique<kv::TSkinEntry>();
  other->ID = 8;
  other->SkinMode = 15;
  p.Skins.push_back(std::move(other));
  for (const auto& [id, action] : std::vector<std::pair<uint32_t, int32_t>>{{101, 15}, {102, 2}, {103, 3}}) {
    auto button = std::make_unique<kv::TImageButton>();
    button->ID = id;
    button->Action = action;
    button->Left = 25;
    button->Top = static_cast<int32_t>(id - 100) * 6;
    button->Width = 6;
    button->Height = 4;
    for (std::size_t i = 0; i < 3; ++i)
      button->Images[i] = RawPixels(6, 4, 0xFF000000u | static_cast<TColor32>(0x10 * (i + 1) + id));
    p.Buttons.push_back(std::move(button));
  }
  for (const uint32_t owner : {101u, 102u}) {
    auto script = std::make_unique<kv::TButtonScript>();
    script->ID = owner + 1000;
    script->OwnerID = owner;
    script->Script.ID = 99; // replaced by the button's action
    script->Script.AddText("kept");
    p.ButtonScripts.push_back(std::move(script));
  }
  for (const auto& [id, skin, seeThrough] :
       std::vector<std::tuple<uint32_t, uint32_t, bool>>{{1, 7, true}, {2, 7, false}, {3, 8, true}}) {
    auto clock = std::make_unique<kv::TClockDisplay>();
    clock->ID = id;
    clock->SkinID = skin;
    clock->Left = 1;
    clock->Top = 20;
    clock->Width = 12;
    clock->Height = 6;
    clock->Transparent = seeThrough ? 1 : 0;
    clock->Background = 0x0000FF; // red
    clock->FontColor = 0xFF0000;  // blue
    clock->FontName = "Verdana";
    clock->FontSize = 9;
    p.ClockDisplays.push_back(std::move(clock));
  }
}

} // namespace

// The region covers exactly the pixels that are not black, row by row, in rectangles that do not overlap.
TEST(WindowShape, CoversExactlyThePixelsThatAreNotBlack) {
  const TBitmap32 skin = Skin(40, 30);
  const kv::TWindowRegion region = kv::WindowShape(skin, kv::clBlack);
  int covered = 0;
  for (int y = 0; y < skin.Height(); ++y)
    for (int x = 0; x < skin.Width(); ++x) {
      const bool visible = (skin.PixelAt(x, y) & 0xFFFFFFu) != 0;
      ASSERT_EQ(region.Contains(x, y), visible) << x << ", " << y;
      int holders = 0;
      for (const kv::TRect& r : region.Rects)
        holders += x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      ASSERT_LE(holders, 1) << x << ", " << y;
      covered += visible;
    }
  EXPECT_GT(covered, 0);
  // Rows with the same runs share their rectangles: far fewer than one per row and run.
  EXPECT_LT(region.Rects.size(), 16u);
  EXPECT_TRUE(kv::WindowShape(TBitmap32(), kv::clBlack).Empty());
  // Another transparent colour: the grey goes, black stays.
  const kv::TWindowRegion grey = kv::WindowShape(skin, 0x808080);
  EXPECT_FALSE(grey.Contains(20, 10));
  EXPECT_TRUE(grey.Contains(0, 0));
}

TEST(SkinLayout, AWindowShapeSkinGivesPictureRegionAreaButtonsAndClocks) {
  kv::TJigsawProject2 p;
  AddSkins(p);
  for (const int32_t index : {0, 2, -1}) { // beyond the list: the first skin
    SCOPED_TRACE(index);
    const std::optional<kv::TSkinLayout> layout = kv::BuildSkinLayout(p, index);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->SkinID, 7u);
    EXPECT_EQ(layout->Picture.Width(), 40);
    EXPECT_EQ(layout->Picture.Height(), 30);
    EXPECT_FALSE(layout->Region.Contains(0, 0));
    EXPECT_TRUE(layout->Region.Contains(5, 5));
    ASSERT_TRUE(layout->PlayingArea);
    EXPECT_EQ(*layout->PlayingArea, (kv::TRect{4, 5, 24, 17}));

    // Only the skin's own buttons; the script runs the button's action with its own parameters.
    ASSERT_EQ(layout->Buttons.size(), 2u);
    const kv::TSkinButton& newGame = layout->Buttons[0];
    EXPECT_EQ(newGame.Bounds, (kv::TRect{25, 6, 31, 10}));
    EXPECT_EQ(newGame.Pictures[0].PixelAt(0, 0), 0xFF000010u + 101);
    EXPECT_EQ(newGame.Pictures[2].PixelAt(5, 3), 0xFF000030u + 101);
    ASSERT_TRUE(newGame.Script);
    EXPECT_EQ(newGame.Script->ID, 15);
    EXPECT_EQ(newGame.Script->Parameter.Entries(0).AsText(), "kept");
    EXPECT_TRUE(newGame.OnPress);
    EXPECT_FALSE(layout->Buttons[1].OnPress); // save: on a click released over it

    // Only the skin's clocks: see-through shows the skin, else the display's colour.
    ASSERT_EQ(layout->Clocks.size(), 2u);
    const kv::TSkinClock& seeThrough = layout->Clocks[0];
    EXPECT_EQ(seeThrough.Bounds, (kv::TRect{1, 20, 13, 26}));
    EXPECT_EQ(seeThrough.Background.PixelAt(0, 0) & 0xFFFFFFu, 0u);     // the border at x 1
    EXPECT_EQ(seeThrough.Background.PixelAt(5, 2), 0xFF808080u);        // the grey inside
    EXPECT_EQ(layout->Clocks[1].Background.PixelAt(5, 2), 0xFFFF0000u); // red
    EXPECT_EQ(seeThrough.FontColor, 0xFF0000FFu);
    EXPECT_EQ(seeThrough.FontName, "Verdana");
  }
}

TEST(SkinLayout, OtherSkinsAndNoSkinsLeaveTheWindowAlone) {
  kv::TJigsawProject2 p;
  EXPECT_FALSE(kv::BuildSkinLayout(p, 0));
  AddSkins(p);
  EXPECT_FALSE(kv::BuildSkinLayout(p, 1)); // a skin of kind 15
  // A skin without a playing-area size leaves the playing area where it is; a button without a script
  // does nothing.
  p.Skins[0]->Area = {4, 5, 0, 12, 0};
  p.Skins[0]->ButtonIds = {103};
  const auto layout = kv::BuildSkinLayout(p, 0);
  ASSERT_TRUE(layout);
  EXPECT_FALSE(layout->PlayingArea);
  ASSERT_EQ(layout->Buttons.size(), 1u);
  EXPECT_FALSE(layout->Buttons[0].Script);
}

TEST(SkinLayout, PicturesThatCannotBeReadRaise) {
  struct Case {
    const char* What;
    void (*Damage)(kv::TJigsawProject2&);
  };
  const Case cases[] = {
      {"skin picture",
       [](kv::TJigsawProject2& p) {
         p.Skins[0]->Data = kv::TMemoryStream({'B', 'M', 1, 2});
       }},
      {"button picture cut short",
       [](kv::TJigsawProject2& p) { p.Buttons[1]->Images[2] = RawPixels(6, 3, 0); }},
      {"button without a size", [](kv::TJigsawProject2& p) { p.Buttons[0]->Width = 0; }},
  };
  for (const Case& c : cases) {
    kv::TJigsawProject2 p;
    AddSkins(p);
    c.Damage(p);
    EXPECT_THROW(kv::BuildSkinLayout(p, 0), kv::EImageError) << c.What;
  }
}

TEST(SkinLayout, PressOrClickFollowsTheAction) {
  for (int32_t action = 0; action <= 30; ++action)
    EXPECT_EQ(kv::ActsOnPress(action),
              action == 1 || action == 9 || action == 14 || action == 15 || action == 23)
        << action;
}

TEST(SkinLayout, ClockTextIsCentredAsIfItWereEightsWide) {
  EXPECT_EQ(kv::ClockTextPosition({10, 20, 110, 50}, 60, 12), (kv::TPoint{30, 29}));
  // Text wider than its box overhangs both sides alike.
  EXPECT_EQ(kv::ClockTextPosition({0, 0, 40, 10}, 60, 10), (kv::TPoint{-10, 0}));
}

// A skin's thumbnail: stretched with the linear resampler, proportions not kept; a transparent colour turns
// see-through before the stretch.
TEST(ResizePicture, StretchesLinearlyAndClearsTheTransparentColour) {
  TBitmap32 source(2, 2);
  source.Clear(0xFF000000u);
  source.SetPixel(1, 0, 0xFFFFFFFFu);
  source.SetPixel(1, 1, 0xFFFFFFFFu);
  TBitmap32 wide;
  kv::ResizePicture(source, wide, 8, 3);
  ASSERT_EQ(wide.Width(), 8);
  ASSERT_EQ(wide.Height(), 3);
  EXPECT_EQ(wide.PixelAt(0, 1), 0xFF000000u);
  EXPECT_EQ(wide.PixelAt(7, 1), 0xFFFFFFFFu);
  // Between the two columns the grey rises step by step.
  for (int x = 1; x < 8; ++x)
    EXPECT_GE(kv::RedComponent(wide.PixelAt(x, 1)), kv::RedComponent(wide.PixelAt(x - 1, 1)));
  EXPECT_GT(kv::RedComponent(wide.PixelAt(4, 1)), 0);
  EXPECT_LT(kv::RedComponent(wide.PixelAt(3, 1)), 255);

  TBitmap32 keyed;
  kv::ResizePicture(source, keyed, 2, 2, 0xFFFFFFu);
  EXPECT_EQ(kv::AlphaComponent(keyed.PixelAt(1, 0)), 0);
  EXPECT_EQ(keyed.PixelAt(0, 0), 0xFF000000u);
}

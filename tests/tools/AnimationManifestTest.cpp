// jigsaw-pack create and info: the manifest's animations become the package's splash, About and icon
// animations, info --json shows every item of them, and a manifest that asks for what cannot be drawn is
// refused with the key that is wrong.
#include "AnimationJson.h"
#include "Sha256.h"
#include "ToolRun.h"
#include "data/uExecData.h"
#include "gui/uBmpCodec.h"
#include "script/uKVBGVPlayer.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kv;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

using kvtest::RunTool;
using kvtest::TToolRun;

// A 3 x 2 pattern with its own alpha, as pixel words and as the little-endian bytes info hashes.
const std::vector<uint32_t> PatternPixels{0xFF102030u, 0x80405060u, 0x00708090u,
                                          0xFFA0B0C0u, 0x40D0E0F0u, 0xFF000000u};

std::vector<uint8_t> PixelBytes(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes;
  for (const uint32_t p : pixels)
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(p >> (8 * b)));
  return bytes;
}

class AnimationFolder {
public:
  AnimationFolder() {
    fs::create_directories(Dir.path() / "art");
    kvtest::WriteFileBytes(Dir.file("lake.jpg"), kvtest::MakeJpeg(160, 120));
    TMemoryStream pattern;
    WriteBmp(pattern, 3, 2, PatternPixels.data());
    kvtest::WriteFileBytes(Dir.file("art/pattern.bmp"), pattern.Bytes());
    kvtest::WriteFileBytes(Dir.file("art/photo.jpg"), kvtest::MakeJpeg(8, 6));
    const std::string notes = "not a picture";
    kvtest::WriteFileBytes(Dir.file("art/notes.bmp"), std::vector<uint8_t>(notes.begin(), notes.end()));
  }
  // A manifest with the given "animations" value.
  std::string Manifest(const std::string& animations) const {
    const std::string text =
        R"({"title": "T", "pictures": [{"file": "lake.jpg"}], "animations": )" + animations + "}";
    kvtest::WriteFileBytes(Dir.file("game.json"), std::vector<uint8_t>(text.begin(), text.end()));
    return Dir.file("game.json");
  }
  std::string File(const std::string& name) const { return Dir.file(name); }

private:
  kvtest::TempDir Dir;
};

const char* const GoodAnimations = R"({
  "splash": {"width": 40, "height": 30, "frameRate": 25, "items": [
    {"type": "shape", "id": 2, "fillBitmap": 7, "alpha": 128, "points": [[0, 0], [20, 0], [20, 10.5], [0, 10]]},
    {"type": "bitmap", "id": 7, "file": "art/pattern.bmp"},
    {"type": "shape", "id": 1, "color": "#FF8000", "points": [[1, 1], [5, 1], [1, 5]]},
    {"type": "placeObject", "depth": 0, "id": 1},
    {"type": "showFrame"},
    {"type": "placeObject", "depth": 255, "id": 2},
    {"type": "showFrame"}
  ]},
  "about": {"width": 8, "height": 6, "items": [
    {"type": "bitmap", "id": 0, "file": "art/photo.jpg"},
    {"type": "shape", "id": 3, "color": "#0000FF", "alpha": 0, "points": [[0, 0], [8, 0], [8, 6]]},
    {"type": "placeObject", "depth": 3, "id": 3},
    {"type": "showFrame"}
  ]}
})";

json Info(const std::string& package) {
  const TToolRun info = RunTool({"info", "--json", package});
  EXPECT_EQ(info.Status, 0) << info.Err;
  return json::parse(info.Out)["package"]["published"];
}

} // namespace

TEST(AnimationManifest, EveryItemShowsInInfoAsTheManifestGaveIt) {
  AnimationFolder folder;
  const std::string package = folder.File("game.kvj");
  const TToolRun run = RunTool({"create", folder.Manifest(GoodAnimations), "-o", package});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json published = Info(package);

  const json& splash = published["splash2"];
  EXPECT_FALSE(splash.contains("error"));
  EXPECT_EQ(splash["width"], 40);
  EXPECT_EQ(splash["height"], 30);
  EXPECT_EQ(splash["frameRate"], 25);
  EXPECT_EQ(splash["framesPerSecond"], 25);
  EXPECT_EQ(splash["frameDelay"], 40);
  EXPECT_EQ(splash["frames"], 2);
  const json expectedSplash = json::parse(R"([
    {"type": 4, "kind": "shape", "objectId": 2, "fillId": 7, "fillColor": "#FF0000FF", "alpha": 128,
     "points": [[0, 0], [20, 0], [20, 10.5], [0, 10]]},
    {"type": 2, "kind": "bitmap", "objectId": 7, "picture": {"width": 3, "height": 2, "pixelsSha256": ""}},
    {"type": 4, "kind": "shape", "objectId": 1, "fillId": -1, "fillColor": "#FFFF8000", "alpha": 255,
     "points": [[1, 1], [5, 1], [1, 5]]},
    {"type": 3, "kind": "placeObject", "depth": 0, "objectId": 1},
    {"type": 1, "kind": "showFrame"},
    {"type": 3, "kind": "placeObject", "depth": 255, "objectId": 2},
    {"type": 1, "kind": "showFrame"}
  ])");
  json expected = expectedSplash;
  expected[1]["picture"]["pixelsSha256"] = kvtools::Sha256Hex(PixelBytes(PatternPixels));
  EXPECT_EQ(splash["items"], expected);

  const json& about = published["about2"];
  EXPECT_EQ(about["frameRate"], kvbgvDefaultFrameRate);
  EXPECT_EQ(about["frames"], 1);
  ASSERT_EQ(about["items"].size(), 4u);
  EXPECT_EQ(about["items"][0]["picture"]["width"], 8);
  EXPECT_EQ(about["items"][1]["alpha"], 0);
  EXPECT_EQ(about["items"][2]["depth"], 3);
  // An animation the manifest does not give stays empty.
  EXPECT_EQ(published["icon2"]["items"], json::array());
  EXPECT_EQ(published["icon2"]["width"], 0);

  // Loaded and written again, the package shows the same.
  TJigsawProject2 model(kvtest::ToolServices());
  model.LoadFromFile(package);
  const std::string again = folder.File("again.kvj");
  TMemoryStream written;
  model.SaveToStream(written);
  written.SaveToFile(again);
  EXPECT_EQ(Info(again), published);
}

// The package's splash animation draws what the manifest describes: the orange triangle at depth 0, the
// pattern-filled rectangle over it at half its alpha.
TEST(AnimationManifest, TheStoredAnimationDrawsTheManifestsShapes) {
  AnimationFolder folder;
  const std::string package = folder.File("game.kvj");
  ASSERT_EQ(RunTool({"create", folder.Manifest(GoodAnimations), "-o", package}).Status, 0);
  TJigsawProject2 model(kvtest::ToolServices());
  model.LoadFromFile(package);
  TKVBGVAnimation splash;
  splash.LoadFrom(model.Splash2);
  TBitmap32 surface;
  TKVBGVPlayer player;
  player.SetAnimation(&splash);
  player.SetTarget(&surface);
  player.Play();
  ASSERT_EQ(surface.Width(), 40);
  EXPECT_EQ(surface.PixelAt(30, 20), 0u); // outside every shape
  EXPECT_EQ(surface.PixelAt(2, 24), 0u);  // below both
  EXPECT_EQ(surface.PixelAt(25, 5), 0u);  // right of the rectangle
  EXPECT_EQ(surface.PixelAt(10, 10), 0u) << "the rectangle's last row is 9 (10.5 only at its right edge)";
  // Pixel (12, 4) of the rectangle: pattern pixel (0, 0), opaque, at master alpha 128.
  const uint32_t w = (0xFF + 1) * 128 >> 8;
  const auto blend = [&](uint32_t f, uint32_t b) { return (w * f + (256 - w) * b + 128) >> 8; };
  const TColor32 p = PatternPixels[0];
  EXPECT_EQ(surface.PixelAt(12, 4), blend(p >> 24, 0) << 24 | blend(p >> 16 & 0xFF, 0) << 16 |
                                        blend(p >> 8 & 0xFF, 0) << 8 | blend(p & 0xFF, 0));
  // Inside the triangle (drawn in both frames at full alpha, then covered by the half-transparent pattern):
  // more orange than pattern.
  EXPECT_GT(RedComponent(surface.PixelAt(2, 2)), 0x80);
}

TEST(AnimationManifest, BadAnimationsNameTheKeyAndWriteNothing) {
  AnimationFolder folder;
  const std::string place = R"({"type": "placeObject", "depth": 0, "id": 1})";
  const std::string triangle = R"("points": [[0, 0], [4, 0], [0, 4]])";
  const auto splash = [](const std::string& items) {
    return R"({"splash": {"width": 10, "height": 10, "items": [)" + items + "]}}";
  };
  const struct {
    std::string Animations;
    std::string Error;
  } cases[] = {
      {R"({"intro": {}})", "animations.intro: unknown key"},
      {R"([])", "animations: must be an object"},
      {R"({"splash": {"height": 10, "items": []}})", "animations.splash.width: missing"},
      {R"({"splash": {"width": 0, "height": 10, "items": []}})",
       "animations.splash.width: must be between 1 and 4096"},
      {R"({"splash": {"width": 10, "height": 10, "frameRate": 101, "items": []}})",
       "animations.splash.frameRate: must be between 1 and 100"},
      {splash(R"({"type": "shape", "id": 1, "color": "#FF0000", "points": [[0, 0], [4, 0]]})"),
       "animations.splash.items[0].points: needs at least 3 points"},
      {splash(R"({"type": "shape", "id": 1, "color": "#FF0000", "points": []})"),
       "animations.splash.items[0].points: needs at least 3 points"},
      {splash(place + R"(, {"type": "shape", "id": 1, "fillBitmap": 9, )" + triangle + "}"),
       "animations.splash.items[1].fillBitmap: names no bitmap of this animation (id 9)"},
      {splash(R"({"type": "shape", "id": 1, "fillBitmap": 3, "color": "#000000", )" + triangle + "}"),
       R"(animations.splash.items[0].color: give either "color" or "fillBitmap")"},
      {splash(R"({"type": "shape", "id": 1, )" + triangle + "}"),
       R"(animations.splash.items[0].color: give either "color" or "fillBitmap")"},
      {splash(R"({"type": "shape", "id": 1, "color": "#000000", "alpha": 256, )" + triangle + "}"),
       "animations.splash.items[0].alpha: must be between 0 and 255"},
      {splash(R"({"type": "shape", "id": 1, "color": "#000000", "points": [[0, 0], [4, 0], [0]]})"),
       "animations.splash.items[0].points[2]: must be [x, y]"},
      {splash(R"({"type": "shape", "id": 1, "color": "#000000", "points": [[0, 0], [4, 0], [0, 40000]]})"),
       "animations.splash.items[0].points[2]: must be between -32767 and 32767"},
      {R"({"about": {"width": 10, "height": 10, "items": [{"type": "placeObject", "depth": 256, "id": 1}]}})",
       "animations.about.items[0].depth: must be between 0 and 255"},
      {splash(R"({"type": "placeObject", "depth": 1})"), "animations.splash.items[0].id: missing"},
      {splash(R"({"type": "showFrame", "id": 1})"), "animations.splash.items[0].id: unknown key"},
      {splash(R"({"type": "frame"})"),
       R"(animations.splash.items[0].type: must be "bitmap", "shape", "placeObject" or "showFrame")"},
      {splash(R"({"id": 1})"), "animations.splash.items[0].type: missing"},
      {splash(R"(3)"), "animations.splash.items[0]: must be an object"},
      {splash(R"({"type": "bitmap", "id": 1, "file": "art/notes.bmp"})"),
       R"(animations.splash.items[0].file: "art/notes.bmp" is not a JPEG, PNG or BMP picture)"},
      {splash(R"({"type": "bitmap", "id": -1, "file": "art/pattern.bmp"})"),
       "animations.splash.items[0].id: must be between 0 and 2147483647"},
  };
  const std::string output = folder.File("out.kvj");
  for (const auto& c : cases) {
    const std::string manifest = folder.Manifest(c.Animations);
    const TToolRun run = RunTool({"create", manifest, "-o", output});
    EXPECT_EQ(run.Status, 1) << c.Animations;
    EXPECT_EQ(run.Err, "jigsaw-pack: " + manifest + ": " + c.Error + "\n") << c.Animations;
    EXPECT_FALSE(fs::exists(output)) << c.Animations;
  }
}

// A stream the player cannot read shows its reason and no items, next to its size and hash.
TEST(AnimationInfo, AnUnreadableAnimationShowsItsError) {
  TKVBGVClass stored;
  std::vector<uint8_t> bytes{1, 4, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 255, 0xFF, 0xFF, 0xFF, 0x7F};
  TMemoryStream stream(bytes);
  stored.LoadFromStream(stream);
  const json j = kvtools::AnimationJson(stored);
  EXPECT_EQ(j["size"], 18);
  EXPECT_EQ(j["sha256"], kvtools::Sha256Hex(bytes));
  EXPECT_TRUE(j["error"].get<std::string>().starts_with("Invalid animation: an item count of 2147483647"));
  EXPECT_EQ(j["items"], json::array());
  EXPECT_EQ(j["frames"], 0);
}

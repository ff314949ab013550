// jigsaw-pack create: a manifest dresses the window with theme pictures, a shaped skin, image buttons, clock
// displays and banners; everything it sets shows in info --json, and what cannot be shown is refused with
// the key that is wrong.
#include "Sha256.h"
#include "ToolRun.h"
#include "data/uExecData.h"
#include "data/uScriptAction.h"
#include "gui/uBmpCodec.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace kv;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

using kvtest::RunTool;
using kvtest::TToolRun;

// A 32-bit BMP whose pixels are known: each pixel's value is drawn from its place and the seed.
std::vector<uint32_t> Pixels(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = ((seed * 0x9E3779B1u) ^ static_cast<uint32_t>(i * 2654435761u)) | 0x01000000u;
  return pixels;
}

std::vector<uint8_t> Bmp32(int32_t width, int32_t height, uint32_t seed) {
  TMemoryStream out;
  const std::vector<uint32_t> pixels = Pixels(width, height, seed);
  WriteBmp(out, width, height, pixels.data());
  return out.Bytes();
}

// The raw pixels a button keeps: as large as the button, the picture at its top left, little-endian words.
std::vector<uint8_t> ButtonBytes(int32_t width, int32_t height, int32_t pictureWidth, int32_t pictureHeight,
                                 uint32_t seed) {
  const std::vector<uint32_t> pixels = Pixels(pictureWidth, pictureHeight, seed);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * height * 4, 0);
  for (int32_t y = 0; y < pictureHeight; ++y)
    for (int32_t x = 0; x < pictureWidth; ++x)
      for (int b = 0; b < 4; ++b)
        bytes[(static_cast<std::size_t>(y) * width + x) * 4 + b] =
            static_cast<uint8_t>(pixels[static_cast<std::size_t>(y) * pictureWidth + x] >> (8 * b));
  return bytes;
}

class SkinFolder {
public:
  SkinFolder() {
    fs::create_directories(Dir.path() / "images");
    fs::create_directories(Dir.path() / "art");
    kvtest::WriteFileBytes(Dir.file("images/lake.jpg"), kvtest::MakeJpeg(160, 120));
    kvtest::WriteFileBytes(Dir.file("images/hill.jpg"), kvtest::MakeJpeg(120, 160));
    kvtest::WriteFileBytes(Dir.file("art/skin.bmp"), kvtest::MakeBmp(200, 150));
    kvtest::WriteFileBytes(Dir.file("art/skin.jpg"), kvtest::MakeJpeg(200, 150));
    kvtest::WriteFileBytes(Dir.file("art/b1.bmp"), Bmp32(40, 20, 1));
    kvtest::WriteFileBytes(Dir.file("art/b1h.bmp"), Bmp32(40, 20, 2));
    kvtest::WriteFileBytes(Dir.file("art/b1p.bmp"), Bmp32(40, 20, 3));
    kvtest::WriteFileBytes(Dir.file("art/small.bmp"), Bmp32(30, 10, 4));
    kvtest::WriteFileBytes(Dir.file("art/banner.jpg"), kvtest::MakeJpeg(50, 40));
    kvtest::WriteFileBytes(Dir.file("art/banner.bmp"), kvtest::MakeBmp(60, 30));
    kvtest::WriteFileBytes(Dir.file("art/nine.bmp"), Bmp32(12, 12, 5));
    kvtest::WriteFileBytes(Dir.file("art/grid.bmp"), Bmp32(57, 19, 6));
    kvtest::WriteFileBytes(Dir.file("art/big-grid.bmp"), Bmp32(19 * 14, 19, 7));
    kvtest::WriteFileBytes(Dir.file("art/wide.bmp"), kvtest::MakeBmp(2049, 1));
    kvtest::WriteFileBytes(Dir.file("art/large.bmp"), kvtest::MakeBmp(1024, 1024));
    const std::string notes = "not a picture";
    kvtest::WriteFileBytes(Dir.file("notes.txt"), std::vector<uint8_t>(notes.begin(), notes.end()));
    std::vector<uint8_t> broken = kvtest::MakeBmp(200, 150);
    broken.resize(60);
    kvtest::WriteFileBytes(Dir.file("art/broken.bmp"), broken);
  }
  std::string Manifest(const json& manifest) const {
    const std::string text = manifest.dump(2);
    kvtest::WriteFileBytes(Dir.file("game.json"), std::vector<uint8_t>(text.begin(), text.end()));
    return Dir.file("game.json");
  }
  std::string File(const std::string& name) const { return Dir.file(name); }

private:
  kvtest::TempDir Dir;
};

// A manifest that uses every key of the window: two skins (the second of another kind, without a picture),
// buttons with and without a script, clocks on both skins, a container on the shaped skin and one on none.
json WindowManifest() {
  return json::parse(R"({
    "title": "T",
    "pictures": [{"file": "images/lake.jpg"}, {"file": "images/hill.jpg"}],
    "settings": {"skinMode": 19},
    "theme": [
      {"name": "button", "split": "nineSlice", "file": "art/nine.bmp", "border": 3},
      {"name": "window_buttons", "split": "grid13", "file": "art/grid.bmp", "width": 19, "height": 19},
      {"name": "window_top", "split": "horizontal3", "file": "art/nine.bmp", "left": 4, "right": 4, "top": 1,
       "bottom": 2}
    ],
    "skins": [
      {"id": 7, "file": "art/skin.bmp", "playingArea": {"left": 10, "top": 20, "width": 120, "height": 100},
       "buttons": [3, 4]},
      {"id": 8, "kind": 15}
    ],
    "buttons": [
      {"id": 3, "action": "playPicture", "left": 140, "top": 10, "width": 40, "height": 20,
       "normal": "art/b1.bmp", "hot": "art/b1h.bmp", "pressed": "art/b1p.bmp", "script": {"parameters": [1]}},
      {"id": 4, "action": 2, "left": 140, "top": 40, "normal": "art/b1.bmp", "hot": "art/b1h.bmp",
       "pressed": "art/small.bmp"}
    ],
    "clockDisplays": [
      {"skin": 7, "left": 140, "top": 70, "width": 50, "height": 20, "seeThrough": true, "background": "#102030",
       "font": {"family": "Mono", "size": 15, "color": "#A0B0C0", "bold": true, "underline": true}},
      {"id": 40, "skin": 8, "left": 0, "top": 0, "width": 10, "height": 10}
    ],
    "banners": [
      {"skin": 7, "left": 140, "top": 95, "name": "Side", "banners": [
        {"file": "art/banner.jpg", "interval": 3000, "url": "https://example.org/x",
         "script": {"command": "runFileHidden"}},
        {"file": "art/banner.bmp", "id": 9, "name": "Second", "script": {"command": "solveOnePiece"}}
      ]},
      {"id": 5, "banners": [{"file": "art/banner.bmp"}]}
    ]
  })");
}

json PackageInfo(const std::string& package) {
  const TToolRun info = RunTool({"info", "--json", package});
  EXPECT_EQ(info.Status, 0) << info.Err;
  return json::parse(info.Out)["package"];
}

// Every key of expected has its value in actual.
void ExpectFields(const json& actual, const json& expected, const std::string& label) {
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(actual[key], value) << label << "." << key;
}

std::string Sha(const std::vector<uint8_t>& bytes) {
  return kvtools::Sha256Hex(bytes);
}

} // namespace

TEST(SkinManifest, EveryWindowKeyShowsInInfoJson) {
  SkinFolder folder;
  const std::string output = folder.File("out.kvj");
  const TToolRun run = RunTool({"create", folder.Manifest(WindowManifest()), "-o", output});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json p = PackageInfo(output);
  EXPECT_EQ(p["settings"]["skinMode"], 19);

  ASSERT_EQ(p["skins"].size(), 2u);
  EXPECT_EQ(p["skins"][0]["id"], 7);
  EXPECT_EQ(p["skins"][0]["skinMode"], 19);
  EXPECT_EQ(p["skins"][0]["data"]["sha256"], Sha(kvtest::ReadFileBytes(folder.File("art/skin.bmp"))));
  EXPECT_EQ(p["skins"][0]["buttonIds"], json({3, 4}));
  EXPECT_EQ(p["skins"][0]["area"], json({10, 20, 120, 100, 0}));
  EXPECT_EQ(p["skins"][1]["id"], 8);
  EXPECT_EQ(p["skins"][1]["skinMode"], 15);
  EXPECT_EQ(p["skins"][1]["data"]["size"], 0);

  struct ButtonCase {
    uint32_t Id;
    int32_t Action, Left, Top;
    std::array<std::vector<uint8_t>, 3> Images;
  };
  const ButtonCase buttons[] = {
      {3,
       14,
       140,
       10,
       {ButtonBytes(40, 20, 40, 20, 1), ButtonBytes(40, 20, 40, 20, 2), ButtonBytes(40, 20, 40, 20, 3)}},
      // Sized by its normal picture; the smaller pressed picture lies at the top left.
      {4,
       2,
       140,
       40,
       {ButtonBytes(40, 20, 40, 20, 1), ButtonBytes(40, 20, 40, 20, 2), ButtonBytes(40, 20, 30, 10, 4)}},
  };
  ASSERT_EQ(p["buttons"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const json& b = p["buttons"][i];
    const ButtonCase& c = buttons[i];
    EXPECT_EQ(b["id"], c.Id) << i;
    EXPECT_EQ(b["action"], c.Action) << i;
    EXPECT_EQ(b["left"], c.Left) << i;
    EXPECT_EQ(b["top"], c.Top) << i;
    EXPECT_EQ(b["width"], 40) << i;
    EXPECT_EQ(b["height"], 20) << i;
    for (std::size_t s = 0; s < 3; ++s)
      EXPECT_EQ(b["images"][s]["sha256"], Sha(c.Images[s])) << i << " " << s;
    EXPECT_EQ(b["images"][3]["size"], 0) << i;
  }
  // Only the button with a script runs anything: the action with the script's parameters.
  ASSERT_EQ(p["buttonScripts"].size(), 1u);
  EXPECT_EQ(p["buttonScripts"][0]["ownerId"], 3);
  EXPECT_EQ(p["buttonScripts"][0]["script"]["id"], 14);
  ASSERT_EQ(p["buttonScripts"][0]["script"]["parameters"].size(), 1u);
  EXPECT_EQ(p["buttonScripts"][0]["script"]["parameters"][0]["integer"], 1);

  ASSERT_EQ(p["clockDisplays"].size(), 2u);
  const json& clock = p["clockDisplays"][0];
  const json expectedClock = {{"id", 1},
                              {"skinId", 7},
                              {"left", 140},
                              {"top", 70},
                              {"width", 50},
                              {"height", 20},
                              {"transparent", 1},
                              {"background", 0x302010},
                              {"fontColor", 0xC0B0A0},
                              {"fontName", "Mono"},
                              {"fontHeight", -20},
                              {"fontSize", 15},
                              {"fontStyle", 5}};
  ExpectFields(clock, expectedClock, "clockDisplays[0]");
  // The defaults: an opaque clock on black in a 12-point font.
  EXPECT_EQ(p["clockDisplays"][1]["id"], 40);
  EXPECT_EQ(p["clockDisplays"][1]["skinId"], 8);
  EXPECT_EQ(p["clockDisplays"][1]["transparent"], 0);
  EXPECT_EQ(p["clockDisplays"][1]["background"], 0);
  EXPECT_EQ(p["clockDisplays"][1]["fontSize"], 12);
  EXPECT_EQ(p["clockDisplays"][1]["fontHeight"], -16);
  EXPECT_EQ(p["clockDisplays"][1]["fontStyle"], 0);

  ASSERT_EQ(p["banners"].size(), 3u);
  const json expectedBanners = json::parse(R"([
    {"id": 1, "name": "banner", "url": "https://example.org/x", "interval": 3000, "typeData": 0, "width": 50,
     "height": 40, "eventId": 11},
    {"id": 9, "name": "Second", "url": "", "interval": 5000, "typeData": 1, "width": 60, "height": 30,
     "eventId": 10, "script": {"id": 10, "parameters": []}},
    {"id": 2, "eventId": 0, "script": {"id": 0, "parameters": []}}
  ])");
  for (std::size_t i = 0; i < expectedBanners.size(); ++i)
    ExpectFields(p["banners"][i], expectedBanners[i], "banners[" + std::to_string(i) + "]");
  // Opening the link is the one command that carries a parameter: the banner's URL.
  ASSERT_EQ(p["banners"][0]["script"]["parameters"].size(), 1u);
  EXPECT_EQ(p["banners"][0]["script"]["parameters"][0]["text"], "https://example.org/x");
  EXPECT_EQ(p["banners"][0]["data"]["sha256"], Sha(kvtest::ReadFileBytes(folder.File("art/banner.jpg"))));

  ASSERT_EQ(p["bannerContainers"].size(), 2u);
  const json expectedContainers = json::parse(R"([
    {"id": 1, "name": "Side", "skinId": 7, "left": 140, "top": 95, "width": 60, "height": 40, "bannerIds": [1, 9]},
    {"id": 5, "name": "", "skinId": 0, "left": 0, "top": 0, "width": 60, "height": 30, "bannerIds": [2]}
  ])");
  for (std::size_t i = 0; i < expectedContainers.size(); ++i)
    ExpectFields(p["bannerContainers"][i], expectedContainers[i],
                 "bannerContainers[" + std::to_string(i) + "]");

  // The theme as the skin reads it back, each item cut into its parts.
  ASSERT_FALSE(p["theme"].contains("error")) << p["theme"]["error"];
  const json& items = p["theme"]["items"];
  ASSERT_EQ(items.size(), 3u);
  const json expectedItems = json::parse(R"([
    {"name": "button", "splitType": 3, "left": 0, "top": 0, "right": 0, "bottom": 0, "width": 12, "height": 12,
     "border": 3, "pictureWidth": 12, "pictureHeight": 12, "parts": 13},
    {"name": "window_buttons", "splitType": 4, "left": 0, "top": 0, "right": 0, "bottom": 0, "width": 19,
     "height": 19, "border": 0, "pictureWidth": 57, "pictureHeight": 19, "parts": 13},
    {"name": "window_top", "splitType": 0, "left": 4, "top": 1, "right": 4, "bottom": 2, "width": 12,
     "height": 12, "border": 0, "pictureWidth": 12, "pictureHeight": 12, "parts": 3}
  ])");
  for (std::size_t i = 0; i < items.size(); ++i)
    ExpectFields(items[i], expectedItems[i], "theme.items[" + std::to_string(i) + "]");

  // The same game in another window style.
  const std::string fullScreen = folder.File("full.kvj");
  ASSERT_EQ(RunTool({"create", folder.File("game.json"), "-o", fullScreen, "--skin-mode", "50"}).Status, 0);
  const json q = PackageInfo(fullScreen);
  EXPECT_EQ(q["settings"]["skinMode"], 50);
  EXPECT_EQ(q["skins"], p["skins"]);
  for (const std::string bad : {"x", "70000", ""}) {
    const TToolRun refused =
        RunTool({"create", folder.File("game.json"), "-o", fullScreen, "--skin-mode", bad});
    EXPECT_EQ(refused.Status, 2) << bad;
  }
}

TEST(SkinManifest, BadWindowKeysNameTheKeyAndWriteNothing) {
  SkinFolder folder;
  struct Case {
    std::function<void(json&)> Change;
    std::string Error; // after "jigsaw-pack: MANIFEST: "
  };
  const std::vector<Case> cases = {
      // Pictures that do not fit their rectangles.
      {[](json& m) { m["buttons"][0]["width"] = 30; },
       "buttons[0].normal: the picture (40x20) is larger than the button (30x20)"},
      {[](json& m) { m["buttons"][1]["pressed"] = "art/skin.bmp"; },
       "buttons[1].pressed: the picture (200x150) is larger than the button (40x20)"},
      {[](json& m) { m["clockDisplays"][0]["left"] = 160; },
       "clockDisplays[0].left: the clock (50x20 at 160,70) reaches outside the skin's picture (200x150)"},
      {[](json& m) { m["skins"][0]["playingArea"]["height"] = 131; },
       "skins[0].playingArea: the playing area (120x131 at 10,20) reaches outside the skin's picture "
       "(200x150)"},
      {[](json& m) { m["buttons"][1]["top"] = 140; },
       "skins[0].buttons[1]: button 4 (40x20 at 140,140) reaches outside the skin's picture (200x150)"},
      {[](json& m) { m["banners"][0]["top"] = 111; },
       "banners[0]: the largest banner (60x40 at 140,111) reaches outside the skin's picture (200x150)"},
      {[](json& m) {
         m["skins"][1]["playingArea"] = {{"left", 0}, {"top", 0}, {"width", 5}, {"height", 5}};
       },
       "skins[1].playingArea.left: a playing area needs the skin's picture (\"file\")"},
      // References between the lists.
      {[](json& m) { m["skins"][0]["buttons"] = {3}; },
       "buttons[1]: button 4 is on no skin (list its id in a skin's \"buttons\")"},
      {[](json& m) {
         m["skins"][0]["buttons"] = {3, 4, 12};
       },
       "skins[0].buttons[2]: no button has the id 12"},
      {[](json& m) {
         m["skins"][0]["buttons"] = {3, 4, 3};
       },
       "skins[0].buttons[2]: button 3 is listed twice"},
      {[](json& m) { m.erase("skins"); }, "buttons: needs \"skins\" to show the buttons on"},
      {[](json& m) { m["clockDisplays"][1]["skin"] = 9; }, "clockDisplays[1].skin: no skin has the id 9"},
      {[](json& m) { m["banners"][1]["skin"] = 6; }, "banners[1].skin: no skin has the id 6"},
      {[](json& m) { m["clockDisplays"][0].erase("skin"); }, "clockDisplays[0].skin: missing"},
      // Pictures that cannot be read.
      {[](json& m) { m["buttons"][0]["hot"] = "notes.txt"; },
       "buttons[0].hot: \"notes.txt\" is not a JPEG, PNG or BMP picture"},
      {[](json& m) { m["skins"][0]["file"] = "art/skin.jpg"; },
       "skins[0].file: \"art/skin.jpg\" is not a BMP picture"},
      {[](json& m) { m["banners"][0]["banners"][1]["file"] = "art/broken.bmp"; },
       "banners[0].banners[1].file: \"art/broken.bmp\" is not a readable BMP picture: "},
      {[](json& m) { m["theme"][0]["file"] = "nope.bmp"; }, "theme[0].file: file not found: \"nope.bmp\""},
      // Ids given twice.
      {[](json& m) { m["buttons"][1]["id"] = 3; }, "buttons[1].id: 3 is already the id of buttons[0]"},
      {[](json& m) { m["skins"][1]["id"] = 7; }, "skins[1].id: 7 is already the id of another skin"},
      {[](json& m) { m["clockDisplays"][0]["id"] = 40; },
       "clockDisplays[1].id: 40 is already the id of another clock display"},
      {[](json& m) { m["banners"][1]["banners"][0]["id"] = 9; },
       "banners[1].banners[0].id: 9 is already the id of another banner"},
      {[](json& m) { m["banners"][0]["id"] = 5; },
       "banners[1].id: 5 is already the id of another banner container"},
      // Values out of place.
      {[](json& m) { m["buttons"][0]["script"]["command"] = "newGame"; },
       "buttons[0].script.command: must be the button's action (14)"},
      {[](json& m) { m["buttons"][0]["script"]["parameters"] = {2}; },
       "buttons[0].script.parameters[0]: picture 2 does not exist (pictures are numbered 0 to 1)"},
      {[](json& m) { m["buttons"][1]["action"] = "fly"; }, "buttons[1].action: unknown command \"fly\""},
      {[](json& m) { m["buttons"][1]["colour"] = 1; }, "buttons[1].colour: unknown key"},
      {[](json& m) { m["clockDisplays"][0]["font"]["size"] = 0; },
       "clockDisplays[0].font.size: must be between 1 and 500"},
      {[](json& m) { m["clockDisplays"][0]["background"] = "blue"; },
       "clockDisplays[0].background: must be a colour \"#RRGGBB\" or \"system:N\" (N 0..30)"},
      {[](json& m) { m["banners"][0]["banners"] = json::array(); },
       "banners[0].banners: must hold at least one banner"},
      {[](json& m) { m["banners"][0]["banners"][1]["script"]["parameters"] = {1}; },
       "banners[0].banners[1].script.parameters: a banner keeps no parameters (runFileHidden opens the "
       "banner's "
       "url)"},
      {[](json& m) { m["banners"][0]["banners"][1]["script"]["command"] = "playPicture"; },
       "banners[0].banners[1].script.command: needs parameters, which a banner cannot keep"},
      {[](json& m) { m["banners"][0]["banners"][0].erase("url"); },
       "banners[0].banners[0].script.command: runFileHidden opens the banner's url: give a \"url\""},
      {[](json& m) { m["banners"][0].erase("top"); }, "banners[0].top: missing"},
      {[](json& m) { m["banners"][0]["banners"][0]["interval"] = 0; },
       "banners[0].banners[0].interval: must be between 1 and 2147483647"},
      {[](json& m) { m["skins"][0]["kind"] = 15; },
       "settings.skinMode: 19 (a shaped window) needs \"skins\" whose first skin is of kind 19"},
      // Theme pictures whose geometry does not fit.
      {[](json& m) { m["theme"][0]["split"] = "diagonal"; },
       "theme[0].split: must be \"horizontal3\", \"vertical3\", \"single\", \"nineSlice\", \"grid13\" or "
       "\"grid25\""},
      {[](json& m) { m["theme"][0]["border"] = 7; },
       "theme[0].border: two borders are more than the width or the height"},
      {[](json& m) { m["theme"][2]["right"] = 9; },
       "theme[2].right: left and right overlap: more than width"},
      {[](json& m) { m["theme"][2]["bottom"] = 12; },
       "theme[2].bottom: top and bottom overlap: more than height"},
      {[](json& m) { m["theme"][1]["file"] = "art/big-grid.bmp"; },
       "theme[1].file: the picture holds 14 cells of 19x19, more than 13"},
      {[](json& m) { m["theme"][1]["height"] = 20; }, "theme[1].height: is higher than the picture (57x19)"},
      {[](json& m) { m["theme"][2]["name"] = "BUTTON"; },
       "theme[2].name: \"BUTTON\" is already the name of another theme picture"},
      {[](json& m) { m["theme"][1]["width"] = 0; }, "theme[1].width: must not be 0"},
      {[](json& m) {
         for (int i = 0; i < 16; ++i)
           m["theme"].push_back(
               {{"name", "large" + std::to_string(i)}, {"split", "single"}, {"file", "art/large.bmp"}});
       },
       "theme: the pictures hold 16778587 pixels together, more than the player reads (16777216)"},
      // Buttons no larger than a screen.
      {[](json& m) { m["buttons"][0]["width"] = 2049; }, "buttons[0].width: must be between 1 and 2048"},
      {[](json& m) {
         m["buttons"][1]["normal"] = "art/wide.bmp";
         m["buttons"][1]["pressed"] = "art/wide.bmp";
       },
       "buttons[1].normal: the picture (2049x1) is larger than a button may be (2048x2048)"},
  };
  const std::string output = folder.File("out.kvj");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    json manifest = WindowManifest();
    cases[i].Change(manifest);
    const std::string file = folder.Manifest(manifest);
    const TToolRun run = RunTool({"create", file, "-o", output});
    EXPECT_EQ(run.Status, 1) << i;
    const std::string prefix = "jigsaw-pack: " + file + ": " + cases[i].Error;
    EXPECT_EQ(run.Err.substr(0, prefix.size()), prefix) << i;
    EXPECT_FALSE(fs::exists(output)) << i;
  }
}

// The skinned demo game: a shaped window within 1024 x 768 with its buttons, clock and switching banners.
TEST(SkinnedDemo, ManifestBuildsTheShapedWindowGame) {
  const kvtest::EngineSteps steps;
  const fs::path demo = fs::path(JIGSAW_SOURCE_DIR) / "assets" / "skinned-demo";
  kvtest::TempDir dir;
  const std::string package = dir.file("skinned.kvj");
  const TToolRun created = RunTool({"create", (demo / "skinned-demo.json").string(), "-o", package});
  ASSERT_EQ(created.Status, 0) << created.Err;
  const json p = PackageInfo(package);
  EXPECT_EQ(p["settings"]["skinMode"], 19);
  EXPECT_EQ(p["settings"]["pictureCount"], 6);

  // The skin: at most 960 x 720, black (outside) at its corners and inside its playing area's centre.
  ASSERT_EQ(p["skins"].size(), 1u);
  const json& skin = p["skins"][0];
  EXPECT_EQ(skin["skinMode"], 19);
  const TDecodedPicture shape = DecodeBmp(kvtest::ReadFileBytes((demo / "art" / "skin.bmp").string()));
  EXPECT_EQ(skin["data"]["sha256"], Sha(kvtest::ReadFileBytes((demo / "art" / "skin.bmp").string())));
  EXPECT_LE(shape.Width, 960);
  EXPECT_LE(shape.Height, 720);
  auto outside = [&](int32_t x, int32_t y) {
    return (shape.Pixels[static_cast<std::size_t>(y) * shape.Width + x] & 0xFFFFFF) == 0;
  };
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{shape.Width - 1, 0}, std::pair{0, shape.Height - 1},
                             std::pair{shape.Width - 1, shape.Height - 1}})
    EXPECT_TRUE(outside(x, y)) << x << "," << y;
  const json& area = skin["area"];
  EXPECT_GT(area[2].get<int>(), 0);
  EXPECT_GT(area[3].get<int>(), 0);
  EXPECT_FALSE(
      outside(area[0].get<int>() + area[2].get<int>() / 2, area[1].get<int>() + area[3].get<int>() / 2));

  // Five buttons or more, each on the skin with three different pictures and a script that runs its action.
  std::set<int> actions;
  ASSERT_GE(p["buttons"].size(), 5u);
  EXPECT_EQ(skin["buttonIds"].size(), p["buttons"].size());
  for (const json& b : p["buttons"]) {
    const std::set<std::string> pictures{b["images"][0]["sha256"], b["images"][1]["sha256"],
                                         b["images"][2]["sha256"]};
    EXPECT_EQ(pictures.size(), 3u) << b["id"];
    actions.insert(b["action"].get<int>());
    bool scripted = false;
    for (const json& s : p["buttonScripts"])
      scripted = scripted || (s["ownerId"] == b["id"] && s["script"]["id"] == b["action"]);
    EXPECT_TRUE(scripted) << b["id"];
  }
  for (const int action : {15, 1, 2, 10, 3}) EXPECT_TRUE(actions.contains(action)) << action;

  ASSERT_EQ(p["clockDisplays"].size(), 1u);
  EXPECT_EQ(p["clockDisplays"][0]["skinId"], skin["id"]);
  EXPECT_EQ(p["clockDisplays"][0]["transparent"], 1);

  ASSERT_EQ(p["bannerContainers"].size(), 1u);
  EXPECT_EQ(p["bannerContainers"][0]["skinId"], skin["id"]);
  ASSERT_EQ(p["bannerContainers"][0]["bannerIds"].size(), 2u);
  for (const json& banner : p["banners"]) {
    EXPECT_GE(banner["interval"].get<int>(), 1000);
    EXPECT_LE(banner["interval"].get<int>(), 10000);
  }
  EXPECT_EQ(p["theme"]["items"].size(), 7u);
  EXPECT_FALSE(p["theme"].contains("error"));

  // A load and a second save keep everything.
  TJigsawProject2 project(kvtest::EngineServices());
  project.LoadFromFile(package);
  TMemoryStream again;
  project.SaveToStream(again);
  const std::string second = dir.file("again.kvj");
  again.SaveToFile(second);
  EXPECT_EQ(PackageInfo(second), p);
}

// A package's theme stream comes from anyone: one the skin refuses is reported, and the rest is still shown.
TEST(SkinManifest, InfoReportsAThemeTheSkinRefuses) {
  struct Case {
    std::vector<uint8_t> Theme;
    std::string Error;
  };
  // One item of split type 2 whose picture is 4 bytes that are no BMP; a count of two items with none there.
  const std::vector<Case> cases = {
      {{1, 0, 2, 4, 0, 0, 0, 'n', 'o', 'p', 'e'}, "Bitmap image is not valid"},
      {{2, 0}, "Stream read error"},
  };
  kvtest::TempDir dir;
  for (const Case& c : cases) {
    TJigsawProject2 project(kvtest::EngineServices());
    project.AddPicture(0, 1).Data = TMemoryStream(kvtest::MakeJpeg(40, 30));
    project.SkinData = TMemoryStream(c.Theme);
    TMemoryStream package;
    project.SaveToStream(package);
    package.SaveToFile(dir.file("game.kvj"));
    const json p = PackageInfo(dir.file("game.kvj"));
    EXPECT_EQ(p["skinData"]["size"], c.Theme.size());
    ASSERT_TRUE(p["theme"].contains("error"));
    EXPECT_NE(p["theme"]["error"].get<std::string>().find(c.Error), std::string::npos) << p["theme"]["error"];
    EXPECT_EQ(p["theme"]["items"], json::array());
  }
}

// What create tells an author besides the package: the known name a mistyped one was meant to be, warnings
// for what is taken but does nothing, and the line that says what was written.
#include "ManifestValues.h"
#include "SampleGame.h"
#include "SoundFixtures.h"
#include "ToolRun.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::RunTool;
using kvtest::TToolRun;

// A folder with a picture and a sound, and a manifest of the given text in it.
class AuthorFolder {
public:
  AuthorFolder() {
    kvtest::WriteFileBytes(Dir.file("lake.jpg"), kvtest::MakeJpeg(64, 48));
    kvtest::WriteFileBytes(Dir.file("snap.wav"), kvtest::TinyWav());
  }
  std::string Manifest(const std::string& text) const {
    kvtest::WriteFileBytes(Dir.file("game.json"), std::vector<uint8_t>(text.begin(), text.end()));
    return Dir.file("game.json");
  }
  std::string Output() const { return Dir.file("out.kvj"); }

private:
  kvtest::TempDir Dir;
};

// The manifest of one picture with more keys at the top level.
std::string With(const std::string& keys) {
  return R"({"title": "T", "pictures": [{"file": "lake.jpg"}])" + (keys.empty() ? "" : ", " + keys) + "}";
}

TEST(AuthorMessages, CloseNamesAreSuggestedFarOnesAreNot) {
  const struct {
    std::string Typed;
    std::vector<std::string> Known;
    std::string Suggestion;
  } cases[] = {
      {"setings", {"settings", "sounds"}, "; did you mean \"settings\"?"},
      {"skinmode", {"skinMode", "soundOn"}, "; did you mean \"skinMode\"?"}, // letter case alone
      {"nmae", {"name", "file"}, "; did you mean \"name\"?"},                // two letters swapped
      {"pictrues", {"pictures"}, "; did you mean \"pictures\"?"},
      {"snp", {"snap", "turn"}, "; did you mean \"snap\"?"},
      {"newGam", {"newGame", "openGame"}, "; did you mean \"newGame\"?"},
      {"title", {"file"}, ""}, // two letters off in five is another word
      {"xyz", {"id"}, ""},
      {"colour", {"color"}, "; did you mean \"color\"?"},
      {"background", {"bevelLevel"}, ""},
      {"settings", {"settings"}, ""}, // a known name needs no suggestion
  };
  for (const auto& c : cases)
    EXPECT_EQ(kvtools::manifest::DidYouMean(c.Typed, c.Known), c.Suggestion) << c.Typed;
}

TEST(AuthorMessages, MistypedKeysCommandsAndEventsNameTheKnownOne) {
  const AuthorFolder folder;
  const struct {
    std::string Keys;
    std::string Error;
  } cases[] = {
      {R"("setings": {})", "setings: unknown key; did you mean \"settings\"?"},
      {R"("colour": 1)", "colour: unknown key\n"},
      {R"("settings": {"skinmode": 19})", "settings.skinmode: unknown key; did you mean \"skinMode\"?"},
      {R"("options": {"showGost": true})", "options.showGost: unknown key; did you mean \"showGhost\"?"},
      {R"("sounds": [{"file": "snap.wav", "evnts": ["snap"]}])",
       "sounds[0].evnts: unknown key; did you mean \"events\"?"},
      {R"("sounds": [{"file": "snap.wav", "events": ["snpa"]}])",
       "sounds[0].events[0]: unknown event \"snpa\"; did you mean \"snap\"?"},
      {R"("sounds": [{"file": "snap.wav", "events": ["thunder"]}])",
       "sounds[0].events[0]: unknown event \"thunder\" (music, pickUp, turn, snap, preview, timeUp, complete "
       "or "
       "a slot 0..9)"},
      {R"("menus": {"popup": [{"caption": "New", "command": "newGam"}]})",
       "menus.popup[0].command: unknown command \"newGam\"; did you mean \"newGame\"?"},
      {R"("startActions": [{"command": "pase"}])",
       "startActions[0].command: unknown command \"pase\"; did you mean \"pause\"?"},
      {R"("startActions": [{"caption": "Go", "command": "pause"}])",
       "startActions[0].caption: an item has no caption of its own: the caption is the whole action's"},
  };
  for (const auto& c : cases) {
    const TToolRun run = RunTool({"create", folder.Manifest(With(c.Keys)), "-o", folder.Output()});
    EXPECT_EQ(run.Status, 1) << c.Keys;
    EXPECT_NE(run.Err.find("game.json: " + c.Error), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(folder.Output()));
  }
}

TEST(AuthorMessages, AMistypedCommandOfTheToolNamesTheKnownOne) {
  const TToolRun run = RunTool({"crate", "game.json", "-o", "out.kvj"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err.rfind("jigsaw-pack: crate: unknown command; did you mean \"create\"?\nusage:", 0), 0u)
      << run.Err;
  EXPECT_EQ(RunTool({"frobnicate"}).Err.rfind("usage:", 0), 0u);
}

TEST(AuthorMessages, KeysThatDoNothingAreWarningsAndThePackageIsWritten) {
  const AuthorFolder folder;
  const std::string warning = "jigsaw-pack: warning: ";
  const struct {
    std::string Keys;
    std::vector<std::string> Options;
    std::vector<std::string> Warnings; // after "jigsaw-pack: warning: "; none at all when empty
  } cases[] = {
      {R"("language": ["credits=Photos by me"])",
       {},
       {"game.json: language[0]: the player reads no \"credits\" line, only \"quit\" (the quit question)\n"}},
      {R"("language": ["quitt=Bye?"])",
       {},
       {"language[0]: the player reads no \"quitt\" line, only \"quit\" (the quit question); did you mean "
        "\"quit\"?\n"}},
      {R"("quitText": "Leave?", "language": ["QUIT=Bye?"])",
       {},
       {"game.json: quitText: replaced by language[0], the last quit line counts\n"}},
      {R"("settings": {"skinMode": 7})",
       {},
       {"game.json: settings.skinMode: 7 is no window style the player knows (0, 15, 19, 20, 21, 49 or 50): "
        "the game has an ordinary window\n"}},
      {"", {"--skin-mode", "33"}, {"--skin-mode: 33 is no window style the player knows"}},
      {R"("pictures": [{"file": "lake.jpg", "background": "#000000"}])",
       {},
       {"pictures[0].background: \"lake.jpg\" is not a PNG picture"}},
      {R"("settings": {"boardArea": {"width": 800, "height": 600}})",
       {},
       {"game.json: settings.boardArea: the window style 0 takes no playing-area size (only 15, 20 and 49 "
        "do)\n"}},
      {R"("settings": {"skinMode": 20, "boardArea": {"width": 800, "height": 600}})",
       {"--skin-mode", "50"},
       {"game.json: settings.boardArea: the window style 50 takes no playing-area size"}},
      {R"("settings": {"skinMode": 49, "boardArea": {"width": 800, "height": 600}})", {}, {}},
      {R"("quitText": "Leave?", "author": "Me", "settings": {"skinMode": 20})", {}, {}},
      {R"("language": ["quit=Leave?"])", {"--skin-mode", "49"}, {}},
  };
  for (const auto& c : cases) {
    // The picture list of a case replaces the default one.
    const std::string text =
        c.Keys.starts_with(R"("pictures")") ? "{\"title\": \"T\", " + c.Keys + "}" : With(c.Keys);
    std::vector<std::string> args = {"create", folder.Manifest(text), "-o", folder.Output()};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    fs::remove(folder.Output());
    const TToolRun run = RunTool(args);
    EXPECT_EQ(run.Status, 0) << c.Keys << "\n" << run.Err;
    EXPECT_TRUE(fs::exists(folder.Output())) << c.Keys;
    if (c.Warnings.empty()) {
      EXPECT_EQ(run.Err, "") << c.Keys;
    }
    for (const std::string& w : c.Warnings) EXPECT_NE(run.Err.find(w), std::string::npos) << run.Err;
    // Every line of standard error is a warning.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < run.Err.size(); at = run.Err.find('\n', at) + 1, ++lines)
      EXPECT_EQ(run.Err.compare(at, warning.size(), warning), 0) << run.Err;
    EXPECT_EQ(lines, c.Warnings.size()) << run.Err;
  }
}

TEST(AuthorMessages, CreateSaysWhatItWroteAndWhetherItReplacedAFile) {
  const AuthorFolder folder;
  const std::string manifest = folder.Manifest(
      R"({"title": "T", "pictures": [{"file": "lake.jpg"}, {"file": "lake.jpg", "name": "Again"}],
          "sounds": [{"file": "snap.wav"}]})");
  for (const bool again : {false, true}) {
    const TToolRun run = RunTool({"create", manifest, "-o", folder.Output()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const auto size = fs::file_size(folder.Output());
    EXPECT_EQ(run.Out, folder.Output() + ": " + std::to_string(size) + " bytes" +
                           (again ? " (replaced the file there)" : "") + ", 2 pictures, 1 sound\n");
  }
}

} // namespace

// The player's command line, and where a saved game opened from the desktop finds its game.
#include "app/uStartRequest.h"
#include "data/uAppendedData.h"
#include "data/uKVConfig.h"
#include "data/uKVStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using kv::TSavedGameRoute;
using kv::TStartKind;

TEST(CommandLine, OptionsOnlyAsTheFirstArgument) {
  struct Case {
    std::vector<std::string> Arguments;
    TStartKind Kind;
    std::vector<std::string> Play;
    std::string Option;
  };
  const std::vector<Case> cases = {
      {{}, TStartKind::skPlay, {}, ""},
      {{"game.kvj"}, TStartKind::skPlay, {"game.kvj"}, ""},
      {{"game.kvj", "-T"}, TStartKind::skPlay, {"game.kvj", "-T"}, ""},
      {{"--help"}, TStartKind::skHelp, {}, ""},
      {{"-h", "game.kvj"}, TStartKind::skHelp, {}, ""},
      {{"--version"}, TStartKind::skVersion, {}, ""},
      {{"--fullscreen", "game.kvj"}, TStartKind::skUnknownOption, {}, "--fullscreen"},
      // "--" ends the options: a package may have any name.
      {{"--", "--help"}, TStartKind::skPlay, {"--help"}, ""},
      {{"--", "--odd.kvj", "-T"}, TStartKind::skPlay, {"--odd.kvj", "-T"}, ""},
      // Options after the package are the package's business ("-T") or nothing.
      {{"game.kvj", "--help"}, TStartKind::skPlay, {"game.kvj", "--help"}, ""},
  };
  for (const Case& c : cases) {
    const kv::TStartRequest request = kv::ParseCommandLine(c.Arguments);
    const std::string label = c.Arguments.empty() ? "(none)" : c.Arguments.front();
    EXPECT_EQ(request.Kind, c.Kind) << label;
    EXPECT_EQ(request.Arguments, c.Play) << label;
    EXPECT_EQ(request.Option, c.Option) << label;
  }
}

TEST(CommandLine, UsageAndVersionNameTheProgram) {
  const std::string usage = kv::UsageText("jigsaw");
  EXPECT_EQ(usage.rfind("usage: jigsaw ", 0), 0u);
  for (const char* part : {"GAME.kvj", "-T", "SAVED.jsw", "--help", "--version"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  const std::string version = kv::VersionText("jigsaw");
  EXPECT_EQ(version.rfind("jigsaw (Korvane Jigsaw) ", 0), 0u);
  EXPECT_EQ(version.back(), '\n');
  EXPECT_EQ(version.find("unknown"), std::string::npos) << "the build gives the version";
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A version 6 saved game of one piece, written by program.
std::vector<uint8_t> SavedGameBytes(const std::string& program, uint32_t pictureId) {
  std::vector<uint8_t> bytes;
  Append32(bytes, 80303);
  Append32(bytes, 6);
  Append32(bytes, 1);          // columns
  Append32(bytes, 1);          // rows
  Append32(bytes, 0x40400000); // scale 3.0
  Append32(bytes, 42);         // seconds
  Append32(bytes, static_cast<uint32_t>(program.size()));
  bytes.insert(bytes.end(), program.begin(), program.end());
  Append32(bytes, pictureId);
  bytes.push_back(3);                // difficulty
  bytes.insert(bytes.end(), {0, 0}); // aids
  std::vector<uint8_t> piece(40, 0);
  piece[28] = 64; // width
  piece[32] = 64; // height
  bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// A program with something appended behind a package trailer, as a game is.
void WriteGameProgram(const std::string& fileName) {
  kv::TMemoryStream player(std::vector<uint8_t>{0x7F, 'E', 'L', 'F', 0, 0, 0, 0});
  kv::TMemoryStream package(std::vector<uint8_t>(32, 0x5A));
  kv::TMemoryStream out;
  kv::AppendGameData(out, player, package);
  kvtest::WriteFileBytes(fileName, out.Bytes());
}

TEST(SavedGameFile, KnownByItsMagicNotItsName) {
  const kvtest::TempDir dir;
  const std::string saved = dir.file("game.dat");
  kvtest::WriteFileBytes(saved, SavedGameBytes("jigsaw", 7));
  EXPECT_TRUE(kv::IsSavedGameFile(saved));
  const std::string package = dir.file("game.jsw");
  kvtest::WriteFileBytes(package, {0xAD, 0xDE, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(kv::IsSavedGameFile(package));
  const std::string shortFile = dir.file("short.jsw");
  kvtest::WriteFileBytes(shortFile, {0xAF, 0x39, 0x01});
  EXPECT_FALSE(kv::IsSavedGameFile(shortFile));
  EXPECT_FALSE(kv::IsSavedGameFile(dir.file("missing.jsw")));
  EXPECT_FALSE(kv::IsSavedGameFile(dir.path().string()));
}

TEST(SavedGameFile, FindsTheGameItWasSavedFrom) {
  struct Case {
    const char* Name;
    bool OwnProgramIsAGame;
    bool Remembered;       // the store names the package
    bool RememberedExists; // and it is still there
    bool NamedProgramIsAGame;
    TSavedGameRoute Route;
  };
  const std::vector<Case> cases = {
      {"a game program plays only its own game", true, true, true, true, TSavedGameRoute::sgOwnGame},
      {"the remembered package", false, true, true, true, TSavedGameRoute::sgPackage},
      {"a remembered package gone: the game that saved it", false, true, false, true,
       TSavedGameRoute::sgProgram},
      {"the game program that saved it", false, false, false, true, TSavedGameRoute::sgProgram},
      {"nothing known", false, false, false, false, TSavedGameRoute::sgUnknown},
      {"a remembered package gone and nothing else", false, true, false, false, TSavedGameRoute::sgUnknown},
  };
  for (const Case& c : cases) {
    const kvtest::TempDir dir;
    const std::string own = dir.file("jigsaw");
    const std::string game = dir.file("jigsaw-demo");
    const std::string package = dir.file("demo.kvj");
    if (c.OwnProgramIsAGame)
      WriteGameProgram(own);
    else
      kvtest::WriteFileBytes(own, {0x7F, 'E', 'L', 'F'});
    if (c.NamedProgramIsAGame) WriteGameProgram(game);
    if (c.RememberedExists) kvtest::WriteFileBytes(package, {0xAD, 0xDE, 0, 0, 0, 0, 0, 0});
    const std::string saved = dir.file("puzzle.jsw");
    kvtest::WriteFileBytes(saved, SavedGameBytes(game, 4711));
    kv::TKVCustomConfig store("jigsaw");
    if (c.Remembered) kv::RememberSavedGamePackage(store, saved, package);

    const kv::TSavedGamePlan plan = kv::PlanSavedGame(saved, own, &store);
    EXPECT_EQ(plan.Route, c.Route) << c.Name;
    switch (c.Route) {
    case TSavedGameRoute::sgPackage:
      EXPECT_EQ(plan.Path, package) << c.Name;
      break;
    case TSavedGameRoute::sgProgram:
      EXPECT_EQ(plan.Path, game) << c.Name;
      break;
    case TSavedGameRoute::sgUnknown:
      EXPECT_EQ(plan.Message,
                saved + " is a saved game of picture 4711 of a game this player does not know; open it from "
                        "its game.")
          << c.Name;
      break;
    case TSavedGameRoute::sgOwnGame:
      break;
    }
  }
}

TEST(SavedGameFile, TheRememberedPackageGoesByTheFileHoweverItIsNamed) {
  const kvtest::TempDir dir;
  const std::string own = dir.file("jigsaw");
  kvtest::WriteFileBytes(own, {0x7F, 'E', 'L', 'F'});
  const std::string package = dir.file("demo.kvj");
  kvtest::WriteFileBytes(package, {0xAD, 0xDE, 0, 0, 0, 0, 0, 0});
  const std::string saved = dir.file("puzzle.jsw");
  kvtest::WriteFileBytes(saved, SavedGameBytes("", 1));
  kv::TKVCustomConfig store("jigsaw");
  kv::RememberSavedGamePackage(store, dir.file("./sub/../puzzle.jsw"), package);
  const kv::TSavedGamePlan plan = kv::PlanSavedGame(saved, own, &store);
  EXPECT_EQ(plan.Route, TSavedGameRoute::sgPackage);
  // Another saved game is not taken for it.
  const std::string other = dir.file("other.jsw");
  kvtest::WriteFileBytes(other, SavedGameBytes("", 1));
  EXPECT_EQ(kv::PlanSavedGame(other, own, &store).Route, TSavedGameRoute::sgUnknown);
  EXPECT_EQ(kv::PlanSavedGame(other, own, nullptr).Route, TSavedGameRoute::sgUnknown);
}

TEST(SavedGameFile, ADamagedSavedGameIsNamedAsSuch) {
  const kvtest::TempDir dir;
  const std::string own = dir.file("jigsaw");
  kvtest::WriteFileBytes(own, {0x7F, 'E', 'L', 'F'});
  const std::string saved = dir.file("cut.jsw");
  std::vector<uint8_t> bytes = SavedGameBytes("jigsaw", 9);
  bytes.resize(30);
  kvtest::WriteFileBytes(saved, bytes);
  const kv::TSavedGamePlan plan = kv::PlanSavedGame(saved, own, nullptr);
  EXPECT_EQ(plan.Route, TSavedGameRoute::sgUnknown);
  EXPECT_EQ(plan.Message, saved + " cannot be read as a saved game.");
}

} // namespace

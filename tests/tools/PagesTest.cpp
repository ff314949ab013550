// The HTML pages of a game: jigsaw-pack create checks the pages a manifest names against its pages folder and
// copies the folder beside the package; export carries the page folders along to beside the game.
#include "ToolRun.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A game's source folder: a picture and the pages folder "web" with a style sheet in a subfolder.
class PageGame : public ::testing::Test {
protected:
  const kvtest::EngineSteps Steps;
  kvtest::TempDir Dir;
  fs::path Source = Dir.path() / "source";

  void SetUp() override {
    fs::create_directories(Source);
    kvtest::WriteFileBytes((Source / "lake.jpg").string(), kvtest::MakeJpeg(48, 32));
    kvtest::WriteTextFile(Source / "web" / "start.html", "<a href=\"ACT_PLAY_0\">Lake</a>");
    kvtest::WriteTextFile(Source / "web" / "name.html", "<form action=\"ACT_NEW_HIGHSCORE_ENTRY\"></form>");
    kvtest::WriteTextFile(Source / "web" / "css" / "look.css", "body { color: black; }");
    kvtest::WriteTextFile(Source / "notes.html", "not a page of the game");
  }

  // The manifest with extra keys before the picture; "pages" is given unless pages is empty.
  std::string Manifest(const std::string& extra, const std::string& pages = "web") const {
    const std::string pagesKey = pages.empty() ? "" : "\"pages\": \"" + pages + "\", ";
    kvtest::WriteTextFile(Source / "game.json", R"({"title": "T", )" + pagesKey + extra +
                                                    R"( "pictures": [{"file": "lake.jpg"}]})");
    return (Source / "game.json").string();
  }

  static std::string ShowPage(const std::string& request) {
    return R"("menus": {"popup": [{"caption": "Page", "command": "showPage", "parameters": [")" + request +
           R"("]}]},)";
  }
};

} // namespace

TEST_F(PageGame, PageNamesMustNameFilesOfThePagesFolder) {
  const std::string popupPage = "menus.popup[0].parameters[0]: ";
  struct Case {
    std::string Extra, Pages, Error; // Error: after "jigsaw-pack: MANIFEST: "
  };
  const std::vector<Case> cases = {
      {ShowPage("web/start.html,640,480"), "",
       popupPage + "page web/start.html needs \"pages\", the folder of the game's pages"},
      {ShowPage("notes.html"), "web",
       popupPage +
           "page notes.html must lie inside the pages folder: \"web/\" and a relative path with \"/\" "
           "between folders, without \"..\""},
      {ShowPage("web/../notes.html"), "web",
       popupPage +
           "page web/../notes.html must lie inside the pages folder: \"web/\" and a relative path with "
           "\"/\" between folders, without \"..\""},
      {ShowPage("../source/web/start.html"), "web",
       popupPage +
           "page ../source/web/start.html must lie inside the pages folder: \"web/\" and a relative path "
           "with \"/\" between folders, without \"..\""},
      {ShowPage(Dir.file("source/web/start.html")), "web",
       popupPage + "page " + Dir.file("source/web/start.html") +
           " must lie inside the pages folder: \"web/\" and a relative path with \"/\" between folders, "
           "without "
           "\"..\""},
      {ShowPage("web\\\\start.html"), "web",
       popupPage + "page web\\start.html must lie inside the pages folder: \"web/\" and a relative path with "
                   "\"/\" between folders, without \"..\""},
      {ShowPage("pages/start.html"), "web",
       popupPage + "page pages/start.html must begin with \"web/\", the name of the pages folder"},
      {ShowPage("web/start.html,wide,300"), "web",
       popupPage + "must be \"page[,width,height]\" with the window's size in whole numbers"},
      {R"("settings": {"nameEntryPage": "web/name.html"},)", "",
       "settings.nameEntryPage: page web/name.html needs \"pages\", the folder of the game's pages"},
      {"", "missing", "pages: folder not found: \"missing\""},
      {"", "lake.jpg", "pages: folder not found: \"lake.jpg\""},
      {"", "..",
       "pages: must name a folder beside the manifest by a relative path ending in the folder's name"},
      {"", "web/..",
       "pages: must name a folder beside the manifest by a relative path ending in the folder's name"},
      {"", Source.string(),
       "pages: must name a folder beside the manifest by a relative path ending in the folder's name"},
  };
  const fs::path output = Dir.path() / "out" / "game.kvj";
  fs::create_directories(output.parent_path());
  for (const Case& c : cases) {
    const std::string manifest = Manifest(c.Extra, c.Pages);
    const kvtest::TToolRun run = kvtest::RunTool({"create", manifest, "-o", output.string()});
    EXPECT_EQ(run.Status, 1) << c.Extra << c.Pages;
    EXPECT_EQ(run.Err, "jigsaw-pack: " + manifest + ": " + c.Error + "\n") << c.Extra << c.Pages;
    EXPECT_FALSE(fs::exists(output)) << c.Extra << c.Pages;
    EXPECT_FALSE(fs::exists(output.parent_path() / "web")) << c.Extra << c.Pages;
  }
}

TEST_F(PageGame, APageNotInTheFolderIsAWarningAndTheGameIsMade) {
  const std::string popupPage = "menus.popup[0].parameters[0]: ";
  const std::string missing = ": the game shows its error page there";
  struct Case {
    std::string Extra, Warning; // Warning: after "jigsaw-pack: warning: MANIFEST: "
  };
  const std::vector<Case> cases = {
      {ShowPage("web/help.html"), popupPage + "page web/help.html is not in the pages folder" + missing},
      {ShowPage("web/css"), popupPage + "page web/css is not in the pages folder" + missing},
      {R"("startActions": [{"command": "showPage", "parameters": ["web/gone.html"]}],)",
       "startActions[0].parameters[0]: page web/gone.html is not in the pages folder" + missing},
      {R"("settings": {"htmlNameEntry": true, "nameEntryPage": "web/gone.html"},)",
       "settings.nameEntryPage: page web/gone.html is not in the pages folder" + missing},
  };
  const fs::path output = Dir.path() / "warned" / "game.kvj";
  fs::create_directories(output.parent_path());
  for (const Case& c : cases) {
    fs::remove(output);
    const std::string manifest = Manifest(c.Extra);
    const kvtest::TToolRun run = kvtest::RunTool({"create", manifest, "-o", output.string()});
    EXPECT_EQ(run.Status, 0) << c.Extra << run.Err;
    EXPECT_NE(run.Err.find("jigsaw-pack: warning: " + manifest + ": " + c.Warning + "\n"), std::string::npos)
        << c.Extra << run.Err;
    EXPECT_TRUE(fs::exists(output)) << c.Extra;
  }
}

TEST_F(PageGame, ThePagesFolderGoesBesideThePackage) {
  const fs::path out = Dir.path() / "out";
  // An older copy: its page is replaced, a file the manifest's folder does not have stays.
  kvtest::WriteTextFile(out / "web" / "start.html", "old start page");
  kvtest::WriteTextFile(out / "web" / "old.html", "kept");
  // "web/" names the folder "web" too.
  const std::string manifest =
      Manifest(ShowPage("web/start.html,640,480") +
                   R"("settings": {"htmlNameEntry": true, "nameEntryPage": "web/name.html"},)",
               "web/");
  const kvtest::TToolRun run = kvtest::RunTool({"create", manifest, "-o", (out / "game.kvj").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(fs::is_regular_file(out / "game.kvj"));
  EXPECT_EQ(kvtest::ReadTextFile(out / "web" / "start.html"),
            kvtest::ReadTextFile(Source / "web" / "start.html"));
  EXPECT_EQ(kvtest::ReadTextFile(out / "web" / "name.html"),
            kvtest::ReadTextFile(Source / "web" / "name.html"));
  EXPECT_EQ(kvtest::ReadTextFile(out / "web" / "css" / "look.css"), "body { color: black; }");
  EXPECT_EQ(kvtest::ReadTextFile(out / "web" / "old.html"), "kept");
  EXPECT_FALSE(fs::exists(out / "notes.html")) << "only the pages folder goes along";

  // A package made beside its manifest finds its pages where they are.
  const kvtest::TToolRun beside = kvtest::RunTool({"create", manifest, "-o", (Source / "game.kvj").string()});
  ASSERT_EQ(beside.Status, 0) << beside.Err;
  EXPECT_EQ(kvtest::ReadTextFile(Source / "web" / "start.html"), "<a href=\"ACT_PLAY_0\">Lake</a>");
}

TEST_F(PageGame, ExportCarriesThePageFoldersAlong) {
  const fs::path package = Dir.path() / "package" / "game.kvj";
  const std::string player = Dir.file("player");
  kvtest::WriteFileBytes(player, {0x7F, 'E', 'L', 'F', 2, 1, 1, 'p'});
  const std::string manifest = Manifest(ShowPage("web/start.html"));
  fs::create_directories(package.parent_path());
  ASSERT_EQ(kvtest::RunTool({"create", manifest, "-o", package.string()}).Status, 0);

  const fs::path game = Dir.path() / "game" / "lake";
  fs::create_directories(game.parent_path());
  const kvtest::TToolRun run =
      kvtest::RunTool({"export", package.string(), "-o", game.string(), "--player", player});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_TRUE(fs::is_regular_file(game));
  EXPECT_EQ(kvtest::ReadTextFile(game.parent_path() / "web" / "start.html"),
            kvtest::ReadTextFile(Source / "web" / "start.html"));
  EXPECT_EQ(kvtest::ReadTextFile(game.parent_path() / "web" / "css" / "look.css"), "body { color: black; }");

  // A game made from that game takes its pages from beside it.
  const fs::path second = Dir.path() / "second" / "lake";
  fs::create_directories(second.parent_path());
  ASSERT_EQ(kvtest::RunTool({"export", game.string(), "-o", second.string(), "--player", player}).Status, 0);
  EXPECT_TRUE(fs::is_regular_file(second.parent_path() / "web" / "name.html"));

  // Without the folder the game is made all the same, without pages, and the tool says so.
  fs::remove_all(package.parent_path() / "web");
  const fs::path bare = Dir.path() / "bare" / "lake";
  fs::create_directories(bare.parent_path());
  const kvtest::TToolRun missing =
      kvtest::RunTool({"export", package.string(), "-o", bare.string(), "--player", player});
  ASSERT_EQ(missing.Status, 0) << missing.Err;
  EXPECT_EQ(missing.Err, "jigsaw-pack: warning: " + (package.parent_path() / "web").string() +
                             " does not exist: the game has no pages from it\n");
  EXPECT_TRUE(fs::is_regular_file(bare));
  EXPECT_FALSE(fs::exists(bare.parent_path() / "web"));
}

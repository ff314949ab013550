// The pages a package names wherever a script item can stand, the folders that hold them, and copying those
// folders from one game's folder to another's.
#include "script/uPackagePages.h"

#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace kv;
namespace fs = std::filesystem;

namespace {

void ShowPage(TScriptItem& item, const std::string& request) {
  item.ID = 13;
  item.Parameter.Clear();
  item.AddText(request);
}

// A page in every place a package keeps script items, and commands that name no page.
std::unique_ptr<TJigsawProject2> PackageWithPagesEverywhere() {
  auto p = std::make_unique<TJigsawProject2>();
  p->Menus.clear();
  auto game = std::make_unique<TMenuExRec>();
  auto help = std::make_unique<TMenuExRec>();
  ShowPage(help->Script, "menu/help.html,640,480");
  auto again = std::make_unique<TMenuExRec>();
  ShowPage(again->Script, "menu/help.html");
  auto run = std::make_unique<TMenuExRec>();
  run->Script.ID = 17;
  run->Script.AddText("other/readme.txt");
  game->Children.push_back(std::move(help));
  game->Children.push_back(std::move(again));
  game->Children.push_back(std::move(run));
  p->Menus.push_back(std::move(game));

  auto button = std::make_unique<TButtonScript>();
  ShowPage(button->Script, "\"button pages/a b.html\",10,20");
  p->ButtonScripts.push_back(std::move(button));
  TBanner& banner = p->Banners.Add(p->Random());
  ShowPage(banner.Script(), "banner/ad.html");
  ShowPage(p->StartActions.AddScript(), "start/first.html");
  ShowPage(p->EndActions.AddScript(), "end/won.html");
  ShowPage(p->ExitActions.AddScript(), "exit/bye.html");
  TActionGroup& group = *p->ActionGroups.emplace_back(std::make_unique<TActionGroup>(p->Random()));
  ShowPage(group.AddAction().AddScript(), "group/page.html");
  // The player cannot open a page whose window size is not a number.
  ShowPage(p->ExitActions.AddScript(), "broken/page.html,wide,300");
  p->HtmlNameEntry = 1;
  p->NameEntryPage = "name/entry.html";
  return p;
}

} // namespace

TEST(PackagePages, EveryPlaceThatRunsAPageCommandNamesItsPage) {
  const std::unique_ptr<TJigsawProject2> p = PackageWithPagesEverywhere();
  EXPECT_EQ(PackagePageFiles(*p),
            (std::vector<std::string>{"menu/help.html", "button pages/a b.html", "banner/ad.html",
                                      "start/first.html", "end/won.html", "exit/bye.html", "group/page.html",
                                      "name/entry.html"}));
  EXPECT_EQ(PackagePageFolders(*p), (std::vector<std::string>{"menu", "button pages", "banner", "start",
                                                              "end", "exit", "group", "name"}));

  // The name-entry page counts only when the package uses it.
  p->HtmlNameEntry = 0;
  EXPECT_EQ(PackagePageFiles(*p).back(), "group/page.html");
  EXPECT_TRUE(PackagePageFolders(TJigsawProject2()).empty());
}

TEST(PackagePages, TheFolderOfAPageName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pages/start.html", "pages"},
      {"pages/deep/er/start.html", "pages"},
      {"pages\\start.html", "pages"},
      {"start.html", ""},
      {"", ""},
      {"/usr/share/pages/start.html", ""},
      {"\\pages\\start.html", ""},
      {"C:\\Games\\pages\\start.html", ""},
      {"../pages/start.html", ""},
      {"./pages/start.html", ""},
      {"pages/../../start.html", ""},
      {"pages/sub/..\\..\\start.html", ""},
      {"pages/..more/start.html", "pages"},
  };
  for (const auto& [page, folder] : cases) EXPECT_EQ(PageFolderOf(page), folder) << page;
}

TEST(PackagePages, CopyingThePageFoldersOfAGame) {
  kvtest::TempDir dir;
  const fs::path from = dir.path() / "from", to = dir.path() / "to" / "new";
  const std::unique_ptr<TJigsawProject2> p = PackageWithPagesEverywhere();
  kvtest::WriteTextFile(from / "menu" / "help.html", "help");
  kvtest::WriteTextFile(from / "menu" / "img" / "logo.jpg", "logo");
  kvtest::WriteTextFile(from / "start" / "first.html", "first");
  kvtest::WriteTextFile(from / "other" / "readme.txt", "not a page folder");
  kvtest::WriteTextFile(to / "menu" / "help.html", "older help");
  kvtest::WriteTextFile(to / "menu" / "extra.html", "stays");
  // A link that leads nowhere and a loop of links are left out.
  fs::create_symlink(from / "gone.html", from / "menu" / "dangling.html");
  fs::create_directory_symlink(from / "menu", from / "menu" / "loop");

  const std::vector<std::string> missing = CopyPackagePages(*p, from.string(), to.string());
  EXPECT_EQ(missing, (std::vector<std::string>{"button pages", "banner", "end", "exit", "group", "name"}));
  EXPECT_EQ(kvtest::ReadTextFile(to / "menu" / "help.html"), "help");
  EXPECT_EQ(kvtest::ReadTextFile(to / "menu" / "img" / "logo.jpg"), "logo");
  EXPECT_EQ(kvtest::ReadTextFile(to / "menu" / "extra.html"), "stays");
  EXPECT_EQ(kvtest::ReadTextFile(to / "start" / "first.html"), "first");
  EXPECT_FALSE(fs::exists(to / "other"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(to / "menu" / "dangling.html")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(to / "menu" / "loop")));

  // Copying a folder onto itself changes nothing.
  CopyFolderFiles((from / "menu").string(), (dir.path() / "from" / "." / "menu").string());
  EXPECT_EQ(kvtest::ReadTextFile(from / "menu" / "help.html"), "help");

  // A file where a folder has to go cannot be written over.
  kvtest::WriteTextFile(dir.path() / "blocked", "a file");
  EXPECT_THROW(CopyFolderFiles((from / "menu").string(), (dir.path() / "blocked" / "menu").string()),
               EFCreateError);
}

TEST(PackagePages, TheBaseFolderOfTheRunningGame) {
  struct Case {
    bool FromOwnFile;
    std::vector<std::string> Arguments;
    std::string Folder;
  };
  const std::vector<Case> cases = {
      {true, {}, "/opt/game"},
      {true, {"/data/lake.kvj"}, "/opt/game"},
      {false, {"/data/lake.kvj"}, "/data"},
      {false, {"/tmp/lake.kvj", "-T"}, "/tmp"},
      {false, {"/tmp/lake.kvj", "-T", "/srv/pages/index.html"}, "/srv/pages"},
  };
  for (const Case& c : cases) {
    TGameDataLocator locator("/opt/game/jigsaw", c.Arguments);
    locator.FromOwnFile = c.FromOwnFile;
    EXPECT_EQ(GameBaseFolder(locator), c.Folder) << c.FromOwnFile << " " << c.Arguments.size();
  }
}

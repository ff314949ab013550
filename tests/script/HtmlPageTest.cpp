// What a page's clicks run, what its placeholders become, how its window is sized and what the page command's
// text names, without a browser.
#include "core/uKVErrors.h"
#include "script/uHtmlPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kv::TScriptItem;

namespace {

struct Mapped {
  int32_t ID;
  std::vector<std::pair<int32_t, std::string>> Parameters; // kind, text (integers as decimal text)
};

Mapped Describe(const TScriptItem& item) {
  Mapped m{item.ID, {}};
  for (int32_t i = 0; i < item.Parameter.Count(); ++i) {
    const auto& entry = item.Parameter.Entries(static_cast<std::size_t>(i));
    m.Parameters.emplace_back(entry.Kind, entry.Kind == kv::kParamInteger ? std::to_string(entry.AsInteger())
                                                                          : entry.AsText());
  }
  return m;
}

} // namespace

TEST(PageAction, TheActTableByThePartAfterTheLastSlash) {
  struct Case {
    std::string Text, Target;
    int32_t ID;
    std::vector<std::pair<int32_t, std::string>> Parameters; // empty: as before ("old")
  };
  const std::vector<Case> cases = {
      {"ACT_CLOSE", "", -1, {}},
      {"ACT_NONE", "", 0, {}},
      {"ACT_EXIT_APP", "", 3, {}},
      {"ACT_EXIT_APP_NO_CONFIRM", "", 16, {}},
      {"ACT_ABOUT_DLG", "", 5, {}},
      {"file:///games/pages/ACT_NEW_GAME", "", 15, {}},
      {"ACT_LOAD_GAME", "", 1, {}},
      {"ACT_EXECUTE_APP", "notes.txt", 17, {{2, "notes.txt"}}},
      {"ACT_PLAY_3", "", 14, {{1, "3"}}},
      {"pages/xACT_PLAY_12", "", 14, {{1, "12"}}},
      {"ACT_PLAY_x", "", 0, {}},
      {"ACT_PLAY_", "", 0, {}},
      // Case counts: a lower-case name is an address for the desktop, whole as it was.
      {"file:///games/act_close", "", 11, {{2, "file:///games/act_close"}}},
      {"https://example.org/", "", 11, {{2, "https://example.org/"}}},
  };
  for (const Case& c : cases) {
    TScriptItem item;
    item.Parameter.AddText("old");
    kv::MapPageAction(c.Text, c.Target, item);
    const Mapped m = Describe(item);
    EXPECT_EQ(m.ID, c.ID) << c.Text;
    const std::vector<std::pair<int32_t, std::string>> old = {{2, "old"}};
    EXPECT_EQ(m.Parameters, c.Parameters.empty() ? old : c.Parameters) << c.Text;
  }
}

TEST(PageAction, ClicksOnLinksButtonsPicturesInLinksAndTheNameForm) {
  TScriptItem item;
  kv::TPageClick link{"A", "ACT_PLAY_2", "", "", "", "", "", "", false, ""};
  ASSERT_TRUE(kv::MapPageClick(link, item));
  EXPECT_EQ(item.ID, 14);
  // The item is reused: a command without parameters keeps the previous ones.
  kv::TPageClick button{"BUTTON", "", "", "ACT_NEW_GAME", "submit", "", "", "", false, ""};
  ASSERT_TRUE(kv::MapPageClick(button, item));
  EXPECT_EQ(item.ID, 15);
  EXPECT_EQ(item.Parameter.Entries(0).AsInteger(), 2);
  kv::TPageClick execute{"BUTTON", "", "", "ACT_EXECUTE_APP", "readme.txt", "", "", "", false, ""};
  ASSERT_TRUE(kv::MapPageClick(execute, item));
  EXPECT_EQ(Describe(item).Parameters, (std::vector<std::pair<int32_t, std::string>>{{2, "readme.txt"}}));
  kv::TPageClick picture{"IMG", "", "", "", "", "A", "ACT_ABOUT_DLG", "", false, ""};
  ASSERT_TRUE(kv::MapPageClick(picture, item));
  EXPECT_EQ(item.ID, 5);
  kv::TPageClick submit{"INPUT", "", "", "ok", "submit", "FORM", "", "", true, ""};
  ASSERT_TRUE(kv::MapPageClick(submit, item));
  EXPECT_EQ(item.ID, 17);
  // Anything else runs nothing, and the last command is not run again.
  for (const kv::TPageClick& other :
       {kv::TPageClick{"P", "", "", "", "", "BODY", "", "", false, ""},
        kv::TPageClick{"IMG", "", "", "", "", "DIV", "", "", false, ""},
        kv::TPageClick{"INPUT", "", "", "ok", "submit", "FORM", "", "", false, ""}}) {
    item.ID = 99;
    EXPECT_FALSE(kv::MapPageClick(other, item)) << other.Tag;
    EXPECT_EQ(item.ID, 99);
  }
}

TEST(PagePlaceholders, CurrentValuesEverywhereTheyStand) {
  EXPECT_EQ(
      kv::FillCurrentValues("<p>CURRENT_TIME</p><b>CURRENT_TIME</b> CURRENT_BITMAP_NAME by CURRENT_NAME",
                            3725, "Lake", "Ada"),
      "<p>01:02:05</p><b>01:02:05</b> Lake by Ada");
  // A name that holds its own placeholder is put in once, not for ever.
  EXPECT_EQ(kv::FillCurrentValues("Hi CURRENT_NAME!", 0, "", "CURRENT_NAME"), "Hi CURRENT_NAME!");
  EXPECT_EQ(kv::ReplaceAll("aXbXc", "X", "XX"), "aXXbXXc");
}

TEST(PagePlaceholders, HighScoresOfTheLevelAndSpacesForEmptyEntries) {
  kv::THighScore table;
  table.Add({"Ada", 61, 2});
  table.Add({"", 70, 2});
  table.Add({"Bo", 3725, 2});
  table.Add({"Other", 5, 1});
  std::string page;
  for (int n = 0; n < 10; ++n)
    page += "[HIGHSCORE_NAME_" + std::to_string(n) + "|HIGHSCORE_TIME_" + std::to_string(n) + "]";
  EXPECT_EQ(kv::FillHighScores(page, table, 2),
            "[Ada|00:01:01][ |00:01:10][Bo|01:02:05][ | ][ | ][ | ][ | ][ | ]"
            "[ | ][ | ]");
}

TEST(PageWindow, SizedToThePageUpToTheScreen) {
  struct Case {
    int32_t ScrollW, ScrollH;
    kv::TPageSizing Expected;
  };
  // Window 600 x 400 with a client of 580 x 380, on a screen of 1024 x 768.
  const Case cases[] = {
      {300, 200, {600, 400, true, true}},     // smaller: the window stays, no scroll bars
      {700, 390, {700, 400, false, false}},   // wider than the window: as wide as the page
      {1500, 900, {1024, 768, false, false}}, // larger than the screen: the screen's size, scroll bars
      {1024, 100, {1024, 400, false, true}},
  };
  for (const Case& c : cases) {
    const kv::TPageSizing s = kv::SizePageWindow(c.ScrollW, c.ScrollH, 600, 400, 580, 380, 1024, 768);
    EXPECT_EQ(s.Width, c.Expected.Width) << c.ScrollW;
    EXPECT_EQ(s.Height, c.Expected.Height) << c.ScrollH;
    EXPECT_EQ(s.HideHorizontalScroll, c.Expected.HideHorizontalScroll) << c.ScrollW;
    EXPECT_EQ(s.HideVerticalScroll, c.Expected.HideVerticalScroll) << c.ScrollH;
  }
}

TEST(PageWindow, TheErrorPageNamesTheAddress) {
  EXPECT_EQ(kv::ErrorPageHtml("/games/missing.htm"),
            "<html><head><title>Error Loading</title></head><body>URL:<b>/games/missing.htm</b> cannot be "
            "found.</body></html>");
  // An address with markup in it stays text on the error page.
  EXPECT_EQ(kv::ErrorPageHtml("/tmp/<img src=x onerror=\"go()\">&.htm"),
            "<html><head><title>Error Loading</title></head><body>URL:<b>/tmp/&lt;img src=x "
            "onerror=&quot;go()&quot;&gt;&amp;.htm</b> cannot be found.</body></html>");
}

TEST(PageCommand, TheListNamesTheFileAndPerhapsTheSize) {
  struct Case {
    std::string Text, File;
    std::optional<int32_t> W, H;
  };
  const std::vector<Case> cases = {
      {"start.htm", "start.htm", {}, {}},
      {"start.htm,640,480", "start.htm", 640, 480},
      {"start.htm 640 480", "start.htm", 640, 480},
      {"start.htm, 640, 480", "start.htm", 640, 480},
      {"\"my pages/start, new.htm\",320,200", "my pages/start, new.htm", 320, 200},
      {"start.htm,640", "start.htm", {}, {}}, // two elements: no size
      {"", "", {}, {}},
  };
  for (const Case& c : cases) {
    const kv::TPageRequest r = kv::ParsePageRequest(c.Text);
    EXPECT_EQ(r.File, c.File) << c.Text;
    EXPECT_EQ(r.Width, c.W) << c.Text;
    EXPECT_EQ(r.Height, c.H) << c.Text;
  }
  try {
    kv::ParsePageRequest("start.htm,wide,480");
    FAIL() << "no error";
  } catch (const kv::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'wide' is not a valid integer value");
  }
}

TEST(PageCommand, PageFilesLieInTheBaseFolderUnlessAbsolute) {
  EXPECT_EQ(kv::PageFileName("pages/start.htm", "/opt/game/"), "/opt/game/pages/start.htm");
  EXPECT_EQ(kv::PageFileName("start.htm", "/opt/game"), "/opt/game/start.htm");
  EXPECT_EQ(kv::PageFileName("pages\\start.htm", "/opt/game/"), "/opt/game/pages/start.htm");
  EXPECT_EQ(kv::PageFileName("/srv/start.htm", "/opt/game/"), "/srv/start.htm");
  EXPECT_EQ(kv::PageFileName("C:\\Games\\start.htm", "/opt/game/"), "C:\\Games\\start.htm");
}

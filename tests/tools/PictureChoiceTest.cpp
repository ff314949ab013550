// Which picture --picture names: a place among the playable pictures, a stored id or a name; a choice that
// names none says what the package has.
#include "PictureChoice.h"

#include "core/uKVErrors.h"
#include "data/uExecData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtools::ChosenPictureId;
using kvtools::ParsePictureChoice;

// Pictures "Lake" (id 17), a wallpaper, "2020" (id 4) and "Pic\xE9" in Windows-1252 (id 9).
void AddPictures(kv::TJigsawProject2& project) {
  project.AddPicture(0, 17).Name = "Lake";
  project.AddPicture(1, 0x30000).Name = "Sky";
  project.AddPicture(0, 4).Name = "2020";
  project.AddPicture(0, 9).Name = "Pic\xE9";
}

TEST(PictureChoice, PlacesIdsAndNamesChooseThePicture) {
  kv::TJigsawProject2 project;
  AddPictures(project);
  const struct {
    std::string Text;
    bool Wallpapers;
    uint32_t Id;
  } cases[] = {
      {"1", false, 17},        {"2", false, 4},
      {"3", false, 9}, // the wallpaper is not counted
      {"id:4", false, 4},      {"id:196608", true, 0x30000},
      {"Lake", false, 17},     {"lake", false, 17},     // another letter case when only one picture fits
      {"name:2020", false, 4}, {"Pic\u00E9", false, 9}, // names are matched in UTF-8
  };
  for (const auto& c : cases) {
    const auto choice = ParsePictureChoice(c.Text);
    ASSERT_TRUE(choice) << c.Text;
    EXPECT_EQ(ChosenPictureId(project, *choice, c.Wallpapers), c.Id) << c.Text;
  }
}

TEST(PictureChoice, MalformedChoicesAreNone) {
  for (const char* text : {"", "0", "-1", "id:", "id:x", "id:0", "id:4294967296", "name:"})
    EXPECT_FALSE(ParsePictureChoice(text)) << text;
}

TEST(PictureChoice, AChoiceOfNoPictureListsThePictures) {
  kv::TJigsawProject2 project;
  AddPictures(project);
  const std::string listing =
      "the package has 3 pictures: 1 \"Lake\" (id 17), 2 \"2020\" (id 4), 3 \"Pic\u00E9\" (id 9)";
  const struct {
    std::string Text;
    bool Wallpapers;
    std::string Error;
  } cases[] = {
      {"4", false, "there is no picture 4: " + listing},
      {"id:5", false, "no picture has the id 5: " + listing},
      {"id:196608", false, "no picture has the id 196608: " + listing}, // a wallpaper is not played
      {"id:5", true, "no picture has the id 5: " + listing + ", wallpaper \"Sky\" (id 196608)"},
      {"Lakes", false, "no picture is named \"Lakes\": " + listing},
      {"2021", false, "there is no picture 2021: " + listing},
  };
  for (const auto& c : cases) {
    try {
      ChosenPictureId(project, *ParsePictureChoice(c.Text), c.Wallpapers);
      ADD_FAILURE() << c.Text << " chose a picture";
    } catch (const kv::Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Error);
    }
  }
}

TEST(PictureChoice, ANameInOtherLettersMustBeTheOnlyOne) {
  kv::TJigsawProject2 project;
  AddPictures(project);
  project.AddPicture(0, 30).Name = "LAKE";
  EXPECT_EQ(ChosenPictureId(project, *ParsePictureChoice("LAKE"), false), 30u);
  EXPECT_THROW(ChosenPictureId(project, *ParsePictureChoice("lake"), false), kv::Exception);
}

} // namespace

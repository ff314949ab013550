// Every JSON example of the manifest guide builds a package, so that the guide cannot say more or less than
// the tool takes. The examples are read from the guide itself; a fragment (one entry, or a few top-level
// keys) goes into a manifest of one picture, and every file an example names is made for it.
#include "SampleGame.h"
#include "SoundFixtures.h"
#include "ToolRun.h"
#include "support/ImageFixtures.h"
#include "support/PngFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of every ```json block, with the line it begins on.
std::vector<std::pair<int, std::string>> JsonBlocks(const std::string& markdown) {
  std::vector<std::pair<int, std::string>> blocks;
  std::istringstream in(markdown);
  std::string line, block;
  int number = 0, start = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    if (!inside && line == "```json") {
      inside = true, start = number + 1, block.clear();
    } else if (inside && line == "```") {
      inside = false;
      blocks.emplace_back(start, block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  EXPECT_FALSE(inside) << "a ```json block is not closed";
  return blocks;
}

bool IsSoundFile(const std::string& file) {
  for (const char* extension : {".wav", ".mid", ".midi", ".mp3", ".wma"})
    if (file.ends_with(extension)) return true;
  return false;
}

// A whole manifest from an example: a manifest as it is, a picture or sound entry in its list, or top-level
// keys added to a manifest of one picture.
json ManifestOf(const std::string& block) {
  json example = json::parse(block, nullptr, false);
  if (example.is_discarded()) example = json::parse("{" + block + "}");
  if (example.contains("title")) return example;
  // Two pictures: examples play the second.
  json manifest = {{"title", "Guide example"},
                   {"pictures", json::array({{{"file", "guide/one.jpg"}}, {{"file", "guide/two.jpg"}}})}};
  if (example.contains("file")) {
    const bool sound = IsSoundFile(example["file"].get<std::string>());
    manifest[sound ? "sounds" : "pictures"] = json::array({example});
    return manifest;
  }
  for (const auto& [key, value] : example.items()) manifest[key] = value;
  return manifest;
}

std::vector<uint8_t> SoundFile(const std::string& file) {
  if (file.ends_with(".wav")) return kvtest::TinyWav();
  if (file.ends_with(".mp3")) return kvtest::MakeMp3();
  if (file.ends_with(".wma")) return kvtest::MakeWma();
  return kvtest::MakeMidi();
}

// A picture of the kind its extension says: a skin large enough for everything laid on it, a picture to
// play, or a small one for buttons, banners, theme parts and animations.
std::vector<uint8_t> PictureFile(const std::string& file, const std::string& where) {
  const bool skin = where.starts_with("skins"),
             played = where.starts_with("pictures") || where.starts_with("wallpapers");
  const int width = skin ? 960 : played ? 160 : 57, height = skin ? 720 : played ? 120 : 38;
  if (file.ends_with(".bmp")) return kvtest::MakeBmp(width, height);
  if (file.ends_with(".png"))
    return kvtest::MakeRgbaPng(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                               std::vector<uint32_t>(static_cast<std::size_t>(width) * height, 0xFF406080));
  return kvtest::MakeJpeg(width, height);
}

// Makes every file the manifest names under folder: pictures and sounds by the key that names them, the
// pages folder and the pages named inside it.
void MakeFiles(const json& v, const std::string& where, const fs::path& folder, const std::string& pages) {
  if (v.is_object()) {
    for (const auto& [key, value] : v.items()) {
      const std::string path = where.empty() ? key : where + "." + key;
      const bool names =
          key == "file" || key == "normal" || key == "hot" || key == "pressed" || key == "icon";
      if (names && value.is_string()) {
        const std::string file = value.get<std::string>();
        fs::create_directories((folder / file).parent_path());
        kvtest::WriteFileBytes((folder / file).string(),
                               IsSoundFile(file) ? SoundFile(file) : PictureFile(file, path));
      } else {
        MakeFiles(value, path, folder, pages);
      }
    }
  } else if (v.is_array()) {
    for (const json& item : v) MakeFiles(item, where, folder, pages);
  } else if (v.is_string() && !pages.empty() && v.get<std::string>().starts_with(pages + "/")) {
    const std::string page = v.get<std::string>().substr(0, v.get<std::string>().find(','));
    fs::create_directories((folder / page).parent_path());
    const std::string html =
        "<html><body><form action=\"ACT_NEW_HIGHSCORE_ENTRY\">"
        "<input name=\"HIGHSCORE_ENTRY_NAME\"><input type=\"submit\"></form></body></html>";
    kvtest::WriteFileBytes((folder / page).string(), std::vector<uint8_t>(html.begin(), html.end()));
  }
}

TEST(GuideExamples, EveryJsonExampleOfTheManifestGuideBuilds) {
  const fs::path guide = fs::path(JIGSAW_SOURCE_DIR) / "tools/jigsaw-pack/Manifest.md";
  const auto blocks = JsonBlocks(ReadText(guide));
  ASSERT_FALSE(blocks.empty()) << "no ```json examples in " << guide;
  for (const auto& [line, block] : blocks) {
    SCOPED_TRACE("the example on line " + std::to_string(line) + " of Manifest.md");
    json manifest;
    ASSERT_NO_THROW(manifest = ManifestOf(block)) << block;
    const kvtest::TempDir dir;
    const std::string pages = manifest.contains("pages") ? manifest["pages"].get<std::string>() : "";
    if (!pages.empty()) fs::create_directories(dir.path() / pages);
    MakeFiles(manifest, "", dir.path(), pages);
    const std::string text = manifest.dump(2);
    kvtest::WriteFileBytes(dir.file("game.json"), std::vector<uint8_t>(text.begin(), text.end()));
    const kvtest::TToolRun run =
        kvtest::RunTool({"create", dir.file("game.json"), "-o", dir.file("game.kvj")});
    EXPECT_EQ(run.Status, 0) << run.Err << text;
    EXPECT_EQ(run.Err.find("warning"), std::string::npos) << run.Err;
    EXPECT_TRUE(fs::exists(dir.file("game.kvj")));
  }
}

} // namespace

// Pictures a manifest names: what create stores, and what it refuses before it writes anything.
#include "ToolRun.h"
#include "data/uExecData.h"
#include "data/uImageInfo.h"
#include "gui/uBmpCodec.h"
#include "gui/uJpegCodec.h"
#include "support/ImageFixtures.h"
#include "support/PngFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::RunTool;
using kvtest::TToolRun;

// A manifest of one picture, the given file, in a fresh folder.
class OnePicture {
public:
  explicit OnePicture(const std::vector<uint8_t>& picture, const std::string& name = "photo.jpg") {
    kvtest::WriteFileBytes(Dir.file(name), picture);
    kvtest::WriteFileBytes(Dir.file("game.json"),
                           Bytes(R"({"title": "T", "pictures": [{"file": ")" + name + R"("}]})"));
  }
  std::string Manifest() const { return Dir.file("game.json"); }
  std::string Output() const { return Dir.file("out.kvj"); }

private:
  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
  kvtest::TempDir Dir;
};

TEST(PictureInput, DamagedAndOversizedPicturesAreRefusedByTheirKey) {
  const auto photo = kvtest::MakePhotoJpeg(96, 64, 4, 90);
  auto cut = photo;
  cut.resize(photo.size() * 2 / 3);
  auto corrupt = photo;
  corrupt[corrupt.size() / 2] = 0xFF;
  corrupt[corrupt.size() / 2 + 1] = 0xD3;
  kvtest::TJpegCoding arithmetic;
  arithmetic.Arithmetic = true;
  const auto tiny = kvtest::EncodeJpegWith(std::vector<uint8_t>(16 * 16 * 3, 0x40), 16, 16, arithmetic);
  auto hugeBmp = kvtest::MakeBmp(4, 4);
  hugeBmp[18] = 0xE0, hugeBmp[19] = 0x2E, hugeBmp[22] = 0xC0, hugeBmp[23] = 0x2B; // 12000 x 11200
  const std::string key = "pictures[0].file: \"photo.jpg\" is not a readable JPEG picture: ";
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string File;
    std::string Error;
  } cases[] = {
      {"cut short", cut, "photo.jpg", key + "the picture data is cut short"},
      {"corrupt data", corrupt, "photo.jpg", key + "Corrupt JPEG data"},
      {"too large", kvtest::WithFrameSize(photo, 12000, 11200), "photo.jpg",
       key + "the picture of 12000 x 11200 pixels is too large (at most 134217728 pixels)"},
      {"arithmetic coding declaring a huge frame", kvtest::WithFrameSize(tiny, 16000, 8000), "photo.jpg",
       key + "the picture claims 16000 x 8000 pixels, more than its"},
      {"a bitmap too large", hugeBmp, "photo.bmp",
       "pictures[0].file: \"photo.bmp\" is not a readable BMP picture: the picture of 12000 x 11200 pixels "
       "is "
       "too large (at most 134217728 pixels)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const OnePicture folder(c.Bytes, c.File);
    const TToolRun run = RunTool({"create", folder.Manifest(), "-o", folder.Output()});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err.rfind("jigsaw-pack: " + folder.Manifest() + ": " + c.Error, 0), 0u) << run.Err;
    EXPECT_FALSE(fs::exists(folder.Output()));
  }
}

// Quadrants red, green (top), blue, white (bottom).
std::vector<uint8_t> Quadrants(int width, int height) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool top = y < height / 2, left = x < width / 2;
      const uint8_t r = (top && left) || (!top && !left) ? 255 : 0;
      const uint8_t g = !left ? 255 : 0;
      const uint8_t b = !top ? 255 : 0;
      rgb.insert(rgb.end(), {r, g, b});
    }
  return rgb;
}

TEST(PictureInput, SidewaysPhotosAreStoredUpright) {
  kvtest::TJpegCoding coding;
  coding.Quality = 95;
  for (const int orientation : {1, 6, 8}) {
    SCOPED_TRACE(orientation);
    coding.ExifOrientation = orientation;
    const auto bytes = kvtest::EncodeJpegWith(Quadrants(120, 80), 120, 80, coding);
    const OnePicture folder(bytes);
    const TToolRun run = RunTool({"create", folder.Manifest(), "-o", folder.Output()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    kv::TJigsawProject2 p;
    p.LoadFromFile(folder.Output());
    ASSERT_EQ(p.Pictures.size(), 1u);
    const std::vector<uint8_t>& stored = p.Pictures[0]->Data.Bytes();
    if (orientation == 1) {
      EXPECT_EQ(stored, bytes); // an upright photo is stored as it is
      continue;
    }
    const kv::TDecodedPicture upright = kv::DecodeJpeg(stored);
    ASSERT_EQ(upright.Width, 80);
    ASSERT_EQ(upright.Height, 120);
    // The red quadrant, top left as stored, is top right after a clockwise turn and bottom left after an
    // anticlockwise one.
    const uint32_t red = upright.Pixels[orientation == 6 ? 30 * 80 + 60 : 90 * 80 + 20];
    EXPECT_GT(red >> 16 & 0xFF, 200u);
    EXPECT_LT(red >> 8 & 0xFF, 60u);
    EXPECT_LT(red & 0xFF, 60u);
    EXPECT_EQ(kv::CheckJpeg(stored).Orientation, 1);
  }
}

} // namespace

namespace {

// Left half see-through, right half opaque red.
std::vector<uint8_t> HalfClearPng(uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) pixels.push_back(x < width / 2 ? 0x00000000u : 0xFFFF0000u);
  return kvtest::MakeRgbaPng(width, height, pixels);
}

// A manifest in a fresh folder, and what create made of it.
struct TCreated {
  kvtest::TempDir Dir;
  TToolRun Run;
  kv::TJigsawProject2 Project{kv::PictureConverterServices()};
};

std::unique_ptr<TCreated> Create(const std::string& manifest,
                                 const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  auto created = std::make_unique<TCreated>();
  for (const auto& [name, bytes] : files) kvtest::WriteFileBytes(created->Dir.file(name), bytes);
  kvtest::WriteFileBytes(created->Dir.file("game.json"),
                         std::vector<uint8_t>(manifest.begin(), manifest.end()));
  created->Run = RunTool({"create", created->Dir.file("game.json"), "-o", created->Dir.file("out.kvj")});
  if (created->Run.Status == 0) created->Project.LoadFromFile(created->Dir.file("out.kvj"));
  return created;
}

uint32_t Channel(uint32_t pixel, int shift) {
  return pixel >> shift & 0xFF;
}

} // namespace

// A PNG picture or wallpaper is stored as JPEG: its see-through parts laid on the entry's background, which
// create says.
TEST(PictureInput, PngPicturesAreStoredAsJpegOnTheirBackground) {
  const struct {
    std::string Entry;
    uint32_t Background; // RGB the clear half must show
    std::string Note;
  } cases[] = {
      {R"({"file": "logo.png"})", 0xFFFFFF, "logo.png: transparency flattened onto #FFFFFF (stored as JPEG)"},
      {R"({"file": "logo.png", "background": "#204080"})", 0x204080,
       "logo.png: transparency flattened onto #204080 (stored as JPEG)"},
      {R"({"file": "opaque.png"})", 0xFF0000, "opaque.png: stored as JPEG"},
  };
  std::vector<uint32_t> red(64 * 32, 0xFFFF0000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const auto created =
        Create(R"({"title": "T", "pictures": [)" + c.Entry + R"(], "wallpapers": [)" + c.Entry + "]}",
               {{"logo.png", HalfClearPng(64, 32)}, {"opaque.png", kvtest::MakeRgbaPng(64, 32, red)}});
    ASSERT_EQ(created->Run.Status, 0) << created->Run.Err;
    EXPECT_EQ(created->Run.Out.find(c.Note + "\n" + c.Note + "\n"), 0u) << created->Run.Out;
    ASSERT_EQ(created->Project.Pictures.size(), 2u);
    for (const auto& picture : created->Project.Pictures) {
      const kv::TDecodedPicture stored = kv::DecodeJpeg(picture->Data.Bytes());
      ASSERT_EQ(stored.Width, 64);
      const uint32_t clear = stored.Pixels[16 * 64 + 8], opaque = stored.Pixels[16 * 64 + 56];
      for (const int shift : {0, 8, 16}) {
        EXPECT_NEAR(Channel(clear, shift), Channel(c.Background, shift), 8) << shift;
        EXPECT_NEAR(Channel(opaque, shift), Channel(0xFF0000, shift), 8) << shift;
      }
    }
  }
}

TEST(PictureInput, DamagedPngPicturesAreRefusedByTheirKey) {
  std::vector<uint8_t> damaged = HalfClearPng(8, 8);
  damaged[damaged.size() - 20] ^= 0x40; // inside the image data: its CRC no longer matches
  const struct {
    std::string Manifest;
    std::string Error;
  } cases[] = {
      {R"({"title": "T", "pictures": [{"file": "bad.png"}]})",
       "pictures[0].file: \"bad.png\" is not a readable PNG picture: the CRC of the IDAT chunk does not "
       "match"},
      {R"({"title": "T", "pictures": [{"file": "ok.png"}], "icon": "bad.png"})",
       "icon: \"bad.png\" is not a readable PNG picture: the CRC of the IDAT chunk"},
      {R"({"title": "T", "pictures": [{"file": "ok.png", "background": "system:3"}]})",
       "pictures[0].background: must be a colour \"#RRGGBB\""},
      {R"({"title": "T", "pictures": [{"file": "notes.png"}]})",
       "pictures[0].file: \"notes.png\" is not a JPEG, PNG or BMP picture"},
  };
  for (const auto& c : cases) {
    const auto created =
        Create(c.Manifest, {{"bad.png", damaged}, {"ok.png", HalfClearPng(8, 8)}, {"notes.png", {'h', 'i'}}});
    EXPECT_EQ(created->Run.Status, 1) << c.Manifest;
    EXPECT_NE(created->Run.Err.find("game.json: " + c.Error), std::string::npos) << created->Run.Err;
  }
}

// An icon made from a PNG: a directory of square images, each a 32-bit bitmap twice as high as wide (colour
// rows, then the mask), bottom row first, with the see-through pixels set in the mask.
TEST(PictureInput, APngIconBecomesAWindowsIcon) {
  const struct {
    uint32_t Width, Height;
    std::vector<int> Sides;
    std::string Note;
  } cases[] = {
      {300, 300, {256, 48, 32, 16}, "logo.png: stored as an icon of 256, 48, 32, 16 pixels"},
      {40, 20, {32, 16}, "logo.png: stored as an icon of 32, 16 pixels"},
      {10, 10, {10}, "logo.png: stored as an icon of 10 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Note);
    const auto created =
        Create(R"({"title": "T", "pictures": [{"file": "photo.jpg"}], "icon": "logo.png"})",
               {{"photo.jpg", kvtest::MakeJpeg(32, 32)}, {"logo.png", HalfClearPng(c.Width, c.Height)}});
    ASSERT_EQ(created->Run.Status, 0) << created->Run.Err;
    EXPECT_NE(created->Run.Out.find(c.Note + "\n"), std::string::npos) << created->Run.Out;
    const std::vector<uint8_t>& ico = created->Project.Icon.Bytes();
    auto u16 = [&](std::size_t at) { return static_cast<uint32_t>(ico.at(at) | ico.at(at + 1) << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(u16(0), 0u);
    ASSERT_EQ(u16(2), 1u);
    ASSERT_EQ(u16(4), c.Sides.size());
    for (std::size_t i = 0; i < c.Sides.size(); ++i) {
      const std::size_t entry = 6 + 16 * i;
      const auto side = static_cast<uint32_t>(c.Sides[i]);
      EXPECT_EQ(ico.at(entry), side & 0xFF);
      EXPECT_EQ(u16(entry + 6), 32u);
      const uint32_t size = u32(entry + 8), offset = u32(entry + 12);
      ASSERT_LE(std::size_t{offset} + size, ico.size());
      EXPECT_EQ(u32(offset), 40u);
      EXPECT_EQ(u32(offset + 4), side);
      EXPECT_EQ(u32(offset + 8), side * 2);
      const uint32_t maskRow = (side + 31) / 32 * 4;
      EXPECT_EQ(size, 40 + side * side * 4 + maskRow * side);
      // The picture is centred: a wide one leaves clear rows at the top and bottom. Column 0 of the middle
      // row is see-through (alpha 0, mask set); the last column opaque red (mask clear).
      const std::size_t middle = offset + 40 + std::size_t{side / 2} * side * 4;
      EXPECT_EQ(u32(middle) >> 24, 0u);
      EXPECT_EQ(u32(middle + (side - 1) * 4), 0xFFFF0000u);
      const std::size_t mask = offset + 40 + std::size_t{side} * side * 4 + std::size_t{side / 2} * maskRow;
      EXPECT_EQ(ico.at(mask) & 0x80, 0x80);
      EXPECT_EQ(ico.at(mask + (side - 1) / 8) & (0x80 >> ((side - 1) % 8)), 0);
    }
  }
}

// A PNG banner keeps every pixel as a 32-bit BMP, its transparency too.
TEST(PictureInput, APngBannerIsStoredAsABitmapWithItsTransparency) {
  const auto created = Create(R"({"title": "T", "pictures": [{"file": "photo.jpg"}],
                                  "banners": [{"banners": [{"file": "strip.png"}]}]})",
                              {{"photo.jpg", kvtest::MakeJpeg(32, 32)}, {"strip.png", HalfClearPng(20, 6)}});
  ASSERT_EQ(created->Run.Status, 0) << created->Run.Err;
  EXPECT_NE(created->Run.Out.find("strip.png: transparency kept (stored as BMP)\n"), std::string::npos)
      << created->Run.Out;
  ASSERT_EQ(created->Project.Banners.Count(), 1);
  const kv::TBanner& banner = *created->Project.Banners.Items(0);
  EXPECT_EQ(banner.TypeData, 1);
  const kv::TDecodedPicture stored = kv::DecodeBmp(banner.Data.Bytes());
  ASSERT_EQ(stored.Width, 20);
  EXPECT_EQ(stored.Pixels[3 * 20 + 2] >> 24, 0u);
  EXPECT_EQ(stored.Pixels[3 * 20 + 15], 0xFFFF0000u);
}

// Theme pictures and animation bitmaps keep every pixel: a PNG's transparency is kept, which create says.
TEST(PictureInput, PngThemePicturesAndAnimationBitmapsKeepTheirTransparency) {
  const std::string picture = R"({"title": "T", "pictures": [{"file": "photo.jpg"}], )";
  const std::string cases[] = {
      picture + R"("theme": [{"name": "button", "split": "nineSlice", "file": "logo.png", "border": 3}]})",
      picture + R"("animations": {"splash": {"width": 20, "height": 10, "items": [
                     {"type": "bitmap", "id": 1, "file": "logo.png"}, {"type": "showFrame"}]}}})",
  };
  for (const std::string& manifest : cases) {
    const auto created =
        Create(manifest, {{"photo.jpg", kvtest::MakeJpeg(32, 32)}, {"logo.png", HalfClearPng(20, 10)}});
    ASSERT_EQ(created->Run.Status, 0) << created->Run.Err;
    EXPECT_EQ(created->Run.Out.rfind("logo.png: transparency kept\n", 0), 0u) << created->Run.Out;
  }
}

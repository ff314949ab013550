// The PNG reader: every colour type and depth, filter and interlacing against a reference built from the
// samples, transparency, and damaged or hostile files refused with their reason.
#include "gui/uPngCodec.h"

#include "core/uKVErrors.h"
#include "support/PngFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace kv;
using namespace kvtest;

namespace {

int Channels(uint8_t colourType) {
  return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// Samples that use the whole range of the depth and differ from pixel to pixel and channel to channel.
std::vector<uint16_t> Samples(const TPngLayout& layout, uint32_t paletteSize = 0) {
  const uint32_t max = paletteSize ? paletteSize - 1 : (1u << layout.Depth) - 1;
  std::vector<uint16_t> samples;
  std::mt19937 random(layout.Width * 131 + layout.Depth * 7 + layout.ColourType);
  const std::size_t count = std::size_t{layout.Width} * layout.Height * Channels(layout.ColourType);
  for (std::size_t i = 0; i < count; ++i) samples.push_back(static_cast<uint16_t>(random() % (max + 1)));
  return samples;
}

uint32_t Level(uint32_t v, int depth) {
  return static_cast<uint32_t>(std::lround(v * 255.0 / ((1u << depth) - 1)));
}

// What each pixel must decode to, worked out from the samples apart from the reader.
std::vector<uint32_t> Expected(const TPngLayout& layout, const std::vector<uint16_t>& samples) {
  std::vector<uint32_t> pixels;
  const int n = Channels(layout.ColourType);
  for (std::size_t p = 0; p < samples.size() / n; ++p) {
    const uint16_t* s = &samples[p * n];
    uint32_t r = 0, g = 0, b = 0, a = 255;
    if (layout.ColourType == 3) {
      r = layout.Palette[s[0] * 3], g = layout.Palette[s[0] * 3 + 1], b = layout.Palette[s[0] * 3 + 2];
      if (s[0] < layout.Transparency.size()) a = layout.Transparency[s[0]];
    } else if (n <= 2) {
      r = g = b = Level(s[0], layout.Depth);
      if (n == 2) a = Level(s[1], layout.Depth);
    } else {
      r = Level(s[0], layout.Depth), g = Level(s[1], layout.Depth), b = Level(s[2], layout.Depth);
      if (n == 4) a = Level(s[3], layout.Depth);
    }
    pixels.push_back(a << 24 | r << 16 | g << 8 | b);
  }
  return pixels;
}

std::vector<uint8_t> Palette(uint32_t entries) {
  std::vector<uint8_t> palette;
  for (uint32_t i = 0; i < entries; ++i)
    palette.insert(palette.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                                   static_cast<uint8_t>(i * 11 + 5)});
  return palette;
}

std::string ErrorOf(const std::vector<uint8_t>& file) {
  try {
    DecodePng(file);
  } catch (const EImageError& e) {
    return e.what();
  }
  return "(decoded)";
}

const std::vector<uint8_t> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(PngCodecTest, EveryColourTypeDepthFilterAndInterlacing) {
  const std::pair<uint8_t, std::vector<uint8_t>> kinds[] = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  for (const auto& [colourType, depths] : kinds)
    for (const uint8_t depth : depths)
      for (uint8_t filter = 0; filter <= 4; ++filter)
        for (const bool interlaced : {false, true})
          // 1 x 1 leaves six of the seven passes empty; 13 x 11 gives every pass odd rows and columns.
          for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{1, 1}, {13, 11}, {3, 9}}) {
            TPngLayout layout;
            layout.Width = width, layout.Height = height, layout.Depth = depth,
            layout.ColourType = colourType;
            layout.Interlaced = interlaced, layout.Filter = filter, layout.ImageChunks = 3;
            const uint32_t entries = colourType == 3 ? std::min(1u << depth, 200u) : 0;
            if (entries) {
              layout.Palette = Palette(entries);
              layout.Transparency = {0, 128, 255, 7};
              layout.Transparency.resize(std::min<std::size_t>(4, entries));
            }
            const std::vector<uint16_t> samples = Samples(layout, entries);
            SCOPED_TRACE("colour type " + std::to_string(colourType) + ", depth " + std::to_string(depth) +
                         ", filter " + std::to_string(filter) + (interlaced ? ", interlaced " : ", ") +
                         std::to_string(width) + " x " + std::to_string(height));
            const TDecodedPicture picture = DecodePng(MakePng(layout, samples));
            EXPECT_EQ(picture.Width, static_cast<int32_t>(width));
            EXPECT_EQ(picture.Height, static_cast<int32_t>(height));
            EXPECT_EQ(picture.Pixels, Expected(layout, samples));
          }
}

// Fewer bits than 8 spread over the whole range; 16 bits round to the nearest of 8.
TEST(PngCodecTest, SamplesBecomeEightBitLevels) {
  struct TCase {
    uint8_t Depth;
    uint16_t Sample;
    uint32_t Level;
  };
  const TCase cases[] = {{1, 1, 0xFF},       {2, 1, 0x55},       {2, 2, 0xAA},
                         {4, 7, 0x77},       {4, 15, 0xFF},      {8, 0x80, 0x80},
                         {16, 0x8000, 0x80}, {16, 0xFFFF, 0xFF}, {16, 0x00FF, 0x01}};
  for (const TCase& c : cases) {
    TPngLayout layout;
    layout.Depth = c.Depth, layout.ColourType = 0;
    const TDecodedPicture picture = DecodePng(MakePng(layout, {c.Sample}));
    EXPECT_EQ(picture.Pixels.at(0), 0xFF000000u | c.Level << 16 | c.Level << 8 | c.Level)
        << int{c.Depth} << " bits, sample " << c.Sample;
  }
}

// A transparent colour key matches the samples at the file's own depth, not their 8-bit levels.
TEST(PngCodecTest, TransparentColourOfGreyAndRgbPictures) {
  struct TCase {
    uint8_t ColourType, Depth;
    std::vector<uint8_t> Key;
    std::vector<uint16_t> Samples;
    std::vector<bool> Transparent;
  };
  const TCase cases[] = {
      {0, 8, {0, 9}, {9, 10}, {true, false}},
      {0, 2, {0, 3}, {3, 1}, {true, false}},
      {0, 16, {0x12, 0x34}, {0x1234, 0x1235}, {true, false}},
      {2, 8, {0, 1, 0, 2, 0, 3}, {1, 2, 3, 1, 2, 4}, {true, false}},
      {2, 16, {1, 0, 2, 0, 3, 0}, {0x100, 0x200, 0x300, 0x100, 0x200, 0x301}, {true, false}},
  };
  for (const TCase& c : cases) {
    TPngLayout layout;
    layout.Width = 2, layout.ColourType = c.ColourType, layout.Depth = c.Depth, layout.Transparency = c.Key;
    const TDecodedPicture picture = DecodePng(MakePng(layout, c.Samples));
    for (std::size_t i = 0; i < c.Transparent.size(); ++i)
      EXPECT_EQ(picture.Pixels.at(i) >> 24, c.Transparent[i] ? 0u : 255u)
          << "colour type " << int{c.ColourType} << ", depth " << int{c.Depth} << ", pixel " << i;
    EXPECT_TRUE(HasTransparency(picture));
  }
}

TEST(PngCodecTest, SizeFromTheHeaderAlone) {
  TPngLayout layout;
  layout.Width = 4000, layout.Height = 3;
  const std::vector<uint8_t> file = Join({kSignature, PngChunk("IHDR", PngHeader(layout))});
  const TImageInfo info = ReadPngSize(file);
  EXPECT_EQ(info.Width, 4000);
  EXPECT_EQ(info.Height, 3);
  EXPECT_TRUE(IsPng(file));
  EXPECT_FALSE(IsPng(std::vector<uint8_t>(kSignature.begin(), kSignature.end() - 1)));
}

TEST(PngCodecTest, DamagedFilesAreRefusedWithTheirReason) {
  TPngLayout rgb;
  rgb.Width = 2, rgb.Height = 2, rgb.ColourType = 2;
  const std::vector<uint16_t> rgbSamples(12, 100);
  const std::vector<uint8_t> header = PngChunk("IHDR", PngHeader(rgb));
  const std::vector<uint8_t> rows = PngRows(rgb, rgbSamples);
  const std::vector<uint8_t> data = PngChunk("IDAT", Deflate(rows));
  const std::vector<uint8_t> end = PngChunk("IEND", {});
  auto withHeader = [](TPngLayout layout) { return PngChunk("IHDR", PngHeader(layout)); };
  TPngLayout palette = rgb;
  palette.ColourType = 3;
  TPngLayout huge = rgb;
  huge.Width = 20000, huge.Height = 20000;
  TPngLayout tall = rgb;
  tall.Height = 100000;
  TPngLayout badDepth = rgb;
  badDepth.Depth = 4;
  TPngLayout badType = rgb;
  badType.ColourType = 5;
  std::vector<uint8_t> badFilter = rows;
  badFilter[0] = 5;
  std::vector<uint8_t> badCrc = data;
  badCrc.back() ^= 1;
  std::vector<uint8_t> extraRow = rows;
  extraRow.insert(extraRow.end(), rows.begin(), rows.begin() + 7);
  std::vector<uint8_t> damagedZlib = Deflate(rows);
  const std::vector<uint8_t> unended(damagedZlib.begin(), damagedZlib.end() - 4);
  damagedZlib[0] = 0x79;

  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    const char* Reason;
  };
  const TCase cases[] = {
      {"no signature", Join({header, data, end}), "no PNG signature"},
      {"IHDR not first", Join({kSignature, end, header, data}), "first chunk is not a header"},
      {"bad depth", Join({kSignature, withHeader(badDepth), data, end}), "bit depth 4 with colour type 2"},
      {"bad colour type", Join({kSignature, withHeader(badType), data, end}), "colour type 5"},
      {"CRC", Join({kSignature, header, badCrc, end}), "CRC of the IDAT chunk"},
      {"no IEND", Join({kSignature, header, data}), "no IEND"},
      {"no image data", Join({kSignature, header, end}), "no image data"},
      {"palette missing", Join({kSignature, withHeader(palette), data, end}), "without a PLTE chunk"},
      {"unknown critical chunk", Join({kSignature, header, PngChunk("ABCD", {1}), data, end}),
       "critical chunk ABCD"},
      {"IDAT split", Join({kSignature, header, data, PngChunk("tEXt", {'a', 0, 'b'}), data, end}),
       "not consecutive"},
      {"tRNS with alpha",
       Join({kSignature, withHeader([] {
               TPngLayout s;
               s.ColourType = 6;
               return s;
             }()),
             PngChunk("tRNS", {0, 0}), data, end}),
       "alpha channel"},
      {"more pixels than allowed", Join({kSignature, withHeader(huge), data, end}), "more than"},
      {"data too short for the size", Join({kSignature, withHeader(tall), data, end}), "far too short"},
      {"rows cut short",
       Join({kSignature, header,
             PngChunk("IDAT", Deflate(std::vector<uint8_t>(rows.begin(), rows.end() - 1))), end}),
       "cut short"},
      {"rows too many", Join({kSignature, header, PngChunk("IDAT", Deflate(extraRow)), end}),
       "more image data"},
      {"filter 5", Join({kSignature, header, PngChunk("IDAT", Deflate(badFilter)), end}), "row filter 5"},
      {"damaged zlib", Join({kSignature, header, PngChunk("IDAT", damagedZlib), end}), "damaged image data"},
      {"zlib not ended", Join({kSignature, header, PngChunk("IDAT", unended), end}), "does not end"},
      {"palette index out of range",
       Join({kSignature, withHeader([] {
               TPngLayout s;
               s.ColourType = 3;
               s.Depth = 8;
               return s;
             }()),
             PngChunk("PLTE", {1, 2, 3}), PngChunk("IDAT", Deflate({0, 1})), end}),
       "palette index 1 of a palette of 1"},
      {"tRNS longer than the palette",
       Join({kSignature, withHeader(palette), PngChunk("PLTE", {1, 2, 3}), PngChunk("tRNS", {1, 2}), data,
             end}),
       "more tRNS entries"},
  };
  for (const TCase& c : cases)
    EXPECT_NE(ErrorOf(c.File).find(c.Reason), std::string::npos) << c.Name << ": " << ErrorOf(c.File);
}

// Every prefix of a good file, and every file with one byte changed, is refused or read; none crashes, and a
// file that reads has the size its header gives.
TEST(PngCodecTest, CutAndFlippedFilesNeverCrash) {
  TPngLayout layout;
  layout.Width = 9, layout.Height = 7, layout.ColourType = 3, layout.Depth = 4, layout.Interlaced = true;
  layout.Palette = Palette(16);
  layout.Transparency = {0, 50};
  layout.ImageChunks = 2;
  const std::vector<uint8_t> file = MakePng(layout, Samples(layout, 16));
  for (std::size_t size = 0; size < file.size(); ++size)
    EXPECT_THROW(
        DecodePng(std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size))),
        EImageError)
        << size;
  for (std::size_t at = 0; at < file.size(); ++at) {
    std::vector<uint8_t> flipped = file;
    flipped[at] ^= 0x5A;
    try {
      const TDecodedPicture picture = DecodePng(flipped);
      EXPECT_EQ(picture.Pixels.size(), std::size_t{9} * 7) << at;
    } catch (const EImageError&) {
    }
  }
}

} // namespace

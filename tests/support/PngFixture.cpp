#include "support/PngFixture.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <zlib.h>

namespace kvtest {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

int Channels(uint8_t colourType) {
  return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

uint8_t Predict(uint8_t filter, int left, int up, int upLeft) {
  switch (filter) {
  case 1:
    return static_cast<uint8_t>(left);
  case 2:
    return static_cast<uint8_t>(up);
  case 3:
    return static_cast<uint8_t>((left + up) / 2);
  case 4: {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft);
  }
  default:
    return 0;
  }
}

} // namespace

std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  // crc32 with no buffer gives its start value, not the CRC so far.
  if (!body.empty()) crc = crc32(crc, body.data(), static_cast<uInt>(body.size()));
  Put32(out, static_cast<uint32_t>(crc));
  return out;
}

std::vector<uint8_t> PngHeader(const TPngLayout& layout) {
  std::vector<uint8_t> body;
  Put32(body, layout.Width);
  Put32(body, layout.Height);
  body.insert(body.end(),
              {layout.Depth, layout.ColourType, 0, 0, static_cast<uint8_t>(layout.Interlaced ? 1 : 0)});
  return body;
}

std::vector<uint8_t> PngRows(const TPngLayout& layout, const std::vector<uint16_t>& samples) {
  struct TPass {
    uint32_t X0, Y0, DX, DY;
  };
  const std::vector<TPass> passes =
      layout.Interlaced ? std::vector<TPass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                        : std::vector<TPass>{{0, 0, 1, 1}};
  const int channels = Channels(layout.ColourType);
  const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(channels * layout.Depth / 8));
  std::vector<uint8_t> out;
  for (const TPass& pass : passes) {
    const uint32_t width = layout.Width > pass.X0 ? (layout.Width - pass.X0 + pass.DX - 1) / pass.DX : 0;
    const uint32_t height = layout.Height > pass.Y0 ? (layout.Height - pass.Y0 + pass.DY - 1) / pass.DY : 0;
    if (width == 0 || height == 0) continue;
    const std::size_t rowBytes = (std::size_t{width} * channels * layout.Depth + 7) / 8;
    std::vector<uint8_t> previous(rowBytes, 0);
    for (uint32_t r = 0; r < height; ++r) {
      std::vector<uint8_t> row(rowBytes, 0);
      const uint32_t y = pass.Y0 + r * pass.DY;
      std::size_t bit = 0;
      for (uint32_t i = 0; i < width; ++i) {
        const uint32_t x = pass.X0 + i * pass.DX;
        for (int c = 0; c < channels; ++c) {
          const uint16_t v = samples.at((std::size_t{y} * layout.Width + x) * channels + c);
          if (layout.Depth == 16) {
            row[bit / 8] = static_cast<uint8_t>(v >> 8);
            row[bit / 8 + 1] = static_cast<uint8_t>(v);
          } else {
            row[bit / 8] |= static_cast<uint8_t>(v << (8 - layout.Depth - bit % 8));
          }
          bit += layout.Depth;
        }
      }
      out.push_back(layout.Filter);
      for (std::size_t i = 0; i < rowBytes; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int upLeft = i >= bpp ? previous[i - bpp] : 0;
        out.push_back(static_cast<uint8_t>(row[i] - Predict(layout.Filter, left, previous[i], upLeft)));
      }
      previous = row;
    }
  }
  return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(size);
  if (compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK)
    throw std::runtime_error("compress failed");
  out.resize(size);
  return out;
}

std::vector<uint8_t> MakePng(const TPngLayout& layout, const std::vector<uint16_t>& samples) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto add = [&out](const std::vector<uint8_t>& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
  add(PngChunk("IHDR", PngHeader(layout)));
  if (!layout.Palette.empty()) add(PngChunk("PLTE", layout.Palette));
  if (!layout.Transparency.empty()) add(PngChunk("tRNS", layout.Transparency));
  const std::vector<uint8_t> data = Deflate(PngRows(layout, samples));
  const std::size_t parts = std::max<std::size_t>(1, layout.ImageChunks);
  const std::size_t step = (data.size() + parts - 1) / parts;
  for (std::size_t at = 0; at < data.size(); at += step)
    add(PngChunk("IDAT", std::vector<uint8_t>(
                             data.begin() + static_cast<std::ptrdiff_t>(at),
                             data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + step)))));
  add(PngChunk("IEND", {}));
  return out;
}

std::vector<uint8_t> MakeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
  std::vector<uint16_t> samples;
  for (const uint32_t p : argb)
    samples.insert(samples.end(),
                   {static_cast<uint16_t>(p >> 16 & 0xFF), static_cast<uint16_t>(p >> 8 & 0xFF),
                    static_cast<uint16_t>(p & 0xFF), static_cast<uint16_t>(p >> 24)});
  TPngLayout layout;
  layout.Width = width;
  layout.Height = height;
  return MakePng(layout, samples);
}

} // namespace kvtest

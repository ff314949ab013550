#include "IconFile.h"

#include "data/uLittleEndian.h"
#include "gui/uBitmap32.h"
#include "gui/uResizePicture.h"

#include <algorithm>

namespace kvtools {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[2];
  kv::StoreLE(static_cast<uint16_t>(v), bytes);
  out.insert(out.end(), bytes, bytes + 2);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[4];
  kv::StoreLE(v, bytes);
  out.insert(out.end(), bytes, bytes + 4);
}

// The image as an icon stores it: a BITMAPINFOHEADER of twice the height (colour rows, then the mask rows),
// the colour rows bottom up, then the AND mask (set where the pixel is fully see-through).
std::vector<uint8_t> IconImage(const kv::TBitmap32& image) {
  const auto side = static_cast<uint32_t>(image.Width());
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, side);
  Put32(out, side * 2);
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = image.Height() - 1; y >= 0; --y)
    for (int x = 0; x < image.Width(); ++x) Put32(out, image.PixelAt(x, y));
  const uint32_t maskRow = (side + 31) / 32 * 4;
  for (int y = image.Height() - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int x = 0; x < image.Width(); ++x)
      if (image.PixelAt(x, y) >> 24 == 0)
        row[static_cast<std::size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

} // namespace

std::vector<int32_t> IconSides(int32_t side) {
  std::vector<int32_t> sides;
  for (const int32_t s : {256, 48, 32, 16})
    if (s <= side) sides.push_back(s);
  if (sides.empty()) sides.push_back(side);
  return sides;
}

std::vector<uint8_t> MakeIcon(const kv::TDecodedPicture& picture) {
  const int32_t side = std::max(picture.Width, picture.Height);
  kv::TBitmap32 square(side, side);
  square.Clear(0);
  const int32_t left = (side - picture.Width) / 2, top = (side - picture.Height) / 2;
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x)
      square.SetPixel(left + x, top + y, picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x]);

  const std::vector<int32_t> sides = IconSides(side);
  std::vector<std::vector<uint8_t>> images;
  for (const int32_t s : sides) {
    kv::TBitmap32 scaled;
    if (s == side)
      scaled = square;
    else
      kv::ResizePicture(square, scaled, s, s);
    images.push_back(IconImage(scaled));
  }
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    // A side of 256 is written as 0 in the directory's byte.
    out.push_back(static_cast<uint8_t>(sides[i] & 0xFF));
    out.push_back(static_cast<uint8_t>(sides[i] & 0xFF));
    out.push_back(0); // no palette
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

} // namespace kvtools

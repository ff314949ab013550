#include "gui/uWindowShape.h"

#include <utility>

namespace kv {

bool TWindowRegion::Contains(int32_t x, int32_t y) const {
  for (const TRect& r : Rects)
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  return false;
}

TWindowRegion WindowShape(const TBitmap32& bitmap, TColor transparent) {
  TWindowRegion region;
  const TColor32 key = Color32(transparent) & 0xFFFFFFu;
  std::vector<std::pair<int32_t, int32_t>> runs, previous;
  std::size_t bandStart = 0; // the first rectangle of the rows with the previous row's runs
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const TColor32* row = bitmap.ScanLine(y);
    runs.clear();
    for (int32_t x = 0; x < bitmap.Width();) {
      if ((row[x] & 0xFFFFFFu) == key) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < bitmap.Width() && (row[x] & 0xFFFFFFu) != key) ++x;
      runs.emplace_back(start, x);
    }
    if (y > 0 && runs == previous) {
      for (std::size_t i = bandStart; i < region.Rects.size(); ++i) region.Rects[i].Bottom = y + 1;
      continue;
    }
    bandStart = region.Rects.size();
    for (const auto& [left, right] : runs) region.Rects.push_back({left, y, right, y + 1});
    std::swap(previous, runs);
  }
  return region;
}

} // namespace kv

// A window cut to the shape of a picture: the window covers the pixels whose colour differs from the
// transparent colour; everything else is neither drawn nor clickable. The region is built here, without any
// toolkit, as rectangles in window coordinates; the window hands them to the platform.
#pragma once

#include "core/uKVTypes.h"
#include "gui/uBitmap32.h"

#include <vector>

namespace kv {

struct TWindowRegion {
  // Disjoint rectangles: for each row the runs of covered pixels [Left, Right); rows with the same runs
  // share one rectangle, so that a shape of straight edges gives few of them.
  std::vector<TRect> Rects;

  bool Empty() const { return Rects.empty(); }
  bool Contains(int32_t x, int32_t y) const;
};

// The runs of each row whose colour (red, green and blue; alpha does not count) differs from transparent. An
// empty bitmap gives an empty region.
TWindowRegion WindowShape(const TBitmap32& bitmap, TColor transparent);

} // namespace kv

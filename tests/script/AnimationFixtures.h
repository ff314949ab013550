// Animations made in code for the stream and player tests.
#pragma once

#include "script/uKVBGVItems.h"

#include <initializer_list>
#include <memory>
#include <utility>

namespace kvtest {

inline std::unique_ptr<kv::TKVBGVShape> SolidShape(int32_t id, kv::TColor32 color, uint8_t alpha,
                                                   std::initializer_list<std::pair<int, int>> points) {
  auto shape = std::make_unique<kv::TKVBGVShape>();
  shape->ObjectID = id;
  shape->FillColor = color;
  shape->Alpha = alpha;
  for (const auto& [x, y] : points) shape->Outline.Add(kv::TFixedPoint{kv::Fixed(x), kv::Fixed(y)});
  return shape;
}

// The rectangle from (x1, y1) to (x2, y2): it covers the pixels x1..x2-1, y1..y2-1.
inline std::unique_ptr<kv::TKVBGVShape> RectShape(int32_t id, kv::TColor32 color, uint8_t alpha, int x1,
                                                  int y1, int x2, int y2) {
  return SolidShape(id, color, alpha, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

inline std::unique_ptr<kv::TKVBGVPlaceObject> Place(uint8_t depth, int32_t id) {
  auto place = std::make_unique<kv::TKVBGVPlaceObject>();
  place->Depth = depth;
  place->SourceObjectID = id;
  return place;
}

inline std::unique_ptr<kv::TKVBGVShowFrame> ShowFrame() {
  return std::make_unique<kv::TKVBGVShowFrame>();
}

inline std::unique_ptr<kv::TKVBGVBitmapItem> BitmapItem(int32_t id, const kv::TBitmap32& picture) {
  auto item = std::make_unique<kv::TKVBGVBitmapItem>();
  item->ObjectID = id;
  item->Picture = picture;
  return item;
}

} // namespace kvtest

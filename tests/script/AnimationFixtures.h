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

// A small animation with every item type: a 2 x 2 pattern, a triangle filled with it, a square whose outline
// is long enough to be stored compressed, both placed and shown over two frames.
inline kv::TKVBGVAnimation SampleAnimation() {
  kv::TKVBGVAnimation a;
  a.Width = 16;
  a.Height = 12;
  a.ThirdValue = 10;
  kv::TBitmap32 pattern(2, 2);
  pattern.Clear(0xFF2080C0u);
  pattern.SetPixel(1, 1, 0x80FFFF00u);
  a.Items.push_back(BitmapItem(5, pattern));
  auto triangle = SolidShape(1, 0, 200, {{0, 0}, {12, 0}, {0, 10}});
  triangle->FillID = 5;
  a.Items.push_back(std::move(triangle));
  auto square = RectShape(2, 0xFFE04020u, 128, 4, 4, 16, 12);
  for (int i = 0; i < 40; ++i) square->Outline.Add(kv::TFixedPoint{kv::Fixed(16), kv::Fixed(12)});
  a.Items.push_back(std::move(square));
  a.Items.push_back(Place(0, 1));
  a.Items.push_back(ShowFrame());
  a.Items.push_back(Place(1, 2));
  a.Items.push_back(ShowFrame());
  return a;
}

} // namespace kvtest

#include "AnimationJson.h"

#include "PackageJson.h"
#include "Sha256.h"
#include "script/uKVBGVPlayer.h"

#include <cstdio>

namespace kvtools {

using json = nlohmann::ordered_json;
using namespace kv;

namespace {

// A 16.16 value as a whole number when it is one.
json FixedJson(TFixed value) {
  if (value % FixedOne == 0) return value / FixedOne;
  return static_cast<double>(value) / FixedOne;
}

std::string ArgbText(TColor32 color) {
  char text[10];
  std::snprintf(text, sizeof text, "#%08X", color);
  return text;
}

json PictureJson(const TBitmap32& picture) {
  const auto* pixels = reinterpret_cast<const uint8_t*>(picture.Bits());
  const std::size_t bytes = static_cast<std::size_t>(picture.Width()) * picture.Height() * sizeof(TColor32);
  return json{{"width", picture.Width()},
              {"height", picture.Height()},
              {"pixelsSha256", Sha256Hex(std::span<const uint8_t>(pixels, bytes))}};
}

json ItemJson(const TKVBGVBaseItem& item) {
  json j{{"type", item.TypeID()}};
  if (const auto* bitmap = dynamic_cast<const TKVBGVBitmapItem*>(&item)) {
    j["kind"] = "bitmap";
    j["objectId"] = bitmap->ObjectID;
    j["picture"] = PictureJson(bitmap->Picture);
  } else if (const auto* place = dynamic_cast<const TKVBGVPlaceObject*>(&item)) {
    j["kind"] = "placeObject";
    j["depth"] = place->Depth;
    j["objectId"] = place->SourceObjectID;
  } else if (const auto* shape = dynamic_cast<const TKVBGVShape*>(&item)) {
    j["kind"] = "shape";
    j["objectId"] = shape->ObjectID;
    j["fillId"] = shape->FillID;
    j["fillColor"] = ArgbText(shape->FillColor);
    j["alpha"] = shape->Alpha;
    json points = json::array();
    for (const TFixedPoint& p : shape->Outline.Points()) points.push_back({FixedJson(p.X), FixedJson(p.Y)});
    j["points"] = std::move(points);
  } else if (item.TypeID() == kvbgvShowFrame) {
    j["kind"] = "showFrame";
  }
  return j;
}

} // namespace

json AnimationJson(const TKVBGVClass& stored) {
  json j = BlobJson(stored.Bytes());
  TKVBGVAnimation animation;
  try {
    animation.LoadFrom(stored);
  } catch (const kv::Exception& e) {
    j["error"] = e.what();
  }
  j["width"] = animation.Width;
  j["height"] = animation.Height;
  j["frameRate"] = animation.ThirdValue;
  j["framesPerSecond"] = FramesPerSecond(animation.ThirdValue);
  j["frameDelay"] = FrameDelay(animation.ThirdValue);
  j["frames"] = animation.FrameCount();
  json items = json::array();
  for (const TKVBGVItemPtr& item : animation.Items) items.push_back(ItemJson(*item));
  j["items"] = std::move(items);
  return j;
}

} // namespace kvtools

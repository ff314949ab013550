#include "ManifestAnimation.h"

#include "script/uKVBGVPlayer.h"

#include <string>
#include <utility>

namespace kvtools::manifest {

using namespace kv;

namespace {

// A window no larger than any screen.
constexpr int64_t kMaxAnimationSide = 4096;
// Points as pixels, in the range 16.16 fixed point holds.
constexpr double kMaxCoordinate = 32767.0;

int32_t ObjectId(const TObject& o) {
  return static_cast<int32_t>(Integer(o.Need("id"), o.Key("id"), 0, kInt32Max));
}

double Coordinate(const json& v, const std::string& key) {
  if (!v.is_number()) Fail(key, "must be a number");
  const double value = v.get<double>();
  if (!(value >= -kMaxCoordinate && value <= kMaxCoordinate)) Fail(key, "must be between -32767 and 32767");
  return value;
}

class TAnimationReader {
public:
  TAnimationReader(const TAssets& assets, TKVBGVAnimation& animation) : Assets(assets), A(animation) {}

  void Read(const json& v, const std::string& key) {
    const TObject o(v, key, {"width", "height", "frameRate", "items"});
    A.Width = static_cast<int32_t>(Integer(o.Need("width"), o.Key("width"), 1, kMaxAnimationSide));
    A.Height = static_cast<int32_t>(Integer(o.Need("height"), o.Key("height"), 1, kMaxAnimationSide));
    A.ThirdValue = kvbgvDefaultFrameRate;
    if (const json* rate = o.Find("frameRate"))
      A.ThirdValue = static_cast<int32_t>(Integer(*rate, o.Key("frameRate"), 1, kvbgvMaxFrameRate));
    const json& items = Array(o.Need("items"), o.Key("items"));
    for (std::size_t i = 0; i < items.size(); ++i) ReadItem(items[i], Index(o.Key("items"), i));
    // A pattern may be defined after the shape that uses it: the player takes the last bitmap of the list.
    for (const auto& [fillKey, id] : PatternFills)
      if (!A.LastBitmap(id))
        Fail(fillKey, "names no bitmap of this animation (id " + std::to_string(id) + ")");
  }

private:
  void ReadItem(const json& v, const std::string& key) {
    if (!v.is_object()) Fail(key, "must be an object");
    const auto type = v.find("type");
    if (type == v.end()) Fail(key + ".type", "missing");
    const std::string name = Text(*type, key + ".type");
    if (name == "bitmap")
      ReadBitmap(TObject(v, key, {"type", "id", "file"}));
    else if (name == "shape")
      ReadShape(TObject(v, key, {"type", "id", "color", "fillBitmap", "alpha", "points"}));
    else if (name == "placeObject")
      ReadPlace(TObject(v, key, {"type", "depth", "id"}));
    else if (name == "showFrame")
      ReadShowFrame(TObject(v, key, {"type"}));
    else
      Fail(key + ".type", "must be \"bitmap\", \"shape\", \"placeObject\" or \"showFrame\"");
  }

  void ReadBitmap(const TObject& o) {
    auto item = std::make_unique<TKVBGVBitmapItem>();
    item->ObjectID = ObjectId(o);
    TDecodedPicture picture = Assets.ReadPicture(o.Need("file"), o.Key("file"));
    if (picture.Width > TKVBGVAnimation::MaxPictureSide || picture.Height > TKVBGVAnimation::MaxPictureSide)
      Fail(o.Key("file"), Quoted(o.Need("file").get<std::string>()) + " is larger than 4096 x 4096");
    item->Picture.Assign(std::move(picture));
    A.Items.push_back(std::move(item));
  }

  void ReadShape(const TObject& o) {
    auto shape = std::make_unique<TKVBGVShape>();
    shape->ObjectID = ObjectId(o);
    const json* color = o.Find("color");
    const json* pattern = o.Find("fillBitmap");
    if ((color != nullptr) == (pattern != nullptr))
      Fail(o.Key("color"), "give either \"color\" or \"fillBitmap\"");
    if (color) {
      shape->FillColor = Color32(Colour(*color, o.Key("color")));
    } else {
      shape->FillID = static_cast<int32_t>(Integer(*pattern, o.Key("fillBitmap"), 0, kInt32Max));
      PatternFills.emplace_back(o.Key("fillBitmap"), shape->FillID);
    }
    if (const json* alpha = o.Find("alpha"))
      shape->Alpha = static_cast<uint8_t>(Integer(*alpha, o.Key("alpha"), 0, 255));
    const std::string pointsKey = o.Key("points");
    const json& points = Array(o.Need("points"), pointsKey);
    if (points.size() < 3) Fail(pointsKey, "needs at least 3 points");
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::string pointKey = Index(pointsKey, i);
      const json& p = points[i];
      if (!p.is_array() || p.size() != 2) Fail(pointKey, "must be [x, y]");
      shape->Outline.Add(FixedPoint(Coordinate(p[0], pointKey), Coordinate(p[1], pointKey)));
    }
    A.Items.push_back(std::move(shape));
  }

  void ReadShowFrame(const TObject& /*o*/) { A.Items.push_back(std::make_unique<TKVBGVShowFrame>()); }

  void ReadPlace(const TObject& o) {
    auto place = std::make_unique<TKVBGVPlaceObject>();
    place->Depth = static_cast<uint8_t>(Integer(o.Need("depth"), o.Key("depth"), 0, 255));
    place->SourceObjectID = ObjectId(o);
    A.Items.push_back(std::move(place));
  }

  const TAssets& Assets;
  TKVBGVAnimation& A;
  std::vector<std::pair<std::string, int32_t>> PatternFills; // key of each pattern fill, and its bitmap id
};

} // namespace

bool ReadAnimations(const TObject& top, const TAssets& assets, TJigsawProject2& project) {
  const json* animations = top.Find("animations");
  if (!animations) return false;
  const TObject o(*animations, "animations", {"splash", "about", "icon"});
  const std::pair<const char*, TKVBGVClass*> targets[] = {
      {"splash", &project.Splash2}, {"about", &project.About2}, {"icon", &project.Icon2}};
  for (const auto& [name, target] : targets) {
    const json* v = o.Find(name);
    if (!v) continue;
    TKVBGVAnimation animation;
    TAnimationReader(assets, animation).Read(*v, o.Key(name));
    TMemoryStream stream;
    animation.SaveToStream(stream);
    stream.SetPosition(0);
    try {
      TKVBGVAnimation check;
      check.LoadFromStream(stream);
    } catch (const kv::Exception& e) {
      Fail(o.Key(name), std::string("the player could not read it back: ") + e.what());
    }
    stream.SetPosition(0);
    target->LoadFromStream(stream);
  }
  return true;
}

} // namespace kvtools::manifest

#include "script/uKVBGVItems.h"

#include "core/uKVErrors.h"
#include "data/uKVBGVClass.h"
#include "data/uKVStreamFunc.h"
#include "gui/uBmpCodec.h"

#include <span>
#include <string>

namespace kv {

using SF = TKVStreamFunc;

namespace {

// Private data from this size on is stored compressed; counts and type numbers from here on take the escape
// byte and a wider field.
constexpr int64_t Escape = 255;

[[noreturn]] void Refuse(const std::string& what) {
  throw EReadError("Invalid animation: " + what);
}

void WriteCount(int64_t count, TStream& stream) {
  if (count < Escape) {
    SF::WriteByte(static_cast<uint8_t>(count), stream);
    return;
  }
  SF::WriteByte(Escape, stream);
  SF::WriteInteger(static_cast<int32_t>(count), stream);
}

int32_t ReadCount(TStream& stream) {
  const uint8_t small = SF::ReadByte(stream);
  return small < Escape ? small : SF::ReadInteger(stream);
}

void Spend(int64_t& budget, int64_t bytes) {
  if (bytes > budget) Refuse("more data than an animation may hold");
  budget -= bytes;
}

int32_t ReadByteProperty(TStream& stream, const char* name) {
  const int32_t value = SF::ReadInteger(stream);
  if (value < 0 || value > 255) Refuse(std::string(name) + " " + std::to_string(value) + " is not a byte");
  return value;
}

} // namespace

// ---- items

void TKVBGVBaseItem::SaveToStream(TStream& stream) const {
  const int32_t type = TypeID();
  if (type < Escape) {
    SF::WriteByte(static_cast<uint8_t>(type), stream);
  } else {
    SF::WriteByte(Escape, stream);
    SF::WriteWord(static_cast<int16_t>(type), stream);
  }
  TMemoryStream data;
  WriteData(data);
  if (data.Size() < Escape) {
    SF::WriteByte(static_cast<uint8_t>(data.Size()), stream);
    stream.WriteBytes(data.Bytes());
  } else {
    TMemoryStream packed;
    SF::CompressStream(data, packed);
    SF::WriteByte(Escape, stream);
    SF::WriteInteger(static_cast<int32_t>(packed.Size()), stream);
    stream.WriteBytes(packed.Bytes());
  }
  WriteProperties(stream);
}

void TKVBGVBaseItem::LoadFromStream(TStream& stream, int64_t& budget) {
  const uint8_t small = SF::ReadByte(stream);
  TMemoryStream data;
  if (small < Escape) {
    data = TMemoryStream(stream.ReadBytes(small));
  } else {
    const int32_t packedSize = SF::ReadInteger(stream);
    if (!stream.CanRead(packedSize))
      Refuse("compressed item data of " + std::to_string(packedSize) + " bytes runs past the end");
    const std::vector<uint8_t> packed = stream.ReadBytes(packedSize);
    // One byte beyond the budget tells data that fills it exactly from data that overflows it.
    SF::DecompressBuffer(packed, data, false, budget + 1);
    // Only data of 255 bytes and more is compressed, so nothing at all means the block was damaged or too
    // large.
    if (data.Empty()) Refuse("damaged compressed item data, or more than an animation may hold");
    Spend(budget, data.Size());
  }
  data.SetPosition(0);
  ReadData(data, budget);
  ReadProperties(stream);
}

void TKVBGVBitmapItem::WriteData(TStream& stream) const {
  SF::WriteByte(KindBmp, stream);
  TMemoryStream bmp;
  if (!Picture.Empty()) Picture.SaveToStream(bmp);
  SF::WriteInteger(static_cast<int32_t>(bmp.Size()), stream);
  stream.WriteBytes(bmp.Bytes());
}

void TKVBGVBitmapItem::ReadData(TStream& data, int64_t& budget) {
  Picture.SetSize(0, 0);
  if (SF::ReadByte(data) != KindBmp) return;
  const int32_t length = SF::ReadInteger(data);
  if (!data.CanRead(length))
    Refuse("a picture of " + std::to_string(length) + " bytes runs past the item's data");
  if (length == 0) return;
  const std::vector<uint8_t> bytes = data.ReadBytes(length);
  // The size first, so that a small run-length coded file cannot ask for a huge picture.
  const TImageInfo size = ReadBmpSize(bytes);
  if (size.Width > TKVBGVAnimation::MaxPictureSide || size.Height > TKVBGVAnimation::MaxPictureSide)
    Refuse("a picture of " + std::to_string(size.Width) + " x " + std::to_string(size.Height) +
           " is larger than 4096 x 4096");
  Spend(budget, int64_t{size.Width} * size.Height * 4);
  Picture.Assign(DecodeBmp(bytes));
}

void TKVBGVBitmapItem::WriteProperties(TStream& stream) const {
  SF::WriteInteger(ObjectID, stream);
}

void TKVBGVBitmapItem::ReadProperties(TStream& stream) {
  ObjectID = SF::ReadInteger(stream);
}

void TKVBGVPlaceObject::WriteProperties(TStream& stream) const {
  SF::WriteInteger(Depth, stream);
  SF::WriteInteger(SourceObjectID, stream);
}

void TKVBGVPlaceObject::ReadProperties(TStream& stream) {
  Depth = static_cast<uint8_t>(ReadByteProperty(stream, "depth"));
  SourceObjectID = SF::ReadInteger(stream);
}

void TKVBGVShape::WriteData(TStream& stream) const {
  SF::WriteByte(0, stream);
  SF::WriteByte(Alpha, stream);
  SF::WriteInteger(FillID, stream);
  if (FillID == SolidFill) SF::WriteInteger(static_cast<int32_t>(FillColor), stream);
  const auto& points = Outline.Points();
  SF::WriteInteger(static_cast<int32_t>(points.size()), stream);
  for (const TFixedPoint& p : points) {
    SF::WriteInteger(p.X, stream);
    SF::WriteInteger(p.Y, stream);
  }
}

void TKVBGVShape::ReadData(TStream& data, int64_t& /*budget*/) {
  SF::ReadByte(data);
  Alpha = SF::ReadByte(data);
  FillID = SF::ReadInteger(data);
  if (FillID == SolidFill) FillColor = static_cast<TColor32>(SF::ReadInteger(data));
  const int32_t count = SF::ReadInteger(data);
  if (count < 0 || !data.CanRead(int64_t{count} * 8))
    Refuse("an outline of " + std::to_string(count) + " points runs past the item's data");
  Outline.Clear();
  for (int32_t i = 0; i < count; ++i) {
    const TFixed x = SF::ReadInteger(data);
    Outline.Add(TFixedPoint{x, SF::ReadInteger(data)});
  }
}

void TKVBGVShape::WriteProperties(TStream& stream) const {
  SF::WriteInteger(ObjectID, stream);
  SF::WriteInteger(FillID, stream);
  SF::WriteInteger(static_cast<int32_t>(FillColor), stream);
  SF::WriteInteger(Alpha, stream);
}

void TKVBGVShape::ReadProperties(TStream& stream) {
  ObjectID = SF::ReadInteger(stream);
  FillID = SF::ReadInteger(stream);
  FillColor = static_cast<TColor32>(SF::ReadInteger(stream));
  Alpha = static_cast<uint8_t>(ReadByteProperty(stream, "alpha"));
}

// ---- registry

TKVBGVItemRegistry::TKVBGVItemRegistry() {
  Register(kvbgvShowFrame, [] { return std::make_unique<TKVBGVShowFrame>(); });
  Register(kvbgvBitmap, [] { return std::make_unique<TKVBGVBitmapItem>(); });
  Register(kvbgvPlaceObject, [] { return std::make_unique<TKVBGVPlaceObject>(); });
  Register(kvbgvShape, [] { return std::make_unique<TKVBGVShape>(); });
}

TKVBGVItemRegistry& TKVBGVItemRegistry::Instance() {
  static TKVBGVItemRegistry registry;
  return registry;
}

void TKVBGVItemRegistry::Register(int32_t type, TFactory factory) {
  Factories[type] = std::move(factory);
}

void TKVBGVItemRegistry::Unregister(int32_t type) {
  Factories.erase(type);
}

TKVBGVItemPtr TKVBGVItemRegistry::Create(int32_t type) const {
  const auto found = Factories.find(type);
  return found == Factories.end() ? nullptr : found->second();
}

// ---- animation

void TKVBGVAnimation::Clear() {
  Items.clear();
  Width = Height = ThirdValue = 0;
}

void TKVBGVAnimation::LoadFromStream(TStream& stream, int64_t budget) {
  Clear();
  if (stream.Remaining() == 0 || SF::ReadByte(stream) != StreamVersion) return;
  try {
    Width = SF::ReadInteger(stream);
    Height = SF::ReadInteger(stream);
    ThirdValue = SF::ReadInteger(stream);
    const int32_t count = ReadCount(stream);
    // Every item takes at least its type and size bytes.
    if (count < 0 || !stream.CanRead(int64_t{count} * 2))
      Refuse("an item count of " + std::to_string(count) + " is more than the stream holds");
    const TKVBGVItemRegistry& registry = TKVBGVItemRegistry::Instance();
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t small = SF::ReadByte(stream);
      const int32_t type = small < Escape ? small : SF::ReadWord(stream);
      TKVBGVItemPtr item = registry.Create(type);
      if (!item) {
        TKVBGVBaseItem().LoadFromStream(stream, budget);
        continue;
      }
      item->LoadFromStream(stream, budget);
      Items.push_back(std::move(item));
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void TKVBGVAnimation::SaveToStream(TStream& stream) const {
  SF::WriteByte(StreamVersion, stream);
  SF::WriteInteger(Width, stream);
  SF::WriteInteger(Height, stream);
  SF::WriteInteger(ThirdValue, stream);
  WriteCount(static_cast<int64_t>(Items.size()), stream);
  for (const TKVBGVItemPtr& item : Items) item->SaveToStream(stream);
}

void TKVBGVAnimation::LoadFrom(const TKVBGVClass& stored) {
  TMemoryStream bytes(stored.Bytes().Bytes());
  LoadFromStream(bytes);
}

void TKVBGVAnimation::StoreIn(TKVBGVClass& stored) const {
  TMemoryStream bytes;
  SaveToStream(bytes);
  bytes.SetPosition(0);
  stored.LoadFromStream(bytes);
}

namespace {
template <class T> const T* LastWithId(const TKVBGVTagList& items, int32_t id) {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (const auto* item = dynamic_cast<const T*>(it->get()); item && item->ObjectID == id) return item;
  return nullptr;
}
} // namespace

const TKVBGVShape* TKVBGVAnimation::LastShape(int32_t id) const {
  return LastWithId<TKVBGVShape>(Items, id);
}

const TKVBGVBitmapItem* TKVBGVAnimation::LastBitmap(int32_t id) const {
  return LastWithId<TKVBGVBitmapItem>(Items, id);
}

int32_t TKVBGVAnimation::FrameCount() const {
  int32_t frames = 0;
  for (const TKVBGVItemPtr& item : Items) frames += item->TypeID() == kvbgvShowFrame ? 1 : 0;
  return frames;
}

} // namespace kv

// The items of a vector animation and its stream: bitmap definitions, filled outlines that refer to them,
// commands that place an object at a depth, and frame markers. The package keeps each animation as the bytes
// of this stream (TKVBGVClass in the data layer); TKVBGVAnimation is the same animation taken apart, so that
// it can be drawn, shown by the package tool and written by it.
#pragma once

#include "data/uKVStream.h"
#include "gui/uBitmap32.h"
#include "gui/uPolygon32.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kv {

class TKVBGVClass;

// The item types of the stream.
inline constexpr int32_t kvbgvShowFrame = 1;
inline constexpr int32_t kvbgvBitmap = 2;
inline constexpr int32_t kvbgvPlaceObject = 3;
inline constexpr int32_t kvbgvShape = 4;

class TKVBGVBaseItem {
public:
  virtual ~TKVBGVBaseItem() = default;
  // 0 for an item of a type nobody registered; it is read and dropped.
  virtual int32_t TypeID() const { return 0; }

  // Type, data size, private data (compressed from 255 bytes on), published properties.
  void SaveToStream(TStream& stream) const;
  // Everything after the type: data size, private data and published properties. budget is what the items
  // of one animation may still take in inflated data and pictures; the item takes its share. Raises
  // EReadError when the stream ends early, a value is out of range or the budget runs out; a picture that is
  // no BMP raises the decoder's error.
  void LoadFromStream(TStream& stream, int64_t& budget);

protected:
  virtual void WriteData(TStream& /*stream*/) const {}
  // data holds exactly the item's private data.
  virtual void ReadData(TStream& /*data*/, int64_t& /*budget*/) {}
  virtual void WriteProperties(TStream& /*stream*/) const {}
  virtual void ReadProperties(TStream& /*stream*/) {}
};

class TKVBGVShowFrame : public TKVBGVBaseItem {
public:
  int32_t TypeID() const override { return kvbgvShowFrame; }
};

class TKVBGVBitmapItem : public TKVBGVBaseItem {
public:
  // The only picture kind there is: a BMP file image.
  static constexpr uint8_t KindBmp = 0;

  int32_t TypeID() const override { return kvbgvBitmap; }
  int32_t ObjectID = 0;
  // Empty when the stored picture was of a kind other than BMP.
  TBitmap32 Picture;

protected:
  void WriteData(TStream& stream) const override;
  void ReadData(TStream& data, int64_t& budget) override;
  void WriteProperties(TStream& stream) const override;
  void ReadProperties(TStream& stream) override;
};

class TKVBGVPlaceObject : public TKVBGVBaseItem {
public:
  int32_t TypeID() const override { return kvbgvPlaceObject; }
  uint8_t Depth = 0;
  int32_t SourceObjectID = 0;

protected:
  void WriteProperties(TStream& stream) const override;
  void ReadProperties(TStream& stream) override;
};

class TKVBGVShape : public TKVBGVBaseItem {
public:
  // FillID of a solid fill; any other value names the bitmap item that fills the outline as a pattern.
  static constexpr int32_t SolidFill = -1;

  int32_t TypeID() const override { return kvbgvShape; }
  int32_t ObjectID = 0;
  int32_t FillID = SolidFill;
  TColor32 FillColor = 0xFF0000FFu;
  uint8_t Alpha = 255;
  TPolygon32 Outline;

protected:
  void WriteData(TStream& stream) const override;
  void ReadData(TStream& data, int64_t& budget) override;
  void WriteProperties(TStream& stream) const override;
  void ReadProperties(TStream& stream) override;
};

using TKVBGVItemPtr = std::unique_ptr<TKVBGVBaseItem>;
// The items in stream order.
using TKVBGVTagList = std::vector<TKVBGVItemPtr>;

// Type number -> item class, process-wide; the four item types are there from the start.
class TKVBGVItemRegistry {
public:
  using TFactory = std::function<TKVBGVItemPtr()>;
  static TKVBGVItemRegistry& Instance();
  void Register(int32_t type, TFactory factory);
  void Unregister(int32_t type);
  // nullptr for a type without a class.
  TKVBGVItemPtr Create(int32_t type) const;

private:
  TKVBGVItemRegistry();
  std::map<int32_t, TFactory> Factories;
};

class TKVBGVAnimation {
public:
  static constexpr uint8_t StreamVersion = 1;
  // The most one animation's items may inflate to and hold in pictures: a few full-screen pictures.
  static constexpr int64_t LoadBudget = int64_t{256} << 20;
  // The largest side of a picture in a bitmap item.
  static constexpr int32_t MaxPictureSide = 4096;

  int32_t Width = 0;
  int32_t Height = 0;
  // Stored after the size and written back as it came; the player reads it as frames per second.
  int32_t ThirdValue = 0;
  TKVBGVTagList Items;

  void Clear();
  bool Empty() const { return Items.empty(); }
  // Reads from the position: another version than 1 leaves the animation empty and reads nothing more.
  // Items of unknown types are dropped. Raises EReadError (or the picture decoder's error) on damaged input
  // or one whose items would inflate to or hold in pictures more than budget bytes, with the animation
  // cleared.
  void LoadFromStream(TStream& stream, int64_t budget = LoadBudget);
  void SaveToStream(TStream& stream) const;

  // The animation a package holds, and back.
  void LoadFrom(const TKVBGVClass& stored);
  void StoreIn(TKVBGVClass& stored) const;

  // The last item of the list of the given class whose ObjectID is id; nullptr when there is none.
  const TKVBGVShape* LastShape(int32_t id) const;
  const TKVBGVBitmapItem* LastBitmap(int32_t id) const;
  int32_t FrameCount() const;
};

} // namespace kv

// The animation stream: the bytes written checked against the format's rules, reading them back, items of
// unknown types, and damaged or hostile streams.
#include "AnimationFixtures.h"
#include "data/uKVBGVClass.h"
#include "gui/uBmpCodec.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace kv;
using kvtest::Bytes;

namespace {

std::vector<uint8_t> Written(const TKVBGVAnimation& animation) {
  TMemoryStream stream;
  animation.SaveToStream(stream);
  return stream.Bytes();
}

void Read(TKVBGVAnimation& animation, const std::vector<uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  animation.LoadFromStream(stream);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
          bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

int32_t Int32At(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// The escape byte's form of private data: its compressed length, then the zlib stream.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> packed(compressBound(plain.size()));
  uLongf size = packed.size();
  EXPECT_EQ(compress(packed.data(), &size, plain.data(), plain.size()), Z_OK);
  packed.resize(size);
  return Bytes().i32(static_cast<int32_t>(size)).raw(packed).data();
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed, std::size_t expected) {
  std::vector<uint8_t> out(expected + 16);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, packed.data(), packed.size()), Z_OK);
  out.resize(size);
  return out;
}

const std::vector<uint8_t> Header{1, 20, 0, 0, 0, 10, 0, 0, 0, 25, 0, 0, 0};

// The private data of a solid shape of n points (i, 2i), as the format lays it out.
Bytes ShapeData(int n, uint8_t alpha, TColor32 color) {
  Bytes data;
  data.u8(0).u8(alpha).i32(-1).u32(color).i32(n);
  for (int i = 0; i < n; ++i) data.i32(Fixed(i)).i32(Fixed(2 * i));
  return data;
}

std::unique_ptr<TKVBGVShape> ShapeOf(int n, uint8_t alpha, TColor32 color) {
  auto shape = std::make_unique<TKVBGVShape>();
  shape->ObjectID = 7;
  shape->Alpha = alpha;
  shape->FillColor = color;
  for (int i = 0; i < n; ++i) shape->Outline.Add(TFixedPoint{Fixed(i), Fixed(2 * i)});
  return shape;
}

// One solid shape whose 14 bytes of private data claim count points and hold none.
std::vector<uint8_t> SolidShapeOfPoints(int32_t count) {
  Bytes bytes;
  bytes.raw(Header).u8(1).u8(4).u8(14).raw({0, 1}).i32(-1).i32(0).i32(count);
  return bytes.i32(1).i32(-1).i32(0).i32(1).data(); // ObjectID, FillID, FillColor, Alpha
}

TKVBGVAnimation Sized() {
  TKVBGVAnimation a;
  a.Width = 20;
  a.Height = 10;
  a.ThirdValue = 25;
  return a;
}

} // namespace

TEST(AnimationStream, ItemCountTakesOneByteBelow255AndTheEscapeFrom255) {
  struct Case {
    int count;
    std::vector<uint8_t> countBytes;
  };
  const Case cases[] = {
      {0, {0}}, {3, {3}}, {254, {254}}, {255, {255, 255, 0, 0, 0}}, {300, {255, 44, 1, 0, 0}}};
  for (const Case& c : cases) {
    TKVBGVAnimation a = Sized();
    for (int i = 0; i < c.count; ++i) a.Items.push_back(kvtest::ShowFrame());
    const std::vector<uint8_t> bytes = Written(a);
    Bytes expected;
    expected.raw(Header).raw(c.countBytes);
    for (int i = 0; i < c.count; ++i) expected.raw({1, 0}); // type 1, no private data, no properties
    EXPECT_EQ(bytes, expected.data()) << c.count;

    TKVBGVAnimation back;
    Read(back, bytes);
    EXPECT_EQ(back.Items.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(back.FrameCount(), c.count);
    EXPECT_EQ(back.Width, 20);
    EXPECT_EQ(back.Height, 10);
    EXPECT_EQ(back.ThirdValue, 25);
  }
}

TEST(AnimationStream, PlaceObjectAndBitmapItemsAreLaidOutAsTheFormatSays) {
  TKVBGVAnimation a = Sized();
  a.Items.push_back(kvtest::Place(9, 1234));
  TBitmap32 picture(2, 1);
  picture.SetPixel(0, 0, 0x80112233u);
  picture.SetPixel(1, 0, 0xFF445566u);
  a.Items.push_back(kvtest::BitmapItem(77, picture));
  const std::vector<uint8_t> bytes = Written(a);

  std::size_t at = Header.size();
  EXPECT_EQ(bytes[at++], 2); // count
  EXPECT_EQ(Slice(bytes, at, 10), (Bytes().u8(3).u8(0).i32(9).i32(1234).data()));
  at += 10;
  EXPECT_EQ(bytes[at++], 2); // bitmap item
  // A 2 x 1 32-bit BMP is 54 + 8 bytes: with the kind and length 67 bytes of private data, stored as they
  // are.
  ASSERT_EQ(bytes[at++], 67);
  EXPECT_EQ(bytes[at], 0); // kind BMP
  EXPECT_EQ(Int32At(bytes, at + 1), 62);
  EXPECT_EQ(bytes[at + 5], 'B');
  EXPECT_EQ(bytes[at + 6], 'M');
  at += 67;
  EXPECT_EQ(Int32At(bytes, at), 77); // ObjectID
  EXPECT_EQ(at + 4, bytes.size());

  TKVBGVAnimation back;
  Read(back, bytes);
  ASSERT_EQ(back.Items.size(), 2u);
  const auto& place = dynamic_cast<const TKVBGVPlaceObject&>(*back.Items[0]);
  EXPECT_EQ(place.Depth, 9);
  EXPECT_EQ(place.SourceObjectID, 1234);
  const auto& bitmap = dynamic_cast<const TKVBGVBitmapItem&>(*back.Items[1]);
  EXPECT_EQ(bitmap.ObjectID, 77);
  ASSERT_EQ(bitmap.Picture.Width(), 2);
  EXPECT_EQ(bitmap.Picture.PixelAt(0, 0), 0x80112233u);
  EXPECT_EQ(bitmap.Picture.PixelAt(1, 0), 0xFF445566u);
}

// 14 + 8n bytes of private data: 30 points are 254 bytes, stored as they are; 31 points (262) and 36 points
// (302) are compressed, with the escape byte and the compressed length.
TEST(AnimationStream, ShapeDataIsCompressedFrom255BytesOn) {
  for (const int n : {0, 30, 31, 36}) {
    TKVBGVAnimation a = Sized();
    a.Items.push_back(ShapeOf(n, 99, 0x80C08040u));
    const std::vector<uint8_t> bytes = Written(a);
    const std::vector<uint8_t> plain = ShapeData(n, 99, 0x80C08040u).data();
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(14 + 8 * n));
    const std::vector<uint8_t> properties = Bytes().i32(7).i32(-1).u32(0x80C08040u).i32(99).data();

    std::size_t at = Header.size() + 1;
    EXPECT_EQ(bytes[at++], 4) << n;
    if (plain.size() < 255) {
      EXPECT_EQ(bytes[at++], plain.size()) << n;
      EXPECT_EQ(Slice(bytes, at, plain.size()), plain) << n;
      at += plain.size();
    } else {
      EXPECT_EQ(bytes[at++], 255) << n;
      const auto packedSize = static_cast<std::size_t>(Int32At(bytes, at));
      at += 4;
      ASSERT_LE(at + packedSize, bytes.size());
      EXPECT_LT(packedSize, plain.size());
      EXPECT_EQ(Inflate(Slice(bytes, at, packedSize), plain.size()), plain) << n;
      at += packedSize;
    }
    EXPECT_EQ(Slice(bytes, at, bytes.size() - at), properties) << n;

    TKVBGVAnimation back;
    Read(back, bytes);
    ASSERT_EQ(back.Items.size(), 1u);
    const auto& shape = dynamic_cast<const TKVBGVShape&>(*back.Items[0]);
    EXPECT_EQ(shape.Outline.Points(), dynamic_cast<const TKVBGVShape&>(*a.Items[0]).Outline.Points());
    EXPECT_EQ(shape.Alpha, 99);
    EXPECT_EQ(shape.FillColor, 0x80C08040u);
  }
}

TEST(AnimationStream, BitmapFilledShapeStoresNoColourInItsData) {
  TKVBGVAnimation a = Sized();
  auto shape = ShapeOf(1, 200, 0xFF010203u);
  shape->FillID = 5;
  a.Items.push_back(std::move(shape));
  const std::vector<uint8_t> bytes = Written(a);
  const std::vector<uint8_t> expected = Bytes()
                                            .u8(4)
                                            .u8(18)
                                            .raw({0, 200})
                                            .i32(5)
                                            .i32(1)
                                            .i32(Fixed(0))
                                            .i32(Fixed(0))
                                            .i32(7)
                                            .i32(5)
                                            .u32(0xFF010203u)
                                            .i32(200)
                                            .data();
  EXPECT_EQ(Slice(bytes, Header.size() + 1, bytes.size() - Header.size() - 1), expected);
}

// The published properties come after the private data and are the ones that count.
TEST(AnimationStream, ShapePropertiesOverrideItsPrivateCopies) {
  const std::vector<uint8_t> bytes = Bytes()
                                         .raw(Header)
                                         .u8(1)
                                         .u8(4)
                                         .u8(14)
                                         .raw({0, 10})
                                         .i32(-1)
                                         .u32(0x11111111u)
                                         .i32(0)
                                         .i32(3) // ObjectID
                                         .i32(8) // FillID
                                         .u32(0xFF00FF00u)
                                         .i32(77) // Alpha
                                         .data();
  TKVBGVAnimation a;
  Read(a, bytes);
  ASSERT_EQ(a.Items.size(), 1u);
  const auto& shape = dynamic_cast<const TKVBGVShape&>(*a.Items[0]);
  EXPECT_EQ(shape.ObjectID, 3);
  EXPECT_EQ(shape.FillID, 8);
  EXPECT_EQ(shape.FillColor, 0xFF00FF00u);
  EXPECT_EQ(shape.Alpha, 77);
}

TEST(AnimationStream, ItemsOfUnknownTypesAreReadPastAndDropped) {
  const std::vector<uint8_t> bytes = Bytes()
                                         .raw(Header)
                                         .u8(5)
                                         .raw({9, 3, 0xAA, 0xBB, 0xCC}) // type 9 with three bytes of data
                                         .raw({1, 0})                   // show frame
                                         .u8(255)
                                         .i16(300)
                                         .u8(0) // type 300 without data
                                         .u8(0)
                                         .u8(1)
                                         .u8(0xEE) // type 0, one byte
                                         .raw({3, 0})
                                         .i32(2)
                                         .i32(5) // place object
                                         .data();
  TKVBGVAnimation a;
  TMemoryStream stream(bytes);
  a.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(a.Items.size(), 2u);
  EXPECT_EQ(a.Items[0]->TypeID(), kvbgvShowFrame);
  EXPECT_EQ(a.Items[1]->TypeID(), kvbgvPlaceObject);
}

TEST(AnimationStream, AnUnregisteredTypeIsDroppedLikeAnUnknownOne) {
  TKVBGVAnimation a = Sized();
  a.Items.push_back(kvtest::Place(1, 2));
  a.Items.push_back(kvtest::ShowFrame());
  const std::vector<uint8_t> bytes = Written(a);
  TKVBGVItemRegistry& registry = TKVBGVItemRegistry::Instance();
  registry.Unregister(kvbgvShowFrame);
  TKVBGVAnimation back;
  Read(back, bytes);
  registry.Register(kvbgvShowFrame, [] { return std::make_unique<TKVBGVShowFrame>(); });
  ASSERT_EQ(back.Items.size(), 1u);
  EXPECT_EQ(back.Items[0]->TypeID(), kvbgvPlaceObject);
}

TEST(AnimationStream, AnotherVersionOrNoBytesLoadEmptyAndReadNothingMore) {
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{2, 1, 2, 3, 4}, std::vector<uint8_t>{0}}) {
    TKVBGVAnimation a = Sized();
    a.Items.push_back(kvtest::ShowFrame());
    TMemoryStream stream(bytes);
    a.LoadFromStream(stream);
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(a.Width, 0);
    EXPECT_EQ(stream.Position(), bytes.empty() ? 0 : 1);
  }
}

TEST(AnimationStream, TheStoredAnimationOfAPackageRoundTrips) {
  TKVBGVAnimation a = Sized();
  a.Items.push_back(kvtest::RectShape(1, 0xFFFF0000u, 128, 0, 0, 4, 4));
  a.Items.push_back(kvtest::Place(0, 1));
  a.Items.push_back(kvtest::ShowFrame());
  TKVBGVClass stored;
  a.StoreIn(stored);
  EXPECT_EQ(stored.Width(), 20);
  EXPECT_EQ(stored.ItemCount(), 3);
  EXPECT_EQ(stored.Bytes().Bytes(), Written(a));
  TKVBGVAnimation back;
  back.LoadFrom(stored);
  EXPECT_EQ(Written(back), Written(a));
}

// Every shorter piece of a good stream, counts beyond what is there, values that do not fit: a clear error
// and an empty animation, never a crash or a huge allocation.
TEST(AnimationStream, DamagedStreamsAreRefusedAndLeaveTheAnimationEmpty) {
  TKVBGVAnimation good = Sized();
  good.Items.push_back(ShapeOf(40, 10, 0xFF00FF00u));
  TBitmap32 picture(3, 3);
  picture.Clear(0xFF808080u);
  good.Items.push_back(kvtest::BitmapItem(2, picture));
  good.Items.push_back(kvtest::Place(4, 7));
  good.Items.push_back(kvtest::ShowFrame());
  const std::vector<uint8_t> bytes = Written(good);
  for (std::size_t n = 1; n < bytes.size(); ++n) {
    TKVBGVAnimation a = Sized();
    a.Items.push_back(kvtest::ShowFrame());
    EXPECT_THROW(Read(a, Slice(bytes, 0, n)), Exception) << "cut at " << n;
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(a.Width, 0);
  }

  std::vector<uint8_t> damagedZlib = bytes;
  damagedZlib[Header.size() + 1 + 1 + 1 + 4 + 2] ^= 0xFF; // inside the shape's compressed data

  TMemoryStream wide;
  const std::vector<uint32_t> row(4097, 0xFF000000u);
  WriteBmp(wide, 4097, 1, row.data());
  const struct {
    const char* name;
    const char* reason;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"picture wider than 4096", "larger than 4096 x 4096",
       Bytes()
           .raw(Header)
           .u8(1)
           .u8(2)
           .u8(255)
           .raw(Packed(Bytes().u8(0).i32(static_cast<int32_t>(wide.Size())).raw(wide.Bytes()).data()))
           .i32(1)
           .data()},
      {"huge item count", "item count of 2147483647",
       Bytes().raw(Header).u8(255).i32(0x7FFFFFFF).raw({1, 0}).data()},
      {"negative item count", "item count of -1", Bytes().raw(Header).u8(255).i32(-1).data()},
      {"huge compressed size", "runs past the end",
       Bytes().raw(Header).u8(1).u8(4).u8(255).i32(0x7FFFFFF0).raw({1, 2, 3}).data()},
      {"negative compressed size", "runs past the end",
       Bytes().raw(Header).u8(1).u8(4).u8(255).i32(-5).data()},
      {"compressed data that is not zlib", "damaged compressed",
       Bytes().raw(Header).u8(1).u8(4).u8(255).i32(4).raw({1, 2, 3, 4}).data()},
      {"damaged compressed data", "damaged compressed", damagedZlib},
      {"more points than data", "points runs past", SolidShapeOfPoints(0x10000000)},
      {"negative point count", "points runs past", SolidShapeOfPoints(-1)},
      {"depth beyond a byte", "depth 256 is not a byte",
       Bytes().raw(Header).u8(1).raw({3, 0}).i32(256).i32(1).data()},
      {"negative depth", "depth -1 is not a byte",
       Bytes().raw(Header).u8(1).raw({3, 0}).i32(-1).i32(1).data()},
      {"alpha beyond a byte", "alpha 300 is not a byte",
       Bytes().raw(Header).u8(1).u8(4).u8(10).raw({0, 1}).i32(5).i32(0).i32(1).i32(5).i32(0).i32(300).data()},
      {"picture longer than the item", "runs past the item's data",
       Bytes().raw(Header).u8(1).u8(2).u8(5).u8(0).i32(1000).i32(1).data()},
      {"picture that is no BMP", "BMP",
       Bytes().raw(Header).u8(1).u8(2).u8(9).u8(0).i32(4).chars("XXXX").i32(1).data()},
  };
  for (const auto& c : cases) {
    TKVBGVAnimation a = Sized();
    a.Items.push_back(kvtest::ShowFrame());
    try {
      Read(a, c.bytes);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_TRUE(a.Empty()) << c.name;
  }
}

// What the items inflate to and hold in pictures counts against a budget: the sample's compressed outline
// is 366 bytes, its 2 x 2 pattern 16.
TEST(AnimationStream, ItemsBeyondTheBudgetAreRefused) {
  TMemoryStream stream;
  kvtest::SampleAnimation().SaveToStream(stream);
  for (const auto& [budget, fits] : {std::pair{382, true}, {381, false}, {366, false}, {365, false}}) {
    TKVBGVAnimation a;
    stream.SetPosition(0);
    if (fits) {
      a.LoadFromStream(stream, budget);
      EXPECT_EQ(a.Items.size(), 7u);
    } else {
      EXPECT_THROW(a.LoadFromStream(stream, budget), EReadError) << budget;
      EXPECT_TRUE(a.Empty());
    }
  }
}

// A picture of another kind than BMP is read past; the shape after it still loads.
TEST(AnimationStream, APictureOfAnotherKindStaysEmpty) {
  const std::vector<uint8_t> bytes =
      Bytes().raw(Header).u8(2).u8(2).u8(6).u8(1).chars("GIF89").i32(6).raw({1, 0}).data();
  TKVBGVAnimation a;
  Read(a, bytes);
  ASSERT_EQ(a.Items.size(), 2u);
  const auto& bitmap = dynamic_cast<const TKVBGVBitmapItem&>(*a.Items[0]);
  EXPECT_TRUE(bitmap.Picture.Empty());
  EXPECT_EQ(bitmap.ObjectID, 6);
}

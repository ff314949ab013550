#include "gui/uPngCodec.h"

#include "core/uKVErrors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace kv {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The format's own limit on widths, heights and chunk lengths.
constexpr uint32_t kMaxUint31 = 0x7FFFFFFF;
// Deflate never packs more than this many bytes into one: a header that claims more rows than its data
// could hold is refused before the picture is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

[[noreturn]] void Fail(const std::string& reason) {
  throw EImageError("PNG image is not valid: " + reason);
}

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct THeader {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t Depth = 0;
  uint8_t ColourType = 0;
  bool Interlaced = false;

  int Channels() const {
    switch (ColourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
    }
  }
  uint64_t RowBytes(uint32_t width) const { return (uint64_t{width} * Channels() * Depth + 7) / 8; }
};

THeader ReadHeader(std::span<const uint8_t> data) {
  if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) Fail("no PNG signature");
  if (data.size() < 8 + 8 + 13 + 4) Fail("cut short in the header");
  const uint8_t* chunk = data.data() + 8;
  if (Be32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) Fail("the first chunk is not a header");
  const uint8_t* h = chunk + 8;
  THeader header{Be32(h), Be32(h + 4), h[8], h[9], h[12] == 1};
  if (header.Width == 0 || header.Height == 0 || header.Width > kMaxUint31 || header.Height > kMaxUint31)
    Fail("size " + std::to_string(header.Width) + " x " + std::to_string(header.Height));
  const uint8_t depth = header.Depth;
  const bool depthFits = [&] {
    switch (header.ColourType) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      Fail("colour type " + std::to_string(header.ColourType));
    }
  }();
  if (!depthFits)
    Fail("bit depth " + std::to_string(depth) + " with colour type " + std::to_string(header.ColourType));
  if (h[10] != 0) Fail("compression method " + std::to_string(h[10]));
  if (h[11] != 0) Fail("filter method " + std::to_string(h[11]));
  if (h[12] > 1) Fail("interlace method " + std::to_string(h[12]));
  return header;
}

// The parts of the file the pixels come from, every chunk's length and CRC checked.
struct TChunks {
  THeader Header;
  std::vector<std::array<uint8_t, 4>> Palette; // RGBA
  std::vector<std::span<const uint8_t>> ImageData;
  uint64_t ImageDataSize = 0;
  bool HasKey = false; // a transparent grey or RGB colour
  std::array<uint16_t, 3> Key{};
};

TChunks ReadChunks(std::span<const uint8_t> data) {
  TChunks chunks;
  chunks.Header = ReadHeader(data);
  const uint8_t colourType = chunks.Header.ColourType;
  std::size_t at = 8;
  bool ended = false, imageDataEnded = false, transparency = false;
  for (bool first = true; !ended; first = false) {
    if (data.size() - at < 12) Fail("cut short (no IEND chunk)");
    const uint32_t length = Be32(data.data() + at);
    if (length > kMaxUint31) Fail("a chunk length of " + std::to_string(length));
    if (data.size() - at - 12 < length) Fail("cut short inside a chunk");
    const uint8_t* type = data.data() + at + 4;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
      Fail("a chunk type that is not four letters");
    const std::span<const uint8_t> body = data.subspan(at + 8, length);
    const uint32_t stored = Be32(data.data() + at + 8 + length);
    uLong crc = crc32(0, type, 4);
    if (length > 0) crc = crc32(crc, body.data(), static_cast<uInt>(length));
    if (crc != stored) Fail("the CRC of the " + name + " chunk does not match its data");
    at += 12 + std::size_t{length};

    const bool afterImageData = !chunks.ImageData.empty();
    if (name != "IDAT" && afterImageData) imageDataEnded = true;
    if (name == "IHDR") {
      if (!first) Fail("a second IHDR chunk");
    } else if (name == "PLTE") {
      if (afterImageData) Fail("the PLTE chunk after the image data");
      if (!chunks.Palette.empty()) Fail("a second PLTE chunk");
      if (length == 0 || length % 3 != 0 || length / 3 > 256)
        Fail("a PLTE chunk of " + std::to_string(length) + " bytes");
      if (colourType == 0 || colourType == 4) Fail("a PLTE chunk in a grey picture");
      if (transparency) Fail("the PLTE chunk after the tRNS chunk");
      for (uint32_t i = 0; i < length; i += 3)
        chunks.Palette.push_back({body[i], body[i + 1], body[i + 2], 255});
    } else if (name == "tRNS") {
      if (afterImageData) Fail("the tRNS chunk after the image data");
      if (transparency) Fail("a second tRNS chunk");
      transparency = true;
      if (colourType == 3) {
        if (chunks.Palette.empty()) Fail("the tRNS chunk before the PLTE chunk");
        if (length > chunks.Palette.size()) Fail("more tRNS entries than palette entries");
        for (uint32_t i = 0; i < length; ++i) chunks.Palette[i][3] = body[i];
      } else if (colourType == 0 || colourType == 2) {
        const uint32_t samples = colourType == 0 ? 1 : 3;
        if (length != samples * 2) Fail("a tRNS chunk of " + std::to_string(length) + " bytes");
        chunks.HasKey = true;
        for (uint32_t i = 0; i < samples; ++i)
          chunks.Key[i] = static_cast<uint16_t>(body[2 * i] << 8 | body[2 * i + 1]);
      } else {
        Fail("a tRNS chunk in a picture with an alpha channel");
      }
    } else if (name == "IDAT") {
      if (imageDataEnded) Fail("IDAT chunks that are not consecutive");
      if (colourType == 3 && chunks.Palette.empty()) Fail("a palette picture without a PLTE chunk");
      chunks.ImageData.push_back(body);
      chunks.ImageDataSize += length;
    } else if (name == "IEND") {
      ended = true;
    } else if (std::isupper(static_cast<unsigned char>(name[0]))) {
      Fail("an unknown critical chunk " + name);
    }
  }
  if (chunks.ImageData.empty()) Fail("no image data (IDAT chunk)");
  return chunks;
}

// One pass of the picture (the whole picture when it is not interlaced): its size and where its pixels go.
struct TPass {
  uint32_t X0, Y0, DX, DY;
  uint32_t Width = 0, Height = 0;
};

std::vector<TPass> Passes(const THeader& header) {
  static constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::vector<TPass> passes;
  if (!header.Interlaced) {
    passes.push_back({0, 0, 1, 1, header.Width, header.Height});
    return passes;
  }
  for (TPass pass : kAdam7) {
    pass.Width = header.Width > pass.X0 ? (header.Width - pass.X0 + pass.DX - 1) / pass.DX : 0;
    pass.Height = header.Height > pass.Y0 ? (header.Height - pass.Y0 + pass.DY - 1) / pass.DY : 0;
    // An empty pass has no rows at all, not even their filter bytes.
    if (pass.Width > 0 && pass.Height > 0) passes.push_back(pass);
  }
  return passes;
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Takes the inflated bytes as they come, undoes each row's filter and puts its pixels in place.
class TRowSink {
public:
  TRowSink(const TChunks& chunks, TDecodedPicture& picture)
      : C(chunks), H(chunks.Header), Picture(picture), PassList(Passes(chunks.Header)),
        Bpp(std::max<std::size_t>(1, static_cast<std::size_t>(H.Channels() * H.Depth / 8))) {
    StartPass();
  }

  bool Done() const { return PassIndex >= PassList.size(); }

  void Take(const uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      if (Done()) Fail("more image data than the picture holds");
      const std::size_t n = std::min(count, Row.size() - Filled);
      std::memcpy(Row.data() + Filled, bytes, n);
      Filled += n;
      bytes += n;
      count -= n;
      if (Filled == Row.size()) FinishRow();
    }
  }

private:
  void StartPass() {
    if (Done()) return;
    const std::size_t bytes = 1 + static_cast<std::size_t>(H.RowBytes(PassList[PassIndex].Width));
    Row.assign(bytes, 0);
    Previous.assign(bytes, 0);
    Filled = 0;
    RowInPass = 0;
  }

  void FinishRow() {
    Unfilter();
    const TPass& pass = PassList[PassIndex];
    const uint32_t y = pass.Y0 + RowInPass * pass.DY;
    uint32_t* out = Picture.Pixels.data() + std::size_t{y} * H.Width;
    for (uint32_t i = 0; i < pass.Width; ++i) out[pass.X0 + i * pass.DX] = Pixel(i);
    std::swap(Row, Previous);
    Filled = 0;
    if (++RowInPass == pass.Height) {
      ++PassIndex;
      StartPass();
    }
  }

  void Unfilter() {
    uint8_t* row = Row.data() + 1;
    const uint8_t* up = Previous.data() + 1;
    const std::size_t size = Row.size() - 1;
    switch (Row[0]) {
    case 0:
      break;
    case 1:
      for (std::size_t i = Bpp; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - Bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < size; ++i) {
        const int left = i >= Bpp ? row[i - Bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + (left + up[i]) / 2);
      }
      break;
    case 4:
      for (std::size_t i = 0; i < size; ++i) {
        const int left = i >= Bpp ? row[i - Bpp] : 0;
        const int upLeft = i >= Bpp ? up[i - Bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Paeth(left, up[i], upLeft));
      }
      break;
    default:
      Fail("row filter " + std::to_string(Row[0]));
    }
  }

  // Sample s (counted over the whole row, channels interleaved) at the file's depth.
  uint32_t Sample(std::size_t s) const {
    const uint8_t* row = Row.data() + 1;
    switch (H.Depth) {
    case 16:
      return uint32_t{row[2 * s]} << 8 | row[2 * s + 1];
    case 8:
      return row[s];
    default: {
      const std::size_t bit = s * H.Depth;
      const unsigned shift = 8 - H.Depth - static_cast<unsigned>(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << H.Depth) - 1);
    }
    }
  }

  // A sample at the file's depth as 8 bits: grey levels of fewer bits spread over the whole range.
  uint32_t Level(uint32_t v) const {
    const uint32_t max = (1u << H.Depth) - 1;
    return H.Depth == 8 ? v : (v * 255 + max / 2) / max;
  }

  uint32_t Pixel(uint32_t i) const {
    const std::size_t n = static_cast<std::size_t>(H.Channels());
    const std::size_t s = i * n;
    uint32_t r = 0, g = 0, b = 0, a = 255;
    switch (H.ColourType) {
    case 0: {
      const uint32_t v = Sample(s);
      r = g = b = Level(v);
      if (C.HasKey && v == C.Key[0]) a = 0;
      break;
    }
    case 2: {
      const uint32_t rv = Sample(s), gv = Sample(s + 1), bv = Sample(s + 2);
      r = Level(rv), g = Level(gv), b = Level(bv);
      if (C.HasKey && rv == C.Key[0] && gv == C.Key[1] && bv == C.Key[2]) a = 0;
      break;
    }
    case 3: {
      const uint32_t index = Sample(s);
      if (index >= C.Palette.size())
        Fail("palette index " + std::to_string(index) + " of a palette of " +
             std::to_string(C.Palette.size()));
      const auto& entry = C.Palette[index];
      r = entry[0], g = entry[1], b = entry[2], a = entry[3];
      break;
    }
    case 4:
      r = g = b = Level(Sample(s));
      a = Level(Sample(s + 1));
      break;
    default:
      r = Level(Sample(s)), g = Level(Sample(s + 1)), b = Level(Sample(s + 2));
      a = Level(Sample(s + 3));
    }
    return a << 24 | r << 16 | g << 8 | b;
  }

  const TChunks& C;
  const THeader& H;
  TDecodedPicture& Picture;
  std::vector<TPass> PassList;
  std::size_t Bpp;
  std::size_t PassIndex = 0;
  uint32_t RowInPass = 0;
  std::vector<uint8_t> Row, Previous;
  std::size_t Filled = 0;
};

// zlib's stream state, ended whatever happens.
class TInflater {
public:
  TInflater() {
    if (inflateInit(&Z) != Z_OK) Fail("zlib cannot start");
  }
  ~TInflater() { inflateEnd(&Z); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream Z{};
};

void Inflate(const TChunks& chunks, TRowSink& sink) {
  TInflater inflater;
  z_stream& z = inflater.Z;
  std::array<uint8_t, 65536> buffer{};
  bool ended = false;
  for (const std::span<const uint8_t> part : chunks.ImageData) {
    z.next_in = const_cast<Bytef*>(part.data());
    z.avail_in = static_cast<uInt>(part.size());
    while (z.avail_in > 0) {
      if (ended) Fail("data after the end of the compressed image data");
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        Fail(std::string("damaged image data (") + (z.msg ? z.msg : "zlib error " + std::to_string(status)) +
             ")");
      sink.Take(buffer.data(), buffer.size() - z.avail_out);
      ended = status == Z_STREAM_END;
      if (status == Z_BUF_ERROR && z.avail_out == buffer.size()) break;
    }
  }
  // What inflate still holds back once its input is gone.
  while (!ended) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    sink.Take(buffer.data(), buffer.size() - z.avail_out);
    if (status == Z_STREAM_END)
      ended = true;
    else if (z.avail_out == buffer.size())
      break;
  }
  if (!sink.Done()) Fail("the image data is cut short");
  if (!ended) Fail("the compressed image data does not end");
}

} // namespace

bool IsPng(std::span<const uint8_t> data) {
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

TImageInfo ReadPngSize(std::span<const uint8_t> data) {
  const THeader header = ReadHeader(data);
  return {static_cast<int32_t>(header.Width), static_cast<int32_t>(header.Height)};
}

TDecodedPicture DecodePng(std::span<const uint8_t> data) {
  const TChunks chunks = ReadChunks(data);
  const THeader& header = chunks.Header;
  const uint64_t pixels = uint64_t{header.Width} * header.Height;
  if (pixels > MaxPicturePixels)
    Fail(std::to_string(header.Width) + " x " + std::to_string(header.Height) + " pixels is more than " +
         std::to_string(MaxPicturePixels));
  uint64_t rawSize = 0;
  for (const TPass& pass : Passes(header))
    rawSize += uint64_t{pass.Height} * (1 + header.RowBytes(pass.Width));
  if (rawSize > chunks.ImageDataSize * kMaxInflateRatio + 1024)
    Fail("the image data is far too short for " + std::to_string(header.Width) + " x " +
         std::to_string(header.Height) + " pixels");
  TDecodedPicture picture;
  picture.Width = static_cast<int32_t>(header.Width);
  picture.Height = static_cast<int32_t>(header.Height);
  picture.Pixels.assign(static_cast<std::size_t>(pixels), 0);
  TRowSink sink(chunks, picture);
  Inflate(chunks, sink);
  return picture;
}

bool HasTransparency(const TDecodedPicture& picture) {
  return std::any_of(picture.Pixels.begin(), picture.Pixels.end(),
                     [](uint32_t p) { return p >> 24 != 0xFF; });
}

} // namespace kv

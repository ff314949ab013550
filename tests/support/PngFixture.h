// PNG files built byte by byte for the reader's tests and the fuzzers' seeds: any colour type, depth,
// interlacing and row filter, and the chunks around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct TPngLayout {
  uint32_t Width = 1;
  uint32_t Height = 1;
  uint8_t Depth = 8;
  uint8_t ColourType = 6;
  bool Interlaced = false;
  std::vector<uint8_t> Palette;      // PLTE body: RGB triples; none when empty
  std::vector<uint8_t> Transparency; // tRNS body; none when empty
  uint8_t Filter = 0;                // the filter of every row, 0..4
  std::size_t ImageChunks = 1;       // the compressed data split into this many IDAT chunks
};

// One chunk: length, type, body, CRC.
std::vector<uint8_t> PngChunk(const std::string& type, const std::vector<uint8_t>& body);
// The IHDR body of layout.
std::vector<uint8_t> PngHeader(const TPngLayout& layout);
// The rows of the picture as the file holds them before compression: each pass of its interlacing, each row
// a filter byte and the samples packed at the depth. samples: Width * Height * channels values, row-major.
std::vector<uint8_t> PngRows(const TPngLayout& layout, const std::vector<uint16_t>& samples);
// A whole file: signature, IHDR, PLTE, tRNS, IDAT chunks of the compressed rows, IEND.
std::vector<uint8_t> MakePng(const TPngLayout& layout, const std::vector<uint16_t>& samples);
// An 8-bit RGBA file of the pixels (A << 24 | R << 16 | G << 8 | B).
std::vector<uint8_t> MakeRgbaPng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes);

} // namespace kvtest

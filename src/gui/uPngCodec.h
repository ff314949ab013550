// PNG pictures read through zlib: every colour type and bit depth, palettes with their transparency, the
// transparent colour of grey and RGB pictures, and Adam7 interlacing. Samples of 16 bits are rounded to 8.
#pragma once

#include "data/uImageInfo.h"
#include "gui/uDecodedPicture.h"

#include <cstdint>
#include <span>

namespace kv {

// Whether data begins with the eight bytes every PNG file begins with.
bool IsPng(std::span<const uint8_t> data);

// The size from the IHDR chunk alone; EImageError ("PNG image is not valid: ...") when the signature or the
// header is damaged.
TImageInfo ReadPngSize(std::span<const uint8_t> data);

// Decodes the whole file: every chunk's CRC is checked, the critical chunks must come in the order the format
// sets, and the image data must inflate to exactly the rows the header describes. A picture larger than
// MaxPicturePixels, or larger than its compressed data could describe, is refused before any pixel is
// allocated. Raises EImageError naming the fault.
TDecodedPicture DecodePng(std::span<const uint8_t> data);

// Whether any pixel of the picture is less than opaque.
bool HasTransparency(const TDecodedPicture& picture);

} // namespace kv

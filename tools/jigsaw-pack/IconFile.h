// A Windows icon file made from a picture, for a package whose author has a PNG instead of an .ico file.
#pragma once

#include "gui/uDecodedPicture.h"

#include <cstdint>
#include <vector>

namespace kvtools {

// The sides of the icon's images: 256, 48, 32 and 16 pixels, none larger than the picture's longer side (a
// picture smaller than 16 pixels keeps its own).
std::vector<int32_t> IconSides(int32_t side);

// An .ico file of IconSides images, the picture centred on a square with see-through edges and scaled. Each
// image is a 32-bit BMP with alpha and an AND mask, the form every icon reader takes.
std::vector<uint8_t> MakeIcon(const kv::TDecodedPicture& picture);

} // namespace kvtools

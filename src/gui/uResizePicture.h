// One picture at another size with the linear resampler, proportions not kept: the skin chooser's
// thumbnails and the package writer's pictures.
#pragma once

#include "gui/uBitmap32.h"

#include <cstdint>
#include <optional>

namespace kv {

// dest := source stretched to width x height. With a transparent colour, the pixels of exactly that colour
// (red, green and blue) are see-through and the others opaque before the stretch, so that the edges of a
// see-through part fade instead of taking the key colour's tint.
void ResizePicture(const TBitmap32& source, TBitmap32& dest, int32_t width, int32_t height,
                   std::optional<TColor32> transparent = std::nullopt);

} // namespace kv

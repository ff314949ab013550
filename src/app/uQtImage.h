// Surfaces of the game as Qt images, copied so that the surface may go.
#pragma once

#include "gui/uBitmap32.h"

#include <QImage>

namespace kv {

// Opaque: alpha is ignored. See-through: alpha counts (not premultiplied).
inline QImage QtImage(const TBitmap32& bitmap, bool seeThrough = false) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                bitmap.Width() * 4, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32)
      .copy();
}

} // namespace kv

#include "gui/uResizePicture.h"

#include "gui/uResamplers.h"

namespace kv {

void ResizePicture(const TBitmap32& source, TBitmap32& dest, int32_t width, int32_t height,
                   std::optional<TColor32> transparent) {
  TBitmap32 work(source);
  if (transparent) {
    const TColor32 key = *transparent & 0xFFFFFFu;
    TColor32* bits = work.Bits();
    const std::size_t count = static_cast<std::size_t>(work.Width()) * work.Height();
    for (std::size_t i = 0; i < count; ++i)
      bits[i] = (bits[i] & 0xFFFFFFu) == key ? 0 : bits[i] | 0xFF000000u;
  }
  NewResampler<TLinearResampler>(work);
  work.SetDrawMode(dmOpaque);
  dest.SetSize(width, height);
  dest.Clear(0);
  work.DrawStretched(dest, TRect{0, 0, width, height});
}

} // namespace kv

// A PNG file read whole: chunks, CRCs, inflating and every row filter, colour type and interlacing.
#include "core/uKVErrors.h"
#include "gui/uPngCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    const kv::TDecodedPicture picture = kv::DecodePng(std::span<const uint8_t>(data, size));
    const kv::TImageInfo info = kv::ReadPngSize(std::span<const uint8_t>(data, size));
    if (info.Width != picture.Width || info.Height != picture.Height ||
        picture.Pixels.size() !=
            static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height))
      std::abort();
  } catch (const kv::Exception&) {
  }
  return 0;
}

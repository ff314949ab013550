// The animation stream, and drawing what it holds when its surface is small enough to be drawn quickly.
#include "FuzzSupport.h"

#include "core/uKVErrors.h"
#include "script/uKVBGVPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kv::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  kv::TKVBGVAnimation animation;
  try {
    animation.LoadFromStream(stream);
  } catch (const kv::Exception&) {
    return 0;
  }
  if (animation.Width < 0 || animation.Height < 0 || int64_t{animation.Width} * animation.Height > 65536)
    return 0;
  kv::TBitmap32 surface;
  kv::TKVBGVPlayer player;
  player.SetAnimation(&animation);
  player.SetTarget(&surface);
  player.Play();
  return 0;
}

// The splash, About and icon animations of a package as JSON: size, timing and every item with its
// properties and what its private data holds, instead of the stream's opaque bytes.
#pragma once

#include "data/uKVBGVClass.h"

#include <nlohmann/json.hpp>

namespace kvtools {

// The stream's size and SHA-256, the header, the frame timing the player uses and the items in order. A
// stream that cannot be read gives its reason as "error" and no items.
nlohmann::ordered_json AnimationJson(const kv::TKVBGVClass& animation);

} // namespace kvtools

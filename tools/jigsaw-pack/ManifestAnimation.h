// The "animations" of a manifest: the splash screen, the About box and the icon, each a list of bitmaps,
// shapes, place-objects and frame markers.
#pragma once

#include "ManifestValues.h"
#include "data/uExecData.h"

namespace kvtools::manifest {

// Reads "animations" of the manifest's top level into the project's Splash2, About2 and Icon2; raises
// EManifestError. Returns whether the manifest has any.
bool ReadAnimations(const TObject& top, const TAssets& assets, kv::TJigsawProject2& project);

} // namespace kvtools::manifest

// The parts of a manifest that dress the game's window: the theme pictures of the in-game controls, the
// window-shape skins, their image buttons, clock displays and banners.
#pragma once

#include "ManifestValues.h"
#include "data/uExecData.h"

namespace kvtools::manifest {

// Reads "theme", "skins", "buttons", "clockDisplays" and "banners" of the manifest's top level into the
// project; raises EManifestError.
void ReadSkinParts(const TObject& top, const TAssets& assets, kv::TJigsawProject2& project,
                   const TContext& context);

} // namespace kvtools::manifest

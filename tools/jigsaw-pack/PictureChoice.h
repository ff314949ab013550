// Which picture of a package a command works on, as the author names it on the command line: its place
// among the playable pictures ("2", counted from 1 in the manifest's order), its stored id ("id:17") or its
// name ("Lake", or "name:2020" for a name that is a number).
#pragma once

#include "data/uExecData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kvtools {

struct TPicturePlace {
  int64_t Position = 0; // 1-based
};
struct TPictureId {
  uint32_t Id = 0;
};
struct TPictureName {
  std::string Name; // UTF-8
};
using TPictureChoice = std::variant<TPicturePlace, TPictureId, TPictureName>;

// The choice a --picture argument makes; nothing for a malformed one (a place below 1, an id that is no
// number, an empty name).
std::optional<TPictureChoice> ParsePictureChoice(const std::string& text);

// The stored id of the chosen picture. Places and names are of playable pictures; an id may also be a
// wallpaper's when wallpapers is true. Raises kv::Exception saying which pictures the package has.
uint32_t ChosenPictureId(const kv::TJigsawProject2& project, const TPictureChoice& choice, bool wallpapers);

} // namespace kvtools

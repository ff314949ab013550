#include "PictureChoice.h"

#include "core/uKVErrors.h"
#include "data/uKVStandardFunc.h"
#include "platform/uCp1252.h"

#include <charconv>
#include <vector>

namespace kvtools {

namespace {

std::optional<int64_t> WholeNumber(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<const kv::TBMPData*> Playable(const kv::TJigsawProject2& project) {
  std::vector<const kv::TBMPData*> pictures;
  for (const auto& picture : project.Pictures)
    if (kv::IsPictureId(picture->ID)) pictures.push_back(picture.get());
  return pictures;
}

// "the package has 2 pictures: 1 "Lake" (id 17), 2 "Hill" (id 4)"
std::string Listing(const kv::TJigsawProject2& project, bool wallpapers) {
  const std::vector<const kv::TBMPData*> pictures = Playable(project);
  std::string text = "the package has " + std::to_string(pictures.size()) + " picture" +
                     (pictures.size() == 1 ? "" : "s") + ":";
  for (std::size_t i = 0; i < pictures.size(); ++i)
    text += (i ? ", " : " ") + std::to_string(i + 1) + " \"" + kv::Cp1252ToUtf8(pictures[i]->Name) +
            "\" (id " + std::to_string(pictures[i]->ID) + ")";
  if (wallpapers)
    for (const auto& picture : project.Pictures)
      if (kv::IsWallpaperId(picture->ID))
        text += ", wallpaper \"" + kv::Cp1252ToUtf8(picture->Name) + "\" (id " + std::to_string(picture->ID) +
                ")";
  return text;
}

} // namespace

std::optional<TPictureChoice> ParsePictureChoice(const std::string& text) {
  if (text.starts_with("id:")) {
    const std::optional<int64_t> id = WholeNumber(text.substr(3));
    if (!id || *id < 1 || *id > UINT32_MAX) return std::nullopt;
    return TPictureId{static_cast<uint32_t>(*id)};
  }
  if (text.starts_with("name:")) {
    if (text.size() == 5) return std::nullopt;
    return TPictureName{text.substr(5)};
  }
  if (const std::optional<int64_t> place = WholeNumber(text)) {
    if (*place < 1) return std::nullopt;
    return TPicturePlace{*place};
  }
  if (text.empty()) return std::nullopt;
  return TPictureName{text};
}

uint32_t ChosenPictureId(const kv::TJigsawProject2& project, const TPictureChoice& choice, bool wallpapers) {
  const std::vector<const kv::TBMPData*> pictures = Playable(project);
  if (const auto* place = std::get_if<TPicturePlace>(&choice)) {
    if (place->Position <= static_cast<int64_t>(pictures.size()))
      return pictures[static_cast<std::size_t>(place->Position - 1)]->ID;
    throw kv::Exception("there is no picture " + std::to_string(place->Position) + ": " +
                        Listing(project, false));
  }
  if (const auto* id = std::get_if<TPictureId>(&choice)) {
    for (const auto& picture : project.Pictures)
      if (picture->ID == id->Id && (wallpapers || kv::IsPictureId(picture->ID))) return id->Id;
    throw kv::Exception("no picture has the id " + std::to_string(id->Id) + ": " +
                        Listing(project, wallpapers));
  }
  const std::string& name = std::get<TPictureName>(choice).Name;
  // The exact name first; a name in other letter case only when it is the one such.
  for (const kv::TBMPData* picture : pictures)
    if (kv::Cp1252ToUtf8(picture->Name) == name) return picture->ID;
  std::vector<uint32_t> folded;
  const std::string lower = kv::TKVStandardFunc::LowerText(name);
  for (const kv::TBMPData* picture : pictures)
    if (kv::TKVStandardFunc::LowerText(kv::Cp1252ToUtf8(picture->Name)) == lower)
      folded.push_back(picture->ID);
  if (folded.size() == 1) return folded.front();
  throw kv::Exception("no picture is named \"" + name + "\"" +
                      (folded.size() > 1 ? " in that letter case" : "") + ": " + Listing(project, false));
}

} // namespace kvtools

// A game author's manifest: a JSON file that names the title, pictures, wallpapers, sounds and the game
// events they play on, menus, actions and the settings of a game package. Paths inside it are relative to the
// manifest's folder; its texts are UTF-8 and are stored in the package as Windows-1252.
// Manifest.md describes the format for game authors.
#pragma once

#include "core/uKVErrors.h"
#include "data/uExecData.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kvtools {

// A manifest that cannot become a package. The message is "KEY: WHAT" with the JSON key path of the fault
// (for example "pictures[2].pieces.min: must be between 0 and 65535"), or only WHAT for faults of the whole
// file (cannot be read, not JSON).
class EManifestError : public kv::Exception {
public:
  EManifestError(const std::string& key, const std::string& what);
  const std::string& Key() const { return FKey; }

private:
  std::string FKey;
};

// What the author hears besides errors.
struct TManifestReport {
  std::vector<std::string> Warnings; // "KEY: WHY": keys taken that do nothing where they stand
  std::vector<std::string> Notes;    // "FILE: WHAT": how a file was changed to go into the package
};

// Fills a freshly created project from the manifest file; raises EManifestError. files, when given, receives
// the manifest's name and the path of every file it names that was read. onPicture, when given, hears after
// each picture and wallpaper read and checked: how many of how many. Returns the manifest's pages folder
// (empty for none), which the game needs beside its package. report, when given, receives the warnings and
// notes.
std::filesystem::path LoadManifest(const std::string& fileName, kv::TJigsawProject2& project,
                                   std::vector<std::string>* files = nullptr,
                                   const std::function<void(int32_t done, int32_t total)>& onPicture = {},
                                   TManifestReport* report = nullptr);

// Warnings for the window style the package ends with: one the player does not know (it then gives an
// ordinary window), and a board area in a style that takes none. styleKey names where the style came from.
void CheckWindowStyle(const kv::TJigsawProject2& project, const std::string& styleKey,
                      TManifestReport& report);

// The command numbers of the game's main window by their manifest names ("newGame" -> 15); 0 when unknown.
int32_t CommandNumber(const std::string& name);
// Every command name, in number order.
std::vector<std::string> CommandNames();

} // namespace kvtools

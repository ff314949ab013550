// The readers of manifest values shared by every part of a manifest: objects with a fixed set of keys, texts
// in Windows-1252, bounded integers, flags, colours, files beside the manifest, commands and their scripts.
// Each raises EManifestError naming the key path of the fault.
#pragma once

#include "Manifest.h"
#include "data/uScriptAction.h"
#include "gui/uDecodedPicture.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kvtools::manifest {

using json = nlohmann::ordered_json;

inline constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
inline constexpr const char* kNotCp1252 = "has characters that Windows-1252 cannot hold";

[[noreturn]] void Fail(const std::string& key, const std::string& what);
std::string Quoted(const std::string& text);
// "key[i]"
std::string Index(const std::string& key, std::size_t i);

// '; did you mean "NAME"?' for the known name closest to a mistyped one, when it is close enough to be what
// was meant (a few letters off, letter case aside); otherwise empty.
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known);

// One JSON object of the manifest. Keys outside the allowed set are errors, so that a misspelt key is caught
// instead of silently giving a default.
class TObject {
public:
  TObject(const json& j, std::string path, std::initializer_list<const char*> allowed);

  const json* Find(const std::string& key) const;
  const json& Need(const std::string& key) const;
  std::string Key(const std::string& key) const { return Path.empty() ? key : Path + "." + key; }

private:
  const json& J;
  std::string Path;
  std::set<std::string> Allowed;
};

// The Windows-1252 form of a text, if it has one.
std::optional<std::string> Cp1252Form(const std::string& utf8);
std::string Ansi(const std::string& utf8, const std::string& key);
// The name an entry takes from its file when the manifest gives none; key is the entry's "file".
std::string NameFromFile(const std::string& name, const std::string& key);
std::string Text(const json& v, const std::string& key);
// A text the package keeps as one line: no line breaks, no NUL.
std::string OneLine(const json& v, const std::string& key);
int64_t Integer(const json& v, const std::string& key, int64_t min, int64_t max);
bool Flag(const json& v, const std::string& key);
const json& Array(const json& v, const std::string& key);
// "#RRGGBB" or "system:N" as a platform colour ($00BBGGRR, or $FF0000nn for system colour n).
kv::TColor Colour(const json& v, const std::string& key);

// The files a manifest names, relative to its folder, and what the reader tells the author about them.
class TAssets {
public:
  TAssets(std::filesystem::path folder, std::vector<std::string>* files, TManifestReport* report = nullptr)
      : Folder(std::move(folder)), Files(files), Report(report) {}

  // The bytes of the file a manifest path names, and the path as written.
  std::vector<uint8_t> Read(const json& v, const std::string& key, std::string* written = nullptr) const;

  // The picture a manifest path names, decoded whole (DecodeFile, JPEG, PNG or BMP), for a part of the
  // package that keeps every pixel: a PNG's transparency kept is noted.
  kv::TDecodedPicture ReadPicture(const json& v, const std::string& key) const;

  // A key that is taken but does nothing where it stands.
  void Warn(const std::string& key, const std::string& why) const;
  // What was done to a file on its way into the package.
  void Note(const std::string& file, const std::string& what) const;

private:
  std::filesystem::path Folder;
  std::vector<std::string>* Files;
  TManifestReport* Report;
};

std::string Lower(std::string text);
std::string FileStem(const std::string& relative);
std::string FileName(const std::string& relative);
// The decoder's reason without the prefix that names the format.
std::string Reason(const std::exception& e);

class TPageFolder;

// What the scripts of a manifest are checked against.
struct TContext {
  int32_t PictureCount = 0;
  const TPageFolder* Pages = nullptr; // the pages that page commands may name
};

bool IsJpeg(const std::vector<uint8_t>& bytes);
bool IsBmp(const std::vector<uint8_t>& bytes);
// A picture file (JPEG, BMP or PNG, or only BMP) decoded whole, so that a damaged one is refused here rather
// than shown half by the player; key and file name the fault.
kv::TDecodedPicture DecodeFile(const std::vector<uint8_t>& bytes, const std::string& key,
                               const std::string& file, bool bmpOnly);

// A command by name or number, 1..28.
int32_t Command(const json& v, const std::string& key);
// A script item: "command" and its "parameters" (integers and texts), checked against what the command reads.
// Without a command the item's ID is -1.
void ReadScript(const TObject& o, kv::TScriptItem& item, bool commandRequired, const TContext& context);
// Start, end and exit actions: a list of script items, or {"caption", "scripts"}.
void ReadActions(const json& v, const std::string& key, kv::TActionItem& action, const TContext& context);

} // namespace kvtools::manifest

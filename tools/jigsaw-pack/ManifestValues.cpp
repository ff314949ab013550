#include "ManifestValues.h"
#include "ManifestPages.h"

#include "gui/uBmpCodec.h"
#include "gui/uJpegCodec.h"
#include "gui/uPngCodec.h"
#include "platform/uCp1252.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace kvtools {

namespace fs = std::filesystem;
using namespace kv;

namespace manifest {

[[noreturn]] void Fail(const std::string& key, const std::string& what) {
  throw EManifestError(key, what);
}

bool IsJpeg(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}
bool IsBmp(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

TDecodedPicture DecodeFile(const std::vector<uint8_t>& bytes, const std::string& key, const std::string& file,
                           bool bmpOnly) {
  const bool jpeg = !bmpOnly && IsJpeg(bytes);
  const bool png = !bmpOnly && IsPng(bytes);
  if (!jpeg && !png && !IsBmp(bytes))
    Fail(key, Quoted(file) + (bmpOnly ? " is not a BMP picture" : " is not a JPEG, PNG or BMP picture"));
  try {
    return jpeg ? DecodeJpeg(bytes) : png ? DecodePng(bytes) : DecodeBmp(bytes);
  } catch (const kv::Exception& e) {
    Fail(key, Quoted(file) + " is not a readable " +
                  (jpeg  ? "JPEG"
                   : png ? "PNG"
                         : "BMP") +
                  " picture: " + Reason(e));
  }
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Index(const std::string& key, std::size_t i) {
  return key + "[" + std::to_string(i) + "]";
}

namespace {

// Letters to insert, delete, change or swap with a neighbour to turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

} // namespace

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known) {
  // A few letters off in a long name is a slip; in a short one it is another word.
  const std::size_t allowed = std::min<std::size_t>(2, std::max<std::size_t>(1, typed.size() / 3));
  const std::string lower = Lower(typed);
  const std::string* best = nullptr;
  std::size_t bestDistance = allowed + 1;
  for (const std::string& name : known) {
    const std::size_t distance = EditDistance(lower, Lower(name));
    if (distance < bestDistance) best = &name, bestDistance = distance;
  }
  return best && *best != typed ? "; did you mean " + Quoted(*best) + "?" : std::string();
}

TObject::TObject(const json& j, std::string path, std::initializer_list<const char*> allowed)
    : J(j), Path(std::move(path)) {
  if (!j.is_object()) Fail(Path.empty() ? "(top level)" : Path, "must be an object");
  for (const char* key : allowed) Allowed.insert(key);
  for (const auto& item : j.items())
    if (!Allowed.contains(item.key()))
      Fail(Key(item.key()), "unknown key" + DidYouMean(item.key(), {Allowed.begin(), Allowed.end()}));
}

const json* TObject::Find(const std::string& key) const {
  const auto it = J.find(key);
  return it == J.end() ? nullptr : &*it;
}

const json& TObject::Need(const std::string& key) const {
  const json* value = Find(key);
  if (!value) Fail(Key(key), "missing");
  return *value;
}

std::vector<uint8_t> TAssets::Read(const json& v, const std::string& key, std::string* written) const {
  if (!v.is_string()) Fail(key, "must be a file path (a string)");
  const std::string relative = v.get<std::string>();
  if (relative.empty()) Fail(key, "must be a file path, not empty");
  if (written) *written = relative;
  const fs::path path = Folder / fs::path(relative);
  std::error_code ec;
  if (!fs::exists(path, ec)) Fail(key, "file not found: " + Quoted(relative));
  if (!fs::is_regular_file(path, ec)) Fail(key, "not a file: " + Quoted(relative));
  if (Files) Files->push_back(path.string());
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) Fail(key, "cannot read " + Quoted(relative));
  if (bytes.empty()) Fail(key, "file is empty: " + Quoted(relative));
  return bytes;
}

TDecodedPicture TAssets::ReadPicture(const json& v, const std::string& key) const {
  std::string file;
  const std::vector<uint8_t> bytes = Read(v, key, &file);
  TDecodedPicture picture = DecodeFile(bytes, key, file, false);
  if (IsPng(bytes) && HasTransparency(picture)) Note(file, "transparency kept");
  return picture;
}

void TAssets::Warn(const std::string& key, const std::string& why) const {
  if (Report) Report->Warnings.push_back(key + ": " + why);
}

void TAssets::Note(const std::string& file, const std::string& what) const {
  if (Report) Report->Notes.push_back(file + ": " + what);
}

// The Windows-1252 form of a text, if it has one. The conversion turns characters without a form into '?':
// only an exact way back is a text the package can hold.
std::optional<std::string> Cp1252Form(const std::string& utf8) {
  std::string ansi = Utf8ToCp1252(utf8);
  if (Cp1252ToUtf8(ansi) != utf8) return std::nullopt;
  return ansi;
}

std::string Ansi(const std::string& utf8, const std::string& key) {
  std::optional<std::string> ansi = Cp1252Form(utf8);
  if (!ansi) Fail(key, kNotCp1252);
  return std::move(*ansi);
}

// The name an entry takes from its file when the manifest gives none; key is the entry's "file".
std::string NameFromFile(const std::string& name, const std::string& key) {
  std::optional<std::string> ansi = Cp1252Form(name);
  if (!ansi)
    Fail(key,
         "the name " + Quoted(name) + " taken from the file " + kNotCp1252 + ": give the entry a \"name\"");
  return std::move(*ansi);
}

std::string Text(const json& v, const std::string& key) {
  if (!v.is_string()) Fail(key, "must be a string");
  return Ansi(v.get<std::string>(), key);
}

// A text the package keeps as one line (of the language list, or its title): a line break would split it
// into lines of its own, and a NUL would end it early.
std::string OneLine(const json& v, const std::string& key) {
  std::string text = Text(v, key);
  if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    Fail(key, "must be one line (no line breaks or NUL characters)");
  return text;
}

int64_t Integer(const json& v, const std::string& key, int64_t min, int64_t max) {
  if (!v.is_number_integer()) Fail(key, "must be an integer");
  if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(max) : v.get<int64_t>() > max)
    Fail(key, "must be between " + std::to_string(min) + " and " + std::to_string(max));
  const int64_t value = v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>();
  if (value < min) Fail(key, "must be between " + std::to_string(min) + " and " + std::to_string(max));
  return value;
}

bool Flag(const json& v, const std::string& key) {
  if (!v.is_boolean()) Fail(key, "must be true or false");
  return v.get<bool>();
}

const json& Array(const json& v, const std::string& key) {
  if (!v.is_array()) Fail(key, "must be an array");
  return v;
}

// "#RRGGBB" or "system:N" as a platform colour ($00BBGGRR, or $FF0000nn for system colour n).
TColor Colour(const json& v, const std::string& key) {
  const std::string what = "must be a colour \"#RRGGBB\" or \"system:N\" (N 0..30)";
  if (!v.is_string()) Fail(key, what);
  const std::string text = v.get<std::string>();
  if (text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      })) {
    const auto rgb = static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
    return static_cast<TColor>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
  }
  if (text.starts_with("system:") && text.size() > 7 && text.size() <= 9 &&
      std::all_of(text.begin() + 7, text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(text.substr(7));
    if (n <= 30) return static_cast<TColor>(0xFF000000u | static_cast<uint32_t>(n));
  }
  Fail(key, what);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string FileStem(const std::string& relative) {
  return fs::path(relative).stem().string();
}
std::string FileName(const std::string& relative) {
  return fs::path(relative).filename().string();
}

// The decoder's reason without the prefix that names the format.
std::string Reason(const std::exception& e) {
  std::string text = e.what();
  for (const char* prefix : {"JPEG error: ", "Bitmap image is not valid: ", "PNG image is not valid: "})
    if (text.rfind(prefix, 0) == 0) return text.substr(std::char_traits<char>::length(prefix));
  return text;
}

// ---- commands and scripts

struct TCommandName {
  const char* Name;
  int32_t Number;
};

constexpr TCommandName kCommands[] = {
    {"openGame", 1},
    {"saveGame", 2},
    {"exit", 3},
    {"help", 4},
    {"about", 5},
    {"showPreview", 6},
    {"autoSolve", 7},
    {"sound", 8},
    {"selectSkin", 9},
    {"solveOnePiece", 10},
    {"runFileHidden", 11},
    {"highScores", 12},
    {"showPage", 13},
    {"playPicture", 14},
    {"newGame", 15},
    {"exitNoConfirm", 16},
    {"runFile", 17},
    {"none", 18},
    {"autoSolveNoConfirm", 19},
    {"stop", 20},
    {"savePicture", 21},
    {"makeGame", 22},
    {"changeDifficulty", 23},
    {"pause", 24},
    {"selectAll", 25},
    {"deselectAll", 26},
    {"ghost", 27},
    {"edgesOnly", 28},
};

int32_t Command(const json& v, const std::string& key) {
  if (v.is_number_integer()) return static_cast<int32_t>(Integer(v, key, 1, 28));
  if (!v.is_string()) Fail(key, "must be a command name or number");
  const int32_t number = CommandNumber(v.get<std::string>());
  if (number == 0)
    Fail(key, "unknown command " + Quoted(v.get<std::string>()) +
                  DidYouMean(v.get<std::string>(), CommandNames()));
  return number;
}

// A script item: "command" and its "parameters" (integers and texts), checked against what the command reads.
void ReadScript(const TObject& o, TScriptItem& item, bool commandRequired, const TContext& context) {
  const json* command = commandRequired ? &o.Need("command") : o.Find("command");
  item.ID = command ? Command(*command, o.Key("command")) : -1;
  item.Parameter.Clear();
  const std::string key = o.Key("parameters");
  const json* parameters = o.Find("parameters");
  std::size_t count = 0;
  if (parameters) {
    Array(*parameters, key);
    count = parameters->size();
    for (std::size_t i = 0; i < count; ++i) {
      const json& p = (*parameters)[i];
      if (p.is_number_integer())
        item.Parameter.AddInteger(static_cast<int32_t>(Integer(p, Index(key, i), kInt32Min, kInt32Max)));
      else if (p.is_string())
        item.Parameter.AddText(Text(p, Index(key, i)));
      else
        Fail(Index(key, i), "must be an integer or a string");
    }
  }
  if (parameters && !command) Fail(key, "needs a command");
  switch (item.ID) {
  case 11:
  case 13:
  case 17:
    if (count != 1 || item.Parameter.Entries(0).Kind != kParamText) Fail(key, "must hold exactly one string");
    if (item.ID == 13 && context.Pages)
      context.Pages->CheckRequest((*parameters)[0].get<std::string>(), Index(key, 0));
    break;
  case 14: {
    if (count < 1 || item.Parameter.Entries(0).Kind != kParamInteger)
      Fail(key, "must begin with the number of the picture to play");
    const int32_t n = item.Parameter.Entries(0).AsInteger();
    if (n < 0 || n >= context.PictureCount)
      Fail(Index(key, 0), "picture " + std::to_string(n) + " does not exist (pictures are numbered 0 to " +
                              std::to_string(context.PictureCount - 1) + ")");
    break;
  }
  default:
    if (count != 0) Fail(key, "this command takes no parameters");
  }
}

// Start, end and exit actions: a list of script items, or {"caption", "scripts"}.
void ReadActions(const json& v, const std::string& key, TActionItem& action, const TContext& context) {
  const json* scripts = &v;
  std::string scriptsKey = key;
  if (v.is_object()) {
    const TObject o(v, key, {"caption", "scripts"});
    if (const json* caption = o.Find("caption")) action.Caption = Text(*caption, o.Key("caption"));
    scripts = &o.Need("scripts");
    scriptsKey = o.Key("scripts");
  } else if (!v.is_array()) {
    Fail(key, "must be an array of commands or an object with \"scripts\"");
  }
  Array(*scripts, scriptsKey);
  action.ClearScripts();
  for (std::size_t i = 0; i < scripts->size(); ++i) {
    const std::string itemKey = Index(scriptsKey, i);
    if ((*scripts)[i].is_object() && (*scripts)[i].contains("caption"))
      Fail(itemKey + ".caption", "an item has no caption of its own: the caption is the whole action's, "
                                 "{\"caption\": ..., \"scripts\": [...]}");
    const TObject o((*scripts)[i], itemKey, {"command", "parameters"});
    ReadScript(o, action.AddScript(), true, context);
  }
}
} // namespace manifest

int32_t CommandNumber(const std::string& name) {
  for (const auto& command : manifest::kCommands)
    if (name == command.Name) return command.Number;
  return 0;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const auto& command : manifest::kCommands) names.emplace_back(command.Name);
  return names;
}

} // namespace kvtools

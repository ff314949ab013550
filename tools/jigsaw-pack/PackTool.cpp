#include "PackTool.h"

#include "CutPreview.h"
#include "FileJson.h"
#include "Manifest.h"
#include "ManifestValues.h"
#include "PackageJson.h"
#include "PackageSource.h"
#include "PackageSummary.h"
#include "PictureChoice.h"
#include "PlayRender.h"
#include "PngWriter.h"
#include "TerminalProgress.h"
#include "core/uKVErrors.h"
#include "data/uAppendedData.h"
#include "data/uEGameExport.h"
#include "data/uExecData.h"
#include "data/uExtJigsawImages.h"
#include "data/uGameData.h"
#include "data/uKVStandardFunc.h"
#include "gui/uJpegCodec.h"
#include "gui/uPictureConverters.h"
#include "jigsaw/uPackagePictureSteps.h"
#include "script/uPackagePages.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace kvtools {

namespace {

// What "-o -" becomes.
constexpr const char* kStandardOutput = "/dev/stdout";

constexpr const char* kUsage =
    "usage: jigsaw-pack info [--json] PACKAGE\n"
    "       jigsaw-pack create MANIFEST.json -o GAME.kvj [--skin-mode STYLE]\n"
    "       jigsaw-pack export PACKAGE -o GAME [--player PATH] [--picture FILE.jpg|FILE.bmp ...]\n"
    "       jigsaw-pack cut PACKAGE --picture PICTURE --difficulty D [--gap PIXELS] -o OUT.jpg|OUT.png\n"
    "       jigsaw-pack play PACKAGE --picture PICTURE --difficulty D [--solve] [--seed N] -o "
    "OUT.png|OUT.jpg\n"
    "       jigsaw-pack jsw --json FILE.jsw\n"
    "       jigsaw-pack scores --json FILE\n"
    "PICTURE: its place among the playable pictures from 1 (2), its stored id (id:17) or its name\n"
    "(Lake, or name:2020 for a name that is a number)\n";

constexpr const char* kNotAPicture =
    "jigsaw-pack: --picture: give the picture's place (1, 2, ...), id:ID or its name, not: ";

// The subcommands, for a suggestion when one is mistyped.
const std::vector<std::string> kCommands = {"info", "create", "export", "cut", "play", "jsw", "scores"};

std::string FormatName(const kv::TExtJigsawImage& image) {
  switch (image.ImgFormat) {
  case kv::TImageFormat::ifBMP:
    return "BMP";
  case kv::TImageFormat::ifJPEG:
    return "JPEG";
  }
  return "format " + std::to_string(static_cast<int>(image.ImgFormat));
}

std::string TypeName(const kv::TExtJigsawImage& image) {
  switch (image.ImgType) {
  case kv::TExtJigsawImageType::itPicture:
    return "picture";
  case kv::TExtJigsawImageType::itWallpaper:
    return "wallpaper";
  }
  return "type " + std::to_string(static_cast<int>(image.ImgType));
}

// The picture's size from its header, when its format is one the game reads.
std::optional<kv::TImageInfo> PictureInfo(const kv::TExtJigsawImage& image) {
  if (image.ImgFormat != kv::TImageFormat::ifBMP && image.ImgFormat != kv::TImageFormat::ifJPEG)
    return std::nullopt;
  try {
    return kv::ReadPictureSize(image.Stream.Bytes(), image.ImgFormat == kv::TImageFormat::ifBMP
                                                         ? kv::TImageKind::ikBMP
                                                         : kv::TImageKind::ikJPEG);
  } catch (const kv::Exception&) {
    return std::nullopt;
  }
}

nlohmann::ordered_json ExtrasJson(const kv::TExtJigsawImages& extras) {
  auto list = nlohmann::ordered_json::array();
  for (int32_t i = 0; i < extras.Count(); ++i) {
    const kv::TExtJigsawImage& image = extras[static_cast<std::size_t>(i)];
    nlohmann::ordered_json j = {{"imageId", image.ImageID},
                                {"type", TypeName(image)},
                                {"format", kv::TKVStandardFunc::LowerText(FormatName(image))},
                                {"data", BlobJson(image.Stream)}};
    if (const auto info = PictureInfo(image)) {
      j["width"] = info->Width;
      j["height"] = info->Height;
    }
    list.push_back(std::move(j));
  }
  return list;
}

void PrintExtras(const kv::TExtJigsawImages& extras, std::ostream& out) {
  out << "Extra pictures: " << extras.Count() << '\n';
  for (int32_t i = 0; i < extras.Count(); ++i) {
    const kv::TExtJigsawImage& image = extras[static_cast<std::size_t>(i)];
    out << "  " << TypeName(image) << "  id " << image.ImageID
        << (image.ImageID == 0 ? " (fresh at start)" : "") << ", " << FormatName(image);
    if (const auto info = PictureInfo(image))
      out << ' ' << info->Width << 'x' << info->Height;
    else
      out << " (unreadable)";
    out << ", " << image.Stream.Size() << " bytes\n";
  }
}

// An output that is one of the command's own inputs (the same file by device and inode, whatever the
// spelling, link or hard link) would destroy it: refused, with a message, before anything is written.
bool OutputIsAnInput(const std::string& output, const std::vector<std::string>& inputs, std::ostream& err) {
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (std::filesystem::equivalent(output, input, ec) && !ec) {
      err << "jigsaw-pack: " << output << ": is the input " << input
          << "; writing it would destroy it: name another output file\n";
      return true;
    }
  }
  return false;
}

int Info(const std::vector<std::string>& args, const kv::TPackageServices& services, std::ostream& out,
         std::ostream& err) {
  bool asJson = false;
  std::string file;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json")
      asJson = true;
    else if (file.empty())
      file = args[i];
    else {
      err << kUsage;
      return 2;
    }
  }
  if (file.empty()) {
    err << kUsage;
    return 2;
  }
  LoadedPackage loaded(services);
  try {
    LoadPackage(file, loaded);
  } catch (const std::exception& e) {
    ReportError(err, file, e);
    return 1;
  }
  const kv::TAppendedLayout& layout = loaded.Layout;
  if (asJson) {
    nlohmann::ordered_json j;
    j["source"] = loaded.Appended() ? "executable" : "package";
    if (loaded.Appended())
      j["appended"] = {{"packageOffset", layout.PackageOffset},
                       {"packageSize", layout.PackageSize},
                       {"extraBlockSize", layout.HasExtraBlock ? nlohmann::ordered_json(layout.ExtraSize)
                                                               : nlohmann::ordered_json(nullptr)}};
    j["package"] = ProjectJson(loaded.Project);
    if (loaded.Appended()) j["extraPictures"] = ExtrasJson(loaded.Extras);
    out << j.dump(2) << '\n';
  } else {
    if (loaded.Appended()) {
      out << "Source: game executable, package of " << layout.PackageSize << " bytes at offset "
          << layout.PackageOffset << "; ";
      if (layout.HasExtraBlock)
        out << "extra-picture block of " << layout.ExtraSize << " bytes\n";
      else
        out << "no extra-picture block\n";
      if (loaded.Extras.Count() > 0)
        out << "(the package as the game plays it: its playable pictures replaced by the extra pictures)\n";
    } else {
      out << "Source: package file\n";
    }
    PrintProjectSummary(loaded.Project, out);
    if (loaded.Appended()) PrintExtras(loaded.Extras, out);
  }
  return 0;
}

int DumpFile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3 || args[1] != "--json") {
    err << kUsage;
    return 2;
  }
  const nlohmann::ordered_json j = args[0] == "jsw" ? SavedGameJson(args[2]) : HighScoreJson(args[2]);
  out << j.dump(2) << '\n';
  return 0;
}

// A failed write: the system's message names the file already ("Cannot write file ..."); other messages get
// the output's name in front.
void ReportWriteError(std::ostream& err, const std::string& output, const std::exception& e) {
  const std::string what = e.what();
  err << "jigsaw-pack: " << (what.find(output) == std::string::npos ? output + ": " : "") << what << '\n';
}

// A whole number from a command-line argument, or nothing when it is not one.
std::optional<int64_t> Number(const std::string& text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "GAME.kvj: 123456 bytes (replaced the file there)"
std::string Written(const std::string& output, int64_t size, bool replaced) {
  return (output == kStandardOutput ? std::string("standard output") : output) + ": " + std::to_string(size) +
         " bytes" + (replaced ? " (replaced the file there)" : "");
}

// The game shows its pages from beside its package: the manifest's pages folder goes there under its own
// name.
int CopyPagesBesidePackage(const std::filesystem::path& pages, const std::string& output, std::ostream& err) {
  if (pages.empty()) return 0;
  if (output == kStandardOutput) {
    err << "jigsaw-pack: the package went to standard output: copy the folder " << pages.string()
        << " beside it, the game's pages are in it\n";
    return 0;
  }
  const std::filesystem::path target = std::filesystem::absolute(output).parent_path() / pages.filename();
  try {
    kv::CopyFolderFiles(pages.string(), target.string());
  } catch (const std::exception& e) {
    ReportError(err, target.string(), e);
    return 1;
  }
  return 0;
}

// "3 pictures, 1 wallpaper, 2 sounds"; played: the pictures a game plays instead of the package's own.
std::string Contents(const kv::TJigsawProject2& project, std::optional<std::size_t> played = std::nullopt) {
  std::size_t pictures = 0, wallpapers = 0;
  for (const auto& picture : project.Pictures) ++(kv::IsPictureId(picture->ID) ? pictures : wallpapers);
  if (played) pictures = *played;
  auto count = [](std::size_t n, const std::string& what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  return count(pictures, "picture") + (wallpapers ? ", " + count(wallpapers, "wallpaper") : "") + ", " +
         count(project.Sounds.size(), "sound");
}

// A package from a game author's manifest. Nothing is written unless the whole manifest is good and the
// package is complete. --skin-mode gives the same game another window style.
int Create(const std::vector<std::string>& args, const kv::TPackageServices& services, std::ostream& out,
           std::ostream& err) {
  std::string manifest, output;
  std::optional<std::string> skinModeOption;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size() && output.empty())
      output = args[++i];
    else if (args[i] == "--skin-mode" && i + 1 < args.size() && !skinModeOption)
      skinModeOption = args[++i];
    else if (manifest.empty() && args[i] != "-o" && args[i] != "--skin-mode")
      manifest = args[i];
    else {
      err << kUsage;
      return 2;
    }
  }
  if (manifest.empty() || output.empty()) {
    err << kUsage;
    return 2;
  }
  std::optional<int64_t> skinMode;
  if (skinModeOption) {
    skinMode = Number(*skinModeOption);
    if (!skinMode || *skinMode < -32768 || *skinMode > 32767) {
      err << "jigsaw-pack: --skin-mode: must be a window style -32768 to 32767: " << *skinModeOption << '\n';
      return 2;
    }
  }
  TManifestReport report;
  TTerminalProgress progress(err, IsTerminal(err));
  kv::TJigsawProject2 project(services);
  std::vector<std::string> inputs;
  std::filesystem::path pages;
  try {
    progress.Step("Reading pictures");
    pages = LoadManifest(
        manifest, project, &inputs, [&progress](int32_t done, int32_t total) { progress(done, total); },
        &report);
    if (skinMode) project.SkinMode = static_cast<int16_t>(*skinMode);
    CheckWindowStyle(project, skinMode ? "--skin-mode" : "settings.skinMode", report);
  } catch (const std::exception& e) {
    progress.End();
    err << "jigsaw-pack: " << manifest << ": " << e.what() << '\n';
    return 1;
  }
  // Warnings as soon as the manifest is read, once the progress line is out of the way.
  auto warn = [&, told = false]() mutable {
    progress.End();
    if (told) return;
    told = true;
    for (const std::string& warning : report.Warnings)
      err << "jigsaw-pack: warning: " << (warning.starts_with("--") ? "" : manifest + ": ") << warning
          << '\n';
  };
  if (std::ostringstream refusal; OutputIsAnInput(output, inputs, refusal)) {
    warn();
    err << refusal.str();
    return 1;
  }
  kv::TMemoryStream package;
  try {
    // The package carries the stored cuts of its pictures, so that every load reads the same cuts instead of
    // cutting the pictures anew.
    progress.Step("Cutting pictures");
    project.CompletePictureCuts([&progress](int32_t done, int32_t total) { progress(done, total); });
    progress.Step("Writing the package");
    project.SaveToStream(package);
  } catch (const std::exception& e) {
    warn();
    // Cutting and drawing the pictures (thumbnail, prepared games) fails for what the manifest names.
    err << "jigsaw-pack: " << manifest << ": " << ToolMessage(e) << '\n';
    return 1;
  }
  warn();
  const bool replaced = output != kStandardOutput && kv::FileExists(output);
  try {
    kv::WriteFileAtomically(output, package.Bytes());
  } catch (const std::exception& e) {
    ReportWriteError(err, output, e);
    return 1;
  }
  const int status = CopyPagesBesidePackage(pages, output, err);
  for (const std::string& note : report.Notes) out << note << '\n';
  out << Written(output, package.Size(), replaced) << ", " << Contents(project) << '\n';
  return status;
}

// A picture as PNG when the name ends in .png, else as JPEG.
void WritePicture(const kv::TBitmap32& picture, const std::string& output) {
  const bool png =
      output.size() >= 4 && kv::TKVStandardFunc::LowerText(output.substr(output.size() - 4)) == ".png";
  if (png) {
    kv::WriteFileAtomically(output, EncodePng(picture));
  } else {
    kv::TMemoryStream jpeg;
    kv::SaveJpegToStream(picture, jpeg, 90);
    kv::WriteFileAtomically(output, jpeg.Bytes());
  }
}

// The pieces of one cut, spread apart on a neutral background, as a JPEG file.
int Cut(const std::vector<std::string>& args, const kv::TPackageServices& services, std::ostream& out,
        std::ostream& err) {
  std::string package, picture, difficulty, output, spacing;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string* option = args[i] == "--picture"      ? &picture
                          : args[i] == "--difficulty" ? &difficulty
                          : args[i] == "--gap"        ? &spacing
                          : args[i] == "-o"           ? &output
                                                      : nullptr;
    if (option && i + 1 < args.size() && option->empty())
      *option = args[++i];
    else if (!option && package.empty())
      package = args[i];
    else {
      err << kUsage;
      return 2;
    }
  }
  if (package.empty() || picture.empty() || difficulty.empty() || output.empty()) {
    err << kUsage;
    return 2;
  }
  const std::optional<TPictureChoice> choice = ParsePictureChoice(picture);
  const std::optional<int64_t> level = Number(difficulty);
  if (!choice) {
    err << kNotAPicture << picture << '\n';
    return 2;
  }
  if (!level || *level < 0 || *level > 5) {
    err << "jigsaw-pack: --difficulty: must be 0 to 5: " << difficulty << '\n';
    return 2;
  }
  const std::optional<int64_t> gap = spacing.empty() ? std::optional<int64_t>(-1) : Number(spacing);
  if (!gap || *gap < -1 || *gap > 1000) {
    err << "jigsaw-pack: --gap: must be 0 to 1000 pixels: " << spacing << '\n';
    return 2;
  }
  if (OutputIsAnInput(output, {package}, err)) return 1;
  LoadedPackage loaded(services);
  try {
    LoadPackage(package, loaded);
  } catch (const std::exception& e) {
    ReportError(err, package, e);
    return 1;
  }
  try {
    CutPreviewInfo info;
    const kv::TBitmap32 preview =
        RenderCutPreview(loaded.Project, ChosenPictureId(loaded.Project, *choice, true),
                         static_cast<uint8_t>(*level), static_cast<int32_t>(*gap), &info);
    try {
      WritePicture(preview, output);
    } catch (const std::exception& e) {
      ReportWriteError(err, output, e);
      return 1;
    }
    out << info.Columns * info.Rows << " pieces (" << info.Columns << " x " << info.Rows << ") in "
        << preview.Width() << " x " << preview.Height() << " pixels\n";
  } catch (const std::exception& e) {
    err << "jigsaw-pack: " << package << ": " << ToolMessage(e) << '\n';
    return 1;
  }
  return 0;
}

// A game played without a window, scattered as it starts or solved by the solving aids: the final frame of
// the playing area.
int Play(const std::vector<std::string>& args, const kv::TPackageServices& services, std::ostream& out,
         std::ostream& err) {
  std::string package, picture, difficulty, output, seed;
  bool solve = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string* option = args[i] == "--picture"      ? &picture
                          : args[i] == "--difficulty" ? &difficulty
                          : args[i] == "--seed"       ? &seed
                          : args[i] == "-o"           ? &output
                                                      : nullptr;
    if (option && i + 1 < args.size() && option->empty())
      *option = args[++i];
    else if (args[i] == "--solve" && !solve)
      solve = true;
    else if (!option && package.empty() && args[i].rfind("--", 0) != 0)
      package = args[i];
    else {
      err << kUsage;
      return 2;
    }
  }
  if (package.empty() || picture.empty() || difficulty.empty() || output.empty()) {
    err << kUsage;
    return 2;
  }
  const std::optional<TPictureChoice> choice = ParsePictureChoice(picture);
  const std::optional<int64_t> level = Number(difficulty);
  const std::optional<int64_t> seedValue = seed.empty() ? std::optional<int64_t>(1) : Number(seed);
  if (!choice) {
    err << kNotAPicture << picture << '\n';
    return 2;
  }
  if (!level || *level < 0 || *level > 5) {
    err << "jigsaw-pack: --difficulty: must be 0 to 5: " << difficulty << '\n';
    return 2;
  }
  if (!seedValue || *seedValue < 0) {
    err << "jigsaw-pack: --seed: not a seed: " << seed << '\n';
    return 2;
  }
  if (OutputIsAnInput(output, {package}, err)) return 1;
  LoadedPackage loaded(services);
  try {
    LoadPackage(package, loaded);
  } catch (const std::exception& e) {
    ReportError(err, package, e);
    return 1;
  }
  try {
    PlayOptions options;
    options.PictureId = ChosenPictureId(loaded.Project, *choice, false);
    options.Difficulty = static_cast<uint8_t>(*level);
    options.Solve = solve;
    options.Seed = static_cast<uint64_t>(*seedValue);
    PlayInfo info;
    const kv::TBitmap32 frame = RenderPlayedGame(loaded.Project, options, &info);
    try {
      WritePicture(frame, output);
    } catch (const std::exception& e) {
      ReportWriteError(err, output, e);
      return 1;
    }
    out << info.Columns * info.Rows << " pieces (" << info.Columns << " x " << info.Rows << "), "
        << (info.Won ? "solved" : "scattered") << ", in " << frame.Width() << " x " << frame.Height()
        << " pixels\n";
  } catch (const std::exception& e) {
    err << "jigsaw-pack: " << package << ": " << ToolMessage(e) << '\n';
    return 1;
  }
  return 0;
}

// Where the player a game is made from may be when none is named: the program jigsaw beside this one (as
// installed), and in the build folder when this program runs from its place in the build
// (BUILD/tools/jigsaw-pack/jigsaw-pack beside BUILD/jigsaw).
std::vector<std::string> PlayerPlaces() {
  const std::filesystem::path folder =
      std::filesystem::path(kv::TGameDataLocator::OwnExecutablePath()).parent_path();
  std::vector<std::string> places = {(folder / "jigsaw").string()};
  if (folder.filename() == "jigsaw-pack" && folder.parent_path().filename() == "tools")
    places.push_back((folder.parent_path().parent_path() / "jigsaw").string());
  return places;
}

// The first of the places that holds a file, or nothing.
std::optional<std::string> FoundPlayer(const std::vector<std::string>& places) {
  for (const std::string& place : places)
    if (kv::FileExists(place)) return place;
  return std::nullopt;
}

// The page folders the package names, from beside it to beside the game. A folder that is not there leaves
// the game without those pages, which is worth a warning but no failure.
int CopyPagesBesideGame(const kv::TJigsawProject2& project, const std::string& package,
                        const std::string& game, std::ostream& err) {
  if (game == kStandardOutput) {
    for (const std::string& folder : kv::PackagePageFolders(project))
      err << "jigsaw-pack: the game went to standard output: copy the folder " << folder
          << " beside it, the game's pages are in it\n";
    return 0;
  }
  const std::filesystem::path from = std::filesystem::absolute(package).parent_path();
  const std::filesystem::path to = std::filesystem::absolute(game).parent_path();
  try {
    for (const std::string& folder : kv::CopyPackagePages(project, from.string(), to.string()))
      err << "jigsaw-pack: warning: " << (from / folder).string()
          << " does not exist: the game has no pages from it\n";
  } catch (const std::exception& e) {
    ReportError(err, to.string(), e);
    return 1;
  }
  return 0;
}

// A standalone game: a bare player, the package of PACKAGE and its trailer, and the extra pictures. Without
// --picture a game keeps the extra pictures it has; with --picture they replace the ones it has (wallpapers
// among them stay). Nothing is written unless the whole game could be made.
int Export(const std::vector<std::string>& args, const kv::TPackageServices& services, std::ostream& out,
           std::ostream& err) {
  std::string package, output, playerOption;
  std::vector<std::string> pictures;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "-o" && hasValue && output.empty())
      output = args[++i];
    else if (args[i] == "--player" && hasValue && playerOption.empty())
      playerOption = args[++i];
    else if (args[i] == "--picture" && hasValue)
      pictures.push_back(args[++i]);
    else if (package.empty() && args[i].rfind("-", 0) != 0)
      package = args[i];
    else {
      err << kUsage;
      return 2;
    }
  }
  if (package.empty() || output.empty()) {
    err << kUsage;
    return 2;
  }
  for (const auto& picture : pictures)
    if (!kv::ExtraPictureFormat(picture)) {
      err << "jigsaw-pack: --picture: " << picture
          << " is not a picture a game can carry: use a .bmp or .jpg file\n";
      return 2;
    }
  std::error_code ignored;
  if (std::filesystem::is_directory(output, ignored)) {
    err << "jigsaw-pack: " << output << " is a folder: name the game file to write\n";
    return 2;
  }

  const std::vector<std::string> places = PlayerPlaces();
  const std::optional<std::string> found = playerOption.empty() ? FoundPlayer(places) : playerOption;
  std::vector<std::string> inputs = pictures;
  inputs.push_back(package);
  if (found) inputs.push_back(*found);
  if (OutputIsAnInput(output, inputs, err)) return 1;
  LoadedPackage source(services);
  try {
    LoadPackage(package, source);
  } catch (const std::exception& e) {
    ReportError(err, package, e);
    return 1;
  }

  // The player: as named, else beside this program or in its build folder, else the player part of the
  // game given as PACKAGE.
  std::string playerName = found.value_or(std::string());
  std::vector<uint8_t> player;
  try {
    if (!found) {
      if (!source.Appended()) {
        err << "jigsaw-pack: no player to make the game from: looked for ";
        for (std::size_t i = 0; i < places.size(); ++i) err << (i ? " and " : "") << places[i];
        err << ", found nothing there; name the player program with --player PATH\n";
        return 1;
      }
      playerName = "the player part of " + package;
      player = kv::StripAppendedData(source.File, package);
    } else {
      kv::TMemoryStream file;
      file.LoadFromFile(playerName);
      player = kv::StripAppendedData(file.Bytes(), playerName);
    }
  } catch (const std::exception& e) {
    ReportError(err, playerName, e);
    return 1;
  }
  if (player.empty()) {
    err << "jigsaw-pack: the player " << playerName << " is empty: it cannot carry a game\n";
    return 1;
  }

  kv::TMemoryStream extra;
  int32_t extraCount = 0;
  std::optional<std::size_t> played; // the playable pictures the new extra pictures bring
  try {
    if (!pictures.empty()) {
      kv::TExtJigsawImages images;
      for (int32_t i = 0; i < source.Extras.Count(); ++i) {
        const kv::TExtJigsawImage& kept = source.Extras[static_cast<std::size_t>(i)];
        if (kept.ImgType == kv::TExtJigsawImageType::itWallpaper) images.Add() = kept;
      }
      const kv::TExtJigsawImages added = kv::ExtraPicturesFromFiles(source.Project, pictures);
      played = static_cast<std::size_t>(added.Count());
      for (int32_t i = 0; i < added.Count(); ++i) images.Add() = added[static_cast<std::size_t>(i)];
      extra = kv::MakeExtraStream(images);
      extraCount = images.Count();
    } else if (source.Layout.HasExtraBlock) {
      // The block as it is, with its length and magic: the new game plays what this one plays.
      extra = kv::TMemoryStream(std::vector<uint8_t>(
          source.File.begin() + static_cast<std::ptrdiff_t>(source.Layout.TrailerEnd), source.File.end()));
      extraCount = source.Extras.Count();
    }
  } catch (const std::exception& e) {
    // The picture files name themselves in their messages.
    ReportError(err, {}, e);
    return 1;
  }

  try {
    const std::vector<uint8_t> game = kv::AssembleGame(player, source.Package, extra);
    const bool replaced = output != kStandardOutput && kv::FileExists(output);
    kv::WriteGameImage(output, game);
    out << Written(output, static_cast<int64_t>(game.size()), replaced) << ", "
        << Contents(source.Project, played) << "; player " << playerName << " (" << player.size()
        << " bytes), package of " << source.Package.Size() << " bytes";
    if (extra.Empty())
      out << ", no extra pictures\n";
    else
      out << ", " << extraCount << " extra picture(s) in " << extra.Size() - 8 << " bytes\n";
  } catch (const std::exception& e) {
    ReportError(err, output, e);
    return 1;
  }
  return CopyPagesBesideGame(source.Project, package, output, err);
}

} // namespace

namespace {

int RunCommand(const std::vector<std::string>& args, const kv::TPackageServices& services, std::ostream& out,
               std::ostream& err) {
  try {
    if (args[0] == "info") return Info(args, services, out, err);
    if (args[0] == "create") return Create(args, services, out, err);
    if (args[0] == "export") return Export(args, services, out, err);
    if (args[0] == "cut") return Cut(args, services, out, err);
    if (args[0] == "play") return Play(args, services, out, err);
    if (args[0] == "jsw" || args[0] == "scores") return DumpFile(args, out, err);
    if (const std::string suggestion = manifest::DidYouMean(args[0], kCommands); !suggestion.empty())
      err << "jigsaw-pack: " << args[0] << ": unknown command" << suggestion << '\n';
    err << kUsage;
    return 2;
  } catch (const std::exception& e) {
    // The file's name first, unless the message names it: the program's own messages ("Stream read error")
    // do not carry it.
    const std::string message = ToolMessage(e);
    const bool named = args.size() > 1 && message.find(args.back()) != std::string::npos;
    err << "jigsaw-pack: " << (args.size() > 1 && !named ? args.back() + ": " : "") << message << '\n';
    return 1;
  }
}

} // namespace

int RunPackTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const kv::TPackageServices& services) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  // "-o -": the output goes to standard output, and what the command tells goes to standard error.
  std::vector<std::string> arguments = args;
  bool toStdout = false;
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i)
    if (arguments[i] == "-o" && arguments[i + 1] == "-") {
      arguments[i + 1] = kStandardOutput;
      toStdout = true;
    }
  return RunCommand(arguments, services, toStdout ? err : out, err);
}

} // namespace kvtools

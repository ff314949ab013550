#include "Manifest.h"
#include "IconFile.h"
#include "ManifestAnimation.h"
#include "ManifestPages.h"
#include "ManifestSkin.h"
#include "ManifestValues.h"

#include "SoundCheck.h"
#include "core/uKVErrors.h"
#include "data/uKVProjectReflection.h"
#include "gui/uJpegCodec.h"
#include "gui/uPictureConverters.h"
#include "gui/uPngCodec.h"
#include "platform/uCp1252.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <unordered_set>

namespace kvtools {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace kv;
using namespace manifest;

EManifestError::EManifestError(const std::string& key, const std::string& what)
    : kv::Exception(key.empty() ? what : key + ": " + what), FKey(key) {}

namespace {

constexpr int kMaxMenuDepth = 16;
constexpr std::size_t kMaxNesting = 100;

// A picture stored turned upright is encoded anew; at this quality the loss does not show.
constexpr int UprightQuality = 95;

// The colour see-through parts of a PNG picture are laid on, as "#RRGGBB".
std::string ColourText(uint32_t rgb) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[rgb >> shift & 0xF];
  return text;
}

// A PNG picture as the package stores pictures, a JPEG file: what is see-through is laid on background.
TMemoryStream PngPictureData(const std::vector<uint8_t>& bytes, const std::string& key,
                             const std::string& file, uint32_t background, const TAssets& assets) {
  TDecodedPicture picture = DecodeFile(bytes, key, file, false);
  if (HasTransparency(picture)) {
    for (uint32_t& pixel : picture.Pixels) {
      const uint32_t a = pixel >> 24;
      uint32_t blended = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t over = pixel >> shift & 0xFF, under = background >> shift & 0xFF;
        blended |= ((over * a + under * (255 - a) + 127) / 255) << shift;
      }
      pixel = blended;
    }
    assets.Note(file, "transparency flattened onto " + ColourText(background) + " (stored as JPEG)");
  } else {
    assets.Note(file, "stored as JPEG");
  }
  return EncodeJpeg(picture, UprightQuality);
}

// A picture of the package is a JPEG file; a BMP or PNG file is converted. Every picture is decoded whole
// first: the player shows what it can of a damaged file, so a damaged file is refused here.
TMemoryStream PictureData(std::vector<uint8_t> bytes, const std::string& key, const std::string& file,
                          uint32_t background, const TAssets& assets) {
  if (IsPng(bytes)) return PngPictureData(bytes, key, file, background, assets);
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    try {
      // The player shows pixels as stored, while every picture viewer turns a photo as its EXIF data says.
      if (CheckJpeg(bytes).Orientation != 1) return UprightJpeg(bytes, UprightQuality);
    } catch (const kv::Exception& e) {
      Fail(key, Quoted(file) + " is not a readable JPEG picture: " + Reason(e));
    }
    return TMemoryStream(std::move(bytes));
  }
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    try {
      return ConvertBmpToJpeg(TMemoryStream(std::move(bytes)));
    } catch (const kv::Exception& e) {
      Fail(key, Quoted(file) + " is not a readable BMP picture: " + Reason(e));
    }
  }
  Fail(key, Quoted(file) + " is not a JPEG, PNG or BMP picture");
}

// The window styles the player lays out (0, the default, is the ordinary window).
constexpr int kKnownWindowStyles[] = {0, 15, 19, 20, 21, 49, 50};
constexpr const char* kWindowStyles = "0, 15, 19, 20, 21, 49 or 50";

// The events a sound plays on, by the slot of the package's event-sound list.
constexpr std::pair<const char*, int32_t> kEvents[] = {
    {"music", 0}, {"preview", 3}, {"timeUp", 5}, {"complete", 6}, {"snap", 7}, {"turn", 8}, {"pickUp", 9},
};

// ---- menus

struct TMenuBuilder {
  const TContext& Context;
  uint32_t NextId = 1; // ids in manifest order: the same manifest gives the same package

  void ReadList(const json& v, const std::string& key, TMenuList& list, uint8_t menuNumber, uint32_t parentId,
                int depth) {
    Array(v, key);
    if (depth > kMaxMenuDepth)
      Fail(key, "submenus nest more than " + std::to_string(kMaxMenuDepth) + " deep");
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string itemKey = Index(key, i);
      auto node = std::make_unique<TMenuExRec>();
      node->ID = NextId++;
      node->ParentID = parentId;
      node->MenuNumber = menuNumber;
      node->Visible = 1;
      node->Script.ID = -1;
      const json& item = v[i];
      if (item.is_string()) {
        if (item.get<std::string>() != "-") Fail(itemKey, "must be a menu item object or \"-\"");
        node->Name = node->Caption = "-";
      } else {
        const TObject o(item, itemKey, {"caption", "name", "command", "parameters", "visible", "items"});
        node->Caption = Text(o.Need("caption"), o.Key("caption"));
        node->Name = node->Caption;
        if (const json* name = o.Find("name")) node->Name = Text(*name, o.Key("name"));
        if (const json* visible = o.Find("visible")) node->Visible = Flag(*visible, o.Key("visible")) ? 1 : 0;
        ReadScript(o, node->Script, false, Context);
        if (const json* items = o.Find("items"))
          ReadList(*items, o.Key("items"), node->Children, menuNumber, node->ID, depth + 1);
        else if (node->Script.ID == -1 && node->Caption != "-")
          Fail(o.Key("command"), "missing (an item without submenu items needs a command)");
      }
      list.push_back(std::move(node));
    }
  }
};

// ---- the parts of the manifest

struct TPictureEntry {
  uint32_t Id = 0; // 0: draw one
  std::string Key;
  std::string Name;
  TMemoryStream Data;
  TPictureSettings Settings;
  std::optional<int32_t> WallpaperParam; // the package-wide default when not given
  int32_t WallpaperParam2 = 0;
};

class TManifestReader {
public:
  TManifestReader(const fs::path& folder, TJigsawProject2& project, std::vector<std::string>* files,
                  const std::function<void(int32_t done, int32_t total)>& onPicture, TManifestReport* report)
      : Folder(folder), Assets(folder, files, report), P(project), OnPicture(onPicture) {}

  const TPageFolder& PageFolder() const { return Pages; }

  void Read(const json& root) {
    const TObject o(root, "",
                    {"title",      "author",     "quitText", "language",     "icon",       "pictures",
                     "wallpapers", "sounds",     "menus",    "startActions", "endActions", "exitActions",
                     "options",    "settings",   "theme",    "skins",        "buttons",    "clockDisplays",
                     "banners",    "animations", "pages"});
    P.Title = OneLine(o.Need("title"), "title");
    if (P.Title.empty()) Fail("title", "must not be empty");
    if (const json* icon = o.Find("icon")) ReadIcon(*icon, "icon");

    for (const char* list : {"pictures", "wallpapers"})
      if (const json* v = o.Find(list); v && v->is_array()) PictureTotal += static_cast<int32_t>(v->size());
    ReadPictures(o.Need("pictures"), "pictures", false);
    if (Pictures.empty()) Fail("pictures", "must name at least one picture");
    const std::size_t pictureCount = Pictures.size();
    if (const json* wallpapers = o.Find("wallpapers")) ReadPictures(*wallpapers, "wallpapers", true);
    Context.PictureCount = static_cast<int32_t>(pictureCount);
    if (const json* pages = o.Find("pages")) Pages = TPageFolder(Folder, *pages, "pages");
    Pages.SetAssets(&Assets);
    Context.Pages = &Pages;

    // Without a package-wide range each picture's own range is the one in force.
    P.NumPiecesMin = P.NumPiecesMax = -1;
    if (const json* options = o.Find("options")) ReadOptions(*options);
    if (const json* settings = o.Find("settings")) ReadSettings(*settings);
    StorePictures(pictureCount);

    ReadSkinParts(o, Assets, P, Context);
    // A shaped window takes its shape from the first skin: without one the player keeps a plain window.
    if (P.SkinMode == 19 && (P.Skins.empty() || P.Skins.front()->SkinMode != 19))
      Fail("settings.skinMode", "19 (a shaped window) needs \"skins\" whose first skin is of kind 19");

    if (const json* sounds = o.Find("sounds")) ReadSounds(*sounds);
    if (const json* menus = o.Find("menus")) ReadMenus(*menus);
    if (const json* a = o.Find("startActions")) ReadActions(*a, "startActions", P.StartActions, Context);
    if (const json* a = o.Find("endActions")) ReadActions(*a, "endActions", P.EndActions, Context);
    if (const json* a = o.Find("exitActions")) ReadActions(*a, "exitActions", P.ExitActions, Context);
    const bool animations = ReadAnimations(o, Assets, P);
    ReadLanguage(o, animations);
  }

private:
  void ReadIcon(const json& v, const std::string& key) {
    std::string file;
    std::vector<uint8_t> bytes = Assets.Read(v, key, &file);
    if (IsPng(bytes)) {
      const TDecodedPicture picture = DecodeFile(bytes, key, file, false);
      P.Icon = TMemoryStream(MakeIcon(picture));
      std::string sides;
      for (const int32_t side : IconSides(std::max(picture.Width, picture.Height)))
        sides += (sides.empty() ? "" : ", ") + std::to_string(side);
      Assets.Note(file, "stored as an icon of " + sides + " pixels");
      return;
    }
    // A Windows ICO file begins with reserved 0 and type 1.
    if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0)
      Fail(key, Quoted(file) + " is not a Windows icon (.ico) or PNG file");
    P.Icon = TMemoryStream(std::move(bytes));
  }

  void ReadPictures(const json& v, const std::string& key, bool wallpapers) {
    Array(v, key);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string itemKey = Index(key, i);
      const TObject o =
          wallpapers ? TObject(v[i], itemKey, {"file", "name", "id", "param", "param2", "background"})
                     : TObject(v[i], itemKey, {"file", "name", "id", "pieces", "prepareGame", "background"});
      TPictureEntry entry;
      entry.Key = itemKey;
      std::string file;
      uint32_t background = 0xFFFFFF;
      if (const json* colour = o.Find("background")) {
        const TColor c = Colour(*colour, o.Key("background"));
        if (c >> 24 != 0) Fail(o.Key("background"), "must be a colour \"#RRGGBB\"");
        background = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
      }
      std::vector<uint8_t> bytes = Assets.Read(o.Need("file"), o.Key("file"), &file);
      if (o.Find("background") && !IsPng(bytes))
        Assets.Warn(o.Key("background"),
                    Quoted(file) + " is not a PNG picture: it has no see-through parts to lay on it");
      entry.Data = PictureData(std::move(bytes), o.Key("file"), file, background, Assets);
      if (OnPicture) OnPicture(++PicturesRead, PictureTotal);
      if (const json* name = o.Find("name"))
        entry.Name = Text(*name, o.Key("name"));
      else
        entry.Name = NameFromFile(FileStem(file), o.Key("file"));
      if (const json* id = o.Find("id")) {
        const std::string idKey = o.Key("id");
        entry.Id = static_cast<uint32_t>(wallpapers ? Integer(*id, idKey, 65536, kInt32Max)
                                                    : Integer(*id, idKey, 1, 65535));
        if (wallpapers && !IsWallpaperId(entry.Id)) Fail(idKey, "must be a multiple of 65536");
        const auto used = UsedIds.find(entry.Id);
        if (used != UsedIds.end())
          Fail(idKey, std::to_string(entry.Id) + " is already the id of " + used->second);
        UsedIds.emplace(entry.Id, itemKey);
      }
      if (wallpapers) {
        if (const json* param = o.Find("param"))
          entry.WallpaperParam = static_cast<int32_t>(Integer(*param, o.Key("param"), kInt32Min, kInt32Max));
        if (const json* param2 = o.Find("param2"))
          entry.WallpaperParam2 =
              static_cast<int32_t>(Integer(*param2, o.Key("param2"), kInt32Min, kInt32Max));
      } else {
        entry.Settings = {0, 0, 50, 0, 0};
        if (const json* pieces = o.Find("pieces")) ReadRange(*pieces, o.Key("pieces"), entry.Settings);
        if (const json* prepare = o.Find("prepareGame"))
          entry.Settings.PrepareGame = Flag(*prepare, o.Key("prepareGame")) ? 1 : 0;
      }
      Pictures.push_back(std::move(entry));
    }
  }

  static void ReadRange(const json& v, const std::string& key, TPictureSettings& settings) {
    const TObject o(v, key, {"min", "max"});
    settings.NumPiecesMin = static_cast<int32_t>(Integer(o.Need("min"), o.Key("min"), 0, 65535));
    settings.NumPiecesMax = static_cast<int32_t>(Integer(o.Need("max"), o.Key("max"), 0, 65535));
    if (settings.NumPiecesMax < settings.NumPiecesMin)
      Fail(o.Key("max"), "must not be below min (" + std::to_string(settings.NumPiecesMin) + ")");
  }

  // Pictures first, then wallpapers, each in manifest order; ids not given are drawn among the unused ones.
  void StorePictures(std::size_t pictureCount) {
    TRandomSource& random = P.Random();
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
      TPictureEntry& entry = Pictures[i];
      const bool wallpaper = i >= pictureCount;
      while (entry.Id == 0) {
        const auto n = static_cast<uint32_t>(random.RandomBelow(wallpaper ? 32767 : 65535)) + 1;
        const uint32_t id = wallpaper ? n << 16 : n;
        if (UsedIds.emplace(id, entry.Key).second) entry.Id = id;
      }
      TBMPData& picture = P.AddPicture(wallpaper ? 1 : 0, entry.Id);
      picture.Name = entry.Name;
      picture.Data = std::move(entry.Data);
      if (wallpaper) {
        TWallpaperEntry& w = P.Wallpapers.back();
        if (entry.WallpaperParam) w.Param = *entry.WallpaperParam;
        w.Param2 = entry.WallpaperParam2;
      } else {
        TPictureSettings& settings = *P.FindPictureSettings(entry.Id);
        settings.NumPiecesMin = entry.Settings.NumPiecesMin;
        settings.NumPiecesMax = entry.Settings.NumPiecesMax;
        settings.PrepareGame = entry.Settings.PrepareGame;
      }
    }
    const std::size_t wallpapers = Pictures.size() - pictureCount;
    if (StartWallpaper >= 0) {
      if (static_cast<std::size_t>(StartWallpaper) >= wallpapers)
        Fail("settings.startWallpaper", wallpapers == 0
                                            ? "needs wallpapers"
                                            : "must be between 0 and " + std::to_string(wallpapers - 1));
      P.StartWallpaperIndex = static_cast<int32_t>(pictureCount) + StartWallpaper;
    } else if (wallpapers > 0) {
      P.StartWallpaperIndex = static_cast<int32_t>(pictureCount);
    }
    Pictures.clear();
  }

  void ReadOptions(const json& v) {
    const TObject o(v, "options", {"noHighScores", "noDragMode", "showGhost", "showPreview"});
    auto flag = [&](const char* key, bool& field) {
      if (const json* value = o.Find(key)) field = Flag(*value, o.Key(key));
    };
    flag("noHighScores", P.Options.NoHighScores);
    flag("noDragMode", P.Options.NoDragMode);
    flag("showGhost", P.Options.ShowGhost);
    flag("showPreview", P.Options.ShowPreview);
  }

  void ReadSettings(const json& v) {
    const TObject o(v, "settings",
                    {"bevelLevel",       "previewScale",       "ghostMode",         "ghostAlpha",
                     "ghostColor",       "highScoreFileName",  "pieceScale",        "cutOption",
                     "preparedFlag",     "preparedColor",      "pictureChoiceMode", "countdown",
                     "countdownSeconds", "numPiecesMin",       "numPiecesMax",      "embedPreparedGame",
                     "skinMode",         "boardArea",          "soundOn",           "windowPosition",
                     "useStoredCuts",    "noRotation",         "pieceOption2",      "outlineOption",
                     "htmlNameEntry",    "showHighScoreTable", "nameEntryPage",     "nameEntryWidth",
                     "nameEntryHeight",  "wallpaperParam",     "startWallpaper"});
    auto byte = [&](const char* key, uint8_t& field, int64_t min, int64_t max) {
      if (const json* value = o.Find(key))
        field = static_cast<uint8_t>(Integer(*value, o.Key(key), min, max));
    };
    auto int32 = [&](const char* key, int32_t& field, int64_t min, int64_t max) {
      if (const json* value = o.Find(key))
        field = static_cast<int32_t>(Integer(*value, o.Key(key), min, max));
    };
    auto flag = [&](const char* key, auto& field) {
      if (const json* value = o.Find(key)) field = Flag(*value, o.Key(key)) ? 1 : 0;
    };
    auto colour = [&](const char* key, TColor& field) {
      if (const json* value = o.Find(key)) field = Colour(*value, o.Key(key));
    };

    byte("bevelLevel", P.BevelLevel, 0, 7);
    byte("previewScale", P.PreviewScale, 1, 7);
    byte("ghostMode", P.GhostMode, 1, 3);
    byte("ghostAlpha", P.GhostAlpha, 0, 255);
    colour("ghostColor", P.GhostColor);
    if (const json* name = o.Find("highScoreFileName")) {
      const std::string key = o.Key("highScoreFileName");
      P.HighScoreFileName = Text(*name, key);
      if (P.HighScoreFileName.size() > 255) Fail(key, "must be at most 255 characters");
      if (P.HighScoreFileName.find_first_of("/\\:") != std::string::npos || P.HighScoreFileName == "." ||
          P.HighScoreFileName == "..")
        Fail(key, "must be a plain file name without folders");
    }
    byte("pieceScale", P.PieceScale, 1, 255);
    byte("cutOption", P.CutOption, 0, 255);
    byte("preparedFlag", P.PreparedFlag, 0, 255);
    colour("preparedColor", P.PreparedColor);
    if (const json* mode = o.Find("pictureChoiceMode")) {
      static const std::map<std::string, uint8_t> modes{{"ask", 0}, {"next", 1}, {"random", 2}};
      const auto it = mode->is_string() ? modes.find(mode->get<std::string>()) : modes.end();
      if (it == modes.end()) Fail(o.Key("pictureChoiceMode"), "must be \"ask\", \"next\" or \"random\"");
      P.PictureChoiceMode = it->second;
    }
    flag("countdown", P.Countdown);
    int32("countdownSeconds", P.CountdownSeconds, 0, kInt32Max);
    if (P.Countdown && P.CountdownSeconds < 1)
      Fail(o.Key("countdownSeconds"), "must be at least 1 when countdown is on");

    int32("numPiecesMin", P.NumPiecesMin, -1, 65535);
    int32("numPiecesMax", P.NumPiecesMax, -1, 65535);
    if ((P.NumPiecesMin == -1) != (P.NumPiecesMax == -1))
      Fail(o.Key(P.NumPiecesMin == -1 ? "numPiecesMax" : "numPiecesMin"),
           "must be -1 too: -1 for both means each picture's own range");
    if (P.NumPiecesMax < P.NumPiecesMin)
      Fail(o.Key("numPiecesMax"), "must not be below numPiecesMin (" + std::to_string(P.NumPiecesMin) + ")");
    flag("embedPreparedGame", P.EmbedPreparedGame);
    if (const json* mode = o.Find("skinMode"))
      P.SkinMode = static_cast<int16_t>(Integer(*mode, o.Key("skinMode"), -32768, 32767));
    if (const json* area = o.Find("boardArea")) {
      const TObject a(*area, o.Key("boardArea"), {"width", "height"});
      P.BoardArea[2] = static_cast<int32_t>(Integer(a.Need("width"), a.Key("width"), 1, 65535));
      P.BoardArea[3] = static_cast<int32_t>(Integer(a.Need("height"), a.Key("height"), 1, 65535));
    }
    flag("soundOn", P.SoundOn);
    byte("windowPosition", P.WindowPosition, 0, 255);
    flag("useStoredCuts", P.UseStoredCuts);
    flag("noRotation", P.NoRotation);
    byte("pieceOption2", P.PieceOption2, 0, 255);
    byte("outlineOption", P.OutlineOption, 0, 255);
    flag("htmlNameEntry", P.HtmlNameEntry);
    flag("showHighScoreTable", P.ShowHighScoreTable);
    // The page is a file the player opens beside the game at play time, so only its name is stored.
    if (const json* page = o.Find("nameEntryPage")) {
      P.NameEntryPage = Text(*page, o.Key("nameEntryPage"));
      if (!P.NameEntryPage.empty()) Pages.Check(page->get<std::string>(), o.Key("nameEntryPage"));
    }
    int32("nameEntryWidth", P.NameEntryWidth, 0, 65535);
    int32("nameEntryHeight", P.NameEntryHeight, 0, 65535);
    if (P.HtmlNameEntry && P.NameEntryPage.empty())
      Fail(o.Key("nameEntryPage"), "missing (htmlNameEntry is on)");
    int32("wallpaperParam", P.WallpaperParam, kInt32Min, kInt32Max);
    if (const json* start = o.Find("startWallpaper"))
      StartWallpaper = static_cast<int32_t>(Integer(*start, o.Key("startWallpaper"), 0, 65535));
  }

  void ReadSounds(const json& v) {
    Array(v, "sounds");
    // Ids follow the package's convention (WAV below 256, MIDI multiples of 256), which is also what a
    // package without a sound-format table is read with.
    std::unordered_set<uint32_t> used;
    std::vector<std::pair<uint32_t, std::string>> given;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].is_object() && v[i].contains("id")) {
        const std::string key = Index("sounds", i) + ".id";
        const auto id = static_cast<uint32_t>(Integer(v[i]["id"], key, 1, kInt32Max));
        if (!used.insert(id).second) Fail(key, std::to_string(id) + " is already the id of another sound");
      }
    uint32_t nextWav = 1, nextMidi = 256, nextOther = 65536;
    auto draw = [&](uint32_t& next, uint32_t step) {
      while (used.contains(next)) next += step;
      used.insert(next);
      return next;
    };
    for (auto& slot : P.EventSounds) slot.SoundIds.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string key = Index("sounds", i);
      const TObject o(v[i], key, {"file", "name", "id", "events"});
      std::string file;
      std::vector<uint8_t> bytes = Assets.Read(o.Need("file"), o.Key("file"), &file);
      const uint8_t format = SoundFormat(file, bytes, o.Key("file"));
      auto sound = std::make_unique<TWaveData>();
      if (const json* name = o.Find("name"))
        sound->Name = Text(*name, o.Key("name"));
      else
        sound->Name = NameFromFile(FileName(file), o.Key("file"));
      if (const json* id = o.Find("id"))
        sound->ID = static_cast<uint32_t>(Integer(*id, o.Key("id"), 1, kInt32Max));
      else
        sound->ID = format == 1 ? draw(nextWav, 1) : format == 2 ? draw(nextMidi, 256) : draw(nextOther, 1);
      sound->Data = TMemoryStream(std::move(bytes));
      if (const json* events = o.Find("events")) ReadEvents(*events, o.Key("events"), sound->ID);
      P.SoundFormats.push_back({static_cast<int32_t>(sound->ID), format});
      P.Sounds.push_back(std::move(sound));
    }
  }

  // 1 WAV, 2 MIDI, 3 WMA, 4 MP3, from the file's extension; the bytes must be a sound of that format.
  static uint8_t SoundFormat(const std::string& file, const std::vector<uint8_t>& bytes,
                             const std::string& key) {
    struct TFormat {
      const char* Extension;
      uint8_t Number;
      const char* Name;
      std::string (*Problem)(std::span<const uint8_t>);
    };
    static const TFormat formats[] = {{".wav", 1, "a WAV", WavProblem},
                                      {".mid", 2, "a MIDI", MidiProblem},
                                      {".midi", 2, "a MIDI", MidiProblem},
                                      {".wma", 3, "a WMA", WmaProblem},
                                      {".mp3", 4, "an MP3", Mp3Problem}};
    const std::string extension = Lower(fs::path(file).extension().string());
    for (const TFormat& format : formats) {
      if (extension != format.Extension) continue;
      if (const std::string problem = format.Problem(bytes); !problem.empty())
        Fail(key, Quoted(file) + " is not " + format.Name + " file (" + problem + ")");
      return format.Number;
    }
    Fail(key, "unknown sound format " + Quoted(extension) + " (use .wav, .mid, .wma or .mp3)");
  }

  void ReadEvents(const json& v, const std::string& key, uint32_t soundId) {
    Array(v, key);
    std::set<int32_t> seen;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string itemKey = Index(key, i);
      int32_t slot = -1;
      if (v[i].is_number_integer()) {
        slot = static_cast<int32_t>(Integer(v[i], itemKey, 0, 9));
      } else if (v[i].is_string()) {
        for (const auto& [name, number] : kEvents)
          if (v[i].get<std::string>() == name) slot = number;
        if (slot < 0) {
          std::vector<std::string> names;
          for (const auto& [name, number] : kEvents) names.emplace_back(name);
          const std::string suggestion = DidYouMean(v[i].get<std::string>(), names);
          Fail(itemKey, "unknown event " + Quoted(v[i].get<std::string>()) +
                            (suggestion.empty()
                                 ? " (music, pickUp, turn, snap, preview, timeUp, complete or a slot 0..9)"
                                 : suggestion));
        }
      } else {
        Fail(itemKey, "must be an event name or a slot number");
      }
      if (!seen.insert(slot).second) Fail(itemKey, "names the same event twice");
      for (auto& entry : P.EventSounds)
        if (entry.Slot == slot) entry.SoundIds.push_back(soundId);
    }
  }

  void ReadMenus(const json& v) {
    const TObject o(v, "menus", {"menuBar", "popup"});
    P.Menus.clear();
    TMenuBuilder builder{Context};
    if (const json* bar = o.Find("menuBar")) builder.ReadList(*bar, o.Key("menuBar"), P.Menus, 0, 0, 1);
    if (const json* popup = o.Find("popup")) builder.ReadList(*popup, o.Key("popup"), P.Menus, 1, 0, 1);
  }

  // The author, the quit question and other language lines go into the package's published properties, with
  // the animations.
  void ReadLanguage(const TObject& o, bool animations) {
    std::vector<std::string> lines;
    if (const json* author = o.Find("author")) lines.push_back("author=" + OneLine(*author, "author"));
    // The player reads one line, the quit question; the last of them counts.
    std::string quitKey;
    if (const json* quit = o.Find("quitText")) {
      const std::string text = OneLine(*quit, "quitText");
      if (text.size() > 255) Fail("quitText", "must be at most 255 characters");
      lines.push_back("quit=" + text);
      quitKey = "quitText";
    }
    if (const json* language = o.Find("language")) {
      Array(*language, "language");
      for (std::size_t i = 0; i < language->size(); ++i) {
        const std::string key = Index("language", i);
        const std::string line = OneLine((*language)[i], key);
        if (line.find('=') == std::string::npos || line.front() == '=') Fail(key, "must be \"key=value\"");
        if (Lower(line.substr(0, 5)) == "quit=") {
          if (!quitKey.empty()) Assets.Warn(quitKey, "replaced by " + key + ", the last quit line counts");
          quitKey = key;
        } else {
          const std::string name = line.substr(0, line.find('='));
          Assets.Warn(key, "the player reads no \"" + name + "\" line, only \"quit\" (the quit question)" +
                               DidYouMean(name, {"quit"}));
        }
        lines.push_back(line);
      }
    }
    if (lines.empty() && !animations) return;
    P.Language = std::move(lines);
    TKVProjectReflection reflection;
    TMemoryStream xml;
    reflection.SaveToStream(xml, P);
    P.PublishedXml = std::move(xml);
  }

  fs::path Folder;
  TPageFolder Pages;
  TAssets Assets;
  TJigsawProject2& P;
  const std::function<void(int32_t done, int32_t total)>& OnPicture;
  int32_t PictureTotal = 0;
  int32_t PicturesRead = 0;
  TContext Context;
  std::vector<TPictureEntry> Pictures;
  std::map<uint32_t, std::string> UsedIds; // picture and wallpaper ids -> the manifest entry that holds it
  int32_t StartWallpaper = -1;
};

// Follows the parser through the document, so that a key given twice in one object (JSON keeps only the
// last) is an error with its key path, like a misspelt key.
class TDuplicateKeys {
public:
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
    case json::parse_event_t::object_start:
    case json::parse_event_t::array_start:
      // Key paths grow with the nesting; a manifest needs a few dozen levels at most.
      if (Frames.size() >= kMaxNesting)
        Fail(Path(), "nests deeper than " + std::to_string(kMaxNesting) + " levels");
      Frames.push_back({event == json::parse_event_t::object_start, Path() + ElementLabel(), {}, {}, 0});
      break;
    case json::parse_event_t::key: {
      Frame& frame = Frames.back();
      frame.Key = parsed.get<std::string>();
      if (!frame.Keys.insert(frame.Key).second)
        Fail(frame.Path.empty() ? frame.Key : frame.Path + "." + frame.Key, "given twice");
      break;
    }
    case json::parse_event_t::object_end:
    case json::parse_event_t::array_end:
      Frames.pop_back();
      Next();
      break;
    case json::parse_event_t::value:
      Next();
      break;
    }
    return true;
  }

private:
  struct Frame {
    bool Object = false;
    std::string Path;
    std::set<std::string> Keys;
    std::string Key;
    std::size_t Count = 0; // elements of an array seen so far
  };
  std::string Path() const { return Frames.empty() ? std::string() : Frames.back().Path; }
  // The label of the element that begins now inside the innermost container.
  std::string ElementLabel() const {
    if (Frames.empty()) return {};
    const Frame& parent = Frames.back();
    if (!parent.Object) return "[" + std::to_string(parent.Count) + "]";
    return parent.Path.empty() ? parent.Key : "." + parent.Key;
  }
  void Next() {
    if (!Frames.empty() && !Frames.back().Object) ++Frames.back().Count;
  }
  std::vector<Frame> Frames;
};

} // namespace

void CheckWindowStyle(const TJigsawProject2& project, const std::string& styleKey, TManifestReport& report) {
  const int16_t style = project.SkinMode;
  if (std::find(std::begin(kKnownWindowStyles), std::end(kKnownWindowStyles), style) ==
      std::end(kKnownWindowStyles))
    report.Warnings.push_back(styleKey + ": " + std::to_string(style) +
                              " is no window style the player knows (" + kWindowStyles +
                              "): the game has an ordinary window");
  // Only these styles take the playing area's size from the package.
  if (project.BoardArea[2] > 0 && style != 15 && style != 20 && style != 49)
    report.Warnings.push_back("settings.boardArea: the window style " + std::to_string(style) +
                              " takes no playing-area size (only 15, 20 and 49 do)");
}

fs::path LoadManifest(const std::string& fileName, TJigsawProject2& project, std::vector<std::string>* files,
                      const std::function<void(int32_t done, int32_t total)>& onPicture,
                      TManifestReport* report) {
  const fs::path path = fs::path(fileName);
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  if (!fs::is_regular_file(path, ec) || !in) Fail("", "cannot open the manifest");
  json root;
  try {
    root = json::parse(in, TDuplicateKeys());
  } catch (const json::exception& e) {
    // Syntax errors and numbers too large for any type ("8e9477") alike. The library's message begins
    // with its own error code in brackets; the author needs only the rest.
    std::string what = e.what();
    if (const auto end = what.find("] "); what.starts_with("[") && end != std::string::npos)
      what = what.substr(end + 2);
    Fail("", "not valid JSON: " + what);
  }
  if (files) files->push_back(fileName);
  TManifestReader reader(path.parent_path(), project, files, onPicture, report);
  reader.Read(root);
  return reader.PageFolder().Source();
}

} // namespace kvtools

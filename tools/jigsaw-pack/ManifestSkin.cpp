#include "ManifestSkin.h"

#include "gui/uBmpCodec.h"
#include "gui/uKVThemeBitmaps.h"
#include "gui/uPictureConverters.h"
#include "gui/uPngCodec.h"

#include <map>
#include <set>

namespace kvtools::manifest {

using namespace kv;

namespace {

struct TSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

struct TRectangle {
  int64_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Describe() const {
    return std::to_string(Width) + "x" + std::to_string(Height) + " at " + std::to_string(Left) + "," +
           std::to_string(Top);
  }
  bool Within(TSize s) const { return Left + Width <= s.Width && Top + Height <= s.Height; }
};

// A rectangle on a skin; its width and height at most maxSize.
TRectangle ReadRectangle(const TObject& o, bool sizeRequired, int64_t maxSize, TSize defaultSize = {}) {
  TRectangle r;
  r.Left = Integer(o.Need("left"), o.Key("left"), 0, 65535);
  r.Top = Integer(o.Need("top"), o.Key("top"), 0, 65535);
  const json* width = sizeRequired ? &o.Need("width") : o.Find("width");
  const json* height = sizeRequired ? &o.Need("height") : o.Find("height");
  r.Width = width ? Integer(*width, o.Key("width"), 1, maxSize) : defaultSize.Width;
  r.Height = height ? Integer(*height, o.Key("height"), 1, maxSize) : defaultSize.Height;
  return r;
}

// A button keeps its three pictures as raw pixels of its whole size: no button is larger than a screen.
constexpr int64_t kMaxButtonSize = 2048;

// The ids of one list. The ids the manifest gives must differ; the others are the lowest ones unused, so that
// the same manifest gives the same package.
class TIds {
public:
  explicit TIds(const char* what) : What(what) {}
  void Give(uint32_t id, const std::string& key) {
    if (!Used.insert(id).second) Fail(key, std::to_string(id) + " is already the id of another " + What);
  }
  uint32_t Draw() {
    while (Used.contains(Next)) ++Next;
    Used.insert(Next);
    return Next;
  }

private:
  const char* What;
  std::set<uint32_t> Used;
  uint32_t Next = 1;
};

// The ids given in list[i].id (or list[i].<nested>[k].id), checked for repeats before any is drawn.
void GiveIds(const json& list, const std::string& key, TIds& ids) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].is_object() && list[i].contains("id")) {
      const std::string idKey = Index(key, i) + ".id";
      ids.Give(static_cast<uint32_t>(Integer(list[i]["id"], idKey, 1, kInt32Max)), idKey);
    }
}

uint32_t TakeId(const TObject& o, TIds& ids) {
  const json* id = o.Find("id");
  return id ? static_cast<uint32_t>(Integer(*id, o.Key("id"), 1, kInt32Max)) : ids.Draw();
}

// ---- theme

struct TSplitName {
  const char* Name;
  uint8_t Type;
};
constexpr TSplitName kSplits[] = {{"horizontal3", stHorizontal3}, {"vertical3", stVertical3},
                                  {"single", stSingle},           {"nineSlice", stNineSlice},
                                  {"grid13", stGrid13},           {"grid25", stGrid25}};

uint8_t SplitType(const json& v, const std::string& key) {
  if (v.is_string())
    for (const auto& split : kSplits)
      if (v.get<std::string>() == split.Name) return split.Type;
  Fail(key, "must be \"horizontal3\", \"vertical3\", \"single\", \"nineSlice\", \"grid13\" or \"grid25\"");
}

// The geometry an item's split reads must lie inside its picture, so that no part comes out empty or cut off.
void CheckSplit(const TKVThemeBitmapItem& item, const TObject& o) {
  const TBitmap32& picture = item.Bitmap();
  const std::string size = std::to_string(picture.Width()) + "x" + std::to_string(picture.Height());
  if (item.Width > picture.Width()) Fail(o.Key("width"), "is wider than the picture (" + size + ")");
  if (item.Height > picture.Height()) Fail(o.Key("height"), "is higher than the picture (" + size + ")");
  switch (item.SplitType) {
  case stHorizontal3:
  case stVertical3:
    if (item.Left + item.Right > item.Width) Fail(o.Key("right"), "left and right overlap: more than width");
    if (item.Top + item.Bottom > item.Height)
      Fail(o.Key("bottom"), "top and bottom overlap: more than height");
    break;
  case stNineSlice:
    if (2 * item.Border > std::min(item.Width, item.Height))
      Fail(o.Key("border"), "two borders are more than the width or the height");
    break;
  case stGrid13:
  case stGrid25: {
    const int64_t cells = int64_t{picture.Width() / item.Width} * (picture.Height() / item.Height);
    const int64_t parts = item.SplitType == stGrid13 ? 13 : 25;
    if (cells > parts)
      Fail(o.Key("file"), "the picture holds " + std::to_string(cells) + " cells of " +
                              std::to_string(item.Width) + "x" + std::to_string(item.Height) +
                              ", more than " + std::to_string(parts));
    break;
  }
  default:
    break;
  }
}

void ReadTheme(const json& v, const TAssets& assets, TJigsawProject2& p) {
  Array(v, "theme");
  TKVThemeBitmapCollection theme;
  std::set<std::string> names;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const TObject o(v[i], Index("theme", i),
                    {"name", "split", "file", "left", "top", "right", "bottom", "width", "height", "border"});
    TKVThemeBitmapItem& item = theme.Add();
    item.SkinName = item.Name = Text(o.Need("name"), o.Key("name"));
    if (item.SkinName.empty()) Fail(o.Key("name"), "must not be empty");
    // The skin finds the last of equal names: an earlier one would never be drawn.
    if (!names.insert(Lower(item.SkinName)).second)
      Fail(o.Key("name"), Quoted(item.SkinName) + " is already the name of another theme picture");
    item.SplitType = SplitType(o.Need("split"), o.Key("split"));
    item.Bitmap().Assign(assets.ReadPicture(o.Need("file"), o.Key("file")));
    auto field = [&](const char* key, int32_t fallback) {
      const json* value = o.Find(key);
      return value ? static_cast<int32_t>(Integer(*value, o.Key(key), 0, 65535)) : fallback;
    };
    item.Left = field("left", 0);
    item.Top = field("top", 0);
    item.Right = field("right", 0);
    item.Bottom = field("bottom", 0);
    item.Width = field("width", item.Bitmap().Width());
    item.Height = field("height", item.Bitmap().Height());
    item.Border = field("border", 0);
    if (item.Width == 0 || item.Height == 0)
      Fail(o.Key(item.Width == 0 ? "width" : "height"), "must not be 0");
    CheckSplit(item, o);
    try {
      item.Split();
    } catch (const kv::Exception& e) {
      Fail(Index("theme", i), e.what());
    }
  }
  // The player refuses a theme whose pictures hold more pixels together than this.
  int64_t pixels = 0;
  for (int32_t i = 0; i < theme.Count(); ++i)
    pixels += int64_t{theme.Item(i).Bitmap().Width()} * theme.Item(i).Bitmap().Height();
  if (pixels > MaxThemePixels)
    Fail("theme", "the pictures hold " + std::to_string(pixels) +
                      " pixels together, more than the player reads (" + std::to_string(MaxThemePixels) +
                      ")");
  TMemoryStream stream;
  try {
    theme.SaveThemeStream(stream);
  } catch (const kv::Exception& e) {
    Fail("theme", e.what());
  }
  p.SkinData = std::move(stream);
}

// ---- skins, buttons, clock displays and banners

class TSkinReader {
public:
  TSkinReader(const TAssets& assets, TJigsawProject2& project, const TContext& context)
      : Assets(assets), P(project), Context(context) {}

  void ReadButtons(const json& v) {
    Array(v, "buttons");
    TIds scriptIds("button script");
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string key = Index("buttons", i);
      const TObject o(
          v[i], key,
          {"id", "action", "left", "top", "width", "height", "normal", "hot", "pressed", "script"});
      auto button = std::make_unique<TImageButton>();
      button->ID = static_cast<uint32_t>(Integer(o.Need("id"), o.Key("id"), 1, kInt32Max));
      if (ButtonKeys.contains(button->ID))
        Fail(o.Key("id"), std::to_string(button->ID) + " is already the id of " + ButtonKeys[button->ID]);
      ButtonKeys[button->ID] = key;
      button->Action = Command(o.Need("action"), o.Key("action"));

      std::array<TDecodedPicture, 3> pictures;
      const char* states[] = {"normal", "hot", "pressed"};
      for (std::size_t s = 0; s < 3; ++s)
        pictures[s] = Assets.ReadPicture(o.Need(states[s]), o.Key(states[s]));
      const TRectangle r = ReadRectangle(o, false, kMaxButtonSize, {pictures[0].Width, pictures[0].Height});
      if (r.Width > kMaxButtonSize || r.Height > kMaxButtonSize)
        Fail(o.Key("normal"), "the picture (" + std::to_string(r.Width) + "x" + std::to_string(r.Height) +
                                  ") is larger than a button may be (" + std::to_string(kMaxButtonSize) +
                                  "x" + std::to_string(kMaxButtonSize) + ")");
      button->Left = static_cast<int32_t>(r.Left);
      button->Top = static_cast<int32_t>(r.Top);
      button->Width = static_cast<int32_t>(r.Width);
      button->Height = static_cast<int32_t>(r.Height);
      for (std::size_t s = 0; s < 3; ++s) {
        if (pictures[s].Width > button->Width || pictures[s].Height > button->Height)
          Fail(o.Key(states[s]), "the picture (" + std::to_string(pictures[s].Width) + "x" +
                                     std::to_string(pictures[s].Height) + ") is larger than the button (" +
                                     std::to_string(button->Width) + "x" + std::to_string(button->Height) +
                                     ")");
        button->Images[s] = ButtonPixels(pictures[s], button->Width, button->Height);
      }
      ButtonRects[button->ID] = r;
      if (const json* script = o.Find("script"))
        ReadButtonScript(*script, o.Key("script"), *button, scriptIds);
      P.Buttons.push_back(std::move(button));
    }
  }

  void ReadSkins(const json& v) {
    Array(v, "skins");
    std::set<uint32_t> onSkin;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string key = Index("skins", i);
      const TObject o(v[i], key, {"id", "kind", "file", "playingArea", "buttons"});
      auto skin = std::make_unique<TSkinEntry>();
      skin->ID = static_cast<uint32_t>(Integer(o.Need("id"), o.Key("id"), 1, kInt32Max));
      if (SkinSizes.contains(skin->ID))
        Fail(o.Key("id"), std::to_string(skin->ID) + " is already the id of another skin");
      skin->SkinMode = 19;
      if (const json* kind = o.Find("kind"))
        skin->SkinMode = static_cast<int16_t>(Integer(*kind, o.Key("kind"), -32768, 32767));
      // The window takes the shape of the picture's non-black pixels: only a lossless picture keeps them.
      std::optional<TSize> size;
      const json* file = skin->SkinMode == 19 ? &o.Need("file") : o.Find("file");
      if (file) {
        std::string name;
        std::vector<uint8_t> bytes = Assets.Read(*file, o.Key("file"), &name);
        const TDecodedPicture picture = DecodeFile(bytes, o.Key("file"), name, true);
        size = TSize{picture.Width, picture.Height};
        skin->Data = TMemoryStream(std::move(bytes));
      }
      if (const json* area = o.Find("playingArea")) {
        const TObject a(*area, o.Key("playingArea"), {"left", "top", "width", "height"});
        const TRectangle r = ReadRectangle(a, true, 65535);
        if (!size) Fail(a.Key("left"), "a playing area needs the skin's picture (\"file\")");
        CheckWithin(r, *size, o.Key("playingArea"), "the playing area");
        skin->Area = {static_cast<int32_t>(r.Left), static_cast<int32_t>(r.Top),
                      static_cast<int32_t>(r.Width), static_cast<int32_t>(r.Height), 0};
      }
      if (const json* buttons = o.Find("buttons")) {
        const std::string buttonsKey = o.Key("buttons");
        Array(*buttons, buttonsKey);
        for (std::size_t k = 0; k < buttons->size(); ++k) {
          const std::string idKey = Index(buttonsKey, k);
          const auto id = static_cast<uint32_t>(Integer((*buttons)[k], idKey, 1, kInt32Max));
          if (!ButtonRects.contains(id)) Fail(idKey, "no button has the id " + std::to_string(id));
          if (std::find(skin->ButtonIds.begin(), skin->ButtonIds.end(), id) != skin->ButtonIds.end())
            Fail(idKey, "button " + std::to_string(id) + " is listed twice");
          if (size) CheckWithin(ButtonRects[id], *size, idKey, "button " + std::to_string(id));
          skin->ButtonIds.push_back(id);
          onSkin.insert(id);
        }
      }
      SkinSizes[skin->ID] = size;
      P.Skins.push_back(std::move(skin));
    }
    for (const auto& [id, key] : ButtonKeys)
      if (!onSkin.contains(id))
        Fail(key, "button " + std::to_string(id) + " is on no skin (list its id in a skin's \"buttons\")");
  }

  void ReadClockDisplays(const json& v) {
    Array(v, "clockDisplays");
    TIds ids("clock display");
    GiveIds(v, "clockDisplays", ids);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const TObject o(v[i], Index("clockDisplays", i),
                      {"id", "skin", "left", "top", "width", "height", "font", "seeThrough", "background"});
      auto clock = std::make_unique<TClockDisplay>();
      clock->ID = TakeId(o, ids);
      clock->SkinID = SkinId(o, true);
      const TRectangle r = ReadRectangle(o, true, 65535);
      if (const auto& size = SkinSizes[clock->SkinID]) CheckWithin(r, *size, o.Key("left"), "the clock");
      clock->Left = static_cast<int32_t>(r.Left);
      clock->Top = static_cast<int32_t>(r.Top);
      clock->Width = static_cast<int32_t>(r.Width);
      clock->Height = static_cast<int32_t>(r.Height);
      if (const json* seeThrough = o.Find("seeThrough"))
        clock->Transparent = Flag(*seeThrough, o.Key("seeThrough")) ? 1 : 0;
      if (const json* background = o.Find("background"))
        clock->Background = Colour(*background, o.Key("background"));
      if (const json* font = o.Find("font"))
        ReadFont(*font, o.Key("font"), *clock);
      else
        SetFontSize(*clock, kDefaultFontSize);
      if (clock->FontName.empty()) clock->FontName = kDefaultFontName;
      P.ClockDisplays.push_back(std::move(clock));
    }
  }

  void ReadBanners(const json& v) {
    Array(v, "banners");
    TIds containerIds("banner container");
    TIds bannerIds("banner");
    GiveIds(v, "banners", containerIds);
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].is_object() && v[i].contains("banners") && v[i]["banners"].is_array())
        GiveIds(v[i]["banners"], Index("banners", i) + ".banners", bannerIds);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string key = Index("banners", i);
      const TObject o(v[i], key, {"id", "name", "skin", "left", "top", "banners"});
      TBannerContainer& container = P.BannerContainers.Add(P.Random());
      container.ID = TakeId(o, containerIds);
      if (const json* name = o.Find("name")) container.Name = Text(*name, o.Key("name"));
      container.SkinID = SkinId(o, false);
      // Only a skin gives the banners a place; without one the player shows them in a strip of its own.
      for (const auto& [key, field] :
           {std::pair{"left", &container.Left}, std::pair{"top", &container.Top}}) {
        const json* value = container.SkinID != 0 ? &o.Need(key) : o.Find(key);
        if (value) *field = static_cast<int32_t>(Integer(*value, o.Key(key), 0, 65535));
      }
      const json& banners = Array(o.Need("banners"), o.Key("banners"));
      if (banners.empty()) Fail(o.Key("banners"), "must hold at least one banner");
      for (std::size_t k = 0; k < banners.size(); ++k)
        container.AddBanner(&ReadBanner(banners[k], Index(o.Key("banners"), k), bannerIds));
      if (container.SkinID != 0)
        if (const auto& size = SkinSizes[container.SkinID])
          CheckWithin({container.Left, container.Top, container.Width(), container.Height()}, *size, key,
                      "the largest banner");
    }
  }

private:
  static constexpr const char* kDefaultFontName = "Arial";
  static constexpr int32_t kDefaultFontSize = 12;

  static void CheckWithin(const TRectangle& r, TSize skin, const std::string& key, const std::string& what) {
    if (!r.Within(skin))
      Fail(key, what + " (" + r.Describe() + ") reaches outside the skin's picture (" +
                    std::to_string(skin.Width) + "x" + std::to_string(skin.Height) + ")");
  }

  // The raw 32-bit pixels of a button's state, as large as the button; a smaller picture lies at its top left
  // and the rest is see-through.
  static TMemoryStream ButtonPixels(const TDecodedPicture& picture, int32_t width, int32_t height) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (int32_t y = 0; y < picture.Height; ++y)
      for (int32_t x = 0; x < picture.Width; ++x) {
        const uint32_t pixel = picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x];
        uint8_t* out = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
        for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(pixel >> (8 * b));
      }
    return TMemoryStream(std::move(bytes));
  }

  // The player runs the button's action with the script's parameters: the script's command is the action.
  void ReadButtonScript(const json& v, const std::string& key, const TImageButton& button, TIds& ids) {
    if (!v.is_object()) Fail(key, "must be an object");
    json script = v;
    if (!script.contains("command")) script["command"] = button.Action;
    const TObject o(script, key, {"command", "parameters"});
    auto entry = std::make_unique<TButtonScript>();
    entry->ID = ids.Draw();
    entry->OwnerID = button.ID;
    if (Command(o.Need("command"), o.Key("command")) != button.Action)
      Fail(o.Key("command"), "must be the button's action (" + std::to_string(button.Action) + ")");
    ReadScript(o, entry->Script, true, Context);
    P.ButtonScripts.push_back(std::move(entry));
  }

  uint32_t SkinId(const TObject& o, bool required) {
    const json* skin = required ? &o.Need("skin") : o.Find("skin");
    if (!skin) return 0;
    const auto id = static_cast<uint32_t>(Integer(*skin, o.Key("skin"), required ? 1 : 0, kInt32Max));
    if (id != 0 && !SkinSizes.contains(id)) Fail(o.Key("skin"), "no skin has the id " + std::to_string(id));
    return id;
  }

  // Point sizes at the screen's 96 pixels an inch give the font's pixel height (negative: without leading).
  static void SetFontSize(TClockDisplay& clock, int32_t size) {
    clock.FontSize = size;
    clock.FontHeight = -((size * 96 + 36) / 72);
  }

  static void ReadFont(const json& v, const std::string& key, TClockDisplay& clock) {
    const TObject o(v, key, {"family", "size", "color", "bold", "italic", "underline"});
    if (const json* family = o.Find("family")) {
      clock.FontName = Text(*family, o.Key("family"));
      if (clock.FontName.empty()) Fail(o.Key("family"), "must not be empty");
    }
    const json* size = o.Find("size");
    SetFontSize(clock, size ? static_cast<int32_t>(Integer(*size, o.Key("size"), 1, 500)) : kDefaultFontSize);
    if (const json* colour = o.Find("color")) clock.FontColor = Colour(*colour, o.Key("color"));
    uint8_t bit = 1;
    for (const char* style : {"bold", "italic", "underline"}) {
      if (const json* flag = o.Find(style))
        if (Flag(*flag, o.Key(style))) clock.FontStyle |= bit;
      bit = static_cast<uint8_t>(bit << 1);
    }
  }

  TBanner& ReadBanner(const json& v, const std::string& key, TIds& ids) {
    const TObject o(v, key, {"id", "name", "file", "interval", "url", "script"});
    std::string file;
    std::vector<uint8_t> bytes = Assets.Read(o.Need("file"), o.Key("file"), &file);
    const TDecodedPicture picture = DecodeFile(bytes, o.Key("file"), file, false);
    // A banner is a JPEG or BMP file as the player reads it; a PNG keeps every pixel as a 32-bit BMP.
    if (IsPng(bytes)) {
      TMemoryStream bmp;
      WriteBmp(bmp, picture);
      bytes = bmp.Bytes();
      Assets.Note(file, HasTransparency(picture) ? "transparency kept (stored as BMP)" : "stored as BMP");
    }
    const uint8_t type = IsJpeg(bytes) ? 0 : 1;
    const std::string name =
        o.Find("name") ? Text(*o.Find("name"), o.Key("name")) : NameFromFile(FileStem(file), o.Key("file"));
    const uint32_t id = TakeId(o, ids);
    const auto interval =
        o.Find("interval")
            ? static_cast<int32_t>(Integer(*o.Find("interval"), o.Key("interval"), 1, kInt32Max))
            : kDefaultInterval;
    const std::string url = o.Find("url") ? OneLine(*o.Find("url"), o.Key("url")) : std::string();
    const int32_t click = o.Find("script") ? BannerCommand(*o.Find("script"), o.Key("script"), url) : 0;

    TBanner& banner = P.Banners.Add(P.Random());
    banner.ID = id;
    banner.Name = name;
    banner.URL = url;
    banner.Interval = interval;
    banner.TypeData = type;
    banner.Data = TMemoryStream(std::move(bytes));
    banner.SetEventID(click);
    banner.ComputeSize(ReadPictureSize);
    return banner;
  }

  // A banner keeps only its command: the player runs it without parameters, but for runFileHidden, which
  // it hands the banner's URL.
  static int32_t BannerCommand(const json& v, const std::string& key, const std::string& url) {
    const TObject o(v, key, {"command", "parameters"});
    if (o.Find("parameters"))
      Fail(o.Key("parameters"), "a banner keeps no parameters (runFileHidden opens the banner's url)");
    const int32_t command = Command(o.Need("command"), o.Key("command"));
    if (command == 11 && url.empty())
      Fail(o.Key("command"), "runFileHidden opens the banner's url: give a \"url\"");
    if (command == 13 || command == 14 || command == 17)
      Fail(o.Key("command"), "needs parameters, which a banner cannot keep");
    return command;
  }

  static constexpr int32_t kDefaultInterval = 5000;

  const TAssets& Assets;
  TJigsawProject2& P;
  const TContext& Context;
  std::map<uint32_t, std::string> ButtonKeys; // button id -> its manifest entry
  std::map<uint32_t, TRectangle> ButtonRects;
  std::map<uint32_t, std::optional<TSize>> SkinSizes; // skin id -> its picture's size, if it has one
};

} // namespace

void ReadSkinParts(const TObject& top, const TAssets& assets, TJigsawProject2& project,
                   const TContext& context) {
  if (const json* theme = top.Find("theme")) ReadTheme(*theme, assets, project);
  TSkinReader reader(assets, project, context);
  const json* buttons = top.Find("buttons");
  const json* skins = top.Find("skins");
  if (buttons) {
    if (!skins) Fail("buttons", "needs \"skins\" to show the buttons on");
    reader.ReadButtons(*buttons);
  }
  if (skins) reader.ReadSkins(*skins);
  if (const json* clocks = top.Find("clockDisplays")) reader.ReadClockDisplays(*clocks);
  if (const json* banners = top.Find("banners")) reader.ReadBanners(*banners);
}

} // namespace kvtools::manifest

#include "gui/uSkinLayout.h"

#include "core/uKVErrors.h"
#include "data/uExecData.h"
#include "gui/uPictureFormat.h"

#include <algorithm>

namespace kv {

namespace {

// A button picture: raw 32-bit pixels of the button's size, as packages store them. Pixels written without
// alpha (all of them 0) are opaque.
TBitmap32 ButtonPicture(const TMemoryStream& data, int32_t width, int32_t height, uint32_t id) {
  TBitmap32 picture;
  const auto expected = static_cast<int64_t>(width) * height * 4;
  if (width <= 0 || height <= 0 || data.Size() != expected || !picture.SetSize(width, height))
    throw EImageError("The picture of the button " + std::to_string(id) + " cannot be read.");
  std::copy_n(data.Bytes().data(), static_cast<std::size_t>(expected),
              reinterpret_cast<uint8_t*>(picture.Bits()));
  TColor32* bits = picture.Bits();
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (std::all_of(bits, bits + count, [](TColor32 c) { return AlphaComponent(c) == 0; }))
    for (std::size_t i = 0; i < count; ++i) bits[i] |= 0xFF000000u;
  return picture;
}

TSkinButton MakeButton(const TJigsawProject2& project, const TImageButton& record) {
  TSkinButton button;
  button.ID = record.ID;
  button.Action = record.Action;
  button.Bounds = {record.Left, record.Top, record.Left + record.Width, record.Top + record.Height};
  for (std::size_t i = 0; i < button.Pictures.size(); ++i)
    button.Pictures[i] = ButtonPicture(record.Images[i], record.Width, record.Height, record.ID);
  const auto script = std::find_if(project.ButtonScripts.begin(), project.ButtonScripts.end(),
                                   [&](const auto& s) { return s->OwnerID == record.ID; });
  if (script != project.ButtonScripts.end()) {
    button.Script.emplace();
    button.Script->Assign((*script)->Script);
    button.Script->ID = record.Action;
    button.OnPress = ActsOnPress(record.Action);
  }
  return button;
}

TSkinClock MakeClock(const TClockDisplay& record, const TBitmap32& skin) {
  TSkinClock clock;
  clock.ID = record.ID;
  clock.Bounds = {record.Left, record.Top, record.Left + record.Width, record.Top + record.Height};
  clock.FontColor = Color32(record.FontColor);
  clock.FontName = record.FontName;
  clock.FontSize = record.FontSize;
  clock.FontHeight = record.FontHeight;
  clock.FontStyle = record.FontStyle;
  if (record.Width <= 0 || record.Height <= 0 || !clock.Background.SetSize(record.Width, record.Height))
    return clock;
  clock.Background.Clear(Color32(record.Background));
  // See-through: the skin's own pixels under the display; outside the skin the display's colour stays.
  if (record.Transparent != 0) skin.Draw(clock.Background, -record.Left, -record.Top);
  return clock;
}

} // namespace

bool ActsOnPress(int32_t action) {
  return action == 1 || action == 9 || action == 14 || action == 15 || action == 23;
}

std::optional<TSkinLayout> BuildSkinLayout(const TJigsawProject2& project, int32_t skinIndex) {
  if (project.Skins.empty()) return std::nullopt;
  const bool inRange = skinIndex >= 0 && static_cast<std::size_t>(skinIndex) < project.Skins.size();
  const TSkinEntry& skin = *project.Skins[inRange ? static_cast<std::size_t>(skinIndex) : 0];
  if (skin.SkinMode != kvWindowShapeSkin) return std::nullopt;

  TSkinLayout layout;
  layout.SkinID = skin.ID;
  if (!skin.Data.Empty()) {
    TMemoryStream data(skin.Data.Bytes());
    if (LoadPicture(layout.Picture, data) == pkPNG || layout.Picture.Empty())
      throw EImageError("The picture of the skin " + std::to_string(skin.ID) + " cannot be read.");
    layout.Picture.SetDrawMode(dmOpaque);
    layout.Region = WindowShape(layout.Picture, clBlack);
  }
  if (skin.Area[2] != 0 && skin.Area[3] != 0)
    layout.PlayingArea =
        TRect{skin.Area[0], skin.Area[1], skin.Area[0] + skin.Area[2], skin.Area[1] + skin.Area[3]};
  for (const auto& record : project.Buttons)
    if (std::find(skin.ButtonIds.begin(), skin.ButtonIds.end(), record->ID) != skin.ButtonIds.end())
      layout.Buttons.push_back(MakeButton(project, *record));
  for (const auto& record : project.ClockDisplays)
    if (record->SkinID == skin.ID) layout.Clocks.push_back(MakeClock(*record, layout.Picture));
  return layout;
}

TPoint ClockTextPosition(const TRect& display, int32_t measuredWidth, int32_t measuredHeight) {
  return {display.Left + (display.Width() - measuredWidth) / 2,
          display.Top + (display.Height() - measuredHeight) / 2};
}

} // namespace kv

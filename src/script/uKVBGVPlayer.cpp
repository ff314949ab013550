#include "script/uKVBGVPlayer.h"

#include <algorithm>

namespace kv {

int32_t FramesPerSecond(int32_t thirdValue) {
  return thirdValue >= 1 && thirdValue <= kvbgvMaxFrameRate ? thirdValue : kvbgvDefaultFrameRate;
}

int32_t FrameDelay(int32_t thirdValue) {
  const int32_t rate = FramesPerSecond(thirdValue);
  return (1000 + rate / 2) / rate;
}

void TKVBGVPlayer::SetAnimation(const TKVBGVAnimation* animation) {
  Animation = animation;
  Next = 0;
}

void TKVBGVPlayer::Rewind() {
  Depths.fill(NoObject);
  Next = 0;
  Target->SetSize(Animation->Width, Animation->Height);
  Target->Clear(0);
}

bool TKVBGVPlayer::Step() {
  const TKVBGVTagList& items = Animation->Items;
  while (Next < items.size()) {
    const TKVBGVBaseItem& item = *items[Next++];
    if (const auto* place = dynamic_cast<const TKVBGVPlaceObject*>(&item)) {
      Depths[place->Depth] = place->SourceObjectID;
    } else if (item.TypeID() == kvbgvShowFrame) {
      RenderFrame();
      return true;
    }
  }
  return false;
}

void TKVBGVPlayer::Play() {
  if (!Target) return;
  if (!Animation) {
    Target->SetSize(0, 0);
    return;
  }
  Rewind();
  while (Step()) {
  }
}

void TKVBGVPlayer::RenderFrame() {
  if (!Animation || !Target) return;
  Target->BeginUpdate();
  for (const int32_t id : Depths) {
    if (id == NoObject) continue;
    if (const TKVBGVShape* shape = Animation->LastShape(id)) DrawShape(*shape);
  }
  Target->Changed();
  Target->EndUpdate();
}

void TKVBGVPlayer::DrawShape(const TKVBGVShape& shape) {
  if (shape.FillID == TKVBGVShape::SolidFill) {
    shape.Outline.DrawFill(*Target, SetAlpha(shape.FillColor, shape.Alpha));
    return;
  }
  const TKVBGVBitmapItem* bitmap = Animation->LastBitmap(shape.FillID);
  if (!bitmap || bitmap->Picture.Empty()) return;
  TBitmap32 pattern(bitmap->Picture);
  pattern.SetMasterAlpha(shape.Alpha);
  pattern.SetDrawMode(dmBlend);
  shape.Outline.DrawFill(*Target, TBitmapPolygonFiller(&pattern));
}

TKVBGVFramePlayer::TKVBGVFramePlayer(const TKVBGVAnimation& animation, bool closeOnInput)
    : Frames(animation.FrameCount()), CloseOnInput(closeOnInput) {
  SetAnimation(&animation);
}

int32_t TKVBGVFramePlayer::FrameWidth() const {
  return std::max(Animation->Width, 0);
}

int32_t TKVBGVFramePlayer::FrameHeight() const {
  return std::max(Animation->Height, 0);
}

int32_t TKVBGVFramePlayer::FrameDelay() const {
  return kv::FrameDelay(Animation->ThirdValue);
}

void TKVBGVFramePlayer::DrawFrame(int32_t frame, TBitmap32& surface) {
  if (Target != &surface || frame < Drawn) {
    SetTarget(&surface);
    Rewind();
    Drawn = 0;
  }
  while (Drawn <= frame && Step()) ++Drawn;
}

} // namespace kv

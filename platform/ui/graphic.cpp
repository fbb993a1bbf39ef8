#include "platform/ui/graphic.h"

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ui {

RectTransform* Graphic::rectTransform() const { return rectOf(sceneObject()); }

namespace {

float canvasPixelsPerUnit(const Graphic& g) {
  const RectTransform* rt = g.rectTransform();
  const Canvas* c = rt ? rt->rootCanvas() : nullptr;
  return c ? c->referencePixelsPerUnit() : 100.f;
}

void setFixedSize(RectTransform& rt, math::Vec2 size) {
  rt.setAnchorMax(rt.anchorMin());
  rt.setSizeDelta(size);
}

}  // namespace

math::Vec2 Image::preferredSize() const {
  if (!sprite_) return {0.f, 0.f};
  const float ppu = sprite_->pixelsPerUnit > 0.f ? sprite_->pixelsPerUnit : 100.f;
  return sprite_->size * (canvasPixelsPerUnit(*this) / ppu);
}

void Image::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (!sprite_ || !rt) return;
  setFixedSize(*rt, preferredSize());
}

math::Rect Image::drawRect() const {
  const RectTransform* rt = rectTransform();
  if (!rt) return {};
  math::Rect r = rt->rect();
  if (!preserveAspect_ || !sprite_ || sprite_->size.x <= 0.f || sprite_->size.y <= 0.f || r.height <= 0.f) return r;
  const float spriteRatio = sprite_->size.x / sprite_->size.y;
  const float rectRatio = r.width / r.height;
  const math::Vec2 pivot = rt->pivot();
  if (rectRatio > spriteRatio) {
    const float w = r.height * spriteRatio;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  } else {
    const float h = r.width / spriteRatio;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  }
  return r;
}

math::Vec2 RawImage::preferredSize() const {
  if (!texture_) return {0.f, 0.f};
  return {static_cast<float>(texture_->width) * uvRect_.width, static_cast<float>(texture_->height) * uvRect_.height};
}

void RawImage::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (!texture_ || !rt) return;
  setFixedSize(*rt, preferredSize());
}

}  // namespace ui

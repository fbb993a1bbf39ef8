/*
 * Computes the natural sizes and drawn areas of images, and stores run-time texture pixels. For an
 * image, the local rectangle is first fitted to the sprite's aspect ratio and then cut by a linear
 * fill, while spriteFraction() gives the matching cut of the sprite. Texture pixels are written
 * directly or produced on demand by the draw callback, with revision numbers deciding when that
 * callback runs.
 */
#include "platform/ui/graphic.h"

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace ui {

RectTransform* Graphic::rectTransform() const { return rectOf(sceneObject()); }

namespace {

float canvasPixelsPerUnit(const Graphic& g) {
  const RectTransform* rt = g.rectTransform();
  const Canvas* c = rt ? rt->rootCanvas() : nullptr;
  return c ? c->referencePixelsPerUnit() : 100.f;
}

void setFixedSize(RectTransform& rt, math::Vec2 size) {
  // Equal anchors span no distance, so sizeDelta alone becomes the rectangle's size.
  rt.setAnchorMax(rt.anchorMin());
  rt.setSizeDelta(size);
}

}  // namespace

math::Vec2 Image::preferredSize() const {
  if (!sprite_) return {0.f, 0.f};
  const float ppu = sprite_->pixelsPerUnit > 0.f ? sprite_->pixelsPerUnit : 100.f;
  // A 200 pixel sprite at 200 pixels per unit on a canvas with 100 gives 100 canvas units.
  return sprite_->size * (canvasPixelsPerUnit(*this) / ppu);
}

void Image::setNativeSize() {
  RectTransform* rt = rectTransform();
  if (!sprite_ || !rt) return;
  setFixedSize(*rt, preferredSize());
}

std::shared_ptr<Texture> Texture::make(std::string name, int width, int height) {
  auto t = std::make_shared<Texture>();
  t->name = std::move(name);
  t->width = std::max(1, width);
  t->height = std::max(1, height);
  t->rgba_.assign(static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4, 0);
  return t;
}

math::Color Texture::at(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  // The index may have wrapped for negative coordinates, so it is used only after this test. The
  // last condition covers a texture whose size fields are set but whose pixels are not yet
  // allocated.
  if (x < 0 || y < 0 || x >= width || y >= height || i + 4 > rgba_.size()) return math::Color::clear();
  return {rgba_[i] / 255.f, rgba_[i + 1] / 255.f, rgba_[i + 2] / 255.f, rgba_[i + 3] / 255.f};
}

void Texture::set(int x, int y, const math::Color& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  // A texture built field by field gets its pixels with the first one set.
  if (rgba_.size() != count) rgba_.resize(count, 0);
  std::uint8_t* p = rgba_.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  p[0] = toByte(c.r), p[1] = toByte(c.g), p[2] = toByte(c.b), p[3] = toByte(c.a);
}

void Texture::setPixel(int x, int y, const math::Color& c) {
  // Tested here as well as in set(), so that a write outside the texture leaves the revision
  // alone.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  set(x, y, c);
  ++revision;
}

void Texture::ensurePixels() const {
  // Both counters start at 0, so a new callback first runs after the owner bumps the revision.
  if (!draw || drawnRevision == revision) return;
  // Textures are made mutable (make()); the pixels are a cache of what `draw` describes.
  auto& self = const_cast<Texture&>(*this);
  self.draw(self);
  // Taken after the callback, so revision bumps made by setPixel() while drawing count as already
  // drawn.
  drawnRevision = revision;
}

void Image::setFillAmount(float v) {
  // Infinities are ignored too, not clamped.
  if (std::isfinite(v)) fillAmount_ = std::clamp(v, 0.f, 1.f);
}

namespace {
bool isLinearFill(const Image& image) {
  return image.type() == Image::Type::Filled &&
         (image.fillMethod() == Image::FillMethod::Horizontal || image.fillMethod() == Image::FillMethod::Vertical);
}
}  // namespace

math::Rect Image::drawRect() const {
  const RectTransform* rt = rectTransform();
  return rt ? drawRectIn(rt->rect(), rt->pivot()) : math::Rect{};
}

math::Rect Image::drawRectIn(const math::Rect& rect, math::Vec2 pivot) const {
  // The aspect fit comes first, so the fill amount is a share of the fitted picture, not of the
  // whole rectangle.
  math::Rect r = aspectRect(rect, pivot);
  if (!isLinearFill(*this)) return r;
  if (fillMethod_ == FillMethod::Horizontal) {
    const float w = r.width * fillAmount_;
    // Origin 1 keeps the right edge fixed: width 200 at amount 0.25 leaves 50 units, starting 150
    // further right.
    if (fillOrigin_ == 1) r.x += r.width - w;
    r.width = w;
  } else {
    const float h = r.height * fillAmount_;
    if (fillOrigin_ == 1) r.y += r.height - h;
    r.height = h;
  }
  return r;
}

math::Rect Image::spriteFraction() const {
  math::Rect f{0.f, 0.f, 1.f, 1.f};
  // Must cut the same share from the same side as drawRectIn(), or the visible part would look
  // squeezed or shifted.
  if (!isLinearFill(*this)) return f;
  if (fillMethod_ == FillMethod::Horizontal) {
    f.width = fillAmount_;
    if (fillOrigin_ == 1) f.x = 1.f - fillAmount_;
  } else {
    f.height = fillAmount_;
    if (fillOrigin_ == 1) f.y = 1.f - fillAmount_;
  }
  return f;
}

math::Rect Image::aspectRect(math::Rect r, math::Vec2 pivot) const {
  if (!preserveAspect_ || !sprite_ || sprite_->size.x <= 0.f || sprite_->size.y <= 0.f || r.height <= 0.f) return r;
  const float spriteRatio = sprite_->size.x / sprite_->size.y;
  const float rectRatio = r.width / r.height;
  // A 100 x 50 sprite (ratio 2) in a 300 x 100 rectangle (ratio 3) becomes 200 wide; pivot 0.5
  // moves it right by half of the spare 100.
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

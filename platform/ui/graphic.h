#pragma once
// Graphics: the drawable parts of the UI. Each sits on an object with a RectTransform, has a
// colour and can be a target of pointer hits. A graphic takes pointer hits whenever it is
// active, enabled and a raycast target, even when fully transparent.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/ui/part.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ui {

class RectTransform;

struct Texture;

// A picture cut from a texture, as sprites are named in resources and themes.
struct Sprite {
  std::string name;
  math::Vec2 size{0.f, 0.f};  // in pixels
  float pixelsPerUnit = 100.f;
  math::Vec2 pivot{0.f, 0.f};             // in pixels from the lower-left corner
  math::Vec4 border{0.f, 0.f, 0.f, 0.f};  // left, bottom, right, top in pixels (nine-slicing)
  std::string texture;                    // the texture it is cut from; empty: its own name
  // Where in the texture, in pixels; empty: the whole texture.
  math::Rect textureRect{};
  // A texture made at run time; when set, it is used instead of looking `texture` up.
  std::shared_ptr<const Texture> sourceTexture;

  // The pivot as a fraction of the size ((0.5, 0.5) for a sprite without a size).
  math::Vec2 normalizedPivot() const {
    return {size.x > 0.f ? pivot.x / size.x : 0.5f, size.y > 0.f ? pivot.y / size.y : 0.5f};
  }
};

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  unsigned revision = 0;
  bool bilinear = true;    // false: nearest pixel
  bool clampEdges = true;  // false: repeat
  // Pixels drawn only when someone reads them (a clip's frame, dear to draw and often seen
  // by no one): the owner sets `draw` and bumps `revision` when the picture changes; readers
  // call ensurePixels() before reading the pixels, which draws once per revision.
  std::function<void(Texture&)> draw;
  mutable unsigned drawnRevision = 0;

  // A texture of the given size with every pixel transparent black; sizes below 1 become 1.
  static std::shared_ptr<Texture> make(std::string name, int width, int height);
  // A colour channel as a texture stores it: clamped to [0, 1] and rounded to the nearest of
  // 256 levels; not a number stores 0.
  static std::uint8_t toByte(float v) {
    return v > 0.f ? static_cast<std::uint8_t>(std::min(v, 1.f) * 255.f + 0.5f) : std::uint8_t{0};
  }

  // Whether the texture holds pixels made at run time (a texture a renderer loads by name
  // holds none).
  bool hasPixels() const { return !rgba_.empty(); }
  // The pixel as stored (every channel a multiple of 1/255); outside the texture or
  // without pixels: transparent black.
  math::Color at(int x, int y) const;
  // Stores a pixel, each channel through toByte() (outside the texture: nothing); bump
  // `revision` after the changes.
  void set(int x, int y, const math::Color& c);
  // set() and a revision bump (outside the texture: nothing).
  void setPixel(int x, int y, const math::Color& c);
  // The stored pixels, RGBA bytes row by row from the bottom (width x height x 4), or none.
  std::span<const std::uint8_t> rgba() const { return rgba_; }
  std::span<std::uint8_t> rgba() { return rgba_; }
  // Brings the pixels up to `revision` through `draw` (nothing without one).
  void ensurePixels() const;

 private:
  std::vector<std::uint8_t> rgba_;
};

enum class GraphicKind { Image, RawImage, Label, Other };

class Graphic : public Part {
 public:
  PartKind partKind() const final { return PartKind::Graphic; }
  virtual GraphicKind graphicKind() const { return GraphicKind::Other; }
  const math::Color& color() const { return color_; }
  void setColor(const math::Color& c) { color_ = c; }
  float alpha() const { return color_.a; }
  void setAlpha(float a) { color_.a = a; }

  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool v) { setHitSetting(raycastTarget_, v); }

  RectTransform* rectTransform() const;

  // The size the graphic would like for itself (layout and setNativeSize); 0 when none.
  virtual math::Vec2 preferredSize() const { return {0.f, 0.f}; }

 private:
  math::Color color_ = math::Color::white();
  bool raycastTarget_ = true;
};

class Image : public Graphic {
 public:
  GraphicKind graphicKind() const override { return GraphicKind::Image; }
  // Simple: the sprite stretched over the rectangle; Sliced: nine-sliced by the sprite's
  // border; Filled: only a part shown, by fill method, origin and amount (a linear fill of a
  // sprite with a border is nine-sliced into the filled part, keeping its rounded ends).
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // Origins of the linear fills: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top.
  // Radial fills: the corner or edge the renderer starts from (0 to 3).

  Type type() const { return type_; }
  void setType(Type t) { type_ = t; }
  FillMethod fillMethod() const { return fillMethod_; }
  void setFillMethod(FillMethod m) { fillMethod_ = m; }
  int fillOrigin() const { return fillOrigin_; }
  void setFillOrigin(int o) { fillOrigin_ = o; }
  bool fillClockwise() const { return fillClockwise_; }
  void setFillClockwise(bool v) { fillClockwise_ = v; }
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float v);  // clamped to [0, 1]; not a number: ignored

  const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool v) { preserveAspect_ = v; }

  // The sprite's size in canvas units; 0 without a sprite.
  math::Vec2 preferredSize() const override;
  // Sizes the rectangle to the sprite (anchors collapse to the lower anchor, as a fixed size
  // needs). Nothing happens without a sprite.
  void setNativeSize();
  // The part of the local rectangle the picture covers: smaller when preserving the
  // sprite's aspect ratio (placed by the pivot's share of the spare room), and cut to the
  // fill amount for horizontal and vertical fills.
  math::Rect drawRect() const;
  // The same for a given local rectangle and pivot (what the draw list already knows).
  math::Rect drawRectIn(const math::Rect& rect, math::Vec2 pivot) const;
  // The part of the sprite shown, as fractions of it: all of it but for linear fills.
  math::Rect spriteFraction() const;

 private:
  math::Rect aspectRect(math::Rect r, math::Vec2 pivot) const;

  std::shared_ptr<const Sprite> sprite_;
  bool preserveAspect_ = false;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float fillAmount_ = 1.f;
};

class RawImage : public Graphic {
 public:
  GraphicKind graphicKind() const override { return GraphicKind::RawImage; }
  const std::shared_ptr<const Texture>& texture() const { return texture_; }
  void setTexture(std::shared_ptr<const Texture> texture) { texture_ = std::move(texture); }
  // The part of the texture shown, in texture fractions.
  const math::Rect& uvRect() const { return uvRect_; }
  void setUvRect(const math::Rect& r) { uvRect_ = r; }

  // The shown part of the texture in pixels; 0 without a texture.
  math::Vec2 preferredSize() const override;
  void setNativeSize();

 private:
  std::shared_ptr<const Texture> texture_;
  math::Rect uvRect_{0.f, 0.f, 1.f, 1.f};
};

}  // namespace ui

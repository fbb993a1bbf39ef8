#pragma once
// Graphics: the drawable parts of the UI. Each sits on an object with a RectTransform, has a
// colour and can be a target of pointer hits. A graphic takes pointer hits whenever it is
// active, enabled and a raycast target, even when fully transparent.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"

#include <memory>
#include <string>

namespace ui {

class RectTransform;

// A picture cut from a texture, as sprites are named in resources and themes.
struct Sprite {
  std::string name;
  math::Vec2 size{0.f, 0.f};  // in pixels
  float pixelsPerUnit = 100.f;
  math::Vec4 border{0.f, 0.f, 0.f, 0.f};  // left, bottom, right, top in pixels (nine-slicing)
  std::string texture;                    // the texture it is cut from; empty: its own name
};

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
};

class Graphic : public engine::Behaviour {
 public:
  const math::Color& color() const { return color_; }
  void setColor(const math::Color& c) { color_ = c; }
  float alpha() const { return color_.a; }
  void setAlpha(float a) { color_.a = a; }

  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool v) { raycastTarget_ = v; }

  RectTransform* rectTransform() const;

  // The size the graphic would like for itself (layout and setNativeSize); 0 when none.
  virtual math::Vec2 preferredSize() const { return {0.f, 0.f}; }

 private:
  math::Color color_ = math::Color::white();
  bool raycastTarget_ = true;
};

class Image : public Graphic {
 public:
  const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
  bool preserveAspect() const { return preserveAspect_; }
  void setPreserveAspect(bool v) { preserveAspect_ = v; }

  // The sprite's size in canvas units; 0 without a sprite.
  math::Vec2 preferredSize() const override;
  // Sizes the rectangle to the sprite (anchors collapse to the lower anchor, as a fixed size
  // needs). Nothing happens without a sprite.
  void setNativeSize();
  // The part of the local rectangle the picture covers (smaller when preserving the
  // sprite's aspect ratio, centred on the pivot's share of the rectangle).
  math::Rect drawRect() const;

 private:
  std::shared_ptr<const Sprite> sprite_;
  bool preserveAspect_ = false;
};

class RawImage : public Graphic {
 public:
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

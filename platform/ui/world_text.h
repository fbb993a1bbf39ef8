#pragma once
// Rich text in the 3D scene: the same markup, fonts and layout as a UI label, laid out in a
// rectangle of the object's local x-y plane (world units), centred on the object unless the
// pivot says otherwise. A renderer draws layout() with the object's world transform.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_properties.h"

#include <memory>
#include <string>

namespace ui {

class WorldText : public engine::Behaviour, public TextProperties {
 public:
  const math::Color& color() const { return settings_.color; }
  void setColor(const math::Color& c) { settings_.color = c; }

  // The text box in local units and where the object's origin sits in it (fractions).
  math::Vec2 size() const { return size_; }
  void setSize(math::Vec2 s) { size_ = s; }
  math::Vec2 pivot() const { return pivot_; }
  void setPivot(math::Vec2 p) { pivot_ = p; }
  math::Rect rect() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

  // Laid out again only when something above changed.
  const TextLayout& layout() const;

 private:
  math::Vec2 size_{20.f, 5.f};
  math::Vec2 pivot_{0.5f, 0.5f};

  mutable TextLayoutCache cache_;
};

}  // namespace ui

#pragma once
// Rich text in the 3D scene: the same markup, fonts and layout as a UI label, laid out in a
// rectangle of the object's local x-y plane (world units), centred on the object unless the
// pivot says otherwise. A renderer draws layout() with the object's world transform.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"

#include <memory>
#include <string>

namespace ui {

class WorldText : public engine::Behaviour {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  bool richText() const { return richText_; }
  void setRichText(bool v) { richText_ = v; }
  const math::Color& color() const { return settings_.color; }
  void setColor(const math::Color& c) { settings_.color = c; }

  const std::shared_ptr<const Font>& font() const { return font_; }
  void setFont(std::shared_ptr<const Font> font) { font_ = std::move(font); }
  const std::shared_ptr<const FontMaterial>& fontMaterial() const { return material_; }
  void setFontMaterial(std::shared_ptr<const FontMaterial> m) { material_ = std::move(m); }

  float fontSize() const { return settings_.fontSize; }
  void setFontSize(float v) { settings_.fontSize = v; }
  bool autoSize() const { return settings_.autoSize; }
  void setAutoSize(bool v) { settings_.autoSize = v; }
  float fontSizeMin() const { return settings_.fontSizeMin; }
  void setFontSizeMin(float v) { settings_.fontSizeMin = v; }
  float fontSizeMax() const { return settings_.fontSizeMax; }
  void setFontSizeMax(float v) { settings_.fontSizeMax = v; }
  const TextAlignment& alignment() const { return settings_.alignment; }
  void setAlignment(TextAlignment a) { settings_.alignment = a; }
  bool wordWrap() const { return settings_.wordWrap; }
  void setWordWrap(bool v) { settings_.wordWrap = v; }

  // The text box in local units and where the object's origin sits in it (fractions).
  math::Vec2 size() const { return size_; }
  void setSize(math::Vec2 s) { size_ = s; }
  math::Vec2 pivot() const { return pivot_; }
  void setPivot(math::Vec2 p) { pivot_ = p; }
  math::Rect rect() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

  // Laid out again only when something above changed.
  const TextLayout& layout() const;

 private:
  std::string text_;
  bool richText_ = true;
  std::shared_ptr<const Font> font_;
  std::shared_ptr<const FontMaterial> material_;
  TextSettings settings_;
  math::Vec2 size_{20.f, 5.f};
  math::Vec2 pivot_{0.5f, 0.5f};

  mutable TextLayoutCache cache_;
};

}  // namespace ui

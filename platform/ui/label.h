#pragma once
// A text graphic: rich text laid out in the object's rectangle (see text_layout.h). The
// layout is computed on demand and kept until the text, a setting or the rectangle's size
// changes.
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Label : public Graphic {
 public:
  GraphicKind graphicKind() const override { return GraphicKind::Label; }
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  // Markup on (default) or shown as typed.
  bool richText() const { return richText_; }
  void setRichText(bool v) { richText_ = v; }

  // Null means the default font.
  const std::shared_ptr<const Font>& font() const { return font_; }
  void setFont(std::shared_ptr<const Font> font) { font_ = std::move(font); }
  const std::shared_ptr<const FontMaterial>& fontMaterial() const { return material_; }
  void setFontMaterial(std::shared_ptr<const FontMaterial> m) { material_ = std::move(m); }

  float fontSize() const { return settings_.fontSize; }
  void setFontSize(float size) { settings_.fontSize = size; }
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

  // The layout in the object's local space (glyph boxes, runs for a renderer, links).
  const TextLayout& layout() const;
  // The layout for a given local rectangle (what the draw list already knows).
  const TextLayout& layoutIn(const math::Rect& rect) const;
  // The size used after auto-sizing.
  float shownFontSize() const { return layout().fontSize; }
  // The link whose characters lie under a screen point, or none.
  std::optional<TextLink> linkAt(math::Vec2 screen) const;
  // Its index in layout().links, or -1.
  int linkIndexAt(math::Vec2 screen) const;

  // Widest line unwrapped, and height wrapped at the current width.
  math::Vec2 preferredSize() const override;

 private:
  TextSettings currentSettings() const;

  std::string text_;
  bool richText_ = true;
  std::shared_ptr<const Font> font_;
  std::shared_ptr<const FontMaterial> material_;
  TextSettings settings_;

  mutable TextLayoutCache cache_;
};

}  // namespace ui

#pragma once
// The text, markup switch, font and layout settings shared by UI labels and world texts.
#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"

#include <memory>
#include <string>

namespace ui {

class TextProperties {
 public:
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

 protected:
  // The settings with the default font filled in where none is set.
  TextSettings resolvedSettings() const {
    TextSettings s = settings_;
    s.font = font_ ? font_ : Font::defaultFont();
    return s;
  }

  std::string text_;
  bool richText_ = true;
  std::shared_ptr<const Font> font_;
  std::shared_ptr<const FontMaterial> material_;
  TextSettings settings_;
};

}  // namespace ui

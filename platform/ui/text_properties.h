#pragma once
// The text, markup switch, font and layout settings shared by UI labels and world texts.
#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {

class TextProperties {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ++revision_;
  }
  // Markup on (default) or shown as typed.
  bool richText() const { return richText_; }
  void setRichText(bool v) { change(richText_, v); }

  // Null means the default font.
  const std::shared_ptr<const Font>& font() const { return font_; }
  void setFont(std::shared_ptr<const Font> font) {
    if (font == font_) return;
    font_ = std::move(font);
    ++revision_;
  }
  const std::shared_ptr<const FontMaterial>& fontMaterial() const { return material_; }
  void setFontMaterial(std::shared_ptr<const FontMaterial> m) { material_ = std::move(m); }

  float fontSize() const { return settings_.fontSize; }
  void setFontSize(float size) { change(settings_.fontSize, size); }
  bool autoSize() const { return settings_.autoSize; }
  void setAutoSize(bool v) { change(settings_.autoSize, v); }
  float fontSizeMin() const { return settings_.fontSizeMin; }
  void setFontSizeMin(float v) { change(settings_.fontSizeMin, v); }
  float fontSizeMax() const { return settings_.fontSizeMax; }
  void setFontSizeMax(float v) { change(settings_.fontSizeMax, v); }
  const TextAlignment& alignment() const { return settings_.alignment; }
  void setAlignment(TextAlignment a) { change(settings_.alignment, a); }
  bool wordWrap() const { return settings_.wordWrap; }
  void setWordWrap(bool v) { change(settings_.wordWrap, v); }

  // Counts the changes of what decides the text's size (the text, markup, font and layout
  // settings; not the colour or material), so a layout can tell that it has to run again.
  std::uint64_t textRevision() const { return revision_; }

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

 private:
  template <class T>
  void change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    ++revision_;
  }

  std::uint64_t revision_ = 0;
};

}  // namespace ui

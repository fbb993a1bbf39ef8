#include "platform/ui/label.h"

#include "platform/ui/rect_transform.h"

namespace ui {

TextSettings Label::currentSettings() const {
  TextSettings s = settings_;
  s.font = font_ ? font_ : Font::defaultFont();
  s.color = color();
  return s;
}

const TextLayout& Label::layout() const {
  const RectTransform* rt = rectTransform();
  return layoutIn(rt ? rt->rect() : math::Rect{});
}

const TextLayout& Label::layoutIn(const math::Rect& rect) const {
  const TextSettings s = currentSettings();
  Cache& c = cache_;
  const bool parsedValid = c.valid && c.text == text_ && c.richText == richText_;
  if (parsedValid && c.font == s.font && c.fontSize == s.fontSize && c.min == s.fontSizeMin &&
      c.max == s.fontSizeMax && c.autoSize == s.autoSize && c.wordWrap == s.wordWrap &&
      c.alignment == s.alignment && c.color == s.color && c.rect == rect) {
    return c.layout;
  }
  if (!parsedValid) c.parsed = parseRichText(text_, richText_);
  c.text = text_;
  c.richText = richText_;
  c.font = s.font;
  c.fontSize = s.fontSize;
  c.min = s.fontSizeMin;
  c.max = s.fontSizeMax;
  c.autoSize = s.autoSize;
  c.wordWrap = s.wordWrap;
  c.alignment = s.alignment;
  c.color = s.color;
  c.rect = rect;
  c.layout = layoutText(c.parsed, s, rect);
  c.valid = true;
  return c.layout;
}

int Label::linkIndexAt(math::Vec2 screen) const {
  const RectTransform* rt = rectTransform();
  if (!rt) return -1;
  const auto local = rt->screenToLocal(screen);
  return local ? layout().linkAt(*local) : -1;
}

std::optional<TextLink> Label::linkAt(math::Vec2 screen) const {
  const int i = linkIndexAt(screen);
  if (i < 0) return std::nullopt;
  return layout().links[static_cast<size_t>(i)];
}

math::Vec2 Label::preferredSize() const {
  const RectTransform* rt = rectTransform();
  const float width = rt ? rt->rect().width : 0.f;
  return preferredTextSize(parseRichText(text_, richText_), currentSettings(), width);
}

}  // namespace ui

#include "platform/ui/world_text.h"

namespace ui {

namespace {

bool sameSettings(const TextSettings& a, const TextSettings& b) {
  return a.font == b.font && a.fontSize == b.fontSize && a.autoSize == b.autoSize && a.fontSizeMin == b.fontSizeMin &&
         a.fontSizeMax == b.fontSizeMax && a.alignment == b.alignment && a.wordWrap == b.wordWrap && a.color == b.color;
}

}  // namespace

const TextLayout& WorldText::layout() const {
  TextSettings s = settings_;
  s.font = font_ ? font_ : Font::defaultFont();
  const math::Rect r = rect();
  const bool textSame = valid_ && cachedText_ == text_ && cachedRich_ == richText_;
  if (textSame && sameSettings(s, cachedSettings_) && r == cachedRect_) return layout_;
  if (!textSame) parsed_ = parseRichText(text_, richText_);
  cachedText_ = text_;
  cachedRich_ = richText_;
  cachedSettings_ = s;
  cachedRect_ = r;
  layout_ = layoutText(parsed_, s, r);
  valid_ = true;
  return layout_;
}

}  // namespace ui

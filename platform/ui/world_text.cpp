#include "platform/ui/world_text.h"

namespace ui {

const TextLayout& WorldText::layout() const {
  TextSettings s = settings_;
  s.font = font_ ? font_ : Font::defaultFont();
  return cache_.get(text_, richText_, s, rect());
}

}  // namespace ui

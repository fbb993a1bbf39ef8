/*
 * Feeds the label's current text and box through its layout cache.
 */
#include "platform/ui/world_text.h"

namespace ui {

const TextLayout& WorldText::layout() const { return cache_.get(text_, richText_, resolvedSettings(), rect()); }

}  // namespace ui

#pragma once
// A text graphic: rich text laid out in the object's rectangle (see text_layout.h). The
// layout is computed on demand and kept until the text, a setting or the rectangle's size
// changes.
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_properties.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Label : public Graphic, public TextProperties {
 public:
  GraphicKind graphicKind() const override { return GraphicKind::Label; }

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

  mutable TextLayoutCache cache_;
};

}  // namespace ui

/*
 * Supplies a label's text and settings to the layout code and answers link and size queries.
 * Screen points are converted to local space before the cached layout is searched.
 */
#include "platform/ui/label.h"

#include "platform/ui/rect_transform.h"

namespace ui {

TextSettings Label::currentSettings() const {
  TextSettings s = resolvedSettings();
  // The graphic's own colour replaces the one in the resolved settings.
  s.color = color();
  return s;
}

const TextLayout& Label::layout() const {
  const RectTransform* rt = rectTransform();
  return layoutIn(rt ? rt->rect() : math::Rect{});
}

const TextLayout& Label::layoutIn(const math::Rect& rect) const {
  const TextSettings s = currentSettings();
  return cache_.get(text_, richText_, s, rect);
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
  // The index stays valid because layout() is asked again with nothing changed in between.
  return layout().links[static_cast<size_t>(i)];
}

math::Vec2 Label::preferredSize() const {
  const RectTransform* rt = rectTransform();
  const float width = rt ? rt->rect().width : 0.f;
  // Parses the text on each call, bypassing the layout cache.
  return preferredTextSize(parseRichText(text_, richText_), currentSettings(), width);
}

}  // namespace ui

#pragma once
// Offsets of a UI element from its anchors, one edge at a time. Left and bottom are the
// minimum offsets; right and top are the maximum offsets, negated, so that a positive value
// always moves the edge inwards.
#include "platform/ui/rect_transform.h"

namespace RectTransformExtensions {

inline void SetLeft(ui::RectTransform& element, float left) { element.setOffsetMin({left, element.offsetMin().y}); }
inline void SetRight(ui::RectTransform& element, float right) { element.setOffsetMax({-right, element.offsetMax().y}); }
inline void SetTop(ui::RectTransform& element, float top) { element.setOffsetMax({element.offsetMax().x, -top}); }
inline void SetBottom(ui::RectTransform& element, float bottom) {
  element.setOffsetMin({element.offsetMin().x, bottom});
}

}  // namespace RectTransformExtensions

#pragma once
// Boxes, rectangles and layer masks.
#include "frame/util/geometry_types.h"

#include <cstdint>
#include <span>

namespace BoundsExtensions {

// The box from the smallest minimum to the largest maximum, per axis, over all boxes.
math::Bounds GetBounds(std::span<const math::Bounds> collection);
// The box's footprint on the ground plane: minimum (min x, min z), size (size x, size z).
math::Rect ToRectXZ(const math::Bounds& box);

}  // namespace BoundsExtensions

namespace RectExtensions {

// Grows the rectangle by padding in total per axis, keeping its centre.
math::Rect AddPadding(const math::Rect& rect, math::Vec2 padding);
inline math::Rect AddPadding(const math::Rect& rect, float padding) { return AddPadding(rect, {padding, padding}); }

}  // namespace RectExtensions

namespace LayerMaskExtensions {

// mask AND (1 << (layer mod 32)), read as a signed 32-bit value, is positive; so layer 31
// never counts.
bool ContainsLayer(int32_t mask, int32_t layer);

}  // namespace LayerMaskExtensions

// One layer index, 0 to 31.
class SingleLayer {
 public:
  int32_t LayerIndex() const { return layerIndex_; }
  // A value outside 0..31 is ignored.
  void LayerIndex(int32_t value) {
    if (value >= 0 && value <= 31) layerIndex_ = value;
  }
  // 1 << index, as a signed 32-bit mask.
  int32_t Mask() const { return static_cast<int32_t>(uint32_t{1} << layerIndex_); }

 private:
  int32_t layerIndex_ = 0;
};

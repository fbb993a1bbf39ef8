/*
 * Derives boxes and rectangles by corner and size arithmetic and tests a layer through a single
 * shifted bit; no state is kept.
 */
#include "frame/util/bounds_extensions.h"

#include <cfloat>

namespace BoundsExtensions {

math::Bounds GetBounds(std::span<const math::Bounds> collection) {
  // Starts inverted, so the first box sets both corners; spans -1..1 and 3..5 on an axis give size
  // 6, centre 2.
  math::Vec3 lo{FLT_MAX}, hi{-FLT_MAX};
  for (const auto& box : collection) {
    const math::Vec3 bmin = box.min(), bmax = box.max();
    for (int i = 0; i < 3; ++i) {
      if (bmin[i] < lo[i]) lo[i] = bmin[i];
      if (bmax[i] > hi[i]) hi[i] = bmax[i];
    }
  }
  const math::Vec3 size = hi - lo;
  return {lo + size * 0.5f, size};
}

math::Rect ToRectXZ(const math::Bounds& box) {
  const math::Vec3 bmin = box.min();
  return {bmin.x, bmin.z, box.size.x, box.size.z};
}

}  // namespace BoundsExtensions

namespace RectExtensions {

math::Rect AddPadding(const math::Rect& rect, math::Vec2 padding) {
  // x 0, width 10 and padding 4 give x -2, width 14.
  return {rect.x - padding.x * 0.5f, rect.y - padding.y * 0.5f, rect.width + padding.x, rect.height + padding.y};
}

}  // namespace RectExtensions

namespace LayerMaskExtensions {

bool ContainsLayer(int32_t mask, int32_t layer) {
  // The wrap to 0..31 keeps the shift defined; layer 33 tests bit 1.
  const uint32_t bit = uint32_t{1} << (static_cast<uint32_t>(layer) & 31u);
  return static_cast<int32_t>(static_cast<uint32_t>(mask) & bit) > 0;
}

}  // namespace LayerMaskExtensions

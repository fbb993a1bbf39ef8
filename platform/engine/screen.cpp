/*
 * Holds the screen's size, density and optional safe area, refusing unusable values so that the
 * previous ones stay.
 */
#include "platform/engine/screen.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

math::Rect Screen::safeArea() const {
  if (!hasSafeArea_) return {0.f, 0.f, float(width_), float(height_)};
  return safeArea_;
}

bool Screen::setSize(int width, int height) {
  if (width < 1 || height < 1) {
    logWarning("Refused screen size {}x{}; keeping {}x{}", width, height, width_, height_);
    return false;
  }
  width_ = width;
  height_ = height;
  // The clipped area replaces the stored one, so growing the screen again does not widen it.
  if (hasSafeArea_) setSafeArea(safeArea_);  // clip to the new size
  return true;
}

bool Screen::setSafeArea(const math::Rect& area) {
  // NaN would slip through both the clamps and the emptiness test, since comparisons with it are
  // false.
  if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) || !std::isfinite(area.height)) {
    logWarning("Refused a safe area that is not finite");
    return false;
  }
  // Clipping edges rather than the width keeps the far side in place: x -20 with width 100 becomes
  // 0 with width 80.
  const float x0 = std::clamp(area.xMin(), 0.f, float(width_));
  const float y0 = std::clamp(area.yMin(), 0.f, float(height_));
  const float x1 = std::clamp(area.xMax(), 0.f, float(width_));
  const float y1 = std::clamp(area.yMax(), 0.f, float(height_));
  if (x1 <= x0 || y1 <= y0) {
    logWarning("Refused an empty safe area ({}, {}, {}, {})", area.x, area.y, area.width, area.height);
    return false;
  }
  safeArea_ = {x0, y0, x1 - x0, y1 - y0};
  hasSafeArea_ = true;
  return true;
}

void Screen::setDpi(float dpi) {
  if (std::isfinite(dpi) && dpi > 0.f) dpi_ = dpi;
}

}  // namespace engine

/*
 * Scales each channel's distance from a weighted grey, which itself stays put because the weights
 * sum to 1.
 */
#include "frame/util/color_extension.h"

namespace ColorExtension {

math::Color Saturation(math::Color c, float saturation) {
  const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return {grey + (c.r - grey) * saturation, grey + (c.g - grey) * saturation, grey + (c.b - grey) * saturation, c.a};
}

}  // namespace ColorExtension

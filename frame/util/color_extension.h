#pragma once
// Colour channel edits. Every function returns a new colour; channels are not clamped.
#include "platform/math/math.h"

namespace ColorExtension {

inline math::Color WithR(math::Color c, float r) { return {r, c.g, c.b, c.a}; }
inline math::Color WithG(math::Color c, float g) { return {c.r, g, c.b, c.a}; }
inline math::Color WithB(math::Color c, float b) { return {c.r, c.g, b, c.a}; }
inline math::Color WithA(math::Color c, float a) { return {c.r, c.g, c.b, a}; }

// Moves r, g and b away from (factor > 1) or towards (factor < 1) their luminance grey
// 0.3 r + 0.59 g + 0.11 b; 0 gives the grey, 1 the colour itself. Alpha is kept.
math::Color Saturation(math::Color c, float saturation);

}  // namespace ColorExtension

#pragma once
// The app's palette: the colours that the templates built in code share. The theme's own
// colours (popups, switches, banners) come from the theme configuration; these are the
// fixed ones around them.
#include "platform/math/math.h"

namespace UiPalette {

inline constexpr math::Color kWhite{1.f, 1.f, 1.f, 1.f};
// The text and outlines of the hosted game's and the meta layer's panels.
inline constexpr math::Color kInk{0.16f, 0.18f, 0.3f, 1.f};
// The app's own screens and its logo: a warmer, darker ink and the two brand colours.
inline constexpr math::Color kBrandInk{0.18f, 0.165f, 0.24f, 1.f};
inline constexpr math::Color kBrandOrange{1.f, 0.478f, 0.27f, 1.f};
inline constexpr math::Color kBrandTeal{0.3f, 0.72f, 0.66f, 1.f};
// Rewards and progress.
inline constexpr math::Color kGold{1.f, 0.8f, 0.22f, 1.f};
inline constexpr math::Color kGreen{0.2f, 0.72f, 0.38f, 1.f};

}  // namespace UiPalette

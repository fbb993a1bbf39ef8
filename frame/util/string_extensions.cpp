/*
 * Wraps text in a colour tag for the label renderer. The named colours pass byte values through
 * Rgb255, which turns them into a 0..1 colour for Colorize; Colorize turns the channels back into
 * bytes with Channel and prints them as two hex digits. The text goes in unchanged.
 */
#include "frame/util/string_extensions.h"

#include <fmt/format.h>

#include <cfenv>
#include <cmath>

namespace StringExtensions {

namespace {

// For example 0.5 scales to 127.5 and gives 128. NaN is caught first because it would slip past
// both range checks, and the range checks come before the cast because converting an out-of-range
// float to int is undefined.
int Channel(float v) {
  const float scaled = v * 255.f;
  if (std::isnan(scaled)) return 0;
  // nearbyint follows the current rounding mode; the default is to nearest, halves to even.
  const float rounded = std::nearbyint(scaled);
  if (rounded <= 0.f) return 0;
  if (rounded >= 255.f) return 255;
  return static_cast<int>(rounded);
}

// Dividing by 255 may leave a tiny error, which the rounding in Channel removes: 128 comes back as
// 128, printed as 80.
std::string Rgb255(std::string_view s, int r, int g, int b) {
  return Colorize(s, math::Color(r / 255.f, g / 255.f, b / 255.f, 1.f));
}

}  // namespace

std::string Colorize(std::string_view s, math::Color color) {
  return fmt::format("<color=#{:02X}{:02X}{:02X}>{}</color>", Channel(color.r), Channel(color.g), Channel(color.b), s);
}

std::string Red(std::string_view s) { return Rgb255(s, 255, 0, 0); }
std::string Yellow(std::string_view s) { return Rgb255(s, 255, 235, 4); }
std::string Green(std::string_view s) { return Rgb255(s, 0, 255, 0); }
std::string Magenta(std::string_view s) { return Rgb255(s, 255, 0, 255); }
std::string Blue(std::string_view s) { return Rgb255(s, 0, 0, 255); }
std::string Cyan(std::string_view s) { return Rgb255(s, 0, 255, 255); }
std::string White(std::string_view s) { return Rgb255(s, 255, 255, 255); }
std::string Gray(std::string_view s) { return Rgb255(s, 128, 128, 128); }
std::string Black(std::string_view s) { return Rgb255(s, 0, 0, 0); }

}  // namespace StringExtensions

#pragma once
// Rich-text colouring for the label renderer: "<color=#RRGGBB>text</color>".
#include "platform/math/math.h"

#include <string>
#include <string_view>

namespace StringExtensions {

// Each channel is channel * 255 rounded to nearest (halves to even) and clamped to 0..255.
std::string Colorize(std::string_view s, math::Color color);

std::string Red(std::string_view s);
std::string Yellow(std::string_view s);
std::string Green(std::string_view s);
std::string Magenta(std::string_view s);
std::string Blue(std::string_view s);
std::string Cyan(std::string_view s);
std::string White(std::string_view s);
std::string Gray(std::string_view s);
std::string Black(std::string_view s);

}  // namespace StringExtensions

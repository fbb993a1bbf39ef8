#pragma once
// The one reader of JSON text from outside the program: assets, scripts, the remote
// configuration, stored values and server answers.
//
// Copies, comparisons, dumps and tree walks of a JSON value recurse once per level of
// nesting, so a value nested deeper than the stack allows would end the process. The reader
// therefore measures the text's nesting first (a flat scan, no recursion) and refuses a text
// deeper than the limit before any tree is built; whatever it returns is safe to walk. Every
// other fault of the text (a syntax error, a number too large for a double) is a refusal
// with a reason, never an exception.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

// The deepest nesting of arrays and objects a read accepts ("[[1]]" nests 2 deep). Far
// beyond any file of the app, far below what a recursive walk can take.
inline constexpr std::size_t kJsonMaxDepth = 64;

// The deepest nesting of arrays and objects in the text, counted without parsing it (brackets
// inside strings do not count); the scan stops once it passes `stopAbove`.
std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAbove = kJsonMaxDepth);

// The deepest nesting of arrays and objects in a value built in code, measured without
// recursion; the walk stops once it passes `stopAbove`.
std::size_t jsonDepth(const nlohmann::json& value, std::size_t stopAbove = kJsonMaxDepth);

// The value the text holds, or nullopt with the reason in `error` (when given): the text
// nests deeper than maxDepth, is not JSON, or holds a number out of a double's range.
// `callback` (optional) sees every value as nlohmann's parser callback does.
std::optional<nlohmann::json> readJson(std::string_view text, std::string* error = nullptr,
                                       std::size_t maxDepth = kJsonMaxDepth,
                                       const nlohmann::json::parser_callback_t& callback = nullptr);

// The whole text of a file of JSON; nullopt when it cannot be read or holds more than
// maxBytes (a device such as /dev/zero given as a file never ends).
inline constexpr std::size_t kJsonFileMaxBytes = 16 * 1024 * 1024;
std::optional<std::string> readTextFile(const std::filesystem::path& path, std::size_t maxBytes = kJsonFileMaxBytes);

// A JSON number as T when T can hold it, else nullopt: no conversion that would overflow
// (undefined behaviour for a float-to-integer or double-to-float cast). A fractional number
// taken as an integer is cut toward zero, as nlohmann does; booleans are not numbers here.
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) std::optional<T> jsonNumber(const nlohmann::json& value) {
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if constexpr (std::is_integral_v<T>) {
      if (v > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
    }
    return static_cast<T>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if constexpr (std::is_integral_v<T>) {
      if (!std::in_range<T>(v)) return std::nullopt;
    }
    return static_cast<T>(v);
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    if constexpr (std::is_integral_v<T>) {
      // Both bounds are exact as doubles: the least value (0 or -2^digits) and 2^digits.
      const double below = static_cast<double>(Limits::min());
      const double above = std::ldexp(1.0, Limits::digits);
      if (!(std::trunc(v) >= below && std::trunc(v) < above)) return std::nullopt;
      return static_cast<T>(v);
    } else {
      if (std::fabs(v) > static_cast<double>(Limits::max())) return std::nullopt;
      return static_cast<T>(v);
    }
  }
  return std::nullopt;
}

}  // namespace engine

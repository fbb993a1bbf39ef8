#pragma once
// Numbers as text the same way on every machine: "." as the decimal mark and "," between
// digit groups, whatever the process's locale says (std::to_chars never reads the locale).
// Analytics values and log lines use these so that a German or French device reports the
// same texts as an English one.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

namespace InvariantNumber {

namespace detail {

// Rewrites the exponent of a to_chars scientific text ("1e-05", "1e+20") to the app's
// spelling ("1E-05", "1E+20").
inline std::string WithAppExponent(std::string text) {
  const std::size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  char sign = '+';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    sign = exponent[0];
    exponent.erase(0, 1);
  }
  std::string out = std::move(mantissa);
  out += 'E';
  out += sign;
  if (exponent.size() < 2) out.append(2 - exponent.size(), '0');
  out += exponent;
  return out;
}

template <class T>
std::string Shortest(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  if (text == "-0") text = "0";
  return WithAppExponent(std::move(text));
}

}  // namespace detail

// The shortest text that reads back as the same double ("0.0123", "12.5", "3").
inline std::string Default(double value) { return detail::Shortest(value); }
// The same for a single-precision value, with the digits a float needs ("0.1", not
// "0.10000000149011612").
inline std::string Default(float value) { return detail::Shortest(value); }

// Fixed decimals with digit grouping: 1234.567 with 2 decimals gives "1,234.57".
inline std::string Grouped(double value, int decimals) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[400];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  const std::size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(whole[i]);
  }
  // "-0.00" reads as zero: no sign.
  if (negative && text.find_first_not_of("0.") == std::string::npos) negative = false;
  return (negative ? "-" : "") + grouped + fraction;
}

}  // namespace InvariantNumber

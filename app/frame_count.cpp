/*
 * Checks for digits first, because from_chars alone would accept a minus sign, then converts and
 * lets its status catch numbers too large for a long.
 */
#include "app/frame_count.h"

#include "platform/engine/io_log.h"

#include <algorithm>
#include <charconv>
#include <limits>

std::optional<long> ParseFrameCount(std::string_view text, std::string* error) {
  long value = 0;
  // all_of holds for an empty range, so empty text needs its own test.
  const bool digitsOnly =
      !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digitsOnly) {
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (status == std::errc() && end == text.data() + text.size()) return value;
  }
  if (error)
    *error = "--frames takes a decimal whole number from 0 to " + std::to_string(std::numeric_limits<long>::max()) +
             "; \"" + engine::logSafe(text, 64) + "\" is not one";
  return std::nullopt;
}

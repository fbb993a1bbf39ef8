#pragma once
// The value of --frames: a decimal whole number from 0 to the largest long, written with
// digits only (no sign, prefix, spaces or exponent).
#include <optional>
#include <string>
#include <string_view>

// The count, or none with the reason (the value escaped for the terminal) in error.
std::optional<long> ParseFrameCount(std::string_view text, std::string* error = nullptr);

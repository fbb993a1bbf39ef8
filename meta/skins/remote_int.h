#pragma once
// A remote-configuration integer: any JSON integer (whole numbers arrive as 64 bits), of which
// the low 32 bits are kept. False, with the field untouched, for any other value.
#include <nlohmann/json.hpp>

#include <cstdint>

inline bool ReadRemoteInt32(const nlohmann::json& value, std::int32_t& field) {
  if (!value.is_number_integer()) return false;
  const auto wide =
      value.is_number_unsigned() ? value.get<std::uint64_t>() : static_cast<std::uint64_t>(value.get<std::int64_t>());
  field = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xffffffffu));
  return true;
}

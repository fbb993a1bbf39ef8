#pragma once
// The optional number fields of a shipped configuration asset's JSON object.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>

// The value under `key` of `object` into `field` when the key is present (else the field is
// left as it is). Throws std::invalid_argument ("<key> must be an integer", "<key> must be a
// number") for a value of another kind.
void ReadNumber(const nlohmann::json& object, const char* key, std::int32_t& field);
void ReadNumber(const nlohmann::json& object, const char* key, float& field);

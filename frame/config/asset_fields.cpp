/*
 * Reads optional numbers from a JSON object, assigning the field only after the value's kind has
 * been checked, so a throw leaves it unchanged.
 */
#include "frame/config/asset_fields.h"

#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

void ReadNumber(const nlohmann::json& object, const char* key, std::int32_t& field) {
  auto it = object.find(key);
  if (it == object.end()) return;
  // A whole number beyond an int is refused, not cut to its low bits.
  const std::optional<std::int32_t> value =
      it->is_number_integer() ? engine::jsonNumber<std::int32_t>(*it) : std::nullopt;
  // A number written as 1.0 is a JSON float and is refused here, although its value is whole.
  if (!value) throw std::invalid_argument(std::string(key) + " must be an integer");
  field = *value;
}

void ReadNumber(const nlohmann::json& object, const char* key, float& field) {
  auto it = object.find(key);
  if (it == object.end()) return;
  // Whole numbers are accepted too: 2 becomes 2.0.
  if (!it->is_number()) throw std::invalid_argument(std::string(key) + " must be a number");
  field = it->get<float>();
}

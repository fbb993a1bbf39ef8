#include "frame/config/asset_fields.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

void ReadNumber(const nlohmann::json& object, const char* key, std::int32_t& field) {
  auto it = object.find(key);
  if (it == object.end()) return;
  if (!it->is_number_integer()) throw std::invalid_argument(std::string(key) + " must be an integer");
  field = it->get<std::int32_t>();
}

void ReadNumber(const nlohmann::json& object, const char* key, float& field) {
  auto it = object.find(key);
  if (it == object.end()) return;
  if (!it->is_number()) throw std::invalid_argument(std::string(key) + " must be a number");
  field = it->get<float>();
}

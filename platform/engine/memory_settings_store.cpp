/*
 * Keeps settings in a map in memory, each key holding one value tagged with its type. Setters
 * replace whatever the key held, and getters hand back the caller's default when the key is absent
 * or holds another type. Nothing here writes the values anywhere else.
 */
#include "platform/engine/settings_store.h"

namespace engine {

int MemorySettingsStore::getInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // No conversion between types: after setFloat("x", 2.0f), getInt("x", 7) returns 7, though
  // hasKey("x") is true.
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : defaultValue;
}

float MemorySettingsStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* value = std::get_if<float>(&it->second);
  return value ? *value : defaultValue;
}

std::string MemorySettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(defaultValue);
}

void MemorySettingsStore::setInt(std::string_view key, int value) {
  // Assigning the whole variant also changes the key's type, so a later getFloat or getString on
  // it falls back to its default.
  values_.insert_or_assign(std::string(key), Value(value));
}

void MemorySettingsStore::setFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), Value(value));
}

void MemorySettingsStore::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

bool MemorySettingsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemorySettingsStore::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting an absent key does nothing.
  if (it != values_.end()) values_.erase(it);
}

void MemorySettingsStore::deleteAll() { values_.clear(); }

}  // namespace engine

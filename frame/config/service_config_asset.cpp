/*
 * Fills a ServiceConfigAsset from JSON by expanding the settings list into one Read call per row.
 * Read picks the conversion from the field's type at compile time and leaves the field alone when
 * the key is missing. Fields are written in list order, so a throw part way leaves the earlier
 * ones changed.
 */
#include "frame/config/service_config_asset.h"

#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace {

// Enumerations are written as their numbers; a number outside the list is refused.
template <class Enum>
Enum ReadEnum(const nlohmann::json& value, const char* key, int first, int last) {
  const std::optional<int> number = engine::jsonNumber<int>(value);
  // Checked before the cast, so no unlisted number gets into the enumeration: with the range 1 to
  // 7, both 0 and 8 throw.
  if (!number || *number < first || *number > last) throw std::invalid_argument(std::string(key) + " is out of range");
  return static_cast<Enum>(*number);
}

template <class Field>
void Read(const nlohmann::json& j, const char* key, Field& field) {
  auto it = j.find(key);
  if (it == j.end()) return;
  // A new enumeration type needs its own branch here; otherwise it reaches the plain get at the
  // end, which checks no range.
  if constexpr (std::is_same_v<Field, AdjustLogLevel>) {
    field = ReadEnum<AdjustLogLevel>(*it, key, 1, 7);
  } else if constexpr (std::is_same_v<Field, BannerPosition>) {
    field = ReadEnum<BannerPosition>(*it, key, 0, 1);
  } else if constexpr (std::is_same_v<Field, std::vector<XpromoEntry>>) {
    // The list is replaced, not added to, when the asset is read into again.
    field.clear();
    for (const auto& item : it->template get<std::vector<nlohmann::json>>()) {
      XpromoEntry entry;
      // value() gives the default for a missing key, but throws when the item is no object or the
      // key holds another type. These keys start with a capital letter, unlike the top-level ones.
      entry.Name = item.value("Name", "");
      entry.AppStoreAppId = item.value("AppStoreAppId", "");
      entry.GooglePlayAppId = item.value("GooglePlayAppId", "");
      entry.AndroidTracker = item.value("AndroidTracker", "");
      entry.iOSTracker = item.value("iOSTracker", "");
      entry.VideoClip = item.value("VideoClip", "");
      entry.NonEuOnly = item.value("NonEuOnly", false);
      field.push_back(std::move(entry));
    }
  } else {
    field = it->template get<Field>();
  }
}

}  // namespace

void from_json(const nlohmann::json& j, ServiceConfigAsset& asset) {
  if (!j.is_object()) throw std::invalid_argument("the service configuration must be a JSON object");
// The JSON key is the row's field name turned into text, so renaming a field in the list also
// changes the key the asset must use.
#define SERVICE_CONFIG_READ(Type, Property, field) Read(j, #field, asset._##field);
  SERVICE_CONFIG_PROPERTIES(SERVICE_CONFIG_READ)
#undef SERVICE_CONFIG_READ
}

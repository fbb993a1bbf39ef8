#include "frame/config/app_config_asset.h"

#include "frame/config/remote_config.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace {

using NullableText = AppConfigAsset::NullableText;
using TextList = AppConfigAsset::TextList;

// One remote read: true when `value` could be stored into `field`.
bool ReadRemote(const nlohmann::json& value, std::int32_t& field) { return ReadRemoteInt32(value, field); }
bool ReadRemote(const nlohmann::json& value, bool& field) {
  if (!value.is_boolean()) return false;
  field = value.get<bool>();
  return true;
}
bool ReadRemote(const nlohmann::json& value, NullableText& field) {
  if (value.is_null()) {
    field.reset();
    return true;
  }
  if (!value.is_string()) return false;
  field = value.get<std::string>();
  return true;
}

// Endpoints that remote values may replace: only an https URL with a host, or null.
bool IsHttpsUrl(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
  const char host = url[scheme.size()];
  if (host == '/' || host == '?' || host == '#' || host == ':' || host == '@') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;  // no blanks or control characters
  return true;
}
// Settings without a remote key are never read remotely.
template <class Field>
bool ReadRemote(const nlohmann::json&, Field&) {
  return false;
}

// The deletion API key is a secret: it comes from the deployment (InitAppConfigSystem), and
// the shipped remote defaults leave it out, so its absence from a fetched configuration is
// the normal case and no failure. A value there still replaces it, and a wrong one is logged.
bool IsSecretKey(std::string_view key) { return key == "App.GdprDeleteDataKey"; }

// The endpoints a remote value may point elsewhere: outside input, so only https is taken.
bool IsEndpointKey(std::string_view key) {
  return key == "App.GdprDeleteDataUrl" || key == "App.LtvPredictionUrlPattern";
}
// The interstitial pacing counts seconds and skipped adverts: a negative remote value means
// nothing, so it is refused like a value of the wrong type and the field keeps its value.
bool IsCountKey(std::string_view key) {
  return key == "App.FirstAdFreeSeconds" || key == "App.AdFreeSeconds" || key == "App.AdFreeSkips";
}
template <class Field>
bool ReadRemoteCount(const nlohmann::json& value, Field& field) {
  if constexpr (std::is_same_v<Field, std::int32_t>) {
    std::int32_t count = 0;
    if (!ReadRemoteInt32(value, count) || count < 0) return false;
    field = count;
    return true;
  }
  return ReadRemote(value, field);
}
template <class Field>
bool ReadRemoteEndpoint(const nlohmann::json& value, Field& field) {
  if constexpr (std::is_same_v<Field, NullableText>) {
    if (value.is_string() && !IsHttpsUrl(value.get<std::string>())) return false;
  }
  return ReadRemote(value, field);
}

template <class Field>
void ReadAsset(const nlohmann::json& j, const char* key, Field& field) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_same_v<Field, NullableText>) {
    if (it->is_null())
      field.reset();
    else
      field = it->template get<std::string>();
  } else if constexpr (std::is_same_v<Field, math::Vec2>) {
    if (!it->is_array() || it->size() != 2) throw std::invalid_argument(std::string(key) + " must be [width, height]");
    field = {(*it)[0].template get<float>(), (*it)[1].template get<float>()};
  } else if constexpr (std::is_same_v<Field, bool>) {
    if (!it->is_boolean()) throw std::invalid_argument(std::string(key) + " has the wrong type");
    field = it->template get<Field>();
  } else if constexpr (std::is_same_v<Field, std::int32_t>) {
    // A whole number beyond an int is refused, not cut to its low bits.
    const std::optional<std::int32_t> value =
        it->is_number_integer() ? engine::jsonNumber<std::int32_t>(*it) : std::nullopt;
    if (!value) throw std::invalid_argument(std::string(key) + " has the wrong type");
    field = *value;
  } else {
    field = it->template get<Field>();
  }
}

}  // namespace

std::string AppConfigAsset::RemoteError(const std::string& field) { return RemoteConfigError(field); }

void AppConfigAsset::Update() { UpdateFrom(FetchedRemoteConfig().get()); }

void AppConfigAsset::UpdateFrom(const nlohmann::json* remote) {
  const auto refresh = [remote](const char* key, const char* fieldName, auto& field) {
    if (key == nullptr) return;  // not remotely set
    bool ok = false;
    if (const nlohmann::json* value = RemoteValue(remote, key))
      ok = IsEndpointKey(key) ? ReadRemoteEndpoint(*value, field)
           : IsCountKey(key)  ? ReadRemoteCount(*value, field)
                              : ReadRemote(*value, field);
    else
      ok = remote && IsSecretKey(key);
    if (!ok) engine::logError("{}", RemoteError(fieldName));
  };
#define APP_CONFIG_REFRESH(Type, Property, field, remote) refresh(remote, #field, field##_);
  APP_CONFIG_PROPERTIES(APP_CONFIG_REFRESH)
#undef APP_CONFIG_REFRESH
}

void from_json(const nlohmann::json& j, AppConfigAsset& asset) {
  if (!j.is_object()) throw std::invalid_argument("the app configuration must be a JSON object");
#define APP_CONFIG_READ(Type, Property, field, remote) ReadAsset(j, #field, asset.field##_);
  APP_CONFIG_PROPERTIES(APP_CONFIG_READ)
#undef APP_CONFIG_READ
  asset.regionLookupUrl_ = j.value("regionLookupUrl", std::string());
}

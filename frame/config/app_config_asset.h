#pragma once
// AppConfigAsset: the shipped app configuration ("App Config", a JSON asset in assets/) and
// its refresh from the remote-configuration values.
//
// The asset's JSON keys are the field names (the property name with a lower-case first
// letter: "adFreeSeconds", "gdprDeleteDataUrl", ...). A missing key keeps the field's default
// (zero, false, empty list, null text); a key of the wrong type fails the whole load, so a
// broken asset is reported instead of half read.
#include "entity/app/config_types.h"
#include "frame/config/searchable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class ConfigContext;

// The 25 settings in slot order: type, property, field (and JSON key), remote key (or none).
// NullableText is an optional text; a JSON null in the asset or a remote value stores null.
#define APP_CONFIG_PROPERTIES(X)                                                                         \
  X(std::int32_t, FirstAdFreeSeconds, firstAdFreeSeconds, "App.FirstAdFreeSeconds")                      \
  X(std::int32_t, AdFreeSeconds, adFreeSeconds, "App.AdFreeSeconds")                                     \
  X(std::int32_t, AdFreeSkips, adFreeSkips, "App.AdFreeSkips")                                           \
  X(std::int32_t, TargetFrameRate, targetFrameRate, nullptr)                                             \
  X(bool, ConsentAlertShowPreConsent, consentAlertShowPreConsent, "App.ConsentAlertShowPreConsent")      \
  X(bool, ConsentAlertShowOnAppStart, consentAlertShowOnAppStart, "App.ConsentAlertShowOnAppStart")      \
  X(bool, ConsentAlertShowBeforeAd, consentAlertShowBeforeAd, "App.ConsentAlertShowBeforeAd")            \
  X(bool, ConsentAlertShowAfterLevel, consentAlertShowAfterLevel, "App.ConsentAlertShowAfterLevel")      \
  X(std::int32_t, ConsentAlertLevel, consentAlertLevel, "App.ConsentAlertLevel")                         \
  X(std::int32_t, ConsentAlertPopupType, consentAlertPopupType, "App.ConsentAlertPopupType")             \
  X(TextList, AssociatedDomains, associatedDomains, nullptr)                                             \
  X(bool, UseRemoteConfig, useRemoteConfig, nullptr)                                                     \
  X(NullableText, GdprDeleteDataUrl, gdprDeleteDataUrl, "App.GdprDeleteDataUrl")                         \
  X(NullableText, GdprDeleteDataKey, gdprDeleteDataKey, "App.GdprDeleteDataKey")                         \
  X(NullableText, GdprDeleteDataVersion, gdprDeleteDataVersion, "App.GdprDeleteDataVersion")             \
  X(NullableText, LoggingHost, loggingHost, nullptr)                                                     \
  X(std::int32_t, LoggingPort, loggingPort, nullptr)                                                     \
  X(NullableText, LtvPredictionUrlPattern, ltvPredictionUrlPattern, "App.LtvPredictionUrlPattern")       \
  X(NullableText, LtvPredictionApiVersion, ltvPredictionApiVersion, nullptr)                             \
  X(std::int32_t, ConversionValueTimeWindow, conversionValueTimeWindow, "App.ConversionValueTimeWindow") \
  X(bool, UseReachability, useReachability, "App.UseReachability")                                       \
  X(NullableText, ReachabilityHost, reachabilityHost, nullptr)                                           \
  X(float, ReachabilityOnlineInterval, reachabilityOnlineInterval, nullptr)                              \
  X(float, ReachabilityOfflineInterval, reachabilityOfflineInterval, nullptr)                            \
  X(math::Vec2, ReferenceResolution, referenceResolution, nullptr)

class AppConfigAsset final : public SearchableAsset, public IAppConfig {
 public:
  using TextList = std::vector<std::string>;
  using NullableText = std::optional<std::string>;
  // Texts and lists are returned by reference, numbers and vectors by value.
  template <class T>
  using GetterOf = std::conditional_t<std::is_class_v<T> && !std::is_same_v<T, math::Vec2>, const T&, T>;

  // The error logged for a remote key that could not be read into `field`.
  static std::string RemoteError(const std::string& field);

#define APP_CONFIG_GETTER(Type, Property, field, remote) \
  GetterOf<Type> Property() const override { return field##_; }
  APP_CONFIG_PROPERTIES(APP_CONFIG_GETTER)
#undef APP_CONFIG_GETTER

  // Re-reads every remotely set field from the Config context's RemoteConfig (the shared
  // contexts'), each key on its own; a key that cannot be read keeps the field and logs
  // RemoteError. The two endpoints are taken only as https URLs; the deletion API key, a
  // deployment secret, may be absent from a fetched configuration without an error.
  void Update() override;
  // The same against a given dictionary (null: no remote value yet).
  void UpdateFrom(const nlohmann::json* remote);

  // The deletion API key is not shipped in the asset: the start-up sets it from outside the
  // repository (see InitAppConfigSystem).
  void SetGdprDeleteDataKey(std::string key) { gdprDeleteDataKey_ = std::move(key); }

  // The region-lookup service (scheme and host, no path): a deployment setting of the asset
  // ("regionLookupUrl") beside the interface's settings.
  const std::string& RegionLookupUrl() const { return regionLookupUrl_; }

  friend void from_json(const nlohmann::json& j, AppConfigAsset& asset);

 private:
#define APP_CONFIG_FIELD(Type, Property, field, remote) Type field##_{};
  APP_CONFIG_PROPERTIES(APP_CONFIG_FIELD)
#undef APP_CONFIG_FIELD
  std::string regionLookupUrl_;
};

/*
 * Declares the settings once, as rows of a macro list, and expands that list into the private
 * fields and the getters here and into the JSON reads of from_json. The row for iosAppId, for
 * example, gives the field _iosAppId, the getter IosAppId() and the key "iosAppId". A setting
 * added as a row therefore gets all three together, provided its type is one the reader can
 * convert.
 */
#pragma once
// ServiceConfigAsset: the shipped SDK settings ("Service Config", a JSON asset in assets/).
// JSON keys are the field names without their underscore ("adjustAppToken", ...); a missing
// key keeps its default, a key of the wrong type fails the load. Its values are never logged.
#include "entity/app/config_types.h"
#include "frame/config/searchable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// The settings in slot order: type, getter, field (and JSON key).
#define SERVICE_CONFIG_PROPERTIES(X)                                         \
  X(std::string, AdjustSkinUnlocked, adjustSkinUnlocked)                     \
  X(std::string, AdjustSkinSelected, adjustSkinSelected)                     \
  X(std::string, AdjustAppToken, adjustAppToken)                             \
  X(std::int64_t, AdjustSecretId, adjustSecretId)                            \
  X(std::int64_t, AdjustSecretInfo1, adjustSecretInfo1)                      \
  X(std::int64_t, AdjustSecretInfo2, adjustSecretInfo2)                      \
  X(std::int64_t, AdjustSecretInfo3, adjustSecretInfo3)                      \
  X(std::int64_t, AdjustSecretInfo4, adjustSecretInfo4)                      \
  X(::AdjustLogLevel, AdjustLogLevel, adjustLogLevel)                        \
  X(std::string, AdjustAdClicked, adjustAdClicked)                           \
  X(std::string, AdjustLevelComplete, adjustLevelComplete)                   \
  X(std::string, AdjustNotificationOpen, adjustNotificationOpen)             \
  X(std::string, AdjustDeeplinkOpen, adjustDeeplinkOpen)                     \
  X(std::string, IosAppId, iosAppId)                                         \
  X(std::string, MaxSdkKey, maxSdkKey)                                       \
  X(::BannerPosition, BannerPosition, bannerPosition)                        \
  X(std::string, AndroidBannerAdUnitId, androidBannerAdUnitId)               \
  X(std::string, AndroidInterstitialAdUnitId, androidInterstitialAdUnitId)   \
  X(std::string, AndroidRewardedAdUnitId, androidRewardedAdUnitId)           \
  X(std::string, IosBannerAdUnitId, iosBannerAdUnitId)                       \
  X(std::string, IosInterstitialAdUnitId, iosInterstitialAdUnitId)           \
  X(std::string, IosRewardedAdUnitId, iosRewardedAdUnitId)                   \
  X(std::string, AdjustNotificationPermission, adjustNotificationPermission) \
  X(std::string, AdjustConversionValue, adjustConversionValue)               \
  X(std::vector<XpromoEntry>, XpromoEntries, xpromoEntries)

// There are no setters: the friend from_json fills the fields, and other code reads them through
// the getters.
class ServiceConfigAsset final : public SearchableAsset, public IServiceConfig {
 public:
  // Texts and lists come back as const references, which are valid only as long as the asset
  // lives; numbers and enumerations come back by value.
  template <class T>
  using GetterOf = std::conditional_t<std::is_class_v<T>, const T&, T>;

// `override` ties the rows to IServiceConfig: a row whose name or return type does not match the
// interface fails to compile.
#define SERVICE_CONFIG_GETTER(Type, Property, field) \
  GetterOf<Type> Property() const override { return _##field; }
  // The getters AdjustLogLevel and BannerPosition hide the types of the same name inside the
  // class, which is why their rows write the type with a leading `::`.
  SERVICE_CONFIG_PROPERTIES(SERVICE_CONFIG_GETTER)
#undef SERVICE_CONFIG_GETTER

  friend void from_json(const nlohmann::json& j, ServiceConfigAsset& asset);

 private:
// The braces set the defaults for missing keys: 0, empty text, empty list. An enumeration also
// starts at 0, which for adjustLogLevel lies below the 1 to 7 accepted from the asset.
#define SERVICE_CONFIG_FIELD(Type, Property, field) Type _##field{};
  SERVICE_CONFIG_PROPERTIES(SERVICE_CONFIG_FIELD)
#undef SERVICE_CONFIG_FIELD
};

#pragma once
// The country the app runs in, found once at start, and the privacy questions about it.
//
// The constructor asks the region-lookup service (a GET of "/b.txt" on a configured host,
// answered by the response header "x-client-region") and waits for it on the calling
// thread, bounded by a time-out (3 s by default). The header's value is outside input: it
// is taken only when it is 1 to 8 ASCII letters; anything else counts as a failed lookup.
// A good answer is stored under "Velmar.Locale.Region". When the lookup fails, the stored
// region of the last good lookup is used, else the device's country. TLS peers are always
// verified (the web client does not allow otherwise).
//
// Country codes compare exactly, case included: "de" matches no list.
#include "platform/engine/settings_store.h"
#include "platform/engine/web.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct RegionLookupSettings {
  // Scheme and host of the lookup service, without a path ("https://region.example.com").
  std::string baseUrl;
  std::chrono::milliseconds timeout{3000};
};

class LocaleService {
 public:
  static constexpr std::string_view Key = "Velmar.Locale.Region";
  static constexpr std::string_view LookupPath = "/b.txt";
  static constexpr std::string_view RegionHeader = "x-client-region";

  // The EU, the EEA and the United Kingdom.
  static constexpr std::array<std::string_view, 31> GdprCountryCodes = {
      "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT", "LV",
      "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB", "IS", "NO", "LI"};
  static constexpr std::array<std::string_view, 1> CcpaCountryCodes = {"US"};
  static constexpr std::array<std::string_view, 1> AdjustCountryCodes = {"US"};

  // The service of the run, created by the localisation start-up; tests may set or reset it.
  static inline std::shared_ptr<LocaleService> Instance;

  // Performs the whole lookup before it returns. deviceCountry gives the device's
  // two-letter country code (the last fallback).
  LocaleService(const RegionLookupSettings& settings, engine::WebClient& web, engine::SettingsStore& store,
                std::function<std::string()> deviceCountry);

  // The code found at start; empty when every source failed.
  const std::string& CountryCode() const { return locale_; }

  static bool NeedsGdprConsent(std::string_view countryCode);
  static bool NeedsCcpaConsent(std::string_view countryCode);
  // True everywhere but in the countries of AdjustCountryCodes.
  static bool IsLimitedAdjustTracking(std::string_view countryCode);

  // 1 to 8 ASCII letters: the only answers of the lookup service that are taken.
  static bool IsPlausibleRegionCode(std::string_view code);

  // The fallback: the stored region of the last good lookup, else the device's country.
  std::string ReadLocaleFromDevice() const;

 private:
  engine::SettingsStore& store_;
  std::function<std::string()> deviceCountry_;
  std::string locale_;
};

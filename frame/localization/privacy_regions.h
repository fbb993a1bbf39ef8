#pragma once
// Which privacy rules apply in a country. Codes are ISO 3166-1 alpha-2 in upper case and
// compare exactly, case included: "de" matches nothing.
#include <array>
#include <string_view>

namespace PrivacyRegions {

// The EU, the EEA and the United Kingdom.
inline constexpr std::array<std::string_view, 31> GdprCountryCodes = {
    "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE", "IT", "LV",
    "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "GB", "IS", "NO", "LI"};
inline constexpr std::array<std::string_view, 1> CcpaCountryCodes = {"US"};
inline constexpr std::array<std::string_view, 1> AdjustCountryCodes = {"US"};

bool NeedsGdprConsent(std::string_view countryCode);
bool NeedsCcpaConsent(std::string_view countryCode);
// True everywhere but in the countries of AdjustCountryCodes.
bool IsLimitedAdjustTracking(std::string_view countryCode);

// A region code the lookup service may hand back: 1 to 8 ASCII letters. Anything else is
// outside input that is not taken.
bool IsPlausibleRegionCode(std::string_view code);

}  // namespace PrivacyRegions

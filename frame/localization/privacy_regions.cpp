/*
 * Answers yes-or-no privacy questions about a country code by searching fixed lists, and checks
 * the form of a code. The functions keep no state.
 */
#include "frame/localization/privacy_regions.h"

#include <algorithm>

namespace PrivacyRegions {

namespace {
template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}
}  // namespace

bool NeedsGdprConsent(std::string_view countryCode) { return Contains(GdprCountryCodes, countryCode); }
bool NeedsCcpaConsent(std::string_view countryCode) { return Contains(CcpaCountryCodes, countryCode); }
// An empty or unknown code counts as limited, since only listed codes are exempt.
bool IsLimitedAdjustTracking(std::string_view countryCode) { return !Contains(AdjustCountryCodes, countryCode); }

bool IsPlausibleRegionCode(std::string_view code) {
  // all_of accepts an empty range, hence the separate check.
  if (code.empty() || code.size() > 8) return false;
  return std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace PrivacyRegions

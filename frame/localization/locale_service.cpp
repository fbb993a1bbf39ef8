/*
 * Settles the country code once, in the constructor, trying the header of a blocking request
 * first, then the code stored by an earlier good answer, then the device's country. Only a
 * plausible answer to the request is written to the store, so a fallback value never replaces it.
 * The static functions work on whatever code the caller passes and don't touch that state.
 */
#include "frame/localization/locale_service.h"

#include "frame/util/web_request_helper.h"

#include <algorithm>

namespace {

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

// Keeps a reference to store, which must outlive the service; web is used only during this call.
LocaleService::LocaleService(const RegionLookupSettings& settings, engine::WebClient& web, engine::SettingsStore& store,
                             std::function<std::string()> deviceCountry)
    : store_(store), deviceCountry_(std::move(deviceCountry)) {
  // Without a lookup host (a build that has no region service) nothing is asked: the stored
  // region or the device's country serves at once, with no request that can only fail.
  if (settings.baseUrl.empty()) {
    locale_ = ReadLocaleFromDevice();
    return;
  }
  engine::WebRequest request;
  request.url = settings.baseUrl + std::string(LookupPath);
  request.method = engine::HttpMethod::Get;
  request.timeout = settings.timeout;
  const WebResponse response = WebResponse::FromResult(web.sendBlocking(std::move(request)), true);

  // A failed request counts the same as a missing header: both leave a null pointer and lead to
  // the fallback.
  const std::string* region = response.Success ? response.ResponseHeaders.find(RegionHeader) : nullptr;
  if (region && IsPlausibleRegionCode(*region)) {
    locale_ = *region;
    store_.setString(Key, locale_);
  } else {
    locale_ = ReadLocaleFromDevice();
  }
}

std::string LocaleService::ReadLocaleFromDevice() const {
  if (store_.hasKey(Key)) return store_.getString(Key);
  return deviceCountry_ ? deviceCountry_() : std::string();
}

bool LocaleService::NeedsGdprConsent(std::string_view countryCode) { return Contains(GdprCountryCodes, countryCode); }
bool LocaleService::NeedsCcpaConsent(std::string_view countryCode) { return Contains(CcpaCountryCodes, countryCode); }
bool LocaleService::IsLimitedAdjustTracking(std::string_view countryCode) {
  return !Contains(AdjustCountryCodes, countryCode);
}

bool LocaleService::IsPlausibleRegionCode(std::string_view code) {
  // The empty check is needed because all_of is true for an empty range. "US" passes; "U1" and a
  // nine-letter word don't.
  if (code.empty() || code.size() > 8) return false;
  return std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

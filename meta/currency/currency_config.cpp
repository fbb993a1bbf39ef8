/*
 * Holds the loading and refreshing of the currency settings. from_json fills all nine fields from
 * the shipped JSON, and Update later overwrites only the three multiplier fields with fetched
 * remote values. The order matters: both write the multipliers, so reading the asset after a
 * refresh would put its numbers back over the remote ones.
 */
#include "meta/currency/currency_config.h"

#include "frame/config/asset_fields.h"
#include "frame/config/remote_config.h"
#include "platform/ecs/logging.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace {

ecs::Logger& CurrencyConfigLog() {
  static ecs::Logger& logger = ecs::GetLogger("CurrencyConfigTemplate");
  return logger;
}

}  // namespace

std::string CurrencyConfigTemplate::RemoteError(const std::string& field) { return RemoteConfigError(field); }

// If the fetch returns a temporary owner, it lives until the end of this statement, which covers
// the whole call; UpdateFrom therefore must not keep the pointer.
void CurrencyConfigTemplate::Update() { UpdateFrom(FetchedRemoteConfig().get()); }

void CurrencyConfigTemplate::UpdateFrom(const nlohmann::json* remote) {
  const auto refresh = [remote](const char* key, const char* fieldName, std::int32_t& field) {
    const nlohmann::json* value = RemoteValue(remote, key);
    // An absent value and a failed read end in the same error, which names the field and not the
    // remote key.
    if (!value || !ReadRemoteInt32(*value, field)) CurrencyConfigLog().Error(RemoteError(fieldName));
  };
  refresh("Currency.CurrencyMultiplier", "currencyMultiplier", _currencyMultiplier);
  refresh("Currency.CurrencyMultiplierLevelStart", "currencyMultiplierLevelStart", _currencyMultiplierLevelStart);
  refresh("Currency.CurrencyMultiplierLevelInterval", "currencyMultiplierLevelInterval",
          _currencyMultiplierLevelInterval);
}

void from_json(const nlohmann::json& j, CurrencyConfigTemplate& config) {
  // Checked before the first read, so an array or a plain number throws with the config still
  // unchanged.
  if (!j.is_object()) throw std::invalid_argument("the currency configuration must be a JSON object");
  ReadNumber(j, "flyingMoneyCurveDistance", config.flyingMoneyCurveDistance_);
  ReadNumber(j, "flyingMoneyDuration", config.flyingMoneyDuration_);
  ReadNumber(j, "flyingMoneyDelay", config.flyingMoneyDelay_);
  ReadNumber(j, "flyingMoneyParticles", config.flyingMoneyParticles_);
  ReadNumber(j, "currencyFromLevelCompleteMin", config.currencyFromLevelCompleteMin_);
  ReadNumber(j, "currencyFromLevelCompleteMax", config.currencyFromLevelCompleteMax_);
  ReadNumber(j, "currencyMultiplier", config._currencyMultiplier);
  ReadNumber(j, "currencyMultiplierLevelStart", config._currencyMultiplierLevelStart);
  ReadNumber(j, "currencyMultiplierLevelInterval", config._currencyMultiplierLevelInterval);
}

#pragma once
// CurrencyConfigTemplate: the currency and flying-coin settings as shipped in
// "Twinspot CurrencyConfig" (a JSON asset; keys are the field names without the underscore:
// "flyingMoneyDuration", ...), and the refresh of the three multiplier settings from the
// remote values.
//
// Durations and delays are read as given; their users clamp them at 0.
#include "entity/app/config_types.h"
#include "frame/config/searchable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

class CurrencyConfigTemplate final : public SearchableBehaviour, public ICurrencyConfig {
 public:
  static constexpr const char* AssetName = "Twinspot CurrencyConfig";

  // The error logged for a remote key that could not be read into `field`.
  static std::string RemoteError(const std::string& field);

  float FlyingMoneyCurveDistance() const override { return flyingMoneyCurveDistance_; }
  float FlyingMoneyDuration() const override { return flyingMoneyDuration_; }
  float FlyingMoneyDelay() const override { return flyingMoneyDelay_; }
  std::int32_t FlyingMoneyParticles() const override { return flyingMoneyParticles_; }
  std::int32_t CurrencyFromLevelCompleteMin() const override { return currencyFromLevelCompleteMin_; }
  std::int32_t CurrencyFromLevelCompleteMax() const override { return currencyFromLevelCompleteMax_; }
  std::int32_t CurrencyMultiplier() const override { return _currencyMultiplier; }
  std::int32_t CurrencyMultiplierLevelStart() const override { return _currencyMultiplierLevelStart; }
  std::int32_t CurrencyMultiplierLevelInterval() const override { return _currencyMultiplierLevelInterval; }

  // Re-reads "Currency.CurrencyMultiplier", "Currency.CurrencyMultiplierLevelStart" and
  // "Currency.CurrencyMultiplierLevelInterval" from the shared contexts' RemoteConfig, each on
  // its own; a key that is missing or not an integer keeps the field and logs RemoteError.
  void Update() override;
  // The same against a given dictionary (null: no remote value yet).
  void UpdateFrom(const nlohmann::json* remote);

  // Setters for tests and tools that build a template in code.
  void SetFlight(float duration, float delay, std::int32_t particles, float curveDistance = 0.5f) {
    flyingMoneyDuration_ = duration;
    flyingMoneyDelay_ = delay;
    flyingMoneyParticles_ = particles;
    flyingMoneyCurveDistance_ = curveDistance;
  }

  friend void from_json(const nlohmann::json& j, CurrencyConfigTemplate& config);

 private:
  float flyingMoneyCurveDistance_ = 0.5f;
  float flyingMoneyDuration_ = 1.f;
  float flyingMoneyDelay_ = 0.2f;
  std::int32_t flyingMoneyParticles_ = 10;
  std::int32_t currencyFromLevelCompleteMin_ = 0;
  std::int32_t currencyFromLevelCompleteMax_ = 0;
  std::int32_t _currencyMultiplier = 1;
  std::int32_t _currencyMultiplierLevelStart = 0;
  std::int32_t _currencyMultiplierLevelInterval = 0;
};

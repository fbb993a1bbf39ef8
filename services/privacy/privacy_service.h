#pragma once
// The user's lifetime ad revenue (App Ltv, stored as a float under "Velmar.Ads.Ltv"), the
// lifetime-value prediction asked of the prediction endpoint after every odd successful
// interstitial, the conversion value handed to the platform while the app is inside its
// window after install, and the tracking-authorisation answers of this platform (always
// authorised).
//
// The prediction request carries usage data, the country and the install time to a third
// party: it is sent only while analytics consent is not refused, and only to an https URL.
// A failed attempt is retried after 3 s and then 6 s (real time); the third failure reaches
// the caller 12 s later. Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "frame/facades/ltv_prediction_response.h"
#include "frame/util/web_request_helper.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Contexts;
class IAppConfig;
namespace engine {
class SettingsStore;
}

// The pattern with every "${api_version}" replaced by the API version.
std::string BuildLtvPredictionUrl(const IAppConfig& config);
// The answer's keys read by name; none when the text is not a JSON object. A key missing or
// of another type keeps its default.
std::optional<LtvPredictionResponse> ParseLtvPredictionResponse(const std::string& text);

class PrivacyService {
 public:
  using OnComplete = std::function<void(const WebResponse& response)>;
  using OnStatus = std::function<void(TrackingAuthorizationStatus status)>;
  static constexpr int FirstRetryDelay = 3;
  static constexpr int LastRetryDelay = 12;

  static inline std::shared_ptr<PrivacyService> Instance;

  // appIdentifier: the app's identifier on the platform, sent as the bundle id.
  PrivacyService(Contexts& contexts, std::string appIdentifier);
  ~PrivacyService();
  PrivacyService(const PrivacyService&) = delete;
  PrivacyService& operator=(const PrivacyService&) = delete;

  TrackingAuthorizationStatus GetTrackingAuthorizationStatus() const { return TrackingAuthorizationStatus::Authorized; }
  bool TrackingAuthorizationRequired() const { return false; }
  // Logs "RequestTrackingAuthorization" and answers Authorized at once.
  void RequestTrackingAuthorization(const OnStatus& onStatus);

  // The request body of this moment: 24 keys in their fixed order.
  std::string BuildRequestJson() const;
  // Builds the request and sends it with retries. Without analytics consent, or without an
  // https endpoint, nothing is sent and onComplete hears of a failure at once.
  void SendLtvPredictionRequest(OnComplete onComplete);
  // One attempt of the retry chain (retryDelay above 12: the chain ends with `response`).
  void Send(std::string json, OnComplete onComplete, int retryDelay, std::optional<WebResponse> response);
  // The platform's conversion-value hook: on this platform one log line.
  void UpdateConversionValue(int conversionValue);

 private:
  Contexts& contexts_;
  std::string appIdentifier_;
  // Delayed retries that fire after the service is gone do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Ltv from the store at start; written as a float at every change.
class LtvUserDataSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* Key = "Velmar.Ads.Ltv";
  LtvUserDataSystem(AppContext& app, engine::SettingsStore& store);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->hasLtv(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
};

class PrivacyServiceSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  PrivacyServiceSystem(Contexts& contexts, std::string appIdentifier)
      : contexts_(contexts), appIdentifier_(std::move(appIdentifier)) {}
  void Initialize() override;
  void TearDown() override { PrivacyService::Instance.reset(); }

 private:
  Contexts& contexts_;
  std::string appIdentifier_;
};

class PrivacyFeature final : public Feature {
 public:
  PrivacyFeature(Contexts& contexts, engine::SettingsStore& store, std::string appIdentifier);
};

// Every odd interstitial starts a prediction request; each successful answer is evaluated:
// inside the window after install the conversion value goes to the platform, and the
// prediction is tracked either way.
class UpdateConversionValueSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  explicit UpdateConversionValueSystem(Contexts& contexts);
  ~UpdateConversionValueSystem() override;
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->hasInterstitial(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // Evaluates one prediction against the install time and the window.
  void Evaluate(const LtvPredictionResponse& prediction);

 private:
  Contexts& contexts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Sets the rows "PrivacyFeature" and "UpdateConversionValueSystem".
void SetPrivacyRows(AppSystemsRows& rows);

/*
 * Turns ad activity into a lifetime-value prediction and a conversion value, and keeps the Ltv
 * component in step with the settings store. An interstitial wakes UpdateConversionValueSystem,
 * which asks PrivacyService for a prediction; the service snapshots the contexts as JSON, posts it
 * and retries through delayed calls. A successful answer is parsed and handed to Evaluate, which
 * compares the time since install with the configured window and informs the platform hook and
 * tracking. PrivacyServiceSystem::Initialize must have set PrivacyService::Instance before a
 * request can start. Callbacks that may outlast their object share an alive flag, which the
 * destructor clears.
 */
#include "services/privacy/privacy_service.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/core/time_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/locale_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "platform/tween/tween.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <utility>

namespace {

const ecs::Logger& PrivacyServiceLog() {
  static const ecs::Logger& logger = ecs::GetLogger("PrivacyService");
  return logger;
}

// Falls back to the system clock while no TimeService is installed, so callers need no null check.
DateTime UtcNow() { return TimeService::Instance ? TimeService::Instance->UtcNow() : std::chrono::system_clock::now(); }

std::string CountryCode() { return LocaleService::Instance ? LocaleService::Instance->CountryCode() : std::string(); }

bool IsHttpsUrl(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

// Analytics consent as every reader takes it: anything but OptOut.
bool AnalyticsRefused(AppContext& app) {
  // A missing component means no answer was recorded, and that does not count as a refusal.
  return app.hasGdprAnalytics() && app.gdprAnalytics().Value == GdprStatus::OptOut;
}

}  // namespace

// A missing pattern gives an empty URL, which Send then turns down as not https.
std::string BuildLtvPredictionUrl(const IAppConfig& config) {
  std::string url = config.LtvPredictionUrlPattern().value_or("");
  const std::string version = config.LtvPredictionApiVersion().value_or("");
  static constexpr std::string_view kPlaceholder = "${api_version}";
  // The search resumes behind the inserted version, so a version that itself held the placeholder
  // could not loop forever. With "v2", "a/${api_version}/b" is matched at 2, becomes "a/v2/b", and
  // the search goes on at 4.
  for (std::size_t at = url.find(kPlaceholder); at != std::string::npos;
       at = url.find(kPlaceholder, at + version.size()))
    url.replace(at, kPlaceholder.size(), version);
  return url;
}

std::optional<LtvPredictionResponse> ParseLtvPredictionResponse(const std::string& text) {
  const std::optional<nlohmann::json> parsed = engine::readJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& j = *parsed;
  // Starts from the struct's defaults; each key below overwrites its field only when the type
  // fits.
  LtvPredictionResponse r;
  // A number the field cannot hold is left out, as a missing one.
  if (auto it = j.find("predictedLtv"); it != j.end() && it->is_number())
    r.predictedLtv = engine::jsonNumber<float>(*it).value_or(r.predictedLtv);
  // Only a number written as an integer is taken: 5 is accepted, while 5.0 is a floating-point
  // value to the parser and leaves the default.
  if (auto it = j.find("conversionValue"); it != j.end() && it->is_number_integer())
    r.conversionValue = engine::jsonNumber<int>(*it).value_or(r.conversionValue);
  if (auto it = j.find("segment"); it != j.end() && it->is_string()) r.segment = it->get<std::string>();
  if (auto it = j.find("modelVersion"); it != j.end() && it->is_string()) r.modelVersion = it->get<std::string>();
  return r;
}

// --- PrivacyService --------------------------------------------------------------------------

PrivacyService::PrivacyService(Contexts& contexts, std::string appIdentifier)
    : contexts_(contexts), appIdentifier_(std::move(appIdentifier)) {}

// Clears the flag that pending web answers and delayed retries hold a share of; they test it
// before they touch this object.
PrivacyService::~PrivacyService() { *alive_ = false; }

void PrivacyService::RequestTrackingAuthorization(const OnStatus& onStatus) {
  engine::logInfo("RequestTrackingAuthorization");
  if (onStatus) onStatus(TrackingAuthorizationStatus::Authorized);
}

// Reads the contexts without changing them. A counter whose component is absent is sent as 0, so
// the body has the same keys on a fresh install as later.
std::string PrivacyService::BuildRequestJson() const {
  AppContext& app = contexts_.app();
  GameStateContext& state = contexts_.gameState();
  GameContext& game = contexts_.game();
  const auto skinsUnlocked = static_cast<int>(game.GetGroup(GameMatcher::SkinUnlocked()).count());
  const DateTime now = UtcNow();
  // Without a recorded install time the present moment stands in, which makes secondsSinceInstall
  // 0.
  const DateTime install = app.hasAppInstall() ? app.appInstall().Value : now;
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::seconds>(install.time_since_epoch()).count();
  const auto sinceInstall = std::chrono::duration_cast<std::chrono::seconds>(now - install).count();

  // ordered_json keeps the keys in the order they are assigned; plain json would sort them by
  // name. Reordering the lines below therefore changes the body.
  nlohmann::ordered_json j;
  j["gameBundleId"] = appIdentifier_;
  j["sessions"] = app.hasTotalSessions() ? app.totalSessions().Value : 0;
  j["idleCollects"] = 0;
  j["idleUpgrades"] = 0;
  j["inters"] = app.hasTotalInterstitials() ? app.totalInterstitials().Value : 0;
  j["intersFirstSession"] = app.hasTotalInterstitialsFirstSession() ? app.totalInterstitialsFirstSession().Value : 0;
  j["rewards"] = app.hasTotalRewardedVideos() ? app.totalRewardedVideos().Value : 0;
  j["rewardsFirstSession"] = app.hasTotalRewardedVideosFirstSession() ? app.totalRewardedVideosFirstSession().Value : 0;
  j["skinsUnlocked"] = skinsUnlocked;
  j["retries"] = state.hasTotalLevelRetries() ? state.totalLevelRetries().Value : 0;
  j["duration"] = app.hasTotalSessionLength() ? app.totalSessionLength().Value : 0.f;
  j["durationFirstSession"] =
      app.hasTotalSessionLengthFirstSession() ? app.totalSessionLengthFirstSession().Value : 0.f;
  j["levelStarts"] = state.hasTotalLevelStarts() ? state.totalLevelStarts().Value : 0;
  j["levelStartsFirstSession"] =
      state.hasTotalLevelStartsFirstSession() ? state.totalLevelStartsFirstSession().Value : 0;
  j["levelCompletes"] = state.hasTotalLevelCompletes() ? state.totalLevelCompletes().Value : 0;
  j["levelCompletesFirstSession"] =
      state.hasTotalLevelCompletesFirstSession() ? state.totalLevelCompletesFirstSession().Value : 0;
  j["maxLevel"] = game.hasHighestLevel() ? game.highestLevel().Value : 0;
  j["platform"] = "android";
  j["country"] = CountryCode();
  j["notificationPermission"] = app.hasNotificationPermission() && app.notificationPermission().Value;
  j["trackingLimited"] = !AnalyticsRefused(app);
  j["firstOpenTime"] = static_cast<std::int64_t>(sinceEpoch);
  j["secondsSinceInstall"] = static_cast<std::int64_t>(sinceInstall);
  j["userLtv"] = app.hasLtv() ? app.ltv().Value : 0.0;
  // Strings must be valid UTF-8 here, because dump throws on other bytes.
  return j.dump();
}

void PrivacyService::SendLtvPredictionRequest(OnComplete onComplete) {
  // Usage data, country and install time must not reach the prediction service against the
  // user's analytics choice.
  if (AnalyticsRefused(contexts_.app())) {
    PrivacyServiceLog().Info("Lifetime-value prediction not requested: analytics consent refused");
    if (onComplete) onComplete(WebResponse::Failed("analytics consent refused"));
    return;
  }
  // The body is built once and passed along the chain, so a retry repeats the figures of the first
  // attempt. There is no earlier response yet, hence nullopt.
  Send(BuildRequestJson(), std::move(onComplete), FirstRetryDelay, std::nullopt);
}

// retryDelay is both the wait after a failed attempt and the chain's position. Calls run with 3, 6
// and 12 and each makes one attempt; the call with 24 makes none and only reports the last
// failure.
void PrivacyService::Send(std::string json, OnComplete onComplete, int retryDelay,
                          std::optional<WebResponse> response) {
  if (retryDelay > LastRetryDelay) {
    // The fallback text is reached only when Send is called with too large a delay and no earlier
    // response.
    if (onComplete) onComplete(response.value_or(WebResponse::Failed("no attempt made")));
    return;
  }
  ConfigContext& config = contexts_.config();
  // The URL is built anew for each attempt, so it follows the configuration of that moment and
  // passes the https check each time.
  const std::string url = config.hasAppConfig() ? BuildLtvPredictionUrl(*config.app()) : std::string();
  if (!IsHttpsUrl(url)) {
    PrivacyServiceLog().Errorf("Lifetime-value prediction not sent: the endpoint is not an https URL ({})",
                               engine::logSafe(url));
    if (onComplete) onComplete(WebResponse::Failed("the prediction endpoint is not an https URL"));
    return;
  }
  // A shared copy of the flag, not a read through this: the lambdas may run when the service no
  // longer exists.
  auto alive = alive_;
  WebRequestHelper::SendWebRequest(
      url, "POST",
      [json](OutgoingWebRequest& request) {
        request.Request.body = json;
        request.Request.headers.add("Content-Type", "application/json");
        request.DownloadBuffer = true;
      },
      [this, alive, json, onComplete = std::move(onComplete), retryDelay](const WebResponse& result) {
        // Must come before any use of the service. When it has gone, the chain ends silently and
        // onComplete is not called.
        if (!*alive) return;
        if (result.Success) {
          if (onComplete) onComplete(result);
          return;
        }
        tween::delayedCall(
            static_cast<float>(retryDelay),
            [this, alive, json, onComplete, retryDelay, result] {
              // The service may also have gone during the wait, so the flag is tested again. The
              // failed result travels along to be what the caller finally receives.
              if (*alive) Send(json, onComplete, retryDelay * 2, result);
            },
            tween::Clock::Real);
      });
}

void PrivacyService::UpdateConversionValue(int conversionValue) {
  engine::logInfo("UpdateConversionValue {}", conversionValue);
}

// --- systems ---------------------------------------------------------------------------------

LtvUserDataSystem::LtvUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::Ltv(), ecs::GroupEvent::Added)),
      app_(app),
      store_(store) {}

// A store without the key starts Ltv at 0. Setting it here also ensures that the component exists
// for later readers.
void LtvUserDataSystem::Initialize() { app_.ReplaceLtv(static_cast<double>(store_.getFloat(Key, 0.f))); }

// The changed entities are not needed, as Ltv is read from the context. The double is narrowed to
// float, so a restart may bring back a slightly rounded value.
void LtvUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  store_.setFloat(Key, static_cast<float>(app_.ltv().Value));
}

// Until this has run Instance is null, and code that uses it has to check.
void PrivacyServiceSystem::Initialize() {
  PrivacyService::Instance = std::make_shared<PrivacyService>(contexts_, appIdentifier_);
}

PrivacyFeature::PrivacyFeature(Contexts& contexts, engine::SettingsStore& store, std::string appIdentifier)
    : Feature("PrivacyFeature") {
  Add(std::make_shared<LtvUserDataSystem>(contexts.app(), store));
  Add(std::make_shared<PrivacyServiceSystem>(contexts, std::move(appIdentifier)));
}

UpdateConversionValueSystem::UpdateConversionValueSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(
          contexts.app().CreateCollector(AppMatcher::Interstitial(), ecs::GroupEvent::Added)),
      contexts_(contexts) {}

// A prediction still under way may answer later; the cleared flag makes its callback return before
// it uses this object.
UpdateConversionValueSystem::~UpdateConversionValueSystem() { *alive_ = false; }

// Evaluates a default prediction at start, so a conversion value and a tracking event can go out
// before any request has been made.
void UpdateConversionValueSystem::Initialize() { Evaluate(LtvPredictionResponse{}); }

// Looks at the running total rather than at the entities, so several collected in one pass lead to
// one request at most.
void UpdateConversionValueSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  AppContext& app = contexts_.app();
  const int total = app.hasTotalInterstitials() ? app.totalInterstitials().Value : 0;
  // Totals 1, 3 and 5 ask for a prediction, 2 and 4 do not. A missing total counts as 0, which is
  // even, so nothing is sent.
  if (total % 2 == 0 || !PrivacyService::Instance) return;
  auto alive = alive_;
  PrivacyService::Instance->SendLtvPredictionRequest([this, alive](const WebResponse& response) {
    // The flag is tested first because the rest uses this object. A failed request is dropped here
    // and leads to no evaluation or tracking.
    if (!*alive || !response.Success) return;
    auto prediction = ParseLtvPredictionResponse(response.Response.value_or(""));
    if (!prediction) {
      ecs::GetLogger("UpdateConversionValueSystem").Error("The lifetime-value prediction is not a JSON object");
      return;
    }
    Evaluate(*prediction);
  });
}

// Works from the time since install at this moment, not from when the request was sent, so a slow
// answer can fall outside the window.
void UpdateConversionValueSystem::Evaluate(const LtvPredictionResponse& prediction) {
  AppContext& app = contexts_.app();
  const DateTime now = UtcNow();
  const DateTime install = app.hasAppInstall() ? app.appInstall().Value : now;
  // Fractional hours keep the limit exact: with a window of 24, 23.5 hours is inside and 24.0 is
  // outside.
  const double hours = std::chrono::duration<double, std::ratio<3600>>(now - install).count();
  ConfigContext& config = contexts_.config();
  // Without a configuration the window is 0 hours, so an elapsed time of zero or more is never
  // inside it.
  const int window = config.hasAppConfig() ? config.app()->ConversionValueTimeWindow() : 0;
  const bool within = hours < static_cast<double>(window);
  if (within && PrivacyService::Instance) PrivacyService::Instance->UpdateConversionValue(prediction.conversionValue);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - install).count();
  // Tracking gets the prediction outside the window too, with the flag telling the two cases
  // apart.
  if (TrackingService::Instance)
    TrackingService::Instance->TrackConversionValue(
        prediction, within, static_cast<int>(seconds), CountryCode(),
        config.hasAppConfig() ? config.app()->LtvPredictionApiVersion().value_or("") : std::string());
}

void SetPrivacyRows(AppSystemsRows& rows) {
  rows.Set(AppRow::PrivacyFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // The feature carries a store of its own because LtvUserDataSystem keeps only a reference; a
    // fallback store local to this lambda would be gone before the first write.
    struct Owned final : Feature {
      std::shared_ptr<engine::SettingsStore> own;
    };
    auto feature = std::make_shared<Owned>();
    engine::SettingsStore& store = SettingsOrInMemory(env.services.settings, feature->own);
    feature->Add(std::make_shared<PrivacyFeature>(env.contexts, store, env.engine.device().info().appIdentifier));
    return feature;
  });
  rows.Set(AppRow::UpdateConversionValueSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<UpdateConversionValueSystem>(env.contexts);
  });
}

/*
 * Creates the tracking facade and feeds it from changes in the app and game contexts.
 * InitTrackingSystem publishes the service as TrackingService::Instance, and the other systems
 * look it up at the moment they report, doing without a report when there is none. Most of them
 * are reactive: a collector notes a change, Filter decides whether it still counts, and
 * ExecuteEntities reads the current value and passes it on. Where a value can arrive before the
 * services are ready, the system listens for both events, so nothing depends on which comes first.
 */
#include "services/tracking/tracking_systems.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/push_message.h"
#include "frame/util/http_utility.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "services/tracking/adjust_tracker.h"
#include "services/tracking/debug_tracker.h"
#include "services/tracking/engine_analytics_tracker.h"
#include "services/tracking/facebook_tracker.h"
#include "services/tracking/firebase_tracker.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

namespace {

const ecs::Logger& TrackingSystemsLog() { return ecs::GetLogger("TrackingSystems"); }

// Null before InitTrackingSystem::Initialize and after its TearDown. The raw pointer does not keep
// the service alive, so fetch it for each use and do not store it.
TrackingService* Tracking() { return TrackingService::Instance.get(); }

// The number of completed levels, as the skin reports give it.
int CompletedLevels(GameContext& game) { return game.hasCompletedLevels() ? game.completedLevels().Value : 0; }

// An empty word must return early: find would match it at once, erase would remove nothing and the
// loop would never end. The search resumes where the cut was made, so a word formed by joining the
// two sides stays: removing "menu" from "memenunu" leaves "menu".
void RemoveAll(std::string& text, const std::string& word) {
  if (word.empty()) return;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// --- InitTrackingSystem -----------------------------------------------------------------------

InitTrackingSystem::InitTrackingSystem(const AppSystemsEnvironment& environment, XpromoLinkSettings xpromo)
    : contexts_(environment.contexts), device_(environment.engine.device()), xpromo_(std::move(xpromo)) {}

// Reads the service configuration once, so it has to be in place before Initialize. When it is
// missing, that is only logged: the attribution tracker is still built, with a null configuration,
// and the other four are unaffected.
std::vector<std::shared_ptr<ITracker>> InitTrackingSystem::MakeTrackers(Contexts& contexts) {
  ConfigContext& config = contexts.config();
  std::shared_ptr<IServiceConfig> service = config.hasServiceConfig() ? config.serviceConfig().value : nullptr;
  if (!service) TrackingSystemsLog().Error("Service Config is missing: the attribution tracker has no event tokens");
  return {std::make_shared<DebugTracker>(), std::make_shared<FacebookTracker>(), std::make_shared<FirebaseTracker>(),
          std::make_shared<AdjustTracker>(std::move(service)), std::make_shared<EngineAnalyticsTracker>()};
}

void InitTrackingSystem::Initialize() {
  // The system keeps its own reference next to the global one, so that TearDown can tell whether
  // the published service is still the one made here.
  made_ = std::make_shared<TrackingService>(contexts_, MakeTrackers(contexts_), device_, xpromo_);
  TrackingService::Instance = made_;
}

void InitTrackingSystem::TearDown() {
  // A service that someone else has published since then is left in place. The comparison has to
  // come before made_ is reset, or it would no longer recognise its own service.
  if (TrackingService::Instance == made_) TrackingService::Instance.reset();
  made_.reset();
}

// --- TrackingConsentSystem --------------------------------------------------------------------

TrackingConsentSystem::TrackingConsentSystem(Contexts& contexts, const engine::SettingsStore* store)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AllServicesInitialized().Added())),
      app_(contexts.app()),
      store_(store) {}

TrackingConsentSystem::TrackingConsentSystem(const AppSystemsEnvironment& environment)
    : TrackingConsentSystem(environment.contexts, environment.services.settings) {}

bool TrackingConsentSystem::Filter(AppEntity* entity) { return entity->areAllServicesInitialized(); }

// Looks for the answer in order: the GdprAnalytics component, then the stored setting, then a
// default. A user affected by GDPR who has not answered counts as OptOut, anyone else as
// NotAffected. So with no component and no stored key, an affected user is not tracked and an
// unaffected one is.
GdprStatus TrackingConsentSystem::AnalyticsConsent(AppContext& app, const engine::SettingsStore* store) {
  if (app.hasGdprAnalytics()) return app.gdprAnalytics().Value;
  const GdprStatus fallback = app.isUserAffectedByGdpr() ? GdprStatus::OptOut : GdprStatus::NotAffected;
  if (store == nullptr || !store->hasKey(kGdprAnalyticsKey)) return fallback;
  const int stored = store->getInt(kGdprAnalyticsKey, static_cast<int>(fallback));
  return static_cast<GdprStatus>(stored);
}

void TrackingConsentSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  TrackingService* tracking = Tracking();
  if (tracking == nullptr) return;
  // Only OptOut refuses; NotAffected counts as consent. The answer is read when the services
  // become ready, so this system does not pick up a later change of the setting.
  const bool consent = AnalyticsConsent(app_, store_) != GdprStatus::OptOut;
  tracking->SetGdprConsent(consent);
  TrackingSystemsLog().Info(consent ? "Analytics consent given: tracking is on for this run"
                                    : "Analytics consent refused: nothing is tracked in this run");
}

// --- TrackConsentAlertConfigSystem ------------------------------------------------------------

TrackConsentAlertConfigSystem::TrackConsentAlertConfigSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AllServicesInitialized().Added())) {}

bool TrackConsentAlertConfigSystem::Filter(AppEntity* entity) { return entity->areAllServicesInitialized(); }

// --- TrackNetworkStatusSystem -----------------------------------------------------------------

TrackNetworkStatusSystem::TrackNetworkStatusSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(
          {AppMatcher::AllServicesInitialized().Added(), AppMatcher::NetworkStatus().Added()})),
      app_(contexts.app()) {}

// Ignores the entity and asks the context, since either trigger may fire first. A status that
// arrives before the services are ready is passed over here and reported once
// AllServicesInitialized is added.
bool TrackNetworkStatusSystem::Filter(AppEntity*) {
  return app_.areAllServicesInitialized() && app_.hasNetworkStatus();
}

// Several changes collected together give one report, with the latest status.
void TrackNetworkStatusSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (TrackingService* tracking = Tracking()) tracking->TrackNetworkStatus(app_.networkStatus().Value);
}

// --- TrackDynamicLinkSystem -------------------------------------------------------------------

TrackDynamicLinkSystem::TrackDynamicLinkSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::DynamicLink().Added())), app_(contexts.app()) {}

bool TrackDynamicLinkSystem::Filter(AppEntity* entity) { return entity->hasDynamicLink(); }

void TrackDynamicLinkSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The link may have been removed between collection and execution, so it is checked again before
  // it is read.
  if (!app_.hasDynamicLink()) return;
  const std::string& link = app_.dynamicLink().Value;
  const QueryParseResult query = HttpUtility::ParseQueryString(Uri{link});
  if (!query.ok()) {
    // The link's query names a key twice: it cannot be read, so it is not reported.
    TrackingSystemsLog().Warn("Deep link not tracked: its query repeats a key");
    return;
  }
  // Find returns null when the query has no "id"; the link is then still reported. The pointer
  // leads into query, which has to stay alive until the call is done.
  const std::string* id = query.parameters->Find("id");
  if (TrackingService* tracking = Tracking()) tracking->TrackDeeplinkOpen(id == nullptr ? "" : *id);
}

// --- TrackNotificationSystem ------------------------------------------------------------------

TrackNotificationSystem::TrackNotificationSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::FirebaseMessagingMessage().Added())),
      app_(contexts.app()) {}

bool TrackNotificationSystem::Filter(AppEntity* entity) { return entity->hasFirebaseMessagingMessage(); }

void TrackNotificationSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (!app_.hasFirebaseMessagingMessage()) return;
  std::string id;
  // The component may hold a null message. That case, like a message without an "id" entry, still
  // counts as an opened notification and is reported.
  if (const auto& message = app_.firebaseMessagingMessage().Value) {
    const auto found = message->Data.find("id");
    if (found != message->Data.end()) id = found->second;
  }
  if (TrackingService* tracking = Tracking()) tracking->TrackNotificationOpen(id);
}

// --- TrackSkinSelectedSystem ------------------------------------------------------------------

TrackSkinSelectedSystem::TrackSkinSelectedSystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::SkinChangedTrackRequest().Added())),
      game_(contexts.game()),
      selections_(contexts.game().GetGroup(GameMatcher::SkinSelected())) {}

// Catches selections made before this system started, for which no request will arrive.
void TrackSkinSelectedSystem::Initialize() { CheckPending(); }

bool TrackSkinSelectedSystem::Filter(GameEntity* entity) { return entity->isSkinChangedTrackRequest(); }

void TrackSkinSelectedSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  // Requests are mere signals without data, so they are all marked for destruction and one pass
  // over the selections answers the whole batch.
  for (GameEntity* request : entities) request->isDestroyed(true);
  CheckPending();
}

// Compares each selected skin with the last one recorded for its type and reports only real
// changes. Suppose a type has no record: selecting skin "a" stores it silently, selecting "b" then
// reports "b", and selecting "b" again does nothing. The silent first step keeps an initial
// selection from being counted as a choice by the player.
void TrackSkinSelectedSystem::CheckPending() {
  for (GameEntity* selected : selections_.GetEntities()) {
    const std::string type = selected->skinSelected().Type;
    const std::string id = selected->skinSelected().Id;
    GameEntity* previous = ContextsExtensions::GetEntityWithSkinPreviousSelected(game_, type);
    if (previous == nullptr) {
      game_.CreateEntity()->AddSkinPreviousSelected(type, id);
      continue;
    }
    if (previous->skinPreviousSelected().Id == id) continue;
    // The record is updated even when no service exists, so a change made in that state is not
    // reported later.
    previous->ReplaceSkinPreviousSelected(type, id);
    if (TrackingService* tracking = Tracking()) tracking->TrackSkinSelected(type, id, CompletedLevels(game_));
  }
}

// --- TrackSkinUnlockedSystem ------------------------------------------------------------------

TrackSkinUnlockedSystem::TrackSkinUnlockedSystem(Contexts& contexts)
    : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::SkinUnlocked().Added())), game_(contexts.game()) {}

// A skin still marked as initializing is left out, so setting up its unlocked flag does not count
// as a new unlock. Id and type are required here because ExecuteEntities reads both without
// checking.
bool TrackSkinUnlockedSystem::Filter(GameEntity* entity) {
  return entity->isSkinUnlocked() && !entity->isSkinInitializing() && entity->hasSkinId() && entity->hasSkinType();
}

void TrackSkinUnlockedSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  TrackingService* tracking = Tracking();
  if (tracking == nullptr) return;
  for (GameEntity* skin : entities)
    tracking->TrackSkinUnlocked(skin->skinType().Value, skin->skinId().Value, CompletedLevels(game_));
}

// --- TrackTopModalSystem ----------------------------------------------------------------------

const std::vector<std::string> TrackTopModalSystem::ScreenNameFilters = {"popup", "menu", "screen"};

// Watches two contexts, game for the modal history and app for adverts. ShowingAd is collected on
// removal too, so the screen underneath is reported again when an advert closes.
TrackTopModalSystem::TrackTopModalSystem(Contexts& contexts)
    : contexts_(contexts),
      history_(contexts.game().CreateCollector(GameMatcher::ModalHistory().Added())),
      ads_(contexts.app().CreateCollector(AppMatcher::ShowingAd().AddedOrRemoved())) {}

void TrackTopModalSystem::Activate() {
  history_->Activate();
  ads_->Activate();
}

void TrackTopModalSystem::Deactivate() {
  history_->Deactivate();
  ads_->Deactivate();
}

// Drops what has been collected but leaves both collectors running.
void TrackTopModalSystem::Clear() {
  history_->ClearCollectedEntities();
  ads_->ClearCollectedEntities();
}

// Lower-cases the asset name and strips spaces, then the game's name, then the filter words. With
// the game "Golf", "GolfMain Menu" becomes "golfmainmenu", then "mainmenu", then "main". A null
// asset stands for no open modal and starts from "game". The result can be empty, as for an asset
// called just "Menu".
std::string TrackTopModalSystem::ScreenName(const std::string* topAsset, const std::string& gameName) {
  std::string name = topAsset != nullptr ? Lower(*topAsset) : "game";
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  RemoveAll(name, Lower(gameName));
  for (const std::string& word : ScreenNameFilters) RemoveAll(name, word);
  return name;
}

void TrackTopModalSystem::Execute() {
  if (history_->count() == 0 && ads_->count() == 0) return;
  // Cleared before the state is read, so any number of changes since the last run leads to one
  // report of the current screen.
  Clear();
  AppContext& app = contexts_.app();
  GameContext& game = contexts_.game();
  std::string gameName;
  if (AppEntity* active = app.activeGameEntity(); active != nullptr && active->hasGame())
    gameName = active->game().GameName;
  std::string screen;
  // A running advert hides whatever modal is open, so it wins over the history.
  if (app.isShowingAd()) {
    screen = "ad";
  } else {
    const std::string* top = nullptr;
    static const std::string kNoAsset;
    if (game.hasModalHistory() && game.modalHistory().Value && !game.modalHistory().Value->empty()) {
      GameEntity* last = game.modalHistory().Value->back();
      // The last history entry is the top modal. One without an asset gets kNoAsset instead of
      // null, because null would make ScreenName treat it as no modal at all. kNoAsset is static
      // so that its address stays valid.
      top = last != nullptr && last->hasAsset() ? &last->asset().Value : &kNoAsset;
    }
    screen = ScreenName(top, gameName);
  }
  if (TrackingService* tracking = Tracking()) tracking->TrackScreen(gameName, screen);
}

// --- tracking authorisation -------------------------------------------------------------------

TrackingAuthorizationStatusSystem::TrackingAuthorizationStatusSystem(
    Contexts& contexts, std::function<TrackingAuthorizationStatus()> status)
    : app_(contexts.app()), status_(std::move(status)) {}

void TrackingAuthorizationStatusSystem::Initialize() {
  // Without a status function the platform is taken to need no authorisation. Writing the
  // component also triggers TrackTrackingAuthorizationStatusSystem, which does the reporting.
  app_.ReplaceTrackingAuthorizationStatus(status_ ? status_() : TrackingAuthorizationStatus::NotRequired);
}

TrackTrackingAuthorizationStatusSystem::TrackTrackingAuthorizationStatusSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(
          {AppMatcher::AllServicesInitialized().Added(), AppMatcher::TrackingAuthorizationStatus().Added()})),
      app_(contexts.app()) {}

// Holds the report back until both the services and a status are there; whichever comes second
// triggers it, and a later change of status triggers it again.
bool TrackTrackingAuthorizationStatusSystem::Filter(AppEntity*) {
  return app_.areAllServicesInitialized() && app_.hasTrackingAuthorizationStatus();
}

void TrackTrackingAuthorizationStatusSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (TrackingService* tracking = Tracking())
    tracking->TrackTrackingAuthorizationStatus(app_.trackingAuthorizationStatus().Value);
}

/*
 * Keeps a list of named reset actions and runs them backwards once, so that process-wide statics a
 * run has filled go back to their defaults. Install sets a static at once and then registers it
 * through Track, while TrackRunStatics only registers, because its statics get their values later
 * in the run. Each entry pairs a reset with a check; ResetAll calls the resets alone, and the
 * checks are reached through entries().
 */
#include "app/run_statics.h"

#include "frame/core/time_service.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/localization/locale_service.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_sound.h"
#include "frame/util/random_service.h"
#include "frame/util/web_request_helper.h"
#include "frame/view/assets.h"
#include "game/levels/level_user_data_systems.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_service.h"
#include "platform/sdk/sdks.h"
#include "platform/tween/tween.h"
#include "services/firebase/firebase_feature.h"
#include "services/misc/app_store.h"
#include "services/misc/sdk_startup.h"
#include "services/notifications/notifications.h"
#include "services/privacy/privacy_service.h"
#include "services/reachability/reachability.h"

#include <utility>

// Does nothing more if ResetAll was already called by hand. A reset must not throw here, because
// an exception leaving a destructor ends the program.
RunStatics::~RunStatics() { ResetAll(); }

void RunStatics::Install(std::string name, const std::function<void()>& install, std::function<void()> reset,
                         std::function<bool()> isClear) {
  // Runs before the entry is stored, so an install that throws leaves nothing registered.
  install();
  Track(std::move(name), std::move(reset), std::move(isClear));
}

void RunStatics::Track(std::string name, std::function<void()> reset, std::function<bool()> isClear) {
  // Register before ResetAll runs: an entry added afterwards is kept in the list, but its reset is
  // not called.
  entries_.push_back(Entry{std::move(name), std::move(reset), std::move(isClear)});
}

void RunStatics::ResetAll() {
  if (reset_) return;
  // Set before the loop, so a reset that calls ResetAll again returns at once instead of walking
  // the list a second time.
  reset_ = true;
  // With A, B and C registered, the calls go C, B, A, so a later static can still use an earlier
  // one while it is put back. The entries stay in the list, which lets isClear be asked
  // afterwards.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) it->reset();
}

namespace {

// A shared_ptr locator: reset to null.
template <class T>
void TrackPointer(RunStatics& statics, std::string name, std::shared_ptr<T>& pointer) {
  // Both lambdas hold a reference to the locator itself, so they act on whatever service it points
  // to at the end, not on the one present now. The reset drops only this owner; another shared_ptr
  // can keep the service alive although isClear is already true.
  statics.Track(
      std::move(name), [&pointer] { pointer.reset(); }, [&pointer] { return pointer == nullptr; });
}

}  // namespace

void TrackRunStatics(RunStatics& statics) {
  // The service locators, in the order the list's rows create them.
  TrackPointer(statics, "RandomService::App", RandomService::App);
  TrackPointer(statics, "RandomService::View", RandomService::View);
  TrackPointer(statics, "RandomService::Game", RandomService::Game);
  TrackPointer(statics, "TimeService::Instance", TimeService::Instance);
  TrackPointer(statics, "LocaleService::Instance", LocaleService::Instance);
  TrackPointer(statics, "ModalService::Instance", ModalService::Instance);
  TrackPointer(statics, "TrackingService::Instance", TrackingService::Instance);
  TrackPointer(statics, "AdService::Instance", AdService::Instance);
  TrackPointer(statics, "NotificationService::Instance", NotificationService::Instance);
  TrackPointer(statics, "ReachabilityService::Instance", ReachabilityService::Instance);
  TrackPointer(statics, "TapticFeedbackService::Instance", TapticFeedbackService::Instance);
  TrackPointer(statics, "AppStoreService::Instance", AppStoreService::Instance);
  TrackPointer(statics, "NativeUiService::Instance", NativeUiService::Instance);
  TrackPointer(statics, "PrivacyService::Instance", PrivacyService::Instance);
  TrackPointer(statics, "FirebaseRemoteConfigService::Instance", FirebaseRemoteConfigService::Instance);
  TrackPointer(statics, "GameSwitcherService::Instance", GameSwitcherService::Instance);
  // What keeps the run's entities, contexts, templates or callbacks.
  statics.Track(
      "SkinService caches", [] { SkinService::ResetCaches(); }, [] { return SkinService::CachesEmpty(); });
  statics.Track(
      "CurrentLevelMetaDataUserDataSystem recorded contexts",
      [] { CurrentLevelMetaDataUserDataSystem::ForgetContexts(); },
      [] { return !CurrentLevelMetaDataUserDataSystem::HasRecordedContexts(); });
  statics.Track(
      "Assets caches", [] { Assets::ClearCaches(); }, [] { return Assets::CacheCount() == 0; });
  statics.Track(
      "CollectCurrencySystem::WorldToScreen", [] { CollectCurrencySystem::WorldToScreen = nullptr; },
      [] { return !CollectCurrencySystem::WorldToScreen; });
  statics.Track(
      "UiFeedback clip loader", [] { UiFeedback::UseClipLoader({}); }, [] { return !UiFeedback::HasClipLoader(); });
  // The manager is reached by reference and has no null state to test, so "clear" means here that
  // no tween is active.
  statics.Track(
      "the shared tween manager", [] { tween::resetDefaultManager(); },
      [] { return tween::defaultManager().activeCount() == 0; });
  statics.Track(
      "WebRequestHelper client", [] { WebRequestHelper::Use(nullptr, nullptr); },
      [] { return WebRequestHelper::Client() == nullptr; });
  statics.Track(
      "sdk::Sdks::Current", [] { sdk::Sdks::Use(nullptr); }, [] { return sdk::Sdks::Current() == nullptr; });
}

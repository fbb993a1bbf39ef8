/*
 * Carries out the app's vibration, store-page and rating actions and keeps two of its flags in the
 * settings store. Haptic requests arrive as App components; the system reduces each batch to one
 * request, and the service turns that into a duration for the plugin. Flag systems read the store
 * in Initialize and write it again when the flag changes, so the rating code only has to set
 * AppRated to have it saved. TapticFeedbackSystem::Initialize must run before feedback is wanted,
 * since batches are dropped while the service instance is null.
 */
#include "services/misc/app_store.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/facades/tracking_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"

#include <algorithm>

// --- PluginCaller ----------------------------------------------------------------------------

engine::PluginResult PluginCaller::Call(std::string_view method, const std::vector<engine::PluginValue>& args) {
  // The plugin class is looked up at the first call and then reused, so constructing a caller does
  // not touch the plugin yet.
  if (!class_) class_ = std::make_unique<engine::PluginClass>(plugins_.getClass(className_));
  engine::PluginResult result = class_->callStatic(method, args);
  // insert().second is true only when the name is new to the set, so a method that keeps failing
  // is logged once per caller. The failed result still goes back each time.
  if (!result.ok && failed_.insert(std::string(method)).second)
    ecs::GetLogger(logger_).Warnf("{}.{} failed: {}", className_, method, result.error);
  return result;
}

// --- AppStoreService -------------------------------------------------------------------------

void AppStoreService::OpenPlayStore(const std::string& appId) { plugin_.Call("openPlayStore", {appId}); }

// --- TapticFeedbackService -------------------------------------------------------------------

std::int64_t TapticFeedbackService::DurationOf(NotificationFeedback feedback) {
  switch (feedback) {
    case NotificationFeedback::Success:
    case NotificationFeedback::Warning:
    case NotificationFeedback::Error:
      return 20;
    // A value outside the listed cases gives 0, which Vibrate takes as no vibration.
    default:
      return 0;
  }
}

std::int64_t TapticFeedbackService::DurationOf(ImpactFeedback feedback) {
  switch (feedback) {
    case ImpactFeedback::Light:
      return 10;
    case ImpactFeedback::Medium:
      return 20;
    case ImpactFeedback::Heavy:
      return 50;
    default:
      return 0;
  }
}

TapticFeedbackService::TapticFeedbackService(engine::Plugins& plugins)
    : plugin_(plugins, ClassName, "TapticFeedbackService") {
  // Sent from the constructor so that "init" precedes every "vibrate" made through this service.
  plugin_.Call("init");
}

void TapticFeedbackService::Notification(NotificationFeedback feedback) { Vibrate(DurationOf(feedback)); }

void TapticFeedbackService::Impact(ImpactFeedback feedback) { Vibrate(DurationOf(feedback)); }

void TapticFeedbackService::Vibrate(std::int64_t milliseconds) {
  if (milliseconds > 0) plugin_.Call("vibrate", {milliseconds});
}

// --- TapticFeedbackSystem --------------------------------------------------------------------

TapticFeedbackSystem::TapticFeedbackSystem(Contexts& contexts, engine::Plugins& plugins)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector({
          AppMatcher::TapticNotificationFeedback().Added(),
          AppMatcher::TapticImpactFeedback().Added(),
          AppMatcher::TapticSelectionFeedback().Added(),
      })),
      app_(contexts.app()),
      plugins_(plugins) {}

void TapticFeedbackSystem::Initialize() {
  TapticFeedbackService::Instance = std::make_shared<TapticFeedbackService>(plugins_);
}

// Reads the vibration switch when the batch is filtered, so requests made while it is off are not
// played. The components are tested again because an entity may have lost its component since it
// was collected.
bool TapticFeedbackSystem::Filter(AppEntity* entity) {
  return app_.isVibrationEnabled() && (entity->hasTapticNotificationFeedback() || entity->hasTapticImpactFeedback() ||
                                       entity->isTapticSelectionFeedback());
}

void TapticFeedbackSystem::ExecuteEntities(std::vector<AppEntity*>& entities) {
  TapticFeedbackService* service = TapticFeedbackService::Instance.get();
  if (service == nullptr) return;
  // Keeps the highest value of each kind across the batch. The comparison follows the numeric
  // order of the enumerators, so reordering those enums changes which request wins.
  std::optional<NotificationFeedback> notification;
  std::optional<ImpactFeedback> impact;
  bool selection = false;
  for (AppEntity* entity : entities) {
    if (entity->hasTapticNotificationFeedback()) {
      const auto value = entity->tapticNotificationFeedback().Value;
      if (!notification || value > *notification) notification = value;
    }
    if (entity->hasTapticImpactFeedback()) {
      const auto value = entity->tapticImpactFeedback().Value;
      if (!impact || value > *impact) impact = value;
    }
    selection = selection || entity->isTapticSelectionFeedback();
  }
  // One kind is played per batch: notification before impact before selection. A Success
  // notification together with a Heavy impact vibrates for 20, not 50.
  if (notification) {
    service->Notification(*notification);
  } else if (impact) {
    service->Impact(*impact);
  } else if (selection) {
    service->Selection();
  }
}

// --- stored flags ----------------------------------------------------------------------------

FlagUserDataSystem::FlagUserDataSystem(AppContext& app, engine::SettingsStore& store, const ecs::Matcher& flag,
                                       std::string_view key, int fallback, bool (AppContext::*get)(),
                                       void (AppContext::*set)(bool))
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(flag, ecs::GroupEvent::AddedOrRemoved)),
      app_(app),
      store_(store),
      key_(key),
      fallback_(fallback),
      get_(get),
      set_(set) {}

// Only a stored 1 sets the flag; any other number, such as 2, clears it.
void FlagUserDataSystem::Initialize() { (app_.*set_)(store_.getInt(key_, fallback_) == 1); }

// Writes the context's present state and ignores the entities, so removal is saved like addition
// and several changes in one batch cost a single write.
void FlagUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) { store_.setInt(key_, (app_.*get_)() ? 1 : 0); }

// With fallback 1, vibration starts enabled when nothing is stored. The member name is passed
// twice because the parameter types pick the getter overload first and the setter second.
VibrationUserDataSystem::VibrationUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : FlagUserDataSystem(app, store, AppMatcher::VibrationEnabled(), Key, 1, &AppContext::isVibrationEnabled,
                         &AppContext::isVibrationEnabled) {}

// With fallback 0, the app counts as not rated until a 1 is stored.
AppRatingUserDataSystem::AppRatingUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : FlagUserDataSystem(app, store, AppMatcher::AppRated(), Key, 0, &AppContext::isAppRated, &AppContext::isAppRated) {
}

// --- rating ----------------------------------------------------------------------------------

void AppRating::Rate() {
  if (TrackingService::Instance) TrackingService::Instance->TrackRate();
  // Tracking and the store page are each skipped when their service or engine is absent; the flag
  // below is set regardless.
  if (engine::Engine* engine = engine::Engine::current())
    engine->device().openUrl(StoreUrl(engine->device().info().appIdentifier));
  Contexts::sharedInstance().app().isAppRated(true);
}

void AppRatingPopup::Choose(Contexts& contexts, GameEntity& popup, Choice choice) {
  switch (choice) {
    case Choice::Rate:
      AppRating::Rate();
      break;
    case Choice::Decline:
      // Declining sets the same flag as rating, so AppRated alone cannot tell the two answers
      // apart. Later leaves it unchanged.
      contexts.app().isAppRated(true);
      break;
    case Choice::Later:
      break;
  }
  // Every choice ends here and closes the popup; the test keeps a second click from marking an
  // entity that is disabled or already marked destroyed.
  if (popup.isEnabled() && !popup.isDestroyed()) popup.isDestroyed(true);
}

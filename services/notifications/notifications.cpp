/*
 * Puts the game's local notifications behind one shared service object and keeps the user's
 * permission in step between the App context, the settings store and analytics. At start one
 * system creates the service over whatever manager the SDKs offer, and another loads the last
 * known permission from the store. A session start then asks the plug-in afresh; an answer that
 * differs from the component replaces it, and that replacement triggers the write to the store.
 * The stored value has to be loaded before the first comparison, or an unchanged permission would
 * be tracked again.
 */
#include "services/notifications/notifications.h"

#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/sdk/sdks.h"

namespace {
const ecs::Logger& Log() { return ecs::GetLogger("NotificationService"); }
}  // namespace

// --- NotificationService ---------------------------------------------------------------------

NotificationService::NotificationService(engine::Engine& engine, sdk::ILocalNotifications* manager)
    : plugins_(engine.plugins()), manager_(manager), channelId_(engine.device().info().appIdentifier + ".channel") {
  // Made before the null check, so the scene object exists even in a run without a manager.
  engine.scene().create("NotificationManager").markSurvivesSceneLoads();
  if (manager_ == nullptr) {
    Log().Warn("The local-notifications package is not available; notifications are off for this run");
    return;
  }
  manager_->Initialize({Channel()});
  // The lists are read when a report arrives, so handlers added after construction are reached
  // too. A handler must not add to or remove from the list it is called from, because the loop
  // walks the vector itself, and an empty std::function in the list would throw.
  manager_->SetDeliveredHandler([this](const sdk::LocalNotification& notification) {
    for (const Handler& handler : LocalNotificationDelivered) handler(notification);
  });
  manager_->SetExpiredHandler([this](const sdk::LocalNotification& notification) {
    for (const Handler& handler : LocalNotificationExpired) handler(notification);
  });
}

sdk::NotificationChannel NotificationService::Channel() const {
  sdk::NotificationChannel channel;
  channel.id = channelId_;
  channel.name = ChannelName;
  channel.description = ChannelDescription;
  channel.showsBadge = true;
  channel.showsLights = false;
  channel.vibrates = true;
  channel.highPriority = false;
  channel.style = sdk::NotificationStyle::Popup;
  channel.privacy = sdk::NotificationPrivacy::Public;
  return channel;
}

// Without a manager the caller still gets a notification with channel and icons filled in. These
// three fields are set last and replace whatever the manager put there.
sdk::LocalNotification NotificationService::CreateNotification() {
  sdk::LocalNotification notification = manager_ ? manager_->CreateNotification() : sdk::LocalNotification{};
  notification.channelId = channelId_;
  notification.smallIcon = "small";
  notification.largeIcon = "large";
  return notification;
}

// Without a manager nothing is scheduled and the result is 0.
int NotificationService::ScheduleNotification(const sdk::LocalNotification& notification) {
  return manager_ ? manager_->ScheduleNotification(notification) : 0;
}

void NotificationService::DismissNotification(int notificationId) {
  if (manager_) manager_->DismissNotification(notificationId);
}

void NotificationService::DismissAllNotifications() {
  if (manager_) manager_->DismissAllNotifications();
}

void NotificationService::CancelNotification(int notificationId) {
  if (manager_) manager_->CancelNotification(notificationId);
}

void NotificationService::CancelAllNotifications() {
  if (manager_) manager_->CancelAllNotifications();
}

void NotificationService::CheckPermission(const std::function<void(bool granted)>& result) {
  const bool granted = GetNotificationStatus();
  if (result) result(granted);
}

bool NotificationService::GetNotificationStatus() {
  const engine::PluginResult answer = plugins_.callStatic(PluginClass, "areNotificationsEnabled");
  // The outer test asks whether there is a flag at all, the dereference what it says: a plain
  // false from the plug-in returns here without a log line, while a failed call or an answer of
  // another type goes on to the warning.
  if (const auto enabled = answer.as<bool>()) return *enabled;
  Log().Warnf("Whether notifications are enabled could not be asked ({}); taken as not enabled",
              answer.ok ? std::string("the answer is not a flag") : answer.error);
  return false;
}

// --- systems ---------------------------------------------------------------------------------

void InitializeNotificationServiceSystem::Initialize() {
  const sdk::Sdks* sdks = sdk::Sdks::Current();
  // No Sdks object and an Sdks object without notifications both end as a null manager. The
  // service is created all the same, so callers find an Instance either way.
  NotificationService::Instance = std::make_shared<NotificationService>(engine_, sdks ? sdks->notifications : nullptr);
}

NotificationPermissionUserDataSystem::NotificationPermissionUserDataSystem(AppContext& app,
                                                                           engine::SettingsStore& store)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::NotificationPermission().Added())),
      app_(app),
      store_(store) {}

void NotificationPermissionUserDataSystem::Initialize() {
  // An absent key leaves the component absent rather than false, so the first answer counts as new
  // even when it is a refusal. A stored number other than 1 reads as not granted.
  if (store_.hasKey(Key)) app_.ReplaceNotificationPermission(store_.getInt(Key, 0) == 1);
}

void NotificationPermissionUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (app_.hasNotificationPermission()) store_.setInt(Key, app_.notificationPermission().Value ? 1 : 0);
}

CheckNotificationPermissionSystem::CheckNotificationPermissionSystem(AppContext& app)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::SessionStart().Added())), app_(app) {}

void CheckNotificationPermissionSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (!NotificationService::Instance) return;
  // Capturing this relies on CheckPermission calling back before it returns; a deferred answer
  // could outlive the system.
  NotificationService::Instance->CheckPermission([this](bool granted) {
    // With true stored from the last run, an answer of true stops here and false goes on to be
    // replaced and tracked. With no component yet, either answer goes on.
    if (app_.hasNotificationPermission() && app_.notificationPermission().Value == granted) return;
    app_.ReplaceNotificationPermission(granted);
    if (TrackingService::Instance) TrackingService::Instance->TrackNotificationPermission(granted);
  });
}

NotificationFeature::NotificationFeature(const AppSystemsEnvironment& environment, engine::SettingsStore& store)
    : Feature("NotificationFeature") {
  AppContext& app = environment.contexts.app();
  Add(std::make_shared<InitializeNotificationServiceSystem>(environment.engine));
  Add(std::make_shared<NotificationPermissionUserDataSystem>(app, store));
  Add(std::make_shared<CheckNotificationPermissionSystem>(app));
}

void SetNotificationRows(AppSystemsRows& rows) {
  rows.Set(AppRow::NotificationFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // The systems keep only a reference to their store, so the fallback has to outlive them. Being
    // static, it is shared by every feature this row creates in the process.
    static engine::MemorySettingsStore memory;
    return std::make_shared<NotificationFeature>(env, env.services.settings ? *env.services.settings : memory);
  });
}

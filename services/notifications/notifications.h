#pragma once
// Local notifications: NotificationService sets up the app's one channel on the
// local-notifications package and wraps it; the permission the user gives for notifications
// is asked of the maker's plug-in at every session start, kept in App NotificationPermission,
// stored as "Velmar.Notification.Permission" (1 enabled, 0 disabled; absent until first
// known) and reported to analytics once per change.
//
// A plug-in call that fails (the class is missing, the method throws, the answer is not a
// flag) reads as "not enabled" and is logged. Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"
#include "platform/sdk/notifications.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
class Plugins;
class SettingsStore;
}  // namespace engine

class NotificationService {
 public:
  static constexpr const char* ChannelName = "Game Channel";
  static constexpr const char* ChannelDescription = "Game Notifications";
  static constexpr const char* PluginClass = "com.quarrybell.nativeplugins.Notifications";
  static inline std::shared_ptr<NotificationService> Instance;

  using Handler = std::function<void(const sdk::LocalNotification&)>;

  // Registers the channel with the manager (a null manager: every operation does nothing and
  // the permission reads as "not enabled") and makes the "NotificationManager" scene object.
  NotificationService(engine::Engine& engine, sdk::ILocalNotifications* manager);

  // The app's identifier followed by ".channel".
  const std::string& ChannelId() const { return channelId_; }
  // The one channel, as registered.
  sdk::NotificationChannel Channel() const;

  sdk::LocalNotification CreateNotification();
  int ScheduleNotification(const sdk::LocalNotification& notification);
  void DismissNotification(int notificationId);
  void DismissAllNotifications();
  void CancelNotification(int notificationId);
  void CancelAllNotifications();
  // result(GetNotificationStatus()) at once, on the calling thread.
  void CheckPermission(const std::function<void(bool granted)>& result);
  bool GetNotificationStatus();

  // The manager's delivered and expired reports.
  std::vector<Handler> LocalNotificationDelivered;
  std::vector<Handler> LocalNotificationExpired;

 private:
  engine::Plugins& plugins_;
  sdk::ILocalNotifications* manager_;
  std::string channelId_;
};

class InitializeNotificationServiceSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  explicit InitializeNotificationServiceSystem(engine::Engine& engine) : engine_(engine) {}
  void Initialize() override;
  void TearDown() override { NotificationService::Instance.reset(); }

 private:
  engine::Engine& engine_;
};

class NotificationPermissionUserDataSystem final : public ecs::ReactiveSystem<AppEntity>,
                                                   public ecs::IInitializeSystem {
 public:
  static constexpr std::string_view Key = "Velmar.Notification.Permission";
  NotificationPermissionUserDataSystem(AppContext& app, engine::SettingsStore& store);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->hasNotificationPermission(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
};

// On SessionStart added or replaced: asks for the permission; a new or changed answer
// replaces NotificationPermission and is tracked.
class CheckNotificationPermissionSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit CheckNotificationPermissionSystem(AppContext& app);
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// "NotificationFeature": the three systems above, in that order.
class NotificationFeature final : public Feature {
 public:
  NotificationFeature(const AppSystemsEnvironment& environment, engine::SettingsStore& store);
};

// Sets the row "NotificationFeature" over the app's settings store (a store in memory for a
// run that has none).
void SetNotificationRows(AppSystemsRows& rows);

#pragma once
// The edge of the app towards the device: the store page, vibration, the rating flow and the
// two stored settings behind them.
//
// Stored settings:
//   "Velmar.Vibration.Enabled"     integer 1 or 0, default 1 (App flag VibrationEnabled)
//   "Velmar.AppRating.IsAppRated"  integer 1 or 0, default 0 (App flag AppRated)
//
// A call into the maker's plug-ins that fails (the class or method is missing on the device)
// is logged once per method and otherwise ignored. Main thread only.
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"
#include "platform/engine/plugins.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class Contexts;
class GameEntity;
namespace engine {
class SettingsStore;
}

// Calls static methods of one plug-in class, created on first use; a failed call is logged
// once per method.
class PluginCaller {
 public:
  PluginCaller(engine::Plugins& plugins, std::string className, std::string logger)
      : plugins_(plugins), className_(std::move(className)), logger_(std::move(logger)) {}
  engine::PluginResult Call(std::string_view method, const std::vector<engine::PluginValue>& args = {});

 private:
  engine::Plugins& plugins_;
  std::string className_;
  std::string logger_;
  std::unique_ptr<engine::PluginClass> class_;
  std::set<std::string, std::less<>> failed_;
};

// The store page, through "com.quarrybell.nativeplugins.PlayStore".
class AppStoreService {
 public:
  static constexpr const char* ClassName = "com.quarrybell.nativeplugins.PlayStore";
  static inline std::shared_ptr<AppStoreService> Instance;

  explicit AppStoreService(engine::Plugins& plugins) : plugin_(plugins, ClassName, "AppStoreService") {}
  void OpenPlayStore(const std::string& appId);

 private:
  PluginCaller plugin_;
};

// Vibrations through "com.quarrybell.nativeplugins.TapticFeedback": "init" once when made,
// then "vibrate" with a duration in milliseconds.
class TapticFeedbackService {
 public:
  static constexpr const char* ClassName = "com.quarrybell.nativeplugins.TapticFeedback";
  static inline std::shared_ptr<TapticFeedbackService> Instance;

  // The duration of a feedback, 0 for none: Success, Warning and Error 20 ms; Light 10,
  // Medium 20, Heavy 50.
  static std::int64_t DurationOf(NotificationFeedback feedback);
  static std::int64_t DurationOf(ImpactFeedback feedback);

  explicit TapticFeedbackService(engine::Plugins& plugins);
  void Notification(NotificationFeedback feedback);
  void Impact(ImpactFeedback feedback);
  void Selection() {}  // vibrates nothing

 private:
  void Vibrate(std::int64_t milliseconds);
  PluginCaller plugin_;
};

// Plays at most one of the frame's haptic requests while VibrationEnabled is set: the
// strongest notification, else the strongest impact, else a selection. The App cleanup
// destroys every request at the end of the frame, played or not.
class TapticFeedbackSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  TapticFeedbackSystem(Contexts& contexts, engine::Plugins& plugins);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::Plugins& plugins_;
};

// A stored unique flag: set at start when the stored integer (with its default) is 1; stored
// as 1 or 0 at every change.
class FlagUserDataSystem : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  void Initialize() override;
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 protected:
  FlagUserDataSystem(AppContext& app, engine::SettingsStore& store, const ecs::Matcher& flag, std::string_view key,
                     int fallback, bool (AppContext::*get)(), void (AppContext::*set)(bool));

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
  std::string_view key_;
  int fallback_;
  bool (AppContext::*get_)();
  void (AppContext::*set_)(bool);
};

class VibrationUserDataSystem final : public FlagUserDataSystem {
 public:
  static constexpr std::string_view Key = "Velmar.Vibration.Enabled";
  VibrationUserDataSystem(AppContext& app, engine::SettingsStore& store);
};

class AppRatingUserDataSystem final : public FlagUserDataSystem {
 public:
  static constexpr std::string_view Key = "Velmar.AppRating.IsAppRated";
  AppRatingUserDataSystem(AppContext& app, engine::SettingsStore& store);
};

// The rating flow.
struct AppRating {
  static constexpr const char* PopupAsset = "AppRatingPopup";
  // The store address of an app: "market://details?id=" and its identifier.
  static std::string StoreUrl(const std::string& appId) { return "market://details?id=" + appId; }
  // Tracks the rating, opens this app's store page and sets AppRated.
  static void Rate();
};

// What the rating popup's buttons do, apart from how it looks: Rate rates and closes, Later
// closes, Decline sets AppRated and closes. Closing sets Destroyed on the popup's entity.
class AppRatingPopup {
 public:
  enum class Choice { Rate, Later, Decline };
  static void Choose(Contexts& contexts, GameEntity& popup, Choice choice);
};

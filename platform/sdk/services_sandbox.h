#pragma once
// Sandboxes of the social, attribution, engine-analytics and local-notification SDKs and of
// the maker's native plug-ins. Script sections:
//
//   "facebook":      {"init": {"answer": "worker"}}
//   "adjust":        {"adid": "sandbox-adid", "adidAfterFrames": 30}
//   "notifications": {"permission": true, "deliver": "delivered"}     // or "expired"
//   "native":        {"country": "DE"}
//
// "notifications.permission" may be a list, one answer per question ([true, false] asks
// "enabled" first and "disabled" from then on).
#include "platform/sdk/attribution.h"
#include "platform/sdk/context.h"
#include "platform/sdk/engine_analytics.h"
#include "platform/sdk/notifications.h"
#include "platform/sdk/social.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace engine {
class Plugins;
}

namespace sdk {

class SocialSandbox final : public ISocialSdk {
 public:
  explicit SocialSandbox(SandboxContext context);
  void Init(std::function<void()> onInitComplete) override;
  bool IsInitialized() override;
  void SetAdvertiserIdCollectionEnabled(bool enabled) override;
  void SetAutoLogAppEventsEnabled(bool enabled) override;
  void SetAdvertiserTrackingEnabled(bool enabled) override;
  void SetDataProcessingOptions(const std::vector<std::string>& options) override;
  void SetAudienceNetworkDataProcessingOptions(const std::vector<std::string>& options) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                   const std::optional<std::vector<SocialParameter>>& parameters) override;

 private:
  SandboxContext ctx_;
  AnswerList init_;
  std::mutex mutex_;
  bool initialized_ = false;
};

class AttributionSandbox final : public IAttributionSdk {
 public:
  explicit AttributionSandbox(SandboxContext context);
  void SetEnabled(bool enabled) override;
  void DisableThirdPartySharing() override;
  void Start(const AttributionConfig& config) override;
  void SendFirstPackages() override;
  void AddSessionCallbackParameter(const std::string& key, const std::string& value) override;
  void RemoveSessionCallbackParameter(const std::string& key) override;
  std::string GetAdid() override;
  void TrackEvent(const AttributionEvent& event) override;

 private:
  nlohmann::ordered_json State() const;

  SandboxContext ctx_;
  bool enabled_ = true;
  bool started_ = false;
  bool firstPackagesSent_ = false;
  std::int64_t startFrame_ = 0;
  std::vector<std::pair<std::string, std::string>> sessionParameters_;
};

class EngineAnalyticsSandbox final : public IEngineAnalytics {
 public:
  explicit EngineAnalyticsSandbox(SandboxContext context) : ctx_(context) {}
  void SetInitializeOnStartup(bool enabled) override;
  void ResumeInitialization() override;
  void SetEnabled(bool enabled) override;
  void SetDeviceStatsEnabled(bool enabled) override;
  void SetLimitUserTracking(bool limit) override;
  void SetPerformanceReportingEnabled(bool enabled) override;
  AnalyticsResult CustomEvent(const std::string& name, const std::optional<AnalyticsData>& data) override;
  AnalyticsResult LevelStart(int levelIndex, const AnalyticsData& extra) override;
  AnalyticsResult LevelComplete(int levelIndex, const AnalyticsData& extra) override;
  AnalyticsResult LevelQuit(int levelIndex, const AnalyticsData& extra) override;
  AnalyticsResult LevelFail(int levelIndex, const AnalyticsData& extra) override;
  AnalyticsResult LevelSkip(int levelIndex, const AnalyticsData& extra) override;

 private:
  AnalyticsResult Send(const std::string& name, const AnalyticsData& data);
  AnalyticsResult Level(const char* name, int levelIndex, const AnalyticsData& extra);

  SandboxContext ctx_;
  bool initializeOnStartup_ = true;
  bool resumed_ = false;
  bool enabled_ = true;
};

// What the window draws for a delivered notification: a toast with its texts.
struct NotificationToast {
  bool visible = false;
  std::string title;
  std::string body;
  double secondsLeft = 0.0;
  static constexpr double kSeconds = 3.0;
};

class NotificationsSandbox final : public ILocalNotifications {
 public:
  using UtcNow = std::function<std::chrono::system_clock::time_point()>;
  NotificationsSandbox(SandboxContext context, UtcNow utcNow);

  void Initialize(const std::vector<NotificationChannel>& channels) override;
  LocalNotification CreateNotification() override;
  int ScheduleNotification(const LocalNotification& notification) override;
  void DismissNotification(int notificationId) override;
  void DismissAllNotifications() override;
  void CancelNotification(int notificationId) override;
  void CancelAllNotifications() override;
  void SetDeliveredHandler(std::function<void(const LocalNotification&)> handler) override;
  void SetExpiredHandler(std::function<void(const LocalNotification&)> handler) override;

  // Delivers what is due by now and runs the toast down (main thread, once per frame).
  void Frame(double deltaSeconds);
  NotificationToast toast() const { return toast_; }
  std::vector<LocalNotification> scheduled() const;
  std::vector<LocalNotification> shown() const { return shown_; }
  // The answer of the native "areNotificationsEnabled" (recorded by the plug-in call).
  bool NextPermission();

 private:
  SandboxContext ctx_;
  UtcNow utcNow_;
  AnswerList permission_;
  std::map<int, LocalNotification> scheduled_;
  std::vector<LocalNotification> shown_;
  std::function<void(const LocalNotification&)> delivered_, expired_;
  NotificationToast toast_;
  int nextId_ = 1;
  bool initialized_ = false;
};

// What the window draws while the device vibrates: a short shake of the picture.
struct ScreenShake {
  double secondsLeft = 0.0;
  double amplitude = 0.0;  // fraction of the screen's shorter side
};

// The maker's native plug-ins, registered on the engine's plug-in bridge under their class
// names: the device country, vibration (recorded, shown as a shake), the store page
// (recorded, never opened) and whether notifications are enabled.
class NativePluginsSandbox {
 public:
  static constexpr const char* kLocaleClass = "com.quarrybell.nativeplugins.Locale";
  static constexpr const char* kTapticClass = "com.quarrybell.nativeplugins.TapticFeedback";
  static constexpr const char* kPlayStoreClass = "com.quarrybell.nativeplugins.PlayStore";
  static constexpr const char* kNotificationsClass = "com.quarrybell.nativeplugins.Notifications";

  NativePluginsSandbox(SandboxContext context, NotificationsSandbox& notifications, std::string deviceCountry);
  ~NativePluginsSandbox();  // takes its classes off the bridge it was installed on
  NativePluginsSandbox(const NativePluginsSandbox&) = delete;
  NativePluginsSandbox& operator=(const NativePluginsSandbox&) = delete;

  // The bridge must outlive this object.
  void Install(engine::Plugins& plugins);
  void Frame(double deltaSeconds);
  ScreenShake shake() const { return shake_; }
  const std::vector<std::string>& openedStorePages() const { return storePages_; }

 private:
  SandboxContext ctx_;
  NotificationsSandbox& notifications_;
  std::string country_;
  ScreenShake shake_;
  std::vector<std::string> storePages_;
  engine::Plugins* installed_ = nullptr;
};

}  // namespace sdk

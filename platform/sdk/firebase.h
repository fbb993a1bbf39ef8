#pragma once
// The analytics platform's SDKs as the app uses them: the app and its dependency check,
// Analytics, Remote Config, crash reporting, Cloud Messaging and Dynamic Links.
//
// Threads, as the real SDKs deliver:
// - the dependency check and the continuation of SetDefaultsAsync answer on a worker thread;
// - fetch and activate answer on the main thread (the SDK's main-thread continuation);
// - messaging tokens, messages and dynamic links arrive on any thread, usually a worker.
// Calls are made from the main thread. Handlers must only hand their work to the main
// thread (the app's main-thread queue); they must not touch app state themselves.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sdk {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissingDependency,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);  // "Available", ...
// The status of a name; UnavailableOther for a name that is not one.
DependencyStatus DependencyStatusFromName(std::string_view name, bool* known = nullptr);

class IFirebaseApp {
 public:
  virtual ~IFirebaseApp() = default;
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) = 0;
  // The default app; true once the dependency check has found the SDK available.
  virtual bool DefaultInstance() = 0;
};

// An analytics parameter: text, a 64-bit integer or a double.
struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, std::int64_t, double> value;
};

class IFirebaseAnalytics {
 public:
  virtual ~IFirebaseAnalytics() = default;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual void SetUserId(const std::string& userId) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
  virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

struct FetchResult {
  bool succeeded = false;
  std::string error;  // why it failed
};

class IFirebaseRemoteConfig {
 public:
  virtual ~IFirebaseRemoteConfig() = default;
  // The active value of a key, else its default, else the empty text.
  virtual std::string GetValueString(const std::string& key) = 0;
  virtual void SetDefaultsAsync(const std::map<std::string, std::string>& defaults, std::function<void()> onDone) = 0;
  virtual std::chrono::seconds DefaultCacheExpiration() const = 0;
  virtual void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(const FetchResult&)> onDone) = 0;
  // True when fetched values became active.
  virtual void ActivateAsync(std::function<void(bool activated)> onDone) = 0;
};

class ICrashReporting {
 public:
  virtual ~ICrashReporting() = default;
  virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
};

struct MessagingMessage {
  std::string messageId;
  std::map<std::string, std::string> data;
};

class IMessaging {
 public:
  virtual ~IMessaging() = default;
  virtual void AddTokenReceivedHandler(std::function<void(const std::string& token)> handler) = 0;
  virtual void AddMessageReceivedHandler(std::function<void(const MessagingMessage& message)> handler) = 0;
  virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
};

class IDynamicLinks {
 public:
  virtual ~IDynamicLinks() = default;
  virtual void AddDynamicLinkReceivedHandler(std::function<void(const std::string& url)> handler) = 0;
};

}  // namespace sdk

#pragma once
// Sandboxes of the analytics platform's SDKs. Script section "firebase":
//
//   "firebase": {
//     "dependencies": {"status": "Available", "answer": "worker"},
//     "setDefaults":  {"answer": "worker"},
//     "fetch":        {"result": "ok", "answer": "frames", "frames": 1},   // or "failed", "error"
//     "activate":     {"answer": "frames", "frames": 1},                   // "result": false refuses
//     "token":        {"token": "sandbox-messaging-token", "answer": "worker"},
//     "links":        {"answer": "worker"},
//     "messages":     {"answer": "worker"}
//   }
//
// Remote Config fetches from a JSON file (an object of parameter names; a text value is the
// parameter's text, any other value is written out as JSON text) and keeps the activated
// values in a file of the data directory, as the SDK keeps them on the device.
#include "platform/sdk/context.h"
#include "platform/sdk/firebase.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace sdk {

class FirebaseAppSandbox final : public IFirebaseApp, public ICrashReporting {
 public:
  explicit FirebaseAppSandbox(SandboxContext context);
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) override;
  bool DefaultInstance() override;
  void SetCrashlyticsCollectionEnabled(bool enabled) override;

 private:
  SandboxContext ctx_;
  AnswerList answers_;
  std::mutex mutex_;
  bool available_ = false;
};

class FirebaseAnalyticsSandbox final : public IFirebaseAnalytics {
 public:
  explicit FirebaseAnalyticsSandbox(SandboxContext context) : ctx_(context) {}
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  void SetUserId(const std::string& userId) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

 private:
  SandboxContext ctx_;
  bool collectionEnabled_ = true;
};

class RemoteConfigSandbox final : public IFirebaseRemoteConfig {
 public:
  // `storeFile`: where activated values are kept (empty: kept for this run only).
  // `sourceFile`: what a fetch reads (empty: a fetch succeeds with the active values, so
  // nothing new is activated).
  RemoteConfigSandbox(SandboxContext context, std::filesystem::path storeFile, std::filesystem::path sourceFile);

  std::string GetValueString(const std::string& key) override;
  void SetDefaultsAsync(const std::map<std::string, std::string>& defaults, std::function<void()> onDone) override;
  std::chrono::seconds DefaultCacheExpiration() const override { return std::chrono::hours(12); }
  void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(const FetchResult&)> onDone) override;
  void ActivateAsync(std::function<void(bool activated)> onDone) override;

  std::map<std::string, std::string> activeValues() const;

 private:
  using Values = std::map<std::string, std::string>;
  // Reads the source file; empty with `error` set when it cannot be used.
  std::optional<Values> ReadSource(std::string& error) const;
  void LoadStore();
  bool SaveStore(const Values& values) const;

  SandboxContext ctx_;
  std::filesystem::path storeFile_;
  std::filesystem::path sourceFile_;
  AnswerList setDefaults_, fetch_, activate_;
  mutable std::mutex mutex_;
  Values defaults_;
  Values active_;
  std::optional<Values> fetched_;
};

class MessagingSandbox final : public IMessaging, public IDynamicLinks {
 public:
  explicit MessagingSandbox(SandboxContext context);

  void AddTokenReceivedHandler(std::function<void(const std::string& token)> handler) override;
  void AddMessageReceivedHandler(std::function<void(const MessagingMessage& message)> handler) override;
  void SetTokenRegistrationOnInitEnabled(bool enabled) override;
  void AddDynamicLinkReceivedHandler(std::function<void(const std::string& url)> handler) override;

  // A link or a message from outside (the command line, a test). Delivered as the script
  // says once a handler listens; until then it waits, as a link that opened the app does.
  void InjectDynamicLink(const std::string& url);
  void InjectMessage(MessagingMessage message);

 private:
  void DeliverLinks();
  void DeliverMessages();
  void DeliverToken();

  SandboxContext ctx_;
  AnswerList links_, messages_, token_;
  std::mutex mutex_;
  std::vector<std::function<void(const std::string&)>> tokenHandlers_;
  std::vector<std::function<void(const MessagingMessage&)>> messageHandlers_;
  std::vector<std::function<void(const std::string&)>> linkHandlers_;
  std::vector<std::string> pendingLinks_;
  std::vector<MessagingMessage> pendingMessages_;
  bool tokenRegistration_ = false;
  bool tokenSent_ = false;
};

}  // namespace sdk

#pragma once
// The attribution SDK (Adjust) as the app uses it: configure and start under consent, send
// the held first packages, session callback parameters, the advertising id and events.
//
// Threads: everything on the main thread; the log delegate is called on the main thread.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

enum class AttributionEnvironment { Sandbox, Production };
std::string_view AttributionEnvironmentName(AttributionEnvironment environment);  // "sandbox", "production"

enum class AttributionLogLevel { Verbose = 1, Debug = 2, Info = 3, Warn = 4, Error = 5, Assert = 6, Suppress = 7 };

struct AttributionConfig {
  std::string appToken;
  AttributionEnvironment environment = AttributionEnvironment::Sandbox;
  bool allowSuppressLogLevel = false;
  double delayStartSeconds = 0.0;
  AttributionLogLevel logLevel = AttributionLogLevel::Info;
  std::function<void(const std::string& line)> logDelegate;
  // The app secret: its id and four parts.
  std::int64_t secretId = 0;
  std::int64_t secretInfo1 = 0, secretInfo2 = 0, secretInfo3 = 0, secretInfo4 = 0;

  void SetAppSecret(std::int64_t id, std::int64_t info1, std::int64_t info2, std::int64_t info3, std::int64_t info4) {
    secretId = id;
    secretInfo1 = info1;
    secretInfo2 = info2;
    secretInfo3 = info3;
    secretInfo4 = info4;
  }
};

struct AttributionEvent {
  std::string eventToken;
  std::vector<std::pair<std::string, std::string>> callbackParameters;  // in the order added

  explicit AttributionEvent(std::string token) : eventToken(std::move(token)) {}
  void AddCallbackParameter(std::string key, std::string value) {
    callbackParameters.emplace_back(std::move(key), std::move(value));
  }
};

class IAttributionSdk {
 public:
  virtual ~IAttributionSdk() = default;
  virtual void SetEnabled(bool enabled) = 0;
  // Turns off the sharing of data with other parties.
  virtual void DisableThirdPartySharing() = 0;
  virtual void Start(const AttributionConfig& config) = 0;
  virtual void SendFirstPackages() = 0;
  virtual void AddSessionCallbackParameter(const std::string& key, const std::string& value) = 0;
  virtual void RemoveSessionCallbackParameter(const std::string& key) = 0;
  // The advertising id, empty until the SDK has one.
  virtual std::string GetAdid() = 0;
  virtual void TrackEvent(const AttributionEvent& event) = 0;
};

}  // namespace sdk

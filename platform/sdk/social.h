#pragma once
// The social SDK (Facebook) as the app uses it: initialisation with a completion, the
// privacy settings taken at start-up, app activation and app events.
//
// Threads: call from the main thread. The initialisation completion may come on any thread
// (the sandbox's default is a worker thread); it must only queue work for the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sdk {

// An app-event parameter: text, a double, a 32-bit integer or a flag. Events keep their
// parameters in the order given.
struct SocialParameter {
  std::string key;
  std::variant<std::string, double, std::int32_t, bool> value;
};

class ISocialSdk {
 public:
  virtual ~ISocialSdk() = default;
  virtual void Init(std::function<void()> onInitComplete) = 0;
  virtual bool IsInitialized() = 0;
  virtual void SetAdvertiserIdCollectionEnabled(bool enabled) = 0;
  virtual void SetAutoLogAppEventsEnabled(bool enabled) = 0;
  virtual void SetAdvertiserTrackingEnabled(bool enabled) = 0;
  virtual void SetDataProcessingOptions(const std::vector<std::string>& options) = 0;
  // The audience network's advert settings take the same list.
  virtual void SetAudienceNetworkDataProcessingOptions(const std::vector<std::string>& options) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                           const std::optional<std::vector<SocialParameter>>& parameters) = 0;
};

}  // namespace sdk

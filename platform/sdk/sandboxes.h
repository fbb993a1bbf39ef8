#pragma once
// All SDK sandboxes of a run, sharing one recording, one answer scheduler and one script.
//
// The app reaches the SDKs through the interfaces (ads(), firebaseAnalytics(), ...), found
// through Sdks::Current() once the run has installed its set. The frame wiring calls
// BeginFrame once per frame on the main thread before the app's systems run: it waits for
// the worker answers given so far, delivers the answers and injections due this frame, and
// advances the advert overlay, the notification toast and the screen shake.
//
// The window draws overlays() on top of everything and passes presses to Press().
#include "platform/sdk/ads_sandbox.h"
#include "platform/sdk/firebase_sandbox.h"
#include "platform/sdk/injection.h"
#include "platform/sdk/sdks.h"
#include "platform/sdk/services_sandbox.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct SandboxOptions {
  std::filesystem::path dataDirectory;  // recordings and the kept remote configuration; empty: memory only
  std::filesystem::path remoteConfigFile;
  Script script;
  bool windowed = false;
  std::function<std::chrono::system_clock::time_point()> utcNow;  // null: the system clock
  std::string deviceCountry = "US";
};

// Everything the window draws for the SDKs.
struct SdkOverlays {
  AdOverlay ad;
  BannerState banner;
  NotificationToast toast;
  ScreenShake shake;
};

class Sandboxes {
 public:
  explicit Sandboxes(SandboxOptions options);
  ~Sandboxes();  // waits for a running worker answer; uninstalls itself if current
  Sandboxes(const Sandboxes&) = delete;
  Sandboxes& operator=(const Sandboxes&) = delete;

  const Sdks& sdks() const { return sdks_; }
  void MakeCurrent() { Sdks::Use(&sdks_); }

  AdsSandbox& ads() { return ads_; }
  FirebaseAppSandbox& firebaseApp() { return firebaseApp_; }
  FirebaseAnalyticsSandbox& firebaseAnalytics() { return firebaseAnalytics_; }
  RemoteConfigSandbox& remoteConfig() { return remoteConfig_; }
  MessagingSandbox& messaging() { return messaging_; }
  SocialSandbox& social() { return social_; }
  AttributionSandbox& attribution() { return attribution_; }
  EngineAnalyticsSandbox& engineAnalytics() { return engineAnalytics_; }
  NotificationsSandbox& notifications() { return notifications_; }
  NativePluginsSandbox& nativePlugins() { return native_; }
  Recorder& recorder() { return recorder_; }
  Scheduler& scheduler() { return scheduler_; }
  const Script& script() const { return options_.script; }

  void InstallNativePlugins(engine::Plugins& plugins) { native_.Install(plugins); }

  // Main thread, once per frame; `deltaSeconds` runs the countdowns (the window passes the
  // real frame time, a headless run a fixed step so runs repeat exactly).
  void BeginFrame(double deltaSeconds);

  // Hands in a link or message at its frame (at once when that frame has begun).
  void Inject(Injection injection);

  SdkOverlays overlays() const;
  // A press at a point given as fractions of the screen, origin top left: the advert's
  // close button, the advert, or the banner (over the unsafe insets at the top and the bottom,
  // fractions of the height, see BannerState; the screen's size in pixels gives the banner's
  // height). True when an overlay took it.
  bool Press(float x, float y, float topInset = 0.f, float bottomInset = 0.f, int screenWidth = 1080,
             int screenHeight = 1920);

  static std::filesystem::path RemoteConfigStoreFile(const std::filesystem::path& dataDirectory);

 private:
  SandboxOptions options_;
  Recorder recorder_;
  Scheduler scheduler_;
  AdsSandbox ads_;
  FirebaseAppSandbox firebaseApp_;
  FirebaseAnalyticsSandbox firebaseAnalytics_;
  RemoteConfigSandbox remoteConfig_;
  MessagingSandbox messaging_;
  SocialSandbox social_;
  AttributionSandbox attribution_;
  EngineAnalyticsSandbox engineAnalytics_;
  NotificationsSandbox notifications_;
  NativePluginsSandbox native_;
  Sdks sdks_;
  std::vector<Injection> injections_;
};

}  // namespace sdk

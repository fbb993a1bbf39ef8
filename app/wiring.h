#pragma once
// The app's wiring, shared by the twinspot executable and the tests that run what it runs:
//  - EngineWiring hooks the frame's per-frame work into an engine (web poll, the physics
//    world's steps, the audio backend, tween clock and delayed calls, the web helper's
//    routines, log routing, drawing);
//  - AppRows is the main list as the app builds it (the frame's rows, then the rows of the
//    layers above the frame);
//  - AppRun is one run of the app: data directory, log file, settings, web client, engine,
//    renderer (window, offscreen or none), wiring, the SDK sandboxes and controller, stepped
//    frame by frame or run until stopped.
// main.cpp only reads the command line and hands an AppOptions to AppRun.
#include "app/app_rows.h"
#include "app/physics_and_sound.h"
#include "app/screen_options.h"
#include "app/sdk_options.h"
#include "frame/core/app_systems_rows.h"
#include "platform/engine/callbacks.h"
#include "platform/engine/clock.h"
#include "platform/ui/font.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppController;
class AppRenderer;
#if TWINSPOT_DEBUG_OPTIONS
class DebugOptions;
class DebugPanel;
#endif
class RunStatics;
class SdkOverlay;
class Contexts;
class StartupGateLog;
namespace engine {
class Engine;
class SqliteSettingsStore;
class WebClient;
}  // namespace engine
namespace render {
class RenderHost;
}

// Hooks the frame's per-frame work into the engine for as long as it lives. One frame then
// runs, after the input and the behaviours (the app controller's pass): the tween clock and
// the delayed calls, then the timed routines (web requests among them).
class EngineWiring {
 public:
  struct Options {
    engine::WebClient* web = nullptr;  // polled at the start of every frame when set
    // Physics and sound (physics_and_sound.h): a windowed run opens the sound device, a
    // headless one none.
    bool headless = true;
    std::vector<std::filesystem::path> clipFolders = PhysicsAndSound::DefaultClipFolders("assets");
    render::RenderHost* render = nullptr;  // draws every frame at the end when set
  };

  EngineWiring(engine::Engine& engine, Options options);
  ~EngineWiring();  // removes the hooks and unsets the web helper
  EngineWiring(const EngineWiring&) = delete;
  EngineWiring& operator=(const EngineWiring&) = delete;

 private:
  engine::Engine& engine_;
  std::unique_ptr<PhysicsAndSound> physicsAndSound_;
  std::vector<engine::CallbackId> hooks_;
  bool usesWeb_ = false;
};

struct AppOptions {
  bool headless = true;
  ScreenOptions screen;           // screenshot, screen size, safe area
  std::filesystem::path dataDir;  // created when missing
  std::filesystem::path assetsRoot = "assets";
  std::shared_ptr<engine::Clock> clock;  // null: the system clock; tests drive a manual one
  SdkOptions sdk;                        // script, remote configuration, injected links and messages
  std::string regionLookupUrl;           // empty: the app configuration's region-lookup host
  std::string reachabilityUrl;           // empty: the app configuration's reachability host
  // Repeatable runs and device stand-ins (play_options.h).
  std::optional<std::int32_t> seed;  // every random stream from this seed; nullopt: the tick count
  // Above 0 (and no clock given): a manual clock that every frame advances by this many
  // seconds, from startTime; headless runs then go as fast as they can.
  double fixedDt = 0.0;
  std::optional<engine::SystemTime> startTime;  // the UTC start of the run's clock; nullopt: now
  std::string language;                         // the device's system language; empty: the desktop's
  std::string country;                          // the device's country; empty: the desktop's
  bool offline = false;                         // every web request fails at once
};

// One run of the app. Construction prepares the data directory (failure: std::runtime_error
// with the reason), opens the log file and the settings, and creates the engine with its
// wiring and the app controller; the first frame initialises the main list.
class AppRun {
 public:
  explicit AppRun(const AppOptions& options);
  ~AppRun();  // Finish, then the shared contexts go
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  engine::Engine& engine() { return *engine_; }
  engine::WebClient& web() { return *web_; }
  Contexts& contexts();
  AppController& controller() { return *controller_; }
  // The run's SDK sandboxes (current for the app's code while the run lives).
  sdk::Sandboxes& sdks() { return sdks_->sandboxes(); }
  // A full-screen advert of the sandboxes shows: it takes every press until it closes.
  bool AdvertShowing();
#if TWINSPOT_DEBUG_OPTIONS
  // The developer options of the run, and their panel (null without the GL renderer).
  DebugOptions& debugOptions() { return *debugOptions_; }
  DebugPanel* debugPanel() { return debugPanel_.get(); }
#endif

  // Runs frames < 0: until quit or until keepRunning says no (paced by the target frame
  // rate); else at most that many frames, stopping early on quit or when keepRunning says no.
  // With a fixed frame time the clock steps before every frame (also while paused).
  void Run(long frames, const std::function<bool()>& keepRunning = {});
  // Writes the picture drawn last as a PNG; false (logged) when nothing was drawn.
  bool WriteScreenshot(const std::filesystem::path& file);
  // Quits the engine (the list tears down), saves the settings, logs the frame count and
  // closes the log file. Once only; the destructor calls it when nobody did.
  void Finish();
  // The statics of ours the run sets or its systems set, with their resets (reset by Finish).
  const RunStatics& statics() const { return *statics_; }

 private:
  void InstallRunStatics(const AppOptions& options);
  void RegisterTemplates();
  // Syncs the settings the start stored (see the constructor); once.
  void EndStartupWrites();

  static constexpr std::uint64_t kStartupWriteFrames = 60;
  bool startupWritesDeferred_ = false;

  // First made, last gone: every static of ours the run sets is registered here.
  std::unique_ptr<RunStatics> statics_;
  // The app's fonts, registered for the run's lifetime (first made, last gone).
  std::unique_ptr<ui::FontRegistration> fonts_;
  std::unique_ptr<engine::SqliteSettingsStore> settings_;
  std::unique_ptr<engine::WebClient> web_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<AppRenderer> renderer_;
  std::unique_ptr<EngineWiring> wiring_;
  std::unique_ptr<SdkSandboxRun> sdks_;
  std::unique_ptr<SdkOverlay> sdkOverlay_;
#if TWINSPOT_DEBUG_OPTIONS
  std::unique_ptr<DebugOptions> debugOptions_;
  std::unique_ptr<DebugPanel> debugPanel_;
#endif
  AppController* controller_ = nullptr;
  std::unique_ptr<StartupGateLog> gateLog_;
  std::shared_ptr<engine::ManualClock> fixedClock_;  // set with a fixed frame time
  double fixedDt_ = 0.0;
  bool finished_ = false;
};

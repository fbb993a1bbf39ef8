#pragma once
// The frame driver. One frame, in this order:
//   1. advertising-id answers and other platform replies due this frame;
//   2. Stage::Input hooks (the window pumps its events, web requests are polled), then the
//      input fed since the last frame is applied;
//   3. Stage::Physics hooks (the physics world runs its fixed steps due this frame, so the
//      behaviours' updates see the bodies where this frame's simulation left them);
//   4. behaviours: start for those that have not started, update, lateUpdate;
//   5. Stage::Tween hooks (the tween clock and delayed calls);
//   6. timed routines;
//   7. deferred destruction;
//   8. Stage::Render hooks.
// Hooks and callbacks run on the main thread; an exception escaping one is logged with its
// type and message and the frame goes on.
//
// While paused (the app is in the background) frame() does nothing; after quit it does
// nothing either. Engine::current() is the engine that was constructed last and still exists.
#include "platform/engine/callbacks.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/frame_time.h"
#include "platform/engine/input.h"
#include "platform/engine/plugins.h"
#include "platform/engine/random.h"
#include "platform/engine/resources.h"
#include "platform/engine/routines.h"
#include "platform/engine/scene.h"
#include "platform/engine/screen.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace engine {

enum class Stage { Input, Physics, Tween, Render };

struct EngineOptions {
  std::shared_ptr<Clock> clock;  // null: the system clock
  std::filesystem::path assetsRoot = "assets";
};

class Engine {
 public:
  Engine();
  explicit Engine(EngineOptions options);
  ~Engine();  // sends quit if it has not been sent, then destroys the scene
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* current();

  Scene& scene() { return *scene_; }
  Clock& clock() { return *clock_; }
  FrameTime& time() { return time_; }
  Input& input() { return input_; }
  Routines& routines() { return routines_; }
  Resources& resources() { return resources_; }
  Screen& screen() { return screen_; }
  Device& device() { return device_; }
  Plugins& plugins() { return plugins_; }
  Random& random() { return random_; }

  // One frame (see above).
  void frame();
  bool inFrame() const { return inFrame_; }

  // --- hooks of the other layers ---------------------------------------------------------
  CallbackId addHook(Stage stage, std::function<void()> hook);
  bool removeHook(CallbackId id);

  // --- application notices ---------------------------------------------------------------
  // Going to the background: behaviours get onApplicationPause(true), then pause listeners
  // get true. Resume does the same with false. Repeated calls do nothing.
  void pause();
  void resume();
  bool paused() const { return paused_; }
  // Ends the app: at the end of the current frame (or now, outside a frame) behaviours get
  // onApplicationQuit, quit listeners run, and the scene is destroyed. Once only.
  void quit();
  bool quitRequested() const { return quitRequested_; }
  bool hasQuit() const { return hasQuit_; }
  // The system is short of memory: the low-memory listeners run.
  void lowMemory();

  CallbackId onPause(std::function<void(bool paused)> listener) { return pauseListeners_.add(std::move(listener)); }
  CallbackId onQuit(std::function<void()> listener) { return quitListeners_.add(std::move(listener)); }
  CallbackId onLowMemory(std::function<void()> listener) { return lowMemoryListeners_.add(std::move(listener)); }
  void removeListener(CallbackId id);

  // --- pacing ----------------------------------------------------------------------------
  // Frames per second the run loop aims at; 0 or less: as fast as the loop goes.
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int targetFrameRate() const { return targetFrameRate_; }
  // Runs frames until quit (or until keepRunning returns false), waiting between frames to
  // keep the target frame rate, and idling while paused. For the app's main loop.
  void run(const std::function<bool()>& keepRunning = {});

 private:
  void runStage(Stage stage);
  void finishQuit();

  Engine* previous_;
  std::shared_ptr<Clock> clock_;
  FrameTime time_;
  Input input_;
  Routines routines_;
  Resources resources_;
  Screen screen_;
  Device device_;
  Plugins plugins_;
  Random random_;
  CallbackList<> inputHooks_, physicsHooks_, tweenHooks_, renderHooks_;
  CallbackList<bool> pauseListeners_;
  CallbackList<> quitListeners_, lowMemoryListeners_;
  std::unique_ptr<Scene> scene_;
  bool inFrame_ = false;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool hasQuit_ = false;
  int targetFrameRate_ = -1;
};

}  // namespace engine

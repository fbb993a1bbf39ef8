/*
 * Drives each frame through its fixed phases and carries the app through pause, resume and quit.
 * Phases run under a guard, so an exception cuts short only the phase it escapes from. A quit
 * asked for during a frame waits as a flag until the last phase is over; outside a frame it takes
 * effect at once. Once hasQuit_ is set, frame() does nothing and the run loop ends.
 */
#include "platform/engine/engine.h"

#include "platform/engine/log.h"

#include <chrono>
#include <thread>

namespace engine {
namespace {
Engine* gCurrent = nullptr;

// Each phase guards its own callbacks; this is the last net so that nothing a phase lets
// through ends the process.
template <class Fn>
void safely(const char* phase, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    logError("Exception in the {} phase of the frame: {}", phase, describeException(std::current_exception()));
  }
}
}  // namespace

Engine::Engine() : Engine(EngineOptions{}) {}

// Members are built in the header's order: clock_ must exist before time_ keeps a pointer to it,
// and time_ before routines_ takes it. gCurrent changes only in the body, so current() still gives
// the previous engine while the scene is built.
Engine::Engine(EngineOptions options)
    : previous_(gCurrent),
      clock_(options.clock ? std::move(options.clock) : std::make_shared<SystemClock>()),
      time_(*clock_),
      routines_(time_),
      resources_(std::move(options.assetsRoot)),
      scene_(std::make_unique<Scene>(this)) {
  gCurrent = this;
}

// Routines are stopped here too, since some may have been started after the quit. The scene goes
// before gCurrent is restored, so teardown code that asks for current() does not get the previous
// engine too early.
Engine::~Engine() {
  if (!hasQuit_) finishQuit();
  routines_.stopAll();
  scene_.reset();
  if (gCurrent == this) gCurrent = previous_;
}

Engine* Engine::current() { return gCurrent; }

CallbackId Engine::addHook(Stage stage, std::function<void()> hook) {
  switch (stage) {
    case Stage::Input:
      return inputHooks_.add(std::move(hook));
    case Stage::Physics:
      return physicsHooks_.add(std::move(hook));
    case Stage::Tween:
      return tweenHooks_.add(std::move(hook));
    case Stage::Render:
      return renderHooks_.add(std::move(hook));
  }
  return 0;
}

bool Engine::removeHook(CallbackId id) {
  return inputHooks_.remove(id) || physicsHooks_.remove(id) || tweenHooks_.remove(id) || renderHooks_.remove(id);
}

void Engine::removeListener(CallbackId id) {
  if (pauseListeners_.remove(id)) return;
  if (quitListeners_.remove(id)) return;
  lowMemoryListeners_.remove(id);
}

void Engine::runStage(Stage stage) {
  switch (stage) {
    case Stage::Input:
      inputHooks_.invoke("input hook");
      break;
    case Stage::Physics:
      physicsHooks_.invoke("physics hook");
      break;
    case Stage::Tween:
      tweenHooks_.invoke("tween hook");
      break;
    case Stage::Render:
      renderHooks_.invoke("render hook");
      break;
  }
}

void Engine::frame() {
  if (inFrame_) {
    logWarning("A frame was started from inside a frame; ignored");
    return;
  }
  // Read only on entry: a pause() during a frame lets its remaining phases finish.
  if (paused_ || hasQuit_) return;
  inFrame_ = true;
  time_.beginFrame();
  safely("platform replies", [&] { device_.beginFrame(); });
  // Hooks run before the queue is applied, so events they feed count in this same frame.
  safely("input", [&] {
    runStage(Stage::Input);
    input_.beginFrame();
  });
  safely("physics", [&] { runStage(Stage::Physics); });
  safely("update", [&] { scene_->runUpdates(); });
  safely("tween", [&] { runStage(Stage::Tween); });
  safely("routine", [&] { routines_.step(); });
  safely("destruction", [&] { scene_->flushDestroyed(); });
  safely("render", [&] { runStage(Stage::Render); });
  inFrame_ = false;
  if (quitRequested_) safely("quit", [&] { finishQuit(); });
}

void Engine::pause() {
  if (paused_ || hasQuit_) return;
  // Set before the callbacks, so a pause() made from one of them returns at once.
  paused_ = true;
  scene_->sendApplicationPause(true);
  pauseListeners_.invoke("pause", true);
}

void Engine::resume() {
  if (!paused_ || hasQuit_) return;
  paused_ = false;
  input_.releaseAll();  // whatever was held when the app left is not held now
  time_.skipGap();      // nor does the time away count as frame time
  scene_->sendApplicationPause(false);
  pauseListeners_.invoke("pause", false);
}

void Engine::quit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  if (!inFrame_) finishQuit();
}

void Engine::finishQuit() {
  if (hasQuit_) return;
  quitRequested_ = true;
  // Set first, so a quit() or a second finishQuit() from a callback does nothing. The scene is
  // cleared last and is still there for the quit listeners.
  hasQuit_ = true;
  scene_->sendApplicationQuit();
  quitListeners_.invoke("quit");
  routines_.stopAll();
  scene_->clear();
}

void Engine::lowMemory() { lowMemoryListeners_.invoke("low memory"); }

void Engine::run(const std::function<bool()>& keepRunning) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (!hasQuit_ && (!keepRunning || keepRunning())) {
    if (paused_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      next = clock::now();
      continue;
    }
    frame();
    if (targetFrameRate_ > 0) {
      // At 50 fps next moves on 20 ms: a frame that took 5 ms waits about 15, while one that took
      // 45 ms resets next to now and does not wait.
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / targetFrameRate_));
      const auto now = clock::now();
      if (next < now) next = now;  // running late: do not rush to catch up
      std::this_thread::sleep_until(next);
    }
  }
}

}  // namespace engine

#pragma once
// The renderer of one run of the app, as the screen options ask for it:
//  - windowed: a resizable SDL window (540 x 960 unless --screen says otherwise) whose
//    events drive the engine, frames paced to the target frame rate;
//  - headless with --screenshot: the same GL renderer offscreen, no display needed;
//  - headless without: the null renderer, no graphics work at all.
// It sets the engine's screen size and safe area, and writes the screenshot when the run
// finishes, before the engine tears the scene down.
#include "app/screen_options.h"
#include "platform/engine/callbacks.h"

#include <functional>
#include <memory>

namespace engine {
class Engine;
}
namespace render {
class RenderHost;
}

class AppRenderer {
 public:
  // Throws std::runtime_error with the reason when the renderer cannot start.
  AppRenderer(engine::Engine& engine, bool headless, const ScreenOptions& options);
  ~AppRenderer();
  AppRenderer(const AppRenderer&) = delete;
  AppRenderer& operator=(const AppRenderer&) = delete;

  bool windowed() const;
  render::RenderHost& host() { return *host_; }
  // Runs frames in the window until it closes, the engine quits, `frames` have run (negative:
  // no limit) or keepRunning says stop. Returns the number of frames run.
  long RunWindow(long frames, const std::function<bool()>& keepRunning);
  // Writes the screenshot if one was asked for, once: called before the engine quits, or else
  // by the engine's quit (a bot or a script that ends the run), before the scene goes.
  void Finish();

 private:
  engine::Engine& engine_;
  ScreenOptions options_;
  std::unique_ptr<render::RenderHost> host_;
  bool finished_ = false;
  engine::CallbackId quitHook_{};
};

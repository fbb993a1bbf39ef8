/*
 * Chooses a render host mode from the options, creates the host, then applies the safe area and
 * hooks the engine's quit. Finish can be reached by a direct call or through that hook, and
 * finished_ lets just the first one write the screenshot.
 */
#include "app/app_renderer.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/render_host.h"

#include <stdexcept>

AppRenderer::AppRenderer(engine::Engine& engine, bool headless, const ScreenOptions& options)
    : engine_(engine), options_(options) {
  render::RenderHostOptions host;
  if (!headless) {
    host.mode = render::RenderHostOptions::Mode::Window;
    host.window.width = options.width.value_or(540);
    host.window.height = options.height.value_or(960);
  } else {
    host.mode = options.screenshot || options.offscreen ? render::RenderHostOptions::Mode::Offscreen
                                                        : render::RenderHostOptions::Mode::Null;
    // Needs both values: a lone width or height is ignored here, while the window above defaults
    // each one separately.
    if (options.width && options.height) engine.screen().setSize(*options.width, *options.height);
  }
  std::string error;
  host_ = render::RenderHost::create(engine, host, error);
  if (!host_) {
    throw std::runtime_error(headless ? "The offscreen renderer cannot start: " + error
                                      : "The window cannot open (" + error +
                                            "); run with --headless where there is no display");
  }
  engine::Screen& screen = engine.screen();
  if (options.safeTop > 0 || options.safeBottom > 0) {
    // The rectangle starts at the bottom: height 960 with safeTop 40 and safeBottom 20 gives y 20,
    // height 900, so yMax is 920.
    screen.setSafeArea({0.f, static_cast<float>(options.safeBottom), static_cast<float>(screen.width()),
                        static_cast<float>(screen.height() - options.safeTop - options.safeBottom)});
  }
  const math::Rect safe = screen.safeArea();
  engine::logInfo("Screen {} x {}, safe area from y {} to {}", screen.width(), screen.height(), safe.yMin(),
                  safe.yMax());
  quitHook_ = engine.onQuit([this] { Finish(); });
}

// The quit hook captures this, so it must not outlive the object.
AppRenderer::~AppRenderer() { engine_.removeListener(quitHook_); }

bool AppRenderer::windowed() const { return host_->hasWindow(); }

long AppRenderer::RunWindow(long frames, const std::function<bool()>& keepRunning) {
  return host_->run(frames, keepRunning);
}

void AppRenderer::Finish() {
  if (finished_) return;
  // Set before the write, so a repeated call returns without writing again.
  finished_ = true;
  if (options_.screenshot) host_->writeScreenshot(*options_.screenshot);
}

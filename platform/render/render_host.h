#pragma once
// The renderer as the app runs it: picks the backend, draws a frame when asked (the app's
// engine wiring calls renderFrame from the render stage), shows it in the window, feeds the window's events to the
// engine, paces the window's frames and writes screenshots.
//
//   Mode::Null       headless, nothing drawn, no graphics API touched
//   Mode::Offscreen  headless, the GL renderer through SDL's offscreen driver (screenshots); no
//                    one sees its frames, so a frame is drawn only when a picture is taken
//   Mode::Window     a resizable SDL window; the screen follows the window's pixels
//
// Main thread only. The host must go before the engine it hooks into.
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/window_events.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

union SDL_Event;

namespace engine {
class Engine;
}

namespace render {

class GlRenderer;

struct RenderHostOptions {
  enum class Mode { Null, Offscreen, Window };
  Mode mode = Mode::Null;
  WindowOptions window;  // size and title of the window (Mode::Window)
};

class RenderHost {
 public:
  // Null, with the reason in `error`, when the backend cannot start.
  static std::unique_ptr<RenderHost> create(engine::Engine& engine, const RenderHostOptions& options,
                                            std::string& error);
  ~RenderHost();
  RenderHost(const RenderHost&) = delete;
  RenderHost& operator=(const RenderHost&) = delete;

  Renderer& renderer() { return *renderer_; }
  // The GL renderer, null for the null backend.
  GlRenderer* glRenderer() const { return gl_; }
  bool hasWindow() const { return context_ && !context_->offscreen(); }
  // The GL context's GL_RENDERER string; empty for the null backend.
  std::string_view glRendererName() const { return context_ ? std::string_view(context_->rendererName()) : ""; }

  // Draws the engine's scene at the screen's size and, in a window, shows it. Offscreen it
  // only notes that the scene moved on: writeScreenshot draws the picture it takes.
  void renderFrame();

  // Feeds the window's pending events to the engine (nothing without a window). The window's
  // text input is on exactly while the engine's input wants typing.
  void pumpEvents();
  bool closeRequested() const { return router_.closeRequested(); }
  // Asked first about every raw window event; one it takes (true) goes no further. Lets a
  // tool drawn over the picture (a developer panel) see the keyboard and mouse.
  using EventFilter = std::function<bool(const SDL_Event& event)>;
  void setEventFilter(EventFilter filter) { eventFilter_ = std::move(filter); }
  // Draws over every frame's picture (GL backend only), with the picture's framebuffer of
  // width x height pixels bound: what it draws is shown and captured with the picture.
  using Overlay = std::function<void(int width, int height)>;
  void setOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
  // The SDL window behind the GL context (the offscreen one when headless); null without GL.
  SDL_Window* window() const { return context_ ? context_->window() : nullptr; }
  // Shifts the picture shown in the window by this many screen pixels (a screen shake); the
  // captured picture is not moved.
  void setPictureOffset(math::Vec2 offset) { pictureOffset_ = offset; }

  // Runs frames until the engine quits, the window closes, maxFrames have run (negative: no
  // limit) or keepRunning says stop; events are pumped before each frame, frames are paced to
  // the engine's target frame rate, and while paused the loop only waits for events.
  // Returns the number of frames run.
  long run(long maxFrames, const std::function<bool()>& keepRunning);

  // Writes the current frame as a PNG; false (logged) when no frame has run yet.
  bool writeScreenshot(const std::filesystem::path& path);

 private:
  explicit RenderHost(engine::Engine& engine);
  void followWindowSize();
  // The scene at the screen's size, then the overlay over it.
  void drawPicture();
  bool writeOffscreenScreenshot(const std::filesystem::path& path);

  engine::Engine& engine_;
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<Renderer> renderer_;
  GlRenderer* gl_ = nullptr;
  WindowEventRouter router_;
  math::Vec2 pictureOffset_{0.f};
  bool undrawnFrame_ = false;  // offscreen: a frame ran since the last picture was drawn
  bool hasDrawn_ = false;      // a frame has run
  bool textInput_ = false;     // the window's text input is on
  EventFilter eventFilter_;
  Overlay overlay_;
};

}  // namespace render

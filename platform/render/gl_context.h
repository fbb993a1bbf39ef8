#pragma once
// An OpenGL 3.3 core context through SDL2: in a visible, resizable window, or offscreen
// through SDL's offscreen video driver (EGL with Mesa; no X server or display needed). The
// renderer draws into its own framebuffer in both cases, so the offscreen window's size does
// not matter.
#include <memory>
#include <string>

// SDL's window, declared ahead: the sources that call SDL include <SDL.h> (and its intrinsics
// headers) themselves.
struct SDL_Window;

namespace render {

struct WindowOptions {
  std::string title = "Twinspot";
  int width = 540;
  int height = 960;
  bool offscreen = false;  // no visible window: SDL's offscreen driver
};

class GlContext {
 public:
  // Null, with the reason in `error`, when SDL or the context cannot start.
  static std::unique_ptr<GlContext> create(const WindowOptions& options, std::string& error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  SDL_Window* window() const { return window_; }
  bool offscreen() const { return offscreen_; }
  // The window's size in its own units and in pixels (they differ on high-density screens).
  void windowSize(int& w, int& h) const;
  void drawableSize(int& w, int& h) const;
  void swap();
  // The GL_RENDERER string: the driver or GPU that draws.
  const std::string& rendererName() const { return rendererName_; }
  // Waits for the display between swaps (off: the engine paces the frames).
  void setVsync(bool on);

 private:
  GlContext() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool offscreen_ = false;
  std::string rendererName_;
};

}  // namespace render

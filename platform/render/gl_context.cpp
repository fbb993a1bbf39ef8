#include "platform/render/gl_context.h"

#include "platform/engine/log.h"
#include "platform/render/driver_allocations.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace render {

std::unique_ptr<GlContext> GlContext::create(const WindowOptions& options, std::string& error) {
  [[maybe_unused]] const DriverAllocations driver;
  if (options.offscreen) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
  // The app's own frame loop decides when to stop; SDL must not swallow Ctrl+C.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("the video system cannot start: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  std::unique_ptr<GlContext> c(new GlContext());
  c->offscreen_ = options.offscreen;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  const int w = options.offscreen ? 16 : options.width;
  const int h = options.offscreen ? 16 : options.height;
  c->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!c->window_) {
    error = std::string("the window cannot open: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  c->context_ = SDL_GL_CreateContext(c->window_);
  if (!c->context_) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_GL_MakeCurrent(c->window_, c->context_);
  if (epoxy_gl_version() < 33) {
    error = "the OpenGL context is older than 3.3";
    return nullptr;
  }
  // The engine paces frames to the target frame rate; the display does not.
  c->setVsync(false);
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  c->rendererName_ = renderer ? renderer : "";
  engine::logInfo("OpenGL {} on {} (video driver {})", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                  c->rendererName_, SDL_GetCurrentVideoDriver());
  return c;
}

GlContext::~GlContext() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // The video system stays up until the process ends: shutting it down unloads the GL
  // driver, whose worker threads' memory the leak checker would then report without names.
}

void GlContext::windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
void GlContext::drawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
void GlContext::swap() { SDL_GL_SwapWindow(window_); }
void GlContext::setVsync(bool on) { SDL_GL_SetSwapInterval(on ? 1 : 0); }

}  // namespace render

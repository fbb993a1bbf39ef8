/*
 * Joins the engine to a renderer: create builds the backend the mode asks for, run alternates
 * window events with engine frames, and renderFrame draws the scene and shows it. With a GL
 * context but no window, renderFrame only records that a frame ran, and the drawing waits until
 * writeScreenshot wants a picture. Windowed frames and full-quality retakes share drawPicture, so
 * an overlay is on the screen and in the file alike.
 */
#include "platform/render/render_host.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/textures.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace render {

RenderHost::RenderHost(engine::Engine& engine) : engine_(engine), router_(engine) {}

std::unique_ptr<RenderHost> RenderHost::create(engine::Engine& engine, const RenderHostOptions& options,
                                               std::string& error) {
  // The constructor is private, so make_unique cannot reach it. An early return below destroys the
  // half-built host, and with it a context that was already made.
  std::unique_ptr<RenderHost> host(new RenderHost(engine));
  registerBuiltinSprites(engine.resources());
  if (options.mode == RenderHostOptions::Mode::Null) {
    host->renderer_ = std::make_unique<NullRenderer>();
  } else {
    WindowOptions window = options.window;
    // The mode decides this, whatever the caller's window options say.
    window.offscreen = options.mode == RenderHostOptions::Mode::Offscreen;
    host->context_ = GlContext::create(window, error);
    if (!host->context_) return nullptr;
    std::unique_ptr<GlRenderer> gl = GlRenderer::create(error);
    if (!gl) return nullptr;
    // A second, non-owning pointer to the object renderer_ owns, kept for the calls that the
    // Renderer interface is not used for here.
    host->gl_ = gl.get();
    host->renderer_ = std::move(gl);
    if (host->hasWindow()) {
      const QualityLimit limit = windowQualityLimit(host->context_->rendererName());
      host->gl_->limitQuality(limit);
      // A default QualityLimit stands for no limit, here and in writeScreenshot.
      if (limit != QualityLimit{}) {
        keepFreedHeapForReuse();
        engine::logInfo(
            "The window draws at most {} sample(s) a pixel and the 3D scene at most at render scale {} on "
            "the software rasteriser; screenshots at full quality",
            limit.maxSamples, limit.maxRenderScale);
      }
      // Gives the engine's screen the real drawable size before the first frame is laid out or
      // drawn.
      host->followWindowSize();
      SDL_StopTextInput();  // on only while a text field has the focus
    }
  }
  engine::logInfo("Renderer: {}{}", host->renderer_->name(),
                  options.mode == RenderHostOptions::Mode::Window      ? " in a window"
                  : options.mode == RenderHostOptions::Mode::Offscreen ? " offscreen"
                                                                       : "");
  return host;
}

RenderHost::~RenderHost() {
  renderer_.reset();  // GL objects go while the context is still current
  context_.reset();
}

void RenderHost::drawPicture() {
  const engine::Screen& screen = engine_.screen();
  renderer_->render(engine_.scene(), screen.width(), screen.height());
  if (overlay_ && gl_) {
    int pw = 0, ph = 0;
    // A copy: the overlay may replace itself while it draws.
    const Overlay overlay = overlay_;
    if (gl_->bindPicture(pw, ph)) overlay(pw, ph);
    // Runs even when the bind reported failure, so every bind attempt is paired with an unbind.
    gl_->unbindPicture();
  }
}

void RenderHost::renderFrame() {
  hasDrawn_ = true;
  // The null backend has no context, so it passes this test and still calls its renderer.
  if (context_ && !hasWindow()) {
    undrawnFrame_ = true;
    return;
  }
  drawPicture();
  if (hasWindow() && gl_) {
    int w = 0, h = 0;
    context_->drawableSize(w, h);
    const engine::Screen& shown = engine_.screen();
    // The offset is in screen pixels but present works in drawable pixels. With a screen 800 wide
    // on a drawable of 1600, sx is 2 and an offset of 10 becomes 20; a screen side of zero falls
    // back to a scale of 1.
    const float sx = shown.width() > 0 ? static_cast<float>(w) / static_cast<float>(shown.width()) : 1.f;
    const float sy = shown.height() > 0 ? static_cast<float>(h) / static_cast<float>(shown.height()) : 1.f;
    gl_->present(w, h, static_cast<int>(pictureOffset_.x * sx), static_cast<int>(pictureOffset_.y * sy));
    context_->swap();
  }
}

void RenderHost::followWindowSize() {
  int w = 0, h = 0;
  context_->drawableSize(w, h);
  // A drawable with a zero side is ignored, so the screen keeps its last usable size, and setSize
  // is called just when the size differs.
  if (w > 0 && h > 0 && (w != engine_.screen().width() || h != engine_.screen().height())) {
    engine_.screen().setSize(w, h);
  }
}

void RenderHost::pumpEvents() {
  if (!hasWindow()) return;
  const bool wanted = engine_.input().textInputWanted();
  if (wanted != textInput_) {
    textInput_ = wanted;
    if (wanted)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
  int ww = 0, wh = 0;
  context_->windowSize(ww, wh);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (eventFilter_ && eventFilter_(e)) continue;
    if (auto event = translateEvent(e, ww, wh, engine_.screen().width(), engine_.screen().height())) {
      router_.route(*event);
    }
  }
  // The screen is resized after the queue is drained, so events are translated against the screen
  // size that was current when they were polled.
  followWindowSize();
}

long RenderHost::run(long maxFrames, const std::function<bool()>& keepRunning) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  long ran = 0;
  while (!engine_.hasQuit() && (maxFrames < 0 || ran < maxFrames) && (!keepRunning || keepRunning())) {
    pumpEvents();
    if (closeRequested()) break;
    if (engine_.paused()) {
      if (hasWindow()) {
        // With a null event SDL leaves what arrived in the queue, where the next pumpEvents finds
        // it. The timeout brings the loop back to check for quitting and keepRunning at least
        // every 50 ms or so.
        SDL_WaitEventTimeout(nullptr, 50);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // Restarts the schedule, so the first frame after a pause is followed by a normal wait
      // instead of counting as late.
      next = clock::now();
      continue;
    }
    engine_.frame();
    ++ran;
    const int fps = engine_.targetFrameRate();
    if (fps > 0) {
      // The interval is added to the last deadline rather than to the present time, so the work of
      // a frame comes out of its wait. At 60 frames per second the interval is 16.7 ms: a frame
      // that took 5 ms sleeps about 11.7 ms, and one that took 20 ms does not sleep. A rate of
      // zero or less runs unpaced.
      next += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
      const auto now = clock::now();
      if (next < now) next = now;  // running late: do not rush to catch up
      std::this_thread::sleep_until(next);
    }
  }
  return ran;
}

bool RenderHost::writeScreenshot(const std::filesystem::path& path) {
  // An overlay is drawn by drawPicture over a whole picture, which the band path does not do, so a
  // host with one takes the longer route below.
  if (gl_ && !hasWindow() && !overlay_) return writeOffscreenScreenshot(path);
  QualityLimit limit;
  // limit stays at its default unless the window's limit is lifted here, and that later tells
  // whether there is one to put back.
  if (gl_ && gl_->qualityLimit() != QualityLimit{} && hasDrawn_) {
    // The window draws with less than the render pipeline asks for; the picture does not.
    limit = gl_->qualityLimit();
    gl_->limitQuality({});
    drawPicture();
  } else if (undrawnFrame_) {
    // Cleared so that a second screenshot of the same frame reuses the picture already drawn.
    undrawnFrame_ = false;
    drawPicture();
  }
  // The picture goes into the file a band of rows at a time, never copied whole.
  int width = 0, height = 0;
  const bool captured = renderer_->pictureSize(width, height);
  const bool written = captured && writePng(path, width, height, [this](int first, int count, std::uint8_t* out) {
                         return renderer_->captureRows(first, count, out);
                       });
  // Restored before any of the returns below, so a failed write does not leave the window drawing
  // at full quality.
  if (limit != QualityLimit{}) gl_->limitQuality(limit);
  if (!captured) {
    engine::logError("No screenshot written to '{}': the {} renderer has drawn no picture", path.string(),
                     renderer_->name());
    return false;
  }
  if (!written) return false;
  engine::logInfo("Screenshot written to '{}' ({} x {})", path.string(), width, height);
  return true;
}

// Offscreen the picture exists only for the file: it is drawn in bands, from the top, and
// each band goes into the file as it is drawn; the picture is never held whole.
bool RenderHost::writeOffscreenScreenshot(const std::filesystem::path& path) {
  if (!hasDrawn_) {
    engine::logError("No screenshot written to '{}': the {} renderer has drawn no picture", path.string(),
                     renderer_->name());
    return false;
  }
  undrawnFrame_ = false;
  const engine::Screen& screen = engine_.screen();
  const int width = screen.width(), height = screen.height();
  PngWriter png;
  if (!png.open(path, width, height)) return false;
  // addRows appends to the file, so the bands have to arrive in order from the top; its result
  // goes back to the renderer through the callback.
  const bool drawn =
      gl_->renderInBands(engine_.scene(), width, height,
                         [&png](int, int count, const std::uint8_t* rgba) { return png.addRows(rgba, count); });
  if (!drawn) {
    engine::logError("No screenshot written to '{}': the picture could not be drawn", path.string());
    return false;  // the writer leaves the file that was there
  }
  if (!png.finish()) return false;
  engine::logInfo("Screenshot written to '{}' ({} x {})", path.string(), width, height);
  return true;
}

}  // namespace render

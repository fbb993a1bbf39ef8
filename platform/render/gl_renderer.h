#pragma once
// The OpenGL 3.3 core renderer: the same code draws into an SDL window and offscreen. Every
// frame goes into the renderer's own framebuffer object (multisampled when the render
// pipeline asks for it), so pictures are read back from it the same way in both cases; a
// window then shows it with present().
//
// Equal meshes with equal materials are drawn in one instanced call; sprites, particles,
// world text and the UI stream through one vertex buffer, one draw call per run of quads that
// share a texture (and, in the UI, a clip). Small textures live in one texture array (the
// sprite sheet) and glyphs in the glyph atlas, both bound for every quad, so they break no run.
//
// Needs a current OpenGL 3.3 core context (see gl_context.h) for its whole life.
#include "platform/render/frame_packet.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_collector.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace render {

// The most multisampling and 3D render scale a window draws with on a GL renderer. A software
// rasteriser (Mesa's llvmpipe, softpipe, swrast) shades every pixel on the CPU: its window
// draws without multisampling (a third of the frame's time) and the 3D scene at most at the
// screen's resolution; a lower scale was measured and saves rasteriser work but no frame time
// (the scaled scene is a second flush). Hardware draws what the render pipeline asks for.
// Screenshots are always drawn at the render pipeline's full quality.
struct QualityLimit {
  int maxSamples = 8;
  float maxRenderScale = 2.f;
  bool operator==(const QualityLimit&) const = default;
};
// `glRenderer`: the context's GL_RENDERER string.
bool isSoftwareRasteriser(std::string_view glRenderer);
QualityLimit windowQualityLimit(std::string_view glRenderer);
// For a window on a software rasteriser: the rasteriser frees and takes again memory every
// frame (its binning of each flushed scene), and the C library handing that back to the kernel
// at each free makes every frame fault it in anew. Keeps up to 32 MB of freed heap for reuse.
void keepFreedHeapForReuse();

class GlRenderer final : public Renderer {
 public:
  // Null (with the reason in `error`) when the context lacks what the renderer needs.
  static std::unique_ptr<GlRenderer> create(std::string& error);
  ~GlRenderer() override;

  std::string_view name() const override { return "gl"; }
  void render(engine::Scene& scene, int width, int height) override;
  bool capture(Image& out) override;
  bool pictureSize(int& width, int& height) const override;
  bool captureRows(int first, int count, std::uint8_t* out) override;
  RenderStats stats() const override { return stats_; }

  // Draws the scene as render() does and hands the picture to `band` from its top row, a band
  // of rows at a time (RGBA, rows from the top, opaque; `first` is the band's first row): a
  // picture drawn in bands is never held whole, only the band being drawn. No picture is kept
  // for capture() after it. False when the picture cannot be drawn or `band` says false.
  using PictureBand = std::function<bool(int first, int count, const std::uint8_t* rgba)>;
  bool renderInBands(engine::Scene& scene, int width, int height, const PictureBand& band);

  // Shows the last picture in the default framebuffer of drawableWidth x drawableHeight,
  // moved by (offsetX, offsetY) drawable pixels; the uncovered edge is black.
  void present(int drawableWidth, int drawableHeight, int offsetX = 0, int offsetY = 0);

  // Binds the last picture's framebuffer for drawing over it (viewport set to its size);
  // false when nothing has been drawn yet. unbindPicture goes back to the default framebuffer.
  bool bindPicture(int& width, int& height);
  void unbindPicture();

  // The most samples the multisampled target may hold (pixels times samples); a larger
  // picture is drawn in horizontal bands of at most half of it, and every one renderInBands
  // draws in bands of at most a quarter. Takes effect from the next frame.
  void setSampleBudget(long samples);

  // Caps the render pipeline's multisampling and 3D render scale (a window on a software
  // rasteriser draws with less than a screenshot); the defaults cap nothing. From the next frame.
  void limitQuality(const QualityLimit& limit);
  const QualityLimit& qualityLimit() const { return limit_; }

  // The frame's CPU side alone (what render() draws); for tests and benchmarks.
  const FramePacket& lastPacket() const { return packet_; }
  SceneCollector& collector() { return collector_; }

  struct Impl;

 private:
  GlRenderer();
  std::unique_ptr<Impl> impl_;
  SceneCollector collector_;
  FramePacket packet_;
  RenderStats stats_;
  QualityLimit limit_;
};

}  // namespace render

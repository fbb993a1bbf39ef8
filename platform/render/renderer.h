#pragma once
// The renderer interface and its null backend.
//
// A Renderer draws one frame of a scene (cameras, meshes, sprites, particles, world text, then
// the UI canvases) into its own picture of the given size, and can hand that picture back.
// Backends: GlRenderer (OpenGL 3.3 core; the same code in an SDL window and offscreen) and
// NullRenderer (draws nothing, touches no graphics API: headless runs without a screenshot).
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
}

namespace render {

// An RGBA picture, 8 bits a channel, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// Writes the picture as a PNG; false (logged) when it cannot.
bool writePng(const std::filesystem::path& path, const Image& image);
// Fills `count` rows of a picture from row `first` (rows from the top) into `out`, RGBA,
// width * count * 4 bytes; false when it cannot.
using PictureRows = std::function<bool(int first, int count, std::uint8_t* out)>;
// Writes a width x height picture as a PNG, asking `rows` for a band of rows at a time, so
// the picture is never held whole; false (logged) when it cannot, a failing `rows` included.
bool writePng(const std::filesystem::path& path, int width, int height, const PictureRows& rows);
// A PNG written as its rows come, from the top: open, add every row (RGBA, width * 4 bytes
// each) in as many calls as suit, finish. The file is written beside the target and renamed
// over it by finish once whole: a write that fails, stops short or is dropped unfinished leaves
// the file that was there. Each call is false (logged) when the picture cannot be written.
class PngWriter {
 public:
  PngWriter();
  ~PngWriter();  // unfinished: the partial file is removed
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  bool open(const std::filesystem::path& path, int width, int height);
  bool addRows(const std::uint8_t* rgba, int count);
  // False when fewer rows than the picture's height came, or the file cannot be completed.
  bool finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads a PNG into RGBA; false (logged) when it cannot.
bool readPng(const std::filesystem::path& path, Image& image);

// What the last frame cost the graphics API.
struct RenderStats {
  int drawCalls = 0;
  int stateChanges = 0;  // program, vertex array, texture, blend, depth and scissor changes
  int instances = 0;     // mesh instances drawn
  int vertices = 0;      // quad vertices streamed
  int triangles = 0;     // mesh and quad triangles drawn
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual std::string_view name() const = 0;
  // Draws the scene into a picture of width x height pixels.
  virtual void render(engine::Scene& scene, int width, int height) = 0;
  // The last picture drawn; false when there is none (or the backend draws nothing).
  virtual bool capture(Image& out) = 0;
  // The last picture's size; false when there is none.
  virtual bool pictureSize(int& width, int& height) const {
    (void)width, (void)height;
    return false;
  }
  // Rows of the last picture, as PictureRows gives them; false when there is none or the
  // rows are not all inside it.
  virtual bool captureRows(int first, int count, std::uint8_t* out) {
    (void)first, (void)count, (void)out;
    return false;
  }
  virtual RenderStats stats() const { return {}; }
};

class NullRenderer final : public Renderer {
 public:
  std::string_view name() const override { return "null"; }
  void render(engine::Scene&, int, int) override { ++frames_; }
  bool capture(Image&) override { return false; }
  long frames() const { return frames_; }

 private:
  long frames_ = 0;
};

}  // namespace render

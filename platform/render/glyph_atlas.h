#pragma once
// The glyph atlas: signed-distance-field glyphs rasterised on demand with stb_truetype into
// one 8-bit texture, so text stays sharp at every size. Faces come from the DejaVu fonts
// Debian ships: a ui::Font is drawn with the face registered under its name, the fixed-metric
// default font with DejaVu Sans Mono (whose advance matches the default metrics), any other
// with DejaVu Sans; bold runs use the bold face.
#include "platform/math/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {
struct Font;
}

namespace render {

class GlyphAtlas {
 public:
  static constexpr int kWidth = 2048;
  static constexpr int kHeight = 2048;
  static constexpr float kEmPixels = 40.f;  // glyphs are rasterised at this size
  static constexpr int kPadding = 5;        // distance-field reach around each glyph, pixels

  struct Glyph {
    bool drawn = false;             // false for blanks and glyphs that could not be made
    math::Vec2 uv0{0.f}, uv1{0.f};  // texture corners: uv0 upper left, uv1 lower right
    math::Vec2 offset{0.f};         // upper-left corner from the pen on the baseline, em, y up
    math::Vec2 size{0.f};           // em
  };

  GlyphAtlas();
  ~GlyphAtlas();

  // Where the font files are; "/usr/share/fonts/truetype/dejavu" by default.
  static void setFontDirectory(std::string dir);
  // Draws fonts named `name` with these files (absolute, or relative to the font directory).
  static void registerFace(const std::string& name, const std::string& regular, const std::string& bold);

  // The face index for a font and weight; -1 when no face file can be read (logged once).
  int faceFor(const ui::Font* font, bool bold);
  const Glyph& glyph(int face, char32_t codepoint);

  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Grows with every glyph added; a backend uploads again when it changed.
  unsigned revision() const { return revision_; }

 private:
  struct Face;
  int loadFace(const std::string& path);

  std::vector<std::uint8_t> pixels_;
  unsigned revision_ = 0;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  bool full_ = false;
  std::vector<std::unique_ptr<Face>> faces_;
  std::unordered_map<std::string, int> faceByPath_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  std::unordered_map<std::string, std::pair<int, int>> fontFaces_;  // by font name: regular, bold
};

}  // namespace render

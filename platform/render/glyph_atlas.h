#pragma once
// The glyph atlas: signed-distance-field glyphs rasterised on demand with stb_truetype into
// one 8-bit texture, so text stays sharp at every size. A ui::Font is drawn with its own face
// files, each character with the face its metrics measured it with; a font without files
// with DejaVu Sans Mono when its metrics are fixed (the advance matches; also a font whose
// files could not be read), else DejaVu Sans. Bold runs use the bold face. A face file is
// read when the first character is drawn with it.
#include "platform/math/math.h"
#include "platform/ui/font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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

  // Where font files named without a directory are; "/usr/share/fonts/truetype/dejavu" by default.
  static void setFontDirectory(std::string dir);

  // A font's faces: per face of the font (as its metrics' faceIndex() counts) the regular and
  // the bold file, each read the first time a character is drawn with it. Never empty.
  class FaceLevels {
   public:
    std::size_t size() const { return levels_.size(); }

   private:
    friend class GlyphAtlas;
    struct Level {
      std::string regularPath, boldPath;  // bold empty: the regular face
      int regular = kUnread, bold = kUnread;
    };
    static constexpr int kUnread = -2;
    std::vector<Level> levels_;
  };
  FaceLevels& facesFor(const ui::Font* font);
  // The face that draws `codepoint` in `font`; -1 where its file cannot be read (logged once).
  int faceFor(const ui::Font* font, char32_t codepoint, bool bold);
  // The same from levels already looked up (what a text run uses for all its characters).
  int faceIn(FaceLevels& levels, const ui::Font& font, char32_t codepoint, bool bold);
  const Glyph& glyph(int face, char32_t codepoint);

  // The rows from the top that glyphs have reached (kWidth pixels each); the rows below are
  // blank and not held.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  int rows() const { return static_cast<int>(pixels_.size() / kWidth); }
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
  struct FontEntry {
    std::string name;
    std::vector<ui::FaceFiles> files;
    FaceLevels levels;
  };
  // By font; the name and files are checked on every hit, so a new font at a freed
  // font's address is not drawn with the old one's faces.
  std::unordered_map<const ui::Font*, FontEntry> fonts_;
};

}  // namespace render

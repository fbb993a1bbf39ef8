#include "platform/render/glyph_atlas.h"

#include "platform/engine/log.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace render {

struct GlyphAtlas::Face {
  std::shared_ptr<const ui::FontFile> data;  // shared with the font's metrics
  stbtt_fontinfo info{};
  float scale = 0.f;  // font units -> atlas pixels
  std::string path;
  bool damagedLogged = false;  // a glyph that cannot be drawn is reported once per face
};

namespace {

// The widest and tallest glyph drawn, in atlas pixels: 8 em, far beyond any real glyph.
constexpr int kMaxGlyphPixels = 8 * static_cast<int>(GlyphAtlas::kEmPixels);

}  // namespace

namespace {

struct FontDirectory {
  std::mutex mutex;
  std::string path = "/usr/share/fonts/truetype/dejavu";
};

FontDirectory& fontDirectory() {
  static FontDirectory d;
  return d;
}

std::string resolve(const std::string& dir, const std::string& file) {
  if (file.empty() || file.front() == '/') return file;
  return dir + "/" + file;
}

// `font`, or the default font (kept alive by `held`) when there is none.
const ui::Font* orDefault(const ui::Font* font, std::shared_ptr<const ui::Font>& held) {
  if (font) return font;
  held = ui::Font::defaultFont();
  return held.get();
}

}  // namespace

// Only the rows glyphs have reached are held; they grow as glyphs come (a level's text
// reaches under 64 of the 2048 rows).
GlyphAtlas::GlyphAtlas() = default;
GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::setFontDirectory(std::string dir) {
  std::lock_guard lock(fontDirectory().mutex);
  fontDirectory().path = std::move(dir);
}

int GlyphAtlas::loadFace(const std::string& path) {
  if (auto it = faceByPath_.find(path); it != faceByPath_.end()) return it->second;
  int index = -1;
  auto face = std::make_unique<Face>();
  face->data = ui::readFontFile(path, "its text is not drawn");  // the file is checked there
  if (face->data) {
    stbtt_InitFont(&face->info, face->data->data(), stbtt_GetFontOffsetForIndex(face->data->data(), 0));
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, kEmPixels);
    face->path = path;
    index = static_cast<int>(faces_.size());
    faces_.push_back(std::move(face));
  }
  faceByPath_.emplace(path, index);
  return index;
}

GlyphAtlas::FaceLevels& GlyphAtlas::facesFor(const ui::Font* font) {
  std::shared_ptr<const ui::Font> held;
  font = orDefault(font, held);
  auto it = fonts_.find(font);
  if (it != fonts_.end() && it->second.name == font->name && it->second.files == font->faces) return it->second.levels;

  // A font whose metrics advance every character alike is drawn with the monospaced face,
  // whatever files it names (they could not be read).
  const bool fixed = !font->metrics || font->metrics->fixedAdvance();
  std::vector<ui::FaceFiles> files = fixed ? std::vector<ui::FaceFiles>{} : font->faces;
  if (files.empty()) {
    files.push_back(fixed ? ui::FaceFiles{"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}
                          : ui::FaceFiles{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"});
  }
  std::string dir;
  {
    std::lock_guard lock(fontDirectory().mutex);
    dir = fontDirectory().path;
  }
  FontEntry entry{font->name, font->faces, {}};
  for (const ui::FaceFiles& face : files)
    entry.levels.levels_.push_back(
        {resolve(dir, face.regular), face.bold.empty() ? std::string{} : resolve(dir, face.bold)});
  return (fonts_[font] = std::move(entry)).levels;
}

int GlyphAtlas::faceFor(const ui::Font* font, char32_t codepoint, bool bold) {
  std::shared_ptr<const ui::Font> held;
  font = orDefault(font, held);
  return faceIn(facesFor(font), *font, codepoint, bold);
}

int GlyphAtlas::faceIn(FaceLevels& levels, const ui::Font& font, char32_t codepoint, bool bold) {
  const int index = levels.size() > 1 && font.metrics ? font.metrics->faceIndex(codepoint) : 0;
  const std::size_t at =
      index >= 0 && static_cast<std::size_t>(index) < levels.size() ? static_cast<std::size_t>(index) : 0;
  FaceLevels::Level& level = levels.levels_[at];
  if (level.regular == FaceLevels::kUnread) level.regular = loadFace(level.regularPath);
  if (!bold) return level.regular;
  if (level.bold == FaceLevels::kUnread) {
    level.bold = level.boldPath.empty() ? level.regular : loadFace(level.boldPath);
    if (level.bold < 0) level.bold = level.regular;
  }
  return level.bold;
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(int face, char32_t codepoint) {
  static const Glyph kBlank;
  if (face < 0 || static_cast<size_t>(face) >= faces_.size()) return kBlank;
  const std::uint64_t key = (static_cast<std::uint64_t>(face) << 32) | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  Glyph g;
  Face& f = *faces_[static_cast<size_t>(face)];
  const int index = ui::glyphIndex(f.info, codepoint);
  // The outline is checked before stb_truetype builds it, and its box before the distance
  // field is made (its work grows with the box's area, and an inverted box would size its
  // picture below zero): a damaged face draws no such glyph.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (ui::outlineIsDrawable(*f.data, index))
    stbtt_GetGlyphBitmapBox(&f.info, index, f.scale, f.scale, &x0, &y0, &x1, &y1);
  else
    x1 = y1 = kMaxGlyphPixels + 1;
  if (x1 < x0 || y1 < y0 || x1 - x0 > kMaxGlyphPixels || y1 - y0 > kMaxGlyphPixels) {
    if (!f.damagedLogged)
      engine::logError("A glyph of font file '{}' is damaged or too large; it is not drawn", f.path);
    f.damagedLogged = true;
    return glyphs_.emplace(key, g).first->second;
  }
  int w = 0, h = 0, xoff = 0, yoff = 0;
  const float distScale = 128.f / static_cast<float>(kPadding);
  unsigned char* sdf = stbtt_GetGlyphSDF(&f.info, f.scale, index, kPadding, 128, distScale, &w, &h, &xoff, &yoff);
  if (sdf && w > 0 && h > 0) {
    if (penX_ + w + 1 > kWidth) {
      penX_ = 1;
      penY_ += rowHeight_ + 1;
      rowHeight_ = 0;
    }
    if (penY_ + h + 1 > kHeight) {
      if (!full_) engine::logWarning("The glyph atlas is full; further new characters are not drawn");
      full_ = true;
    } else {
      // With the blank row under the glyph, which bilinear sampling at its lower edge reads.
      const std::size_t reached = static_cast<std::size_t>(penY_ + h + 1) * kWidth;
      if (pixels_.size() < reached) pixels_.resize(reached, 0);
      for (int y = 0; y < h; ++y) {
        std::memcpy(&pixels_[static_cast<size_t>(penY_ + y) * kWidth + static_cast<size_t>(penX_)],
                    sdf + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w));
      }
      g.drawn = true;
      g.uv0 = {static_cast<float>(penX_) / kWidth, static_cast<float>(penY_) / kHeight};
      g.uv1 = {static_cast<float>(penX_ + w) / kWidth, static_cast<float>(penY_ + h) / kHeight};
      g.offset = {static_cast<float>(xoff) / kEmPixels, static_cast<float>(-yoff) / kEmPixels};
      g.size = {static_cast<float>(w) / kEmPixels, static_cast<float>(h) / kEmPixels};
      penX_ += w + 1;
      rowHeight_ = std::max(rowHeight_, h);
      ++revision_;
    }
  }
  if (sdf) stbtt_FreeSDF(sdf, nullptr);
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace render

#include "platform/render/glyph_atlas.h"

#include "platform/engine/log.h"
#include "platform/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace render {

struct GlyphAtlas::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 0.f;  // font units -> atlas pixels
};

namespace {

struct FaceFiles {
  std::string regular, bold;
};

struct FontRegistry {
  std::mutex mutex;
  std::string directory = "/usr/share/fonts/truetype/dejavu";
  std::map<std::string, FaceFiles> byName;
};

FontRegistry& registry() {
  static FontRegistry r;
  return r;
}

std::string resolve(const std::string& dir, const std::string& file) {
  if (file.empty() || file.front() == '/') return file;
  return dir + "/" + file;
}

}  // namespace

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kWidth) * kHeight, 0) {}
GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::setFontDirectory(std::string dir) {
  std::lock_guard lock(registry().mutex);
  registry().directory = std::move(dir);
}

void GlyphAtlas::registerFace(const std::string& name, const std::string& regular, const std::string& bold) {
  std::lock_guard lock(registry().mutex);
  registry().byName[name] = {regular, bold};
}

int GlyphAtlas::loadFace(const std::string& path) {
  if (auto it = faceByPath_.find(path); it != faceByPath_.end()) return it->second;
  int index = -1;
  std::ifstream in(path, std::ios::binary);
  auto face = std::make_unique<Face>();
  if (in) face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const int offset = face->data.empty() ? -1 : stbtt_GetFontOffsetForIndex(face->data.data(), 0);
  if (offset >= 0 && stbtt_InitFont(&face->info, face->data.data(), offset)) {
    face->scale = stbtt_ScaleForMappingEmToPixels(&face->info, kEmPixels);
    index = static_cast<int>(faces_.size());
    faces_.push_back(std::move(face));
  } else {
    engine::logError("Font file '{}' cannot be read; its text is not drawn", path);
  }
  faceByPath_.emplace(path, index);
  return index;
}

int GlyphAtlas::faceFor(const ui::Font* font, bool bold) {
  static const std::string kDefault = "Default";
  const std::string& name = font ? font->name : kDefault;
  auto it = fontFaces_.find(name);
  if (it == fontFaces_.end()) {
    FaceFiles files;
    std::string dir;
    {
      std::lock_guard lock(registry().mutex);
      dir = registry().directory;
      if (auto r = registry().byName.find(name); r != registry().byName.end()) files = r->second;
    }
    if (files.regular.empty()) {
      const bool fixed = !font || !font->metrics || typeid(*font->metrics) == typeid(ui::FixedMetrics);
      files = fixed ? FaceFiles{"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}
                    : FaceFiles{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    }
    const int regular = loadFace(resolve(dir, files.regular));
    int boldFace = files.bold.empty() ? regular : loadFace(resolve(dir, files.bold));
    if (boldFace < 0) boldFace = regular;
    it = fontFaces_.emplace(name, std::make_pair(regular, boldFace)).first;
  }
  return bold ? it->second.second : it->second.first;
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(int face, char32_t codepoint) {
  static const Glyph kBlank;
  if (face < 0 || static_cast<size_t>(face) >= faces_.size()) return kBlank;
  const std::uint64_t key = (static_cast<std::uint64_t>(face) << 32) | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  Glyph g;
  Face& f = *faces_[static_cast<size_t>(face)];
  int w = 0, h = 0, xoff = 0, yoff = 0;
  const float distScale = 128.f / static_cast<float>(kPadding);
  unsigned char* sdf = stbtt_GetCodepointSDF(&f.info, f.scale, static_cast<int>(codepoint), kPadding, 128, distScale,
                                             &w, &h, &xoff, &yoff);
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

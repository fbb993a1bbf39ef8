#include "platform/ui/font.h"

#include "platform/engine/log.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace ui {

struct TrueTypeMetrics::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float emScale = 0.f;  // font units -> em
};

namespace {

std::unique_ptr<TrueTypeMetrics::Face> loadFace(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::logError("font file '{}' cannot be opened", path);
    return nullptr;
  }
  auto face = std::make_unique<TrueTypeMetrics::Face>();
  face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
  if (face->data.empty() || offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
    engine::logError("font file '{}' is not a TrueType font", path);
    return nullptr;
  }
  // Scale that maps one em to one unit, i.e. 1 / unitsPerEm.
  face->emScale = stbtt_ScaleForMappingEmToPixels(&face->info, 1.f);
  if (!(face->emScale > 0.f)) {
    engine::logError("font file '{}' has no usable units-per-em", path);
    return nullptr;
  }
  return face;
}

}  // namespace

TrueTypeMetrics::~TrueTypeMetrics() = default;

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::load(const std::string& regularPath, const std::string& boldPath) {
  auto regular = loadFace(regularPath);
  if (!regular) return nullptr;
  std::shared_ptr<TrueTypeMetrics> m(new TrueTypeMetrics());
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&regular->info, &ascent, &descent, &gap);
  m->ascent_ = static_cast<float>(ascent) * regular->emScale;
  m->descent_ = static_cast<float>(-descent) * regular->emScale;
  m->lineGap_ = static_cast<float>(gap) * regular->emScale;
  m->regular_ = std::move(regular);
  if (!boldPath.empty()) m->bold_ = loadFace(boldPath);
  return m;
}

float TrueTypeMetrics::advance(char32_t cp, bool bold) const {
  const Face& f = bold && bold_ ? *bold_ : *regular_;
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
  return static_cast<float>(adv) * f.emScale;
}

float TrueTypeMetrics::kerning(char32_t a, char32_t b) const {
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&regular_->info, static_cast<int>(a), static_cast<int>(b))) *
         regular_->emScale;
}

std::shared_ptr<const Font> Font::defaultFont() {
  static const auto font = make("Default", std::make_shared<FixedMetrics>());
  return font;
}

std::shared_ptr<const Font> Font::make(std::string name, std::shared_ptr<const GlyphMetrics> metrics) {
  auto f = std::make_shared<Font>();
  f->name = std::move(name);
  f->metrics = metrics ? std::move(metrics) : std::make_shared<FixedMetrics>();
  return f;
}

}  // namespace ui

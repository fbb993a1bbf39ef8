#include "platform/ui/font.h"

#include "platform/engine/log.h"

#include <stb_truetype.h>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace ui {

std::shared_ptr<const std::vector<unsigned char>> readFontFile(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const std::vector<unsigned char>>> held;
  std::lock_guard lock(mutex);
  if (auto it = held.find(path); it != held.end()) {
    if (auto bytes = it->second.lock()) return bytes;
  }
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    engine::logError("font file '{}' cannot be opened", path);
    return nullptr;
  }
  // One read of the whole file (a byte-wise copy cost tens of millions of instructions at start-up).
  const std::streamoff size = in.tellg();
  auto bytes = std::make_shared<std::vector<unsigned char>>(size > 0 ? static_cast<std::size_t>(size) : 0);
  in.seekg(0);
  if (size <= 0 || !in.read(reinterpret_cast<char*>(bytes->data()), size)) {
    engine::logError("font file '{}' cannot be read", path);
    return nullptr;
  }
  held[path] = bytes;
  return bytes;
}

struct TrueTypeMetrics::Face {
  std::shared_ptr<const std::vector<unsigned char>> data;
  stbtt_fontinfo info{};
  float emScale = 0.f;  // font units -> em
};

namespace {

std::unique_ptr<TrueTypeMetrics::Face> loadFace(const std::string& path) {
  auto face = std::make_unique<TrueTypeMetrics::Face>();
  face->data = readFontFile(path);
  if (!face->data) return nullptr;
  const unsigned char* data = face->data->data();
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&face->info, data, offset)) {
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

struct TrueTypeMetrics::Pair {
  std::unique_ptr<Face> regular, bold;
  const Face& of(bool wantBold) const { return wantBold && bold ? *bold : *regular; }
};

TrueTypeMetrics::TrueTypeMetrics() = default;
TrueTypeMetrics::~TrueTypeMetrics() = default;

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::load(const std::string& regularPath, const std::string& boldPath) {
  return load(std::vector<FaceFiles>{{regularPath, boldPath}});
}

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::load(const std::vector<FaceFiles>& faces) {
  if (faces.empty()) {
    engine::logError("a TrueType font needs at least one face");
    return nullptr;
  }
  std::shared_ptr<TrueTypeMetrics> m(new TrueTypeMetrics());
  for (const FaceFiles& files : faces) {
    Pair pair{loadFace(files.regular), nullptr};
    if (!pair.regular) {
      if (m->pairs_.empty()) return nullptr;  // the main face is required
      continue;
    }
    FaceFiles kept{files.regular, {}};
    if (!files.bold.empty()) {
      pair.bold = loadFace(files.bold);
      if (pair.bold) kept.bold = files.bold;
    }
    m->pairs_.push_back(std::move(pair));
    m->files_.push_back(std::move(kept));
  }
  const Face& main = *m->pairs_.front().regular;
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&main.info, &ascent, &descent, &gap);
  m->ascent_ = static_cast<float>(ascent) * main.emScale;
  m->descent_ = static_cast<float>(-descent) * main.emScale;
  m->lineGap_ = static_cast<float>(gap) * main.emScale;
  return m;
}

int TrueTypeMetrics::faceIndex(char32_t cp) const {
  // The regular face decides for both weights, so a bold run falls back exactly where its
  // regular text does.
  for (std::size_t i = 0; i < pairs_.size(); ++i)
    if (stbtt_FindGlyphIndex(&pairs_[i].regular->info, static_cast<int>(cp)) != 0) return static_cast<int>(i);
  return 0;
}

float TrueTypeMetrics::advance(char32_t cp, bool bold) const {
  const Face& f = pairs_[static_cast<std::size_t>(faceIndex(cp))].of(bold);
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
  return static_cast<float>(adv) * f.emScale;
}

float TrueTypeMetrics::kerning(char32_t a, char32_t b) const {
  const int face = faceIndex(a);
  if (face != faceIndex(b)) return 0.f;
  const Face& f = *pairs_[static_cast<std::size_t>(face)].regular;
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&f.info, static_cast<int>(a), static_cast<int>(b))) *
         f.emScale;
}

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Font>, std::less<>> byName;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::shared_ptr<const Font> registered(const std::string& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

}  // namespace

std::shared_ptr<const Font> Font::defaultFont() {
  static const auto fixed = make("Default", std::make_shared<FixedMetrics>());
  if (auto font = registered("Default")) return font;
  return fixed;
}

std::shared_ptr<const Font> Font::named(const std::string& name) {
  if (name == "Default") return defaultFont();
  if (auto font = registered(name)) return font;
  return make(name, std::make_shared<FixedMetrics>());
}

std::shared_ptr<const Font> Font::make(std::string name, std::shared_ptr<const GlyphMetrics> metrics,
                                       std::vector<FaceFiles> faces) {
  auto f = std::make_shared<Font>();
  f->name = std::move(name);
  f->metrics = metrics ? std::move(metrics) : std::make_shared<FixedMetrics>();
  f->faces = std::move(faces);
  return f;
}

std::shared_ptr<const Font> Font::loadTrueType(std::string name, const std::vector<FaceFiles>& faces) {
  auto metrics = TrueTypeMetrics::load(faces);
  if (!metrics) {
    engine::logError("font '{}' cannot be loaded; its main face is unreadable", name);
    return nullptr;
  }
  std::vector<FaceFiles> files = metrics->faces();
  return make(std::move(name), std::move(metrics), std::move(files));
}

FontRegistration::FontRegistration(std::vector<std::shared_ptr<const Font>> fonts) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& font : fonts) {
    if (!font) continue;
    auto it = r.byName.find(font->name);
    previous_.emplace_back(font->name, it == r.byName.end() ? nullptr : it->second);
    r.byName[font->name] = std::move(font);
  }
}

FontRegistration::~FontRegistration() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Newest first, so a name registered twice here gets back its first value.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    if (it->second)
      r.byName[it->first] = it->second;
    else
      r.byName.erase(it->first);
  }
}

}  // namespace ui

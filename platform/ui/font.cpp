#include "platform/ui/font.h"

#include "platform/engine/log.h"

#include <stb_truetype.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ui {

namespace {

std::atomic<std::size_t> fileReads{0};

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The checks every user of the bytes relies on: a font at index 0 whose table directory and
// tables lie inside the file, with a usable em. Null, or the reason.
const char* checkFont(const unsigned char* data, std::size_t size) {
  if (size < 12) return "is not a TrueType font";
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || static_cast<std::size_t>(offset) + 12 > size) return "is not a TrueType font";
  const unsigned char* dir = data + offset;
  const std::size_t tables = (std::size_t{dir[4]} << 8) | dir[5];
  if (static_cast<std::size_t>(offset) + 12 + 16 * tables > size) return "is cut short";
  for (std::size_t i = 0; i < tables; ++i) {
    const unsigned char* entry = dir + 12 + 16 * i;
    const std::uint64_t at = bigEndian32(entry + 8), length = bigEndian32(entry + 12);
    if (at + length > size) return "is cut short";
  }
  stbtt_fontinfo info{};
  if (!stbtt_InitFont(&info, data, offset)) return "is not a TrueType font";
  if (!(stbtt_ScaleForMappingEmToPixels(&info, 1.f) > 0.f)) return "has no usable units-per-em";
  return nullptr;
}

}  // namespace

struct FontFileOpener {
  // Null with the reason when the file is not a usable font.
  static std::shared_ptr<const FontFile> open(const std::string& path, const char*& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      why = "cannot be opened";
      return nullptr;
    }
    std::shared_ptr<FontFile> file(new FontFile());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      why = "cannot be read";
      return nullptr;
    }
    if (st.st_size <= 0) {
      ::close(fd);
      why = "is empty";
      return nullptr;
    }
    file->size_ = static_cast<std::size_t>(st.st_size);
    fileReads.fetch_add(1, std::memory_order_relaxed);
    // One read of the whole file (a byte-wise copy cost tens of millions of instructions at
    // start-up). Read, not mapped: a mapped file cut short while the app runs would end it.
    file->bytes_.resize(file->size_);
    std::size_t done = 0;
    while (done < file->size_) {
      const ssize_t n = ::read(fd, file->bytes_.data() + done, file->size_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done < file->size_) {
      ::close(fd);
      why = "cannot be read";
      return nullptr;
    }
    file->data_ = file->bytes_.data();
    ::close(fd);
    if ((why = checkFont(file->data_, file->size_)) != nullptr) return nullptr;
    return file;
  }
};

FontFile::~FontFile() = default;

std::shared_ptr<const FontFile> readFontFile(const std::string& path, const std::string& consequence) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const FontFile>> held;
  static std::set<std::string> failed;  // logged once each
  std::lock_guard lock(mutex);
  if (auto it = held.find(path); it != held.end()) {
    if (auto file = it->second.lock()) return file;
  }
  const char* why = nullptr;
  auto file = FontFileOpener::open(path, why);
  if (!file) {
    if (failed.insert(path).second) {
      if (consequence.empty())
        engine::logError("Font file '{}' {}", path, why);
      else
        engine::logError("Font file '{}' {}; {}", path, why, consequence);
    }
    return nullptr;
  }
  failed.erase(path);
  held[path] = file;
  return file;
}

std::size_t fontFileReads() { return fileReads.load(std::memory_order_relaxed); }

struct TrueTypeMetrics::Face {
  std::shared_ptr<const FontFile> data;
  stbtt_fontinfo info{};
  float emScale = 0.f;  // font units -> em
};

namespace {

std::unique_ptr<TrueTypeMetrics::Face> loadFace(const std::string& path, const std::string& consequence) {
  auto face = std::make_unique<TrueTypeMetrics::Face>();
  face->data = readFontFile(path, consequence);
  if (!face->data) return nullptr;
  engine::logDebug("Font file '{}' is in use", path);
  const unsigned char* data = face->data->data();
  stbtt_InitFont(&face->info, data, stbtt_GetFontOffsetForIndex(data, 0));  // checked by the read
  // Scale that maps one em to one unit, i.e. 1 / unitsPerEm.
  face->emScale = stbtt_ScaleForMappingEmToPixels(&face->info, 1.f);
  return face;
}

}  // namespace

// Work done the first time it is asked for, once, by whichever thread asks first; later
// asks cost one load.
class TrueTypeMetrics::Once {
 public:
  template <typename F>
  void run(F&& work) const {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (done_.load(std::memory_order_relaxed)) return;
    work();
    done_.store(true, std::memory_order_release);
  }
  bool done() const { return done_.load(std::memory_order_acquire); }

 private:
  mutable std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
};

// A face file read the first time it is asked for (null for good when it cannot be).
class TrueTypeMetrics::LazyFace {
 public:
  const TrueTypeMetrics::Face* get(const std::string& path, const std::string& consequence) const {
    once_.run([&] {
      if (!path.empty()) face_ = loadFace(path, consequence);
    });
    return face_.get();
  }
  bool done() const { return once_.done(); }
  bool read() const { return once_.done() && face_ != nullptr; }

 private:
  Once once_;
  mutable std::unique_ptr<TrueTypeMetrics::Face> face_;
};

struct TrueTypeMetrics::Pair {
  FaceFiles files;
  std::string consequence;  // logged with the regular face's failure
  LazyFace regular, bold;

  const Face* regularFace() const { return regular.get(files.regular, consequence); }
  const Face* boldFace() const { return bold.get(files.bold, "its bold text uses the regular face"); }
  // The face of a weight; bold falls back to regular.
  const Face& of(bool wantBold) const {
    if (wantBold) {
      if (const Face* b = boldFace()) return *b;
    }
    return *regularFace();
  }
};

struct TrueTypeMetrics::Main {
  Once once;
  bool read = false;
  float ascent = 0.f, descent = 0.f, lineGap = 0.f;
};

TrueTypeMetrics::TrueTypeMetrics() : main_(std::make_unique<Main>()) {}
TrueTypeMetrics::~TrueTypeMetrics() = default;

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::load(const std::string& regularPath, const std::string& boldPath) {
  return load(std::vector<FaceFiles>{{regularPath, boldPath}});
}

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::load(const std::vector<FaceFiles>& faces) {
  auto m = chain(faces, "");                 // the caller says what a font without its main face does
  if (m && !m->main().read) return nullptr;  // the main face is required now
  return m;
}

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::loadOnFirstUse(const std::vector<FaceFiles>& faces) {
  return chain(faces, "its font's text is measured with fixed advances");
}

std::shared_ptr<TrueTypeMetrics> TrueTypeMetrics::chain(const std::vector<FaceFiles>& faces,
                                                        const std::string& withoutMain) {
  if (faces.empty()) {
    engine::logError("a TrueType font needs at least one face");
    return nullptr;
  }
  std::shared_ptr<TrueTypeMetrics> m(new TrueTypeMetrics());
  for (const FaceFiles& files : faces) {
    auto pair = std::make_unique<Pair>();
    pair->files = files;
    pair->consequence =
        m->pairs_.empty() ? withoutMain : "the characters only it has are measured and drawn with the main face";
    m->pairs_.push_back(std::move(pair));
  }
  m->files_ = faces;
  return m;
}

const TrueTypeMetrics::Main& TrueTypeMetrics::main() const {
  main_->once.run([this] {
    const Face* face = pairs_.front()->regularFace();
    if (!face) return;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    main_->ascent = static_cast<float>(ascent) * face->emScale;
    main_->descent = static_cast<float>(-descent) * face->emScale;
    main_->lineGap = static_cast<float>(gap) * face->emScale;
    main_->read = true;
  });
  return *main_;
}

// Without its main face a font measures as FixedMetrics does.
float TrueTypeMetrics::ascent() const {
  const Main& m = main();
  return m.read ? m.ascent : 0.8f;
}
float TrueTypeMetrics::descent() const {
  const Main& m = main();
  return m.read ? m.descent : 0.2f;
}
float TrueTypeMetrics::lineGap() const {
  const Main& m = main();
  return m.read ? m.lineGap : 0.2f;
}
bool TrueTypeMetrics::fixedAdvance() const { return !main().read; }

int TrueTypeMetrics::facesRead() const {
  int n = 0;
  for (const auto& pair : pairs_) n += static_cast<int>(pair->regular.read()) + static_cast<int>(pair->bold.read());
  return n;
}

bool TrueTypeMetrics::faceRead(std::size_t face) const { return face < pairs_.size() && pairs_[face]->regular.read(); }

int TrueTypeMetrics::faceIndex(char32_t cp) const {
  // The regular face decides for both weights, so a bold run falls back exactly where its
  // regular text does. A fallback is read only when the faces before it lack the character.
  if (!main().read) return 0;
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    const Pair& pair = *pairs_[i];
    if (!pair.regular.done() && pair.regularFace())
      engine::logDebug("Font file '{}' read for U+{:04X}, which the faces before it lack", pair.files.regular,
                       static_cast<unsigned>(cp));
    const Face* face = pair.regularFace();
    if (face && stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp)) != 0) return static_cast<int>(i);
  }
  return 0;
}

bool TrueTypeMetrics::covers(char32_t cp) const {
  if (!main().read) return false;
  const Face* face = pairs_[static_cast<std::size_t>(faceIndex(cp))]->regularFace();
  return face != nullptr && stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp)) != 0;
}

float TrueTypeMetrics::advance(char32_t cp, bool bold) const {
  if (!main().read) return 0.6f;
  const Face& f = pairs_[static_cast<std::size_t>(faceIndex(cp))]->of(bold);
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
  return static_cast<float>(adv) * f.emScale;
}

float TrueTypeMetrics::kerning(char32_t a, char32_t b) const {
  if (!main().read) return 0.f;
  const int face = faceIndex(a);
  if (face != faceIndex(b)) return 0.f;
  const Face& f = *pairs_[static_cast<std::size_t>(face)]->regularFace();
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

std::shared_ptr<const Font> Font::loadTrueTypeOnFirstUse(std::string name, const std::vector<FaceFiles>& faces) {
  auto metrics = TrueTypeMetrics::loadOnFirstUse(faces);
  if (!metrics) return nullptr;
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

#include "platform/ui/font.h"

#include "platform/engine/log.h"

#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ui {

namespace {

std::atomic<std::size_t> fileReads{0};

// stb_truetype follows the offsets and counts of a font file without checking them against
// the file, and asserts on forms it does not read. Every structure it reads for the metrics,
// the kerning and the outlines is checked here first, against the file's size, in the order
// and with the arithmetic stb_truetype uses (its version 1.26): a file that passes cannot
// make it read outside the file, overflow or assert.
struct FontBytes {
  const unsigned char* data;
  std::uint64_t size;

  bool has(std::uint64_t at, std::uint64_t bytes) const { return at <= size && bytes <= size - at; }
  std::uint32_t u16(std::uint64_t at) const { return (std::uint32_t{data[at]} << 8) | data[at + 1]; }
  std::uint32_t u32(std::uint64_t at) const { return (u16(at) << 16) | u16(at + 2); }
};

struct Table {
  std::uint32_t at = 0, length = 0;  // at 0: absent, as stb_truetype takes it
};

// The first table of the tag in the directory at `start` (which lies inside the file).
Table findTable(const FontBytes& f, std::uint32_t start, const char* tag) {
  const std::uint32_t count = f.u16(start + 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = start + 12 + 16 * std::uint64_t{i};
    if (std::memcmp(f.data + entry, tag, 4) == 0) return {f.u32(entry + 8), f.u32(entry + 12)};
  }
  return {};
}

// What the outline checks need of a face.
struct Outlines {
  std::uint32_t glyf = 0, loca = 0, glyphs = 0, locaFormat = 0;
};

Outlines outlinesOf(const FontBytes& f, std::uint32_t start) {
  Outlines o;
  o.glyf = findTable(f, start, "glyf").at;
  o.loca = findTable(f, start, "loca").at;
  o.glyphs = f.u16(findTable(f, start, "maxp").at + 4);
  o.locaFormat = f.u16(findTable(f, start, "head").at + 50);
  return o;
}

// The character map stb_truetype looks characters up in (the last Unicode one).
const char* checkCharacterMap(const FontBytes& f, Table cmap) {
  constexpr const char* kBroken = "has a damaged character map (cmap)";
  if (!f.has(cmap.at, 4)) return kBroken;
  const std::uint32_t records = f.u16(cmap.at + 2);
  if (!f.has(cmap.at + 4, 8 * std::uint64_t{records})) return kBroken;
  std::uint32_t map = 0;
  for (std::uint32_t i = 0; i < records; ++i) {
    const std::uint64_t record = cmap.at + 4 + 8 * std::uint64_t{i};
    const std::uint32_t platform = f.u16(record), encoding = f.u16(record + 2);
    if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
      map = cmap.at + f.u32(record + 4);  // wraps as stb_truetype's sum does
  }
  if (map == 0) return "maps no Unicode characters";
  if (!f.has(map, 2)) return kBroken;
  switch (f.u16(map)) {
    case 0:
      return f.has(map, 6) && f.has(map, f.u16(map + 2)) ? nullptr : kBroken;
    case 6:
      return f.has(map, 10) && f.has(map + 10, 2 * std::uint64_t{f.u16(map + 8)}) ? nullptr : kBroken;
    case 12:
    case 13:
      return f.has(map, 16) && f.has(map + 16, 12 * std::uint64_t{f.u32(map + 12)}) ? nullptr : kBroken;
    case 4: {
      if (!f.has(map, 14)) return kBroken;
      const std::uint64_t segments = f.u16(map + 6) >> 1, rangeShift = f.u16(map + 12) >> 1;
      std::uint32_t range = f.u16(map + 8) >> 1, selector = f.u16(map + 10);
      const std::uint64_t endCount = map + 14;
      // The binary search's farthest reach: every comparison taking the upper half.
      if (!f.has(endCount + 2 * rangeShift, 2)) return kBroken;
      std::uint64_t search = endCount + 2 * rangeShift - 2;
      for (; selector > 0 && range > 0; --selector) {
        range >>= 1;
        search += 2 * std::uint64_t{range};
      }
      if (!f.has(search, 2)) return kBroken;
      // stb_truetype takes the segment number to 16 bits; every segment up to the farthest.
      const std::uint64_t lastItem = std::min<std::uint64_t>((search + 2 - endCount) >> 1, 0xffff);
      const std::uint64_t offsets = map + 16 + 6 * segments;
      if (!f.has(offsets + 2 * lastItem, 2)) return kBroken;
      for (std::uint64_t item = 0; item <= lastItem; ++item) {
        const std::uint32_t first = f.u16(map + 16 + 2 * segments + 2 * item), last = f.u16(endCount + 2 * item);
        const std::uint32_t offset = f.u16(offsets + 2 * item);
        if (offset != 0 && first <= last && !f.has(offsets + 2 * item + offset + 2 * std::uint64_t{last - first}, 2))
          return kBroken;
      }
      return nullptr;
    }
    default:
      return "maps characters in a form that is not read (cmap format)";
  }
}

// How many coverage indices a coverage table can give; nullopt when it is damaged.
std::optional<std::uint64_t> coverageCount(const FontBytes& f, std::uint64_t at) {
  if (!f.has(at, 2)) return std::nullopt;
  const std::uint32_t format = f.u16(at);
  if (format != 1 && format != 2) return 0;
  if (!f.has(at, 4)) return std::nullopt;
  const std::uint32_t count = f.u16(at + 2);
  if (format == 1) return f.has(at + 4, 2 * std::uint64_t{count}) ? std::optional<std::uint64_t>(count) : std::nullopt;
  if (!f.has(at + 4, 6 * std::uint64_t{count})) return std::nullopt;
  std::uint64_t indices = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t range = at + 4 + 6 * std::uint64_t{i};
    const std::uint32_t first = f.u16(range), last = f.u16(range + 2);
    if (first <= last) indices = std::max<std::uint64_t>(indices, f.u16(range + 4) + std::uint64_t{last - first} + 1);
  }
  return indices;
}

bool classDefinitionSound(const FontBytes& f, std::uint64_t at) {
  if (!f.has(at, 2)) return false;
  switch (f.u16(at)) {
    case 1:
      return f.has(at, 6) && f.has(at + 6, 2 * std::uint64_t{f.u16(at + 4)});
    case 2:
      return f.has(at, 4) && f.has(at + 4, 6 * std::uint64_t{f.u16(at + 2)});
    default:
      return true;
  }
}

// The pair adjustments (lookup type 2) stb_truetype takes its kerning from.
const char* checkPositioning(const FontBytes& f, Table gpos) {
  constexpr const char* kBroken = "has a damaged positioning table (GPOS)";
  if (!f.has(gpos.at, 4)) return kBroken;
  if (f.u16(gpos.at) != 1 || f.u16(gpos.at + 2) != 0) return nullptr;  // a version it does not read
  if (!f.has(gpos.at, 10)) return kBroken;
  const std::uint64_t list = gpos.at + f.u16(gpos.at + 8);
  if (!f.has(list, 2) || !f.has(list + 2, 2 * std::uint64_t{f.u16(list)})) return kBroken;
  for (std::uint32_t i = 0, lookups = f.u16(list); i < lookups; ++i) {
    const std::uint64_t lookup = list + f.u16(list + 2 + 2 * std::uint64_t{i});
    if (!f.has(lookup, 6)) return kBroken;
    if (f.u16(lookup) != 2) continue;
    const std::uint32_t subtables = f.u16(lookup + 4);
    if (!f.has(lookup + 6, 2 * std::uint64_t{subtables})) return kBroken;
    for (std::uint32_t s = 0; s < subtables; ++s) {
      const std::uint64_t table = lookup + f.u16(lookup + 6 + 2 * std::uint64_t{s});
      if (!f.has(table, 4)) return kBroken;
      const std::optional<std::uint64_t> covered = coverageCount(f, table + f.u16(table + 2));
      if (!covered) return kBroken;
      if (*covered == 0) continue;
      const std::uint32_t format = f.u16(table);
      if (format != 1 && format != 2) continue;
      if (!f.has(table, 8)) return kBroken;
      if (f.u16(table + 4) != 4 || f.u16(table + 6) != 0) continue;  // value formats it does not read
      if (format == 1) {
        // A pair set's offset is read for any coverage index, before its count is compared.
        if (!f.has(table, 10) || !f.has(table + 10, 2 * *covered)) return kBroken;
        const std::uint64_t sets = std::min<std::uint64_t>(f.u16(table + 8), *covered);
        for (std::uint64_t set = 0; set < sets; ++set) {
          const std::uint64_t pairs = table + f.u16(table + 10 + 2 * set);
          if (!f.has(pairs, 2) || !f.has(pairs + 2, 4 * std::uint64_t{f.u16(pairs)})) return kBroken;
        }
      } else {
        if (!f.has(table, 16)) return kBroken;
        if (!classDefinitionSound(f, table + f.u16(table + 8)) || !classDefinitionSound(f, table + f.u16(table + 10)))
          return kBroken;
        if (!f.has(table + 16, 2 * std::uint64_t{f.u16(table + 12)} * f.u16(table + 14))) return kBroken;
      }
    }
  }
  return nullptr;
}

// The tables stb_truetype reads at start and for metrics and kerning (the outlines are
// checked glyph by glyph as they are drawn: outlineIsDrawable).
const char* checkTables(const FontBytes& f, std::uint32_t start) {
  const Table cmap = findTable(f, start, "cmap"), head = findTable(f, start, "head"),
              hhea = findTable(f, start, "hhea"), hmtx = findTable(f, start, "hmtx"),
              maxp = findTable(f, start, "maxp"), loca = findTable(f, start, "loca"),
              glyf = findTable(f, start, "glyf"), kern = findTable(f, start, "kern"),
              gpos = findTable(f, start, "GPOS");
  if (!cmap.at || !head.at || !hhea.at || !hmtx.at) return "is not a TrueType font";
  // The outlines of the other kind (CFF) are read by code that trusts its data further.
  if (!glyf.at || !loca.at) return "has no TrueType outlines (glyf and loca)";
  if (!maxp.at || maxp.length < 6 || head.length < 54 || hhea.length < 36)
    return "has a damaged header (head, hhea or maxp)";
  const std::uint32_t unitsPerEm = f.u16(head.at + 18);
  if (unitsPerEm < 16 || unitsPerEm > 16384) return "has no usable units-per-em";
  const std::uint64_t glyphs = f.u16(maxp.at + 4), locaFormat = f.u16(head.at + 50);
  if (glyphs == 0 || locaFormat > 1 || !f.has(loca.at, (glyphs + 1) * (locaFormat == 0 ? 2 : 4)))
    return "has a damaged glyph index (loca)";
  const std::uint64_t longMetrics = f.u16(hhea.at + 34);
  const std::uint64_t metricBytes = glyphs <= longMetrics ? 4 * glyphs : 4 * longMetrics + 2 * (glyphs - longMetrics);
  if (longMetrics == 0 || !f.has(hmtx.at, metricBytes)) return "has damaged glyph metrics (hmtx)";
  if (const char* why = checkCharacterMap(f, cmap)) return why;
  if (kern.at) {
    constexpr const char* kBroken = "has a damaged kerning table (kern)";
    if (!f.has(kern.at, 4)) return kBroken;
    if (f.u16(kern.at + 2) >= 1) {
      if (!f.has(kern.at, 10)) return kBroken;
      if (f.u16(kern.at + 8) == 1 &&
          (!f.has(kern.at, 12) || !f.has(kern.at + 18, 6 * std::uint64_t{f.u16(kern.at + 10)})))
        return kBroken;
    }
  }
  if (gpos.at) return checkPositioning(f, gpos);
  return nullptr;
}

// The most an outline may take, components included: far beyond any real glyph (a complex
// ideograph has a few hundred points), and a bound on the distance field's work.
constexpr std::uint64_t kMaxOutlineVertices = 16384;
constexpr int kMaxComponents = 256;
constexpr int kMaxComponentDepth = 8;

struct OutlineBudget {
  std::uint64_t vertices = 0;
  int components = 0;
};

// Whether stb_truetype can build the outline of `glyph` (a simple one, or a composite and its
// components, recursively) from bytes inside the file.
bool outlineSound(const FontBytes& f, const Outlines& o, std::uint32_t glyph, int depth, OutlineBudget& budget) {
  if (depth > kMaxComponentDepth) return false;  // also a composite that contains itself
  if (glyph >= o.glyphs) return true;            // stb_truetype draws nothing for it
  const std::uint64_t begin =
      o.glyf + std::uint64_t{o.locaFormat == 0 ? 2 * f.u16(o.loca + 2 * glyph) : f.u32(o.loca + 4 * glyph)};
  const std::uint64_t end =
      o.glyf + std::uint64_t{o.locaFormat == 0 ? 2 * f.u16(o.loca + 2 * glyph + 2) : f.u32(o.loca + 4 * glyph + 4)};
  if (begin == end) return true;  // no outline
  if (end < begin || end > f.size || end - begin < 10) return false;
  const std::int16_t contours = static_cast<std::int16_t>(f.u16(begin));
  if (contours > 0) {
    const std::uint64_t points = begin + 12 + 2 * std::uint64_t(contours);
    if (points > end) return false;
    // Contour ends must rise: stb_truetype sizes its vertex array by the contour count.
    std::int64_t last = -1;
    std::vector<std::uint64_t> starts;
    for (int c = 0; c < contours; ++c) {
      const std::int64_t e = f.u16(begin + 10 + 2 * std::uint64_t(c));
      if (e <= last) return false;
      starts.push_back(static_cast<std::uint64_t>(last + 1));
      last = e;
    }
    const std::uint64_t n = static_cast<std::uint64_t>(last) + 1;
    std::uint64_t p = points + f.u16(points - 2);
    std::vector<std::uint8_t> flags(n);
    std::uint8_t flag = 0, repeat = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (repeat == 0) {
        if (p >= end) return false;
        flag = f.data[p++];
        if (flag & 8) {
          if (p >= end) return false;
          repeat = f.data[p++];
        }
      } else {
        --repeat;
      }
      flags[i] = flag;
    }
    for (std::uint8_t fl : flags) p += (fl & 2) ? 1 : (fl & 16) ? 0 : 2;
    for (std::uint8_t fl : flags) p += (fl & 4) ? 1 : (fl & 32) ? 0 : 2;
    if (p > end) return false;
    // A contour that starts off the curve makes stb_truetype read the point after it.
    for (std::uint64_t s : starts)
      if (!(flags[s] & 1) && s + 1 == n) return false;
    budget.vertices += n + 2 * std::uint64_t(contours);
    return budget.vertices <= kMaxOutlineVertices;
  }
  if (contours == 0) return true;
  std::uint64_t p = begin + 10;
  for (;;) {
    if (p + 4 > end) return false;
    const std::uint32_t flags = f.u16(p), component = f.u16(p + 2);
    p += 4;
    if (!(flags & 2)) return false;  // components placed by matching points: stb_truetype asserts
    p += (flags & 1) ? 4 : 2;
    p += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
    if (p > end || ++budget.components > kMaxComponents) return false;
    if (!outlineSound(f, o, component, depth + 1, budget)) return false;
    if (!(flags & 32)) return true;
  }
}

// The checks every user of the bytes relies on: a font at index 0 whose table directory,
// tables and the structures read from them lie inside the file, with a usable em. Null, or
// the reason.
const char* checkFont(const unsigned char* data, std::size_t size) {
  if (size < 12) return "is not a TrueType font";
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return "is larger than 2 GB";
  // A collection's header is 16 bytes before its first font's offset.
  if (std::memcmp(data, "ttcf", 4) == 0 && size < 16) return "is cut short";
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || static_cast<std::size_t>(offset) + 12 > size) return "is not a TrueType font";
  const FontBytes f{data, size};
  const std::size_t tables = f.u16(static_cast<std::uint64_t>(offset) + 4);
  if (static_cast<std::size_t>(offset) + 12 + 16 * tables > size) return "is cut short";
  for (std::size_t i = 0; i < tables; ++i) {
    const std::uint64_t entry = static_cast<std::uint64_t>(offset) + 12 + 16 * i;
    if (std::uint64_t{f.u32(entry + 8)} + f.u32(entry + 12) > size) return "is cut short";
  }
  if (const char* why = checkTables(f, static_cast<std::uint32_t>(offset))) return why;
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

int glyphIndex(const stbtt_fontinfo& info, char32_t codepoint) {
  const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
  return glyph > 0 && glyph < info.numGlyphs ? glyph : 0;
}

bool outlineIsDrawable(const FontFile& file, int glyph) {
  if (glyph < 0) return false;
  const FontBytes f{file.data(), file.size()};
  OutlineBudget budget;
  return outlineSound(f, outlinesOf(f, static_cast<std::uint32_t>(stbtt_GetFontOffsetForIndex(file.data(), 0))),
                      static_cast<std::uint32_t>(glyph), 0, budget);
}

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
    if (face && glyphIndex(face->info, cp) != 0) return static_cast<int>(i);
  }
  return 0;
}

bool TrueTypeMetrics::covers(char32_t cp) const {
  if (!main().read) return false;
  const Face* face = pairs_[static_cast<std::size_t>(faceIndex(cp))]->regularFace();
  return face != nullptr && glyphIndex(face->info, cp) != 0;
}

float TrueTypeMetrics::advance(char32_t cp, bool bold) const {
  if (!main().read) return 0.6f;
  const Face& f = pairs_[static_cast<std::size_t>(faceIndex(cp))]->of(bold);
  int adv = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&f.info, glyphIndex(f.info, cp), &adv, &lsb);
  return static_cast<float>(adv) * f.emScale;
}

float TrueTypeMetrics::kerning(char32_t a, char32_t b) const {
  if (!main().read) return 0.f;
  const int face = faceIndex(a);
  if (face != faceIndex(b)) return 0.f;
  const Face& f = *pairs_[static_cast<std::size_t>(face)]->regularFace();
  if (!f.info.kern && !f.info.gpos) return 0.f;
  return static_cast<float>(stbtt_GetGlyphKernAdvance(&f.info, glyphIndex(f.info, a), glyphIndex(f.info, b))) *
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

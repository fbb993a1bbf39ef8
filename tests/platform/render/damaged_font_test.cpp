// Damaged font files: stb_truetype follows a font's offsets and counts without checking them,
// so every structure it reads is checked when the file is read (a refused file names its
// fault in the log and its text falls back as for a missing file), and each outline before
// the glyph atlas draws it (a damaged glyph is left blank, logged once per face, and the
// face's other glyphs still draw). The fixture is a small font made here, damaged one place
// at a time; the last cases are files the font fuzz harness found.
#include "platform/render/glyph_atlas.h"
#include "platform/ui/font.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v >> 8);
  s[at + 1] = static_cast<char>(v);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  Put16(s, at, v >> 16);
  Put16(s, at + 2, v & 0xffff);
}
std::string Be16(std::uint32_t v) {
  std::string s(2, '\0');
  Put16(s, 0, v);
  return s;
}
std::string Be32(std::uint32_t v) {
  std::string s(4, '\0');
  Put32(s, 0, v);
  return s;
}

// One contour of three points (on, on, and the third as given), deltas as 16-bit values.
std::string Triangle(int x0, int y0, int x1, int y1, bool lastOnCurve = true) {
  std::string g = Be16(1) + Be16(x0 & 0xffff) + Be16(y0 & 0xffff) + Be16(x1 & 0xffff) + Be16(y1 & 0xffff);
  g += Be16(2) + Be16(0);  // the contour's last point, no instructions
  g += std::string{'\1', '\1', lastOnCurve ? '\1' : '\0'};
  const int xs[] = {x0, x1, (x0 + x1) / 2}, ys[] = {y0, y0, y1};
  for (int i = 0, last = 0; i < 3; last = xs[i++]) g += Be16((xs[i] - last) & 0xffff);
  for (int i = 0, last = 0; i < 3; last = ys[i++]) g += Be16((ys[i] - last) & 0xffff);
  return g;
}

// A composite of `first` and `second` (placed 450 units to the right), components placed by
// offsets (flags 0x0003) unless `flags` says otherwise.
std::string Composite(std::uint32_t first, std::uint32_t second, std::uint32_t flags = 0x0003) {
  return Be16(0xffff) + Be16(0) + Be16(0) + Be16(1000) + Be16(700) + Be16(flags | 0x0020) + Be16(first) + Be16(0) +
         Be16(0) + Be16(flags) + Be16(second) + Be16(450) + Be16(0);
}

// The small font: glyph 0 empty, 'A' and 'B' triangles, 'C' the composite of both; a kern pair.
struct SmallFont {
  std::vector<std::string> glyphs = {"", Triangle(50, 0, 550, 700), Triangle(0, -200, 500, 500), Composite(1, 2)};
  std::map<std::string, std::string> tables;  // built by Tables(), damaged by a case

  void Tables() {
    std::string glyf, loca;
    for (const std::string& g : glyphs) {
      loca += Be32(static_cast<std::uint32_t>(glyf.size()));
      glyf += g + std::string((4 - g.size() % 4) % 4, '\0');
    }
    loca += Be32(static_cast<std::uint32_t>(glyf.size()));
    const auto count = static_cast<std::uint32_t>(glyphs.size());
    std::string head = Be32(0x10000) + Be32(0x10000) + Be32(0) + Be32(0x5F0F3CF5) + Be16(0) + Be16(1000) +
                       std::string(16, '\0') + Be16(0xff38) + Be16(0xff38) + Be16(1000) + Be16(800) + Be16(0) +
                       Be16(8) + Be16(2) + Be16(1) + Be16(0);
    std::string hhea =
        Be32(0x10000) + Be16(800) + Be16(0xff38) + Be16(90) + Be16(1000) + std::string(22, '\0') + Be16(count);
    std::string hmtx;
    for (std::uint32_t width : {500, 600, 550, 1000}) hmtx += Be16(width) + Be16(0);
    // Format 4: 'A'..'C' to glyphs 1..3 by a delta, and the closing segment.
    std::string map = Be16(4) + Be16(32) + Be16(0) + Be16(4) + Be16(4) + Be16(1) + Be16(0) + Be16(0x43) + Be16(0xffff) +
                      Be16(0) + Be16(0x41) + Be16(0xffff) + Be16((1 - 0x41) & 0xffff) + Be16(1) + Be16(0) + Be16(0);
    tables = {{"cmap", Be16(0) + Be16(1) + Be16(3) + Be16(1) + Be32(12) + map},
              {"glyf", glyf},
              {"head", head},
              {"hhea", hhea},
              {"hmtx", hmtx},
              {"kern", Be16(0) + Be16(1) + Be16(0) + Be16(20) + Be16(1) + Be16(1) + Be16(6) + Be16(0) + Be16(0) +
                           Be16(1) + Be16(2) + Be16(0xffb0)},
              {"loca", loca},
              {"maxp", Be32(0x5000) + Be16(count)}};
  }

  std::string Bytes() const {
    std::string dir = Be32(0x10000) + Be16(static_cast<std::uint32_t>(tables.size())) + Be16(0) + Be16(0) + Be16(0);
    std::string body;
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
      dir += tag + Be32(0) + Be32(static_cast<std::uint32_t>(at + body.size())) +
             Be32(static_cast<std::uint32_t>(data.size()));
      body += data + std::string((4 - data.size() % 4) % 4, '\0');
    }
    return dir + body;
  }
};

// A positioning table with one pair adjustment by classes whose record table lies far past
// the file's end (65535 by 65535 classes).
std::string HugeClassPairs() {
  const std::string coverage = Be16(1) + Be16(1) + Be16(1);
  const std::string classes = Be16(2) + Be16(0);
  std::string pairs = Be16(2) + Be16(16) + Be16(4) + Be16(0) + Be16(22) + Be16(22) + Be16(0xffff) + Be16(0xffff);
  pairs += coverage + classes;
  return Be16(1) + Be16(0) + Be16(0) + Be16(0) + Be16(10) + Be16(1) + Be16(4) + Be16(2) + Be16(0) + Be16(1) + Be16(8) +
         pairs;
}

class DamagedFont : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("twinspot-damaged-font-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(DamagedFont, TheSmallFontIsReadMeasuredAndDrawn) {
  SmallFont font;
  font.Tables();
  const std::string path = Write("small.ttf", font.Bytes());
  test_support::LogLines errors(engine::LogLevel::Error);
  const auto metrics = ui::TrueTypeMetrics::load(path);
  ASSERT_NE(metrics, nullptr);
  EXPECT_FLOAT_EQ(metrics->advance(U'A', false), 0.6f);
  EXPECT_FLOAT_EQ(metrics->kerning(U'A', U'B'), -0.08f);
  EXPECT_TRUE(metrics->covers(U'C'));
  EXPECT_FALSE(metrics->covers(U'D'));
  const ui::Font face{"Small", metrics, {{path, {}}}};
  render::GlyphAtlas atlas;
  for (char32_t c : {U'A', U'B', U'C'})
    EXPECT_TRUE(atlas.glyph(atlas.faceFor(&face, c, false), c).drawn) << static_cast<std::uint32_t>(c);
  EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
}

struct FileCase {
  const char* name;
  std::function<void(SmallFont&)> damage;
  const char* fault;  // what the log says of the file
};

class DamagedFontFile : public DamagedFont, public ::testing::WithParamInterface<FileCase> {};

// Each file is refused as it is read: the log names the file and its fault, and its text
// keeps to the metrics a font without a file has (TrueTypeMetrics::load gives none).
TEST_P(DamagedFontFile, IsRefusedWithItsFaultNamed) {
  SmallFont font;
  font.Tables();
  GetParam().damage(font);
  const std::string path = Write(std::string(GetParam().name) + ".ttf", font.Bytes());
  test_support::LogLines errors(engine::LogLevel::Error);
  EXPECT_EQ(ui::readFontFile(path), nullptr);
  EXPECT_EQ(ui::TrueTypeMetrics::load(path), nullptr);
  EXPECT_TRUE(errors.Has("Font file '" + path + "' " + GetParam().fault)) << ::testing::PrintToString(errors.lines);
  // A fallback chain whose main face is damaged measures as a font without files.
  const auto lazy = ui::TrueTypeMetrics::loadOnFirstUse({{path, {}}});
  ASSERT_NE(lazy, nullptr);
  EXPECT_TRUE(lazy->fixedAdvance());
}

const char* kCmap = "has a damaged character map (cmap)";

INSTANTIATE_TEST_SUITE_P(
    Fonts, DamagedFontFile,
    ::testing::Values(
        FileCase{"CmapSubtablePastTheEnd", [](SmallFont& f) { Put32(f.tables["cmap"], 8, 0x7ffffff0); }, kCmap},
        FileCase{"CmapSearchPastTheEnd", [](SmallFont& f) { Put16(f.tables["cmap"], 12 + 12, 0xfffe); }, kCmap},
        FileCase{"CmapGlyphArrayPastTheEnd", [](SmallFont& f) { Put16(f.tables["cmap"], 12 + 28, 0xfff0); }, kCmap},
        FileCase{"CmapGroupsPastTheEnd",
                 [](SmallFont& f) {
                   f.tables["cmap"] = Be16(0) + Be16(1) + Be16(3) + Be16(10) + Be32(12) + Be16(12) + Be16(0) +
                                      Be32(28) + Be32(0) + Be32(0x10000000) + Be32(0x41) + Be32(0x43) + Be32(1);
                 },
                 kCmap},
        FileCase{"CmapFormatTheReaderAssertsOn", [](SmallFont& f) { Put16(f.tables["cmap"], 12, 2); },
                 "maps characters in a form that is not read (cmap format)"},
        FileCase{"NoUnicodeCmap", [](SmallFont& f) { Put16(f.tables["cmap"], 4, 1); }, "maps no Unicode characters"},
        FileCase{"UnitsPerEmZero", [](SmallFont& f) { Put16(f.tables["head"], 18, 0); }, "has no usable units-per-em"},
        FileCase{"HeadCutShort", [](SmallFont& f) { f.tables["head"].resize(40); },
                 "has a damaged header (head, hhea or maxp)"},
        FileCase{"GlyphCountPastTheIndex", [](SmallFont& f) { Put16(f.tables["maxp"], 4, 5000); },
                 "has a damaged glyph index (loca)"},
        FileCase{"UnknownIndexFormat", [](SmallFont& f) { Put16(f.tables["head"], 50, 2); },
                 "has a damaged glyph index (loca)"},
        FileCase{"NoLongMetrics", [](SmallFont& f) { Put16(f.tables["hhea"], 34, 0); },
                 "has damaged glyph metrics (hmtx)"},
        FileCase{"KernPairsPastTheEnd", [](SmallFont& f) { Put16(f.tables["kern"], 10, 0xffff); },
                 "has a damaged kerning table (kern)"},
        FileCase{"PairClassesPastTheEnd", [](SmallFont& f) { f.tables["GPOS"] = HugeClassPairs(); },
                 "has a damaged positioning table (GPOS)"},
        FileCase{"NoTrueTypeOutlines", [](SmallFont& f) { f.tables.erase("glyf"); },
                 "has no TrueType outlines (glyf and loca)"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// A collection's header is 16 bytes: one of 12 to 15 bytes is cut short, not read past its end.
TEST_F(DamagedFont, ACollectionHeaderCutShortIsNotReadPastItsEnd) {
  const std::string path = Write("cut.ttc", std::string("ttcf") + Be32(0x10000) + Be32(1) + std::string(2, '\0'));
  test_support::LogLines errors(engine::LogLevel::Error);
  EXPECT_EQ(ui::readFontFile(path), nullptr);
  EXPECT_TRUE(errors.Has("Font file '" + path + "' is cut short")) << ::testing::PrintToString(errors.lines);
}

struct GlyphCase {
  const char* name;
  std::function<void(SmallFont&)> damage;
  char32_t damaged, sound;  // a character whose glyph is damaged, and one that still draws
};

class DamagedGlyph : public DamagedFont, public ::testing::WithParamInterface<GlyphCase> {};

// A file whose tables are sound is read and measured; a damaged outline is found as its glyph
// is first drawn: that glyph stays blank, the face's other glyphs draw, and the log says it
// once for the face however many damaged glyphs are asked for.
TEST_P(DamagedGlyph, IsLeftBlankWhileTheFaceDrawsTheRest) {
  SmallFont font;
  GetParam().damage(font);
  font.Tables();
  const std::string path = Write(std::string(GetParam().name) + ".ttf", font.Bytes());
  test_support::LogLines errors(engine::LogLevel::Error);
  const auto metrics = ui::TrueTypeMetrics::load(path);
  ASSERT_NE(metrics, nullptr) << ::testing::PrintToString(errors.lines);
  const ui::Font face{"Damaged", metrics, {{path, {}}}};
  render::GlyphAtlas atlas;
  const int index = atlas.faceFor(&face, GetParam().damaged, false);
  ASSERT_GE(index, 0);
  EXPECT_FALSE(atlas.glyph(index, GetParam().damaged).drawn);
  EXPECT_FALSE(atlas.glyph(index, GetParam().damaged).drawn);  // kept, not drawn again
  EXPECT_TRUE(atlas.glyph(index, GetParam().sound).drawn);
  EXPECT_EQ(errors.Count("A glyph of font file '" + path + "' is damaged or too large; it is not drawn"), 1)
      << ::testing::PrintToString(errors.lines);
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedGlyph,
                         ::testing::Values(GlyphCase{"CompositeContainsItself",
                                                     [](SmallFont& f) { f.glyphs[3] = Composite(3, 1); }, U'C', U'A'},
                                           GlyphCase{"ComponentsPlacedByMatchingPoints",
                                                     [](SmallFont& f) { f.glyphs[3] = Composite(1, 2, 0x0001); }, U'C',
                                                     U'A'},
                                           GlyphCase{"ContourEndsFalling",
                                                     [](SmallFont& f) {
                                                       // Two contours ending at points 2 and 1.
                                                       std::string g = Triangle(50, 0, 550, 700);
                                                       Put16(g, 0, 2);
                                                       g.insert(10, Be16(2));
                                                       Put16(g, 12, 1);
                                                       f.glyphs[1] = g;
                                                     },
                                                     U'A', U'B'},
                                           GlyphCase{"InstructionsPastTheGlyph",
                                                     [](SmallFont& f) { Put16(f.glyphs[1], 12, 0xfff0); }, U'A', U'B'},
                                           GlyphCase{"LastContourStartsOffTheCurve",
                                                     [](SmallFont& f) {
                                                       // Contours of points 0..1 and of point 2 alone, off the curve.
                                                       std::string g = Triangle(50, 0, 550, 700, false);
                                                       Put16(g, 0, 2);
                                                       g.insert(10, Be16(1));
                                                       f.glyphs[1] = g;
                                                     },
                                                     U'A', U'B'},
                                           GlyphCase{"BoxInverted",
                                                     [](SmallFont& f) {
                                                       Put16(f.glyphs[2], 2, 500);
                                                       Put16(f.glyphs[2], 6, 0);
                                                     },
                                                     U'B', U'A'},
                                           GlyphCase{"BoxFarLargerThanTheEm",
                                                     [](SmallFont& f) {
                                                       Put16(f.glyphs[2], 2, 0x8000);
                                                       Put16(f.glyphs[2], 6, 0x7fff);
                                                     },
                                                     U'B', U'A'}),
                         [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

struct FoundCase {
  const char* file;   // in tests/platform/render/damaged_fonts: where stb_truetype read outside it, or asserted
  const char* fault;  // the file's fault as logged; null: a glyph of it is not drawn
};

class FuzzerFoundFont : public DamagedFont, public ::testing::WithParamInterface<FoundCase> {};

// Files the font harness found before the checks, each read, measured, laid out and drawn as
// the harness does: each is refused or has its damaged glyph left out, and the log says so.
TEST_P(FuzzerFoundFont, IsReadWithoutReachingOutsideTheFile) {
  std::ifstream in(std::string("tests/platform/render/damaged_fonts/") + GetParam().file, std::ios::binary);
  ASSERT_TRUE(in) << GetParam().file;
  const std::string path = Write(GetParam().file, std::string(std::istreambuf_iterator<char>(in), {}));
  test_support::LogLines errors(engine::LogLevel::Error);
  const auto metrics = ui::TrueTypeMetrics::load(path);
  if (GetParam().fault) {
    EXPECT_EQ(metrics, nullptr);
    EXPECT_TRUE(errors.Has("Font file '" + path + "' " + GetParam().fault)) << ::testing::PrintToString(errors.lines);
    return;
  }
  ASSERT_NE(metrics, nullptr) << ::testing::PrintToString(errors.lines);
  const ui::Font face{"Found", metrics, {{path, {}}}};
  render::GlyphAtlas atlas;
  for (char32_t c : {U'A', U'B', U'C', U'g', U'\u0416', U'\u3042'}) {
    (void)metrics->advance(c, false);
    (void)metrics->kerning(c, U'A');
    (void)atlas.glyph(atlas.faceFor(&face, c, false), c);
  }
  EXPECT_EQ(errors.Count("A glyph of font file '" + path + "' is damaged or too large; it is not drawn"), 1)
      << ::testing::PrintToString(errors.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FuzzerFoundFont,
    ::testing::Values(FoundCase{"cmap-records.ttf", "has a damaged character map (cmap)"},
                      FoundCase{"cmap-search.ttf", "has a damaged character map (cmap)"},
                      FoundCase{"cmap-format.ttf", "maps characters in a form that is not read (cmap format)"},
                      FoundCase{"kern-pairs.ttf", "has a damaged kerning table (kern)"},
                      FoundCase{"metrics-past-the-end.ttf", "has a damaged header (head, hhea or maxp)"},
                      FoundCase{"composite-assert.ttf", nullptr}, FoundCase{"huge-box.ttf", nullptr},
                      FoundCase{"outline-points.ttf", nullptr}, FoundCase{"glyph-box.ttf", nullptr},
                      FoundCase{"inverted-box.ttf", nullptr}),
    [](const ::testing::TestParamInfo<FoundCase>& info) {
      std::string name;
      for (const char* c = info.param.file; *c && *c != '.'; ++c)
        if (*c != '-') name += name.empty() || c[-1] == '-' ? static_cast<char>(std::toupper(*c)) : *c;
      return name;
    });

}  // namespace

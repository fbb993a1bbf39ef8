// Rich-text markup, text layout with fixed metrics, auto-sizing and links under a point;
// TrueType metrics with fallback faces and the registered fonts.
#include "platform/ui/font.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"
#include "support/scoped_log_listener.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

using ui::HorizontalAlignment;

// Test names from a case's `name` field.
template <class T>
std::string textCaseName(const ::testing::TestParamInfo<T>& info) {
  // googletest accepts letters, digits and underscores in a generated test name, so the case "top
  // left" runs as top_left. Duplicate names are refused, so two cases in one table must differ in
  // more than their punctuation.
  std::string n = info.param.name;
  // The cast is needed because isalnum is undefined for a negative char, which a byte of non-ASCII
  // text can be.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}
using ui::VerticalAlignment;

// "flags:text" per span, joined by '|'. Flags: b, i, c=RRGGBBAA, s=<kind><value>, l<index>.
std::string describe(const ui::RichText& r) {
  // The order of the flags is fixed: bold, italic, colour, size, link. A table row must list them
  // in that order, as in "bi:bi", since the result is compared as one string.
  std::string out;
  for (const auto& span : r.spans) {
    if (!out.empty()) out += '|';
    const auto& st = span.style;
    if (st.bold) out += 'b';
    if (st.italic) out += 'i';
    if (st.color) {
      // Rounding keeps the byte that was parsed: 0x80 is stored as 128/255, and a product landing
      // just under 128 would print as 7F if it were truncated.
      auto hex = [](float v) { return static_cast<int>(std::lround(v * 255.f)); };
      out += fmt::format("c={:02X}{:02X}{:02X}{:02X}", hex(st.color->r), hex(st.color->g), hex(st.color->b),
                         hex(st.color->a));
    }
    // The number is printed as the parser stored it, with a letter for its kind: "50%" gives P50
    // and not a fraction, "-2" gives R-2, and a bare 20 gives A20. An inherited size prints
    // nothing.
    switch (st.sizeKind) {
      case ui::TextStyle::SizeKind::Inherit:
        break;
      case ui::TextStyle::SizeKind::Absolute:
        out += fmt::format("s=A{}", st.sizeValue);
        break;
      case ui::TextStyle::SizeKind::Percent:
        out += fmt::format("s=P{}", st.sizeValue);
        break;
      case ui::TextStyle::SizeKind::Relative:
        out += fmt::format("s=R{}", st.sizeValue);
        break;
    }
    // Index 0 is a real link, so the test is for zero or more; a negative index marks a span
    // outside any link.
    if (st.link >= 0) out += fmt::format("l{}", st.link);
    // The colon is written even when no flag is set, which is why unstyled text reads ":plain" in
    // the tables.
    out += ':' + ui::encodeUtf8(span.text);
  }
  return out;
}

struct MarkupCase {
  // Markup as a label would hold it; it also serves as the message when the case fails.
  const char* input;
  // The expected spans in the notation that describe() writes.
  const char* spans;
};
// googletest finds this overload through the parameter's namespace, so it must stay beside the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.input; }

class Markup : public ::testing::TestWithParam<MarkupCase> {};

// Comparing one string checks the split into spans, their order, their styles and their text
// together, so a span too many fails as surely as a wrong style.
TEST_P(Markup, ParsesIntoStyledSpans) {
  EXPECT_EQ(describe(ui::parseRichText(GetParam().input)), GetParam().spans) << GetParam().input;
}

// The rows fix these rules: tag names ignore case, values may be quoted or bare, and a closing tag
// restores the style outside it, so "c" in the nested colour row is red again. A colour needs six
// or eight hex digits, and six mean an alpha of FF. In "<<b>x</b>" the first bracket is text and
// the second still opens a tag.
INSTANTIATE_TEST_SUITE_P(
    Table, Markup,
    ::testing::Values(MarkupCase{"plain", ":plain"}, MarkupCase{"<b>bold</b> x", "b:bold|: x"},
                      MarkupCase{"<I><b>bi</b></i>", "bi:bi"}, MarkupCase{"<color=#FF0000>r</color>", "c=FF0000FF:r"},
                      MarkupCase{"<color=\"#00ff0080\">g</color>", "c=00FF0080:g"},
                      MarkupCase{"<color=#FF0000>a<color=#0000FF>b</color>c</color>d",
                                 "c=FF0000FF:a|c=0000FFFF:b|c=FF0000FF:c|:d"},
                      MarkupCase{"<size=20>big</size>", "s=A20:big"}, MarkupCase{"<size=50%>half</size>", "s=P50:half"},
                      MarkupCase{"<size=+4>more</size><size=-2>less</size>", "s=R4:more|s=R-2:less"},
                      MarkupCase{"<link=\"home\">Home</link> page", "l0:Home|: page"},
                      MarkupCase{"<link=a>x</link><link=b>y</link>", "l0:x|l1:y"},
                      // Unknown or malformed tags stay visible; stray closing tags vanish.
                      MarkupCase{"<u>x</u>", ":<u>x</u>"}, MarkupCase{"</b>x", ":x"}, MarkupCase{"a<b", ":a<b"},
                      MarkupCase{"a < b > c", ":a < b > c"}, MarkupCase{"<color=red>x", ":<color=red>x"},
                      MarkupCase{"<color=#12345>x", ":<color=#12345>x"}, MarkupCase{"<size=abc>x", ":<size=abc>x"},
                      MarkupCase{"<<b>x</b>", ":<|b:x"}, MarkupCase{"<b>\xC3\xBC</b>", "b:\xC3\xBC"}));

// This plain test runs in the suite "Markup", while the table above runs as "Table/Markup", so a
// filter on one name does not select both.
TEST(Markup, LinksKeepIdAndVisibleText) {
  const auto r = ui::parseRichText("Read <link=\"terms\">the <b>terms</b></link> and <link=faq>FAQ</link>");
  ASSERT_EQ(r.links.size(), 2u);
  EXPECT_EQ(r.links[0].id, "terms");
  // The link covers two spans, "the " and a bold "terms". Its text joins them without the tags, so
  // a style change inside a link does not split it into two links.
  EXPECT_EQ(r.links[0].text, "the terms");
  EXPECT_EQ(r.links[1].id, "faq");
  EXPECT_EQ(r.links[1].text, "FAQ");
  EXPECT_EQ(r.plainText(), "Read the terms and FAQ");
}

TEST(Markup, PlainModeKeepsTagsAsText) {
  // With false as the second argument nothing is read as a tag, so the whole input comes back as
  // one unstyled span.
  const auto r = ui::parseRichText("<b>x</b>", false);
  EXPECT_EQ(describe(r), ":<b>x</b>");
  EXPECT_TRUE(r.links.empty());
}

// Each byte that cannot be part of a valid sequence gives its own U+FFFD, so the two overlong
// bytes give two and the encoded surrogate gives three. Decoding then goes on, as the "x" after
// the surrogate shows.
TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  EXPECT_EQ(ui::decodeUtf8("a\xC3"), U"a\uFFFD");                      // cut short
  EXPECT_EQ(ui::decodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");              // overlong
  EXPECT_EQ(ui::decodeUtf8("\xED\xA0\x80x"), U"\uFFFD\uFFFD\uFFFDx");  // surrogate
  EXPECT_EQ(ui::decodeUtf8("\xE2\x82\xAC\xF0\x9F\x98\x80"), U"\u20AC\U0001F600");
  EXPECT_EQ(ui::encodeUtf8(U"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// With the fixed metrics at size 10: advance 6, ascent 8, descent 2, line step 12.
struct LayoutCase {
  const char* name;
  const char* text;
  // The y axis points up: x and y are the lower left corner, so the top of the text is at y +
  // height.
  math::Rect rect;
  // Centred text that must wrap is also balanced. "aa bb cc dd" in a width of 50 breaks as 48 and
  // 12 when aligned left, but as 30 and 30 when centred, which puts the first glyph at (50 - 30) /
  // 2 = 10.
  HorizontalAlignment h;
  // One line is 10 high. In a box 50 high its baseline is 50 - 8 = 42 at the top, 20 + 2 = 22 in
  // the middle and 2 at the bottom. Two lines are 12 + 10 = 22 high, so their block spans 14 to 36
  // and the first baseline is 36 - 8 = 28.
  VerticalAlignment v;
  // False asks for one line but does not force it: "aaa bbb" is 42 wide and stays whole in a width
  // of 50, while in a width of 40 it wraps into 18 and 18.
  bool wrap;
  // One width per expected line, so the count is checked too. Spaces at the end of a line are left
  // out: "ab   " counts as 12, and aligned right in 100 it starts at 88.
  std::vector<float> lineWidths;
  // Left edge of the first glyph's box, in the same coordinates as the rect, so it is negative for
  // a rect around the origin.
  float firstX;
  float firstBaseline;
  // False when the lines are too tall for the rect or a word had to be cut. Five lines need 4 * 12
  // + 10 = 58 of 50, and "abcdefgh" is split at 30 although both pieces lie inside the box.
  bool fits;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesLinesAndGlyphs) {
  const auto& c = GetParam();
  ui::TextSettings s;
  s.fontSize = 10.f;
  s.alignment = {c.h, c.v};
  s.wordWrap = c.wrap;
  const auto layout = ui::layoutText(ui::parseRichText(c.text), s, c.rect);
  // This must stop the test on a mismatch, because the loop below indexes the laid-out lines by
  // the expected count.
  ASSERT_EQ(layout.lines.size(), c.lineWidths.size()) << c.name;
  for (size_t i = 0; i < c.lineWidths.size(); ++i) {
    EXPECT_FLOAT_EQ(layout.lines[i].width, c.lineWidths[i]) << c.name << " line " << i;
    if (i > 0) {
      // Later lines lie lower, so the baseline falls by the line step of 12, which is more than
      // the glyph height of 10.
      EXPECT_FLOAT_EQ(layout.lines[i].baseline, layout.lines[i - 1].baseline - 12.f) << c.name;
    }
  }
  ASSERT_FALSE(layout.glyphs.empty());
  EXPECT_FLOAT_EQ(layout.glyphs[0].box.x, c.firstX) << c.name;
  EXPECT_FLOAT_EQ(layout.glyphs[0].baseline, c.firstBaseline) << c.name;
  // A glyph box starts at the descent, 2 below the baseline, and is ascent plus descent high,
  // whatever the letter's own shape.
  EXPECT_FLOAT_EQ(layout.glyphs[0].box.y, c.firstBaseline - 2.f) << c.name;
  EXPECT_FLOAT_EQ(layout.glyphs[0].box.height, 10.f) << c.name;
  EXPECT_EQ(layout.fits, c.fits) << c.name;
}

// Wide enough for 16 characters at size 10 and tall enough for four lines, which need 3 * 12 + 10
// = 46.
const math::Rect kBox{0.f, 0.f, 100.f, 50.f};

// Centred rows also show where balancing gives way. "Aa bb! Cc dd ee?" breaks between its
// sentences, 36 and 54. "Aa bb cc dd. Eee" would give 72 and 18 that way, so it breaks inside the
// sentence as 48 and 42. The Japanese row breaks after its eighth character, 48 and 60, and not
// evenly at 54. "aaaaa b c" stays at two lines, 30 and 18, since "aaaaa b" is 42 wide in a box of
// 40.
INSTANTIATE_TEST_SUITE_P(
    Table, Layout,
    ::testing::Values(
        LayoutCase{"top left",
                   "Hello",
                   kBox,
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   true,
                   {30.f},
                   0.f,
                   42.f,
                   true},
        LayoutCase{"centre",
                   "Hello",
                   kBox,
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {30.f},
                   35.f,
                   42.f,
                   true},
        LayoutCase{
            "right", "Hello", kBox, HorizontalAlignment::Right, VerticalAlignment::Top, true, {30.f}, 70.f, 42.f, true},
        LayoutCase{"middle",
                   "Hello",
                   kBox,
                   HorizontalAlignment::Left,
                   VerticalAlignment::Middle,
                   true,
                   {30.f},
                   0.f,
                   22.f,
                   true},
        LayoutCase{"bottom",
                   "Hello",
                   kBox,
                   HorizontalAlignment::Left,
                   VerticalAlignment::Bottom,
                   true,
                   {30.f},
                   0.f,
                   2.f,
                   true},
        LayoutCase{"middle of two lines",
                   "a\nbb",
                   kBox,
                   HorizontalAlignment::Left,
                   VerticalAlignment::Middle,
                   true,
                   {6.f, 12.f},
                   0.f,
                   28.f,
                   true},
        LayoutCase{"trailing space not counted",
                   "ab   ",
                   kBox,
                   HorizontalAlignment::Right,
                   VerticalAlignment::Top,
                   true,
                   {12.f},
                   88.f,
                   42.f,
                   true},
        LayoutCase{"wrap at space",
                   "aaa bbb",
                   {0.f, 0.f, 40.f, 50.f},
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   true,
                   {18.f, 18.f},
                   0.f,
                   42.f,
                   true},
        LayoutCase{"wrap keeps several words",
                   "aa bb cc dd",
                   {0.f, 0.f, 50.f, 50.f},
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   true,
                   {48.f, 12.f},
                   0.f,
                   42.f,
                   true},
        // A centred text that wraps takes lines of even width: no word alone on the last line.
        LayoutCase{"centred wrap balances its lines",
                   "aa bb cc dd",
                   {0.f, 0.f, 50.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {30.f, 30.f},
                   10.f,
                   42.f,
                   true},
        LayoutCase{"centred one-line text wrapped inside its box balances too",
                   "aa bb cc dd",
                   {0.f, 0.f, 50.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   false,
                   {30.f, 30.f},
                   10.f,
                   42.f,
                   true},
        LayoutCase{"centred paragraphs keep their line count",
                   "aa bb cc dd\nx",
                   {0.f, 0.f, 50.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {30.f, 30.f, 6.f},
                   10.f,
                   42.f,
                   true},
        LayoutCase{"centred two sentences split between them",
                   "Aa bb! Cc dd ee?",
                   {0.f, 0.f, 70.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {36.f, 54.f},
                   17.f,
                   42.f,
                   true},
        LayoutCase{"centred sentence split left when its lines are too uneven",
                   "Aa bb cc dd. Eee",
                   {0.f, 0.f, 75.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {48.f, 42.f},
                   13.5f,
                   42.f,
                   true},
        LayoutCase{"centred Japanese breaks after a particle, not inside a word",
                   "あいうえおかきをくけこさしすせそたち",
                   {0.f, 0.f, 80.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {48.f, 60.f},
                   16.f,
                   42.f,
                   true},
        LayoutCase{"centred uneven words keep the fewest lines",
                   "aaaaa b c",
                   {0.f, 0.f, 40.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Top,
                   true,
                   {30.f, 18.f},
                   5.f,
                   42.f,
                   true},
        LayoutCase{"long word split",
                   "abcdefgh",
                   {0.f, 0.f, 30.f, 50.f},
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   true,
                   {30.f, 18.f},
                   0.f,
                   42.f,
                   false},
        LayoutCase{"one line that fits stays one line",
                   "aaa bbb",
                   {0.f, 0.f, 50.f, 50.f},
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   false,
                   {42.f},
                   0.f,
                   42.f,
                   true},
        LayoutCase{"one line too wide wraps inside its box",
                   "aaa bbb",
                   {0.f, 0.f, 40.f, 50.f},
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   false,
                   {18.f, 18.f},
                   0.f,
                   42.f,
                   true},
        LayoutCase{"too tall",
                   "a\nb\nc\nd\ne",
                   kBox,
                   HorizontalAlignment::Left,
                   VerticalAlignment::Top,
                   true,
                   {6.f, 6.f, 6.f, 6.f, 6.f},
                   0.f,
                   42.f,
                   false},
        LayoutCase{"pivot-centred rect",
                   "Hi",
                   {-50.f, -25.f, 100.f, 50.f},
                   HorizontalAlignment::Center,
                   VerticalAlignment::Middle,
                   true,
                   {12.f},
                   -6.f,
                   -3.f,
                   true}),
    textCaseName<LayoutCase>);

// At 200% the "b" is laid out at size 20, with advance 12 and ascent 16. It starts at 6, after the
// "a", and the line is 6 + 12 = 18 wide.
TEST(Layout, SizeTagsScaleTheirCharactersAndTheLine) {
  ui::TextSettings s;
  s.fontSize = 10.f;
  const auto layout = ui::layoutText(ui::parseRichText("a<size=200%>b</size>"), s, kBox);
  ASSERT_EQ(layout.glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(layout.glyphs[1].box.x, 6.f);
  EXPECT_FLOAT_EQ(layout.glyphs[1].box.width, 12.f);
  EXPECT_FLOAT_EQ(layout.lines[0].baseline, 50.f - 16.f);  // the line takes the larger ascent
  EXPECT_FLOAT_EQ(layout.lines[0].width, 18.f);
}

TEST(Layout, RunsGroupNeighboursWithOneLook) {
  ui::TextSettings s;
  s.fontSize = 10.f;
  // Half alpha on the label lets the test tell a colour that replaces the label's from one that is
  // combined with it.
  s.color = {1.f, 1.f, 1.f, 0.5f};
  const auto layout = ui::layoutText(ui::parseRichText("<b>ab</b>c<color=#FF000080>d</color>\ne"), s, kBox);
  // Four runs come from three kinds of break: the bold ends after "ab", the colour tag sets "d"
  // apart, and the newline separates "e".
  ASSERT_EQ(layout.runs.size(), 4u);
  EXPECT_EQ(layout.runs[0].text, "ab");
  EXPECT_TRUE(layout.runs[0].bold);
  EXPECT_EQ(layout.runs[1].text, "c");
  // The run starts after two characters of 6 each, so bold text is no wider than regular under the
  // fixed metrics.
  EXPECT_FLOAT_EQ(layout.runs[1].origin.x, 12.f);
  EXPECT_EQ(layout.runs[2].text, "d");
  // A tagged colour keeps its own channels; its alpha is faded with the label's.
  EXPECT_FLOAT_EQ(layout.runs[2].color.r, 1.f);
  EXPECT_FLOAT_EQ(layout.runs[2].color.g, 0.f);
  // 0x80 is 128, so the alpha is 128/255 * 0.5, about 0.251.
  EXPECT_NEAR(layout.runs[2].color.a, 128.f / 255.f * 0.5f, 1e-6f);
  EXPECT_EQ(layout.runs[3].text, "e");  // a new line starts a new run
  // The second baseline is 42 - 12 = 30, so the origin of a run lies on the baseline.
  EXPECT_FLOAT_EQ(layout.runs[3].origin.y, 30.f);
}

// Japanese has no spaces: its lines break between characters, never before a closing mark
// or small kana nor after an opening bracket, and such a text fits without a split word. A
// Latin word keeps its letters together. (Fixed metrics: 6 units a character at size 10.)
TEST(Layout, IdeographicTextBreaksBetweenCharactersButNotBeforeClosingMarks) {
  struct Case {
    const char* name;
    const char* text;
    float width;
    std::vector<std::u32string> lines;
  };
  // A width of 24 holds four characters, but the stop would then open line two, so the character
  // before it moves down as well: three, then four. At 18 the opening bracket would end the first
  // line, so it moves to the next, and the closing bracket then pulls its neighbour down too. In
  // the last row a width of 30 has room for "ab" after the three kana, but the whole word moves.
  for (const Case& c : {Case{"five a line", "あいうえおかきくけこ", 30.f, {U"あいうえお", U"かきくけこ"}},
                        Case{"a stop stays on its line", "あいうえ。かき", 24.f, {U"あいう", U"え。かき"}},
                        Case{"small kana stay too", "あいうっかき", 18.f, {U"あい", U"うっか", U"き"}},
                        Case{"a bracket opens the next line", "あい「うえ」", 18.f, {U"あい", U"「う", U"え」"}},
                        Case{"a Latin word stays whole", "レベルabc", 30.f, {U"レベル", U"abc"}}}) {
    SCOPED_TRACE(c.name);
    ui::TextSettings s;
    s.fontSize = 10.f;
    s.wordWrap = true;
    // The height of 100 is ample for the three lines at most, so fits can turn false here only
    // because of the way the text was broken.
    const auto layout = ui::layoutText(ui::parseRichText(c.text), s, {0.f, 0.f, c.width, 100.f});
    EXPECT_TRUE(layout.fits);
    std::vector<std::u32string> lines;
    // Each line names its glyphs as a range in the shared glyph array, so the text of a line is
    // rebuilt from that range.
    for (const ui::TextLine& line : layout.lines) {
      std::u32string text;
      for (size_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) text += layout.glyphs[g].character;
      lines.push_back(text);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

struct AutoSizeCase {
  const char* name;
  const char* text;
  math::Rect rect;
  // Bounds for the search; the minimum is used even when the text does not fit at that size.
  float min, max;
  // Under the fixed metrics one line of n characters at size s is 0.6 * n * s wide and s high, and
  // each further line adds 1.2 * s. "Hello" in a width of 60 therefore gives 60 / 3 = 20.
  float expected;
  bool fits;
  // Wrapping and a single line are the usual case, so the rows that differ are the ones that spell
  // these out.
  bool wrap = true;
  size_t lines = 1;
};
void PrintTo(const AutoSizeCase& c, std::ostream* os) { *os << c.name; }

class AutoSize : public ::testing::TestWithParam<AutoSizeCase> {};

TEST_P(AutoSize, PicksTheLargestSizeThatFits) {
  const auto& c = GetParam();
  ui::TextSettings s;
  // Far from any expected result, so a layout that used it would fail the comparison below.
  s.fontSize = 99.f;  // ignored while auto-sizing
  s.autoSize = true;
  s.fontSizeMin = c.min;
  s.fontSizeMax = c.max;
  s.wordWrap = c.wrap;
  const auto layout = ui::layoutText(ui::parseRichText(c.text), s, c.rect);
  EXPECT_FLOAT_EQ(layout.fontSize, c.expected) << c.name;
  EXPECT_EQ(layout.fits, c.fits) << c.name;
  // The line count tells a size reached by wrapping from the same size reached on one line.
  EXPECT_EQ(layout.lines.size(), c.lines) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoSize,
    ::testing::Values(AutoSizeCase{"width bound", "Hello", {0, 0, 60, 100}, 5, 40, 20, true},
                      AutoSizeCase{"height bound", "Hello", {0, 0, 600, 15}, 5, 40, 15, true},
                      AutoSizeCase{"maximum bound", "Hi", {0, 0, 600, 600}, 5, 40, 40, true},
                      AutoSizeCase{"wrapping lets it grow", "aa aa", {0, 0, 30, 100}, 5, 40, 25, true, true, 2},
                      // One line shrinks before it wraps (wrapped it could be 25).
                      AutoSizeCase{"one line shrinks", "aa aa", {0, 0, 30, 100}, 5, 40, 10, true, false, 1},
                      // Too wide on one line even at its minimum: wrapped, at the largest size.
                      AutoSizeCase{
                          "one line wraps below its minimum", "aa aa", {0, 0, 30, 100}, 15, 40, 25, true, false, 2},
                      AutoSizeCase{"nothing fits: minimum", "Hello", {0, 0, 10, 10}, 18, 40, 18, false, true, 5},
                      AutoSizeCase{"tenths", "abc", {0, 0, 10, 100}, 1, 40, 5.5f, true}),
    textCaseName<AutoSizeCase>);

TEST(AutoSize, NonsenseSizesAreHeldInRange) {
  ui::TextSettings s;
  s.autoSize = true;
  // NaN compares false with every number, so a plain range check could let it through into the
  // search.
  s.fontSizeMin = std::nanf("");
  s.fontSizeMax = 1e30f;
  const auto huge = ui::layoutText(ui::parseRichText("Hi"), s, {0, 0, 1e9f, 1e9f});
  // The box would allow far more, since "Hi" at 10000 is only 12000 wide, so it is the upper limit
  // on sizes that stops the growth.
  EXPECT_FLOAT_EQ(huge.fontSize, 10000.f);
  s.fontSizeMin = 30.f;
  s.fontSizeMax = -5.f;  // below the minimum: the minimum
  EXPECT_FLOAT_EQ(ui::layoutText(ui::parseRichText("Hi"), s, {0, 0, 1000, 1000}).fontSize, 30.f);
  s.autoSize = false;
  // An infinite fixed size ends as 0, not as the upper limit that holds for auto-sizing.
  s.fontSize = std::numeric_limits<float>::infinity();
  EXPECT_FLOAT_EQ(ui::layoutText(ui::parseRichText("Hi"), s, {0, 0, 10, 10}).fontSize, 0.f);
}

TEST(Links, LinkUnderAPoint) {
  ui::TextSettings s;
  s.fontSize = 10.f;
  // "Go " is x 0..18; the link "to shop" is x 18..60 on the line y 40..50.
  const auto layout =
      ui::layoutText(ui::parseRichText("Go <link=\"shop\">to shop</link> now"), s, {0.f, 0.f, 300.f, 50.f});
  ASSERT_EQ(layout.links.size(), 1u);
  EXPECT_EQ(layout.links[0].id, "shop");
  struct Probe {
    math::Vec2 p;
    // Index into the layout's links, or -1 where the point is on no link.
    int link;
  };
  // The probes lie just inside and just outside each edge of the link: 17 and 61 on its line, and
  // 38 and 51 below and above it. The point at x 35 is on the space between the two words, which
  // belongs to the link.
  for (const Probe& probe :
       {Probe{{20.f, 45.f}, 0}, Probe{{17.f, 45.f}, -1}, Probe{{59.f, 41.f}, 0}, Probe{{61.f, 45.f}, -1},
        Probe{{35.f, 45.f}, 0}, Probe{{20.f, 38.f}, -1}, Probe{{20.f, 51.f}, -1}}) {
    EXPECT_EQ(layout.linkAt(probe.p), probe.link) << probe.p.x << "," << probe.p.y;
  }
}

TEST(Links, WrappedLinkIsFoundOnEveryLine) {
  ui::TextSettings s;
  s.fontSize = 10.f;
  // "x terms of" is ten characters and exactly 60 wide, so a line may fill the width completely,
  // and "use" moves to the second line.
  const auto layout = ui::layoutText(ui::parseRichText("x <link=t>terms of use</link>"), s, {0.f, 0.f, 60.f, 50.f});
  ASSERT_EQ(layout.lines.size(), 2u);  // "x terms of " / "use"
  EXPECT_EQ(layout.linkAt({15.f, 45.f}), 0);
  // The second baseline is 30, so its glyphs cover y 28 to 38. The same index 0 comes back there,
  // as one link broken over two lines stays one link.
  EXPECT_EQ(layout.linkAt({5.f, 33.f}), 0);
  // This point is on the "x" before the link, which shows that the first line is not a link as a
  // whole.
  EXPECT_EQ(layout.linkAt({3.f, 45.f}), -1);
}

TEST(TrueType, DejaVuMetricsAreProportional) {
  const auto m = ui::TrueTypeMetrics::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  ASSERT_NE(m, nullptr);
  EXPECT_GT(m->advance(U'W', false), m->advance(U'i', false) * 2.f);
  EXPECT_GT(m->advance(U'a', true), m->advance(U'a', false));  // the bold face is wider
  // Ascent is a fraction of the font size, not a count of the font's own units, and layout
  // multiplies it by the size.
  EXPECT_GT(m->ascent(), 0.5f);
  EXPECT_LT(m->ascent(), 1.2f);
  // Descent is given as a positive distance below the baseline.
  EXPECT_GT(m->descent(), 0.f);

  ui::TextSettings s;
  s.font = ui::Font::make("DejaVu Sans", m);
  s.fontSize = 20.f;
  const auto narrow = ui::layoutText(ui::parseRichText("iiii"), s, kBox);
  const auto wide = ui::layoutText(ui::parseRichText("WWWW"), s, kBox);
  // Both texts have four characters, so metrics with a fixed advance would make the lines equally
  // wide and fail here.
  EXPECT_LT(narrow.lines[0].width * 2.f, wide.lines[0].width);
}

TEST(TrueType, KerningMovesTheSecondGlyphOfAPair) {
  const auto m = ui::TrueTypeMetrics::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_NE(m, nullptr);
  const float kern = m->kerning(U'T', U'o');
  // The checks on position below prove something only if the pair really is kerned, so the test
  // stops if it is not.
  ASSERT_LT(kern, 0.f) << "DejaVu Sans kerns T and o";
  ui::TextSettings s;
  s.font = ui::Font::make("DejaVu Sans", m);
  s.fontSize = 100.f;
  // The rect is wide enough for one line; a break between the letters would make the differences
  // in x meaningless.
  const auto layout = ui::layoutText(ui::parseRichText("Too"), s, {0.f, 0.f, 1000.f, 200.f});
  ASSERT_EQ(layout.glyphs.size(), 3u);
  const auto& g = layout.glyphs;
  EXPECT_NEAR(g[1].box.x - g[0].box.x, (m->advance(U'T', false) + kern) * 100.f, 1e-3f) << "the o comes closer";
  // Kerning moves the box but does not narrow it: the width is still the plain advance.
  EXPECT_NEAR(g[1].box.width, m->advance(U'o', false) * 100.f, 1e-3f);
  EXPECT_NEAR(g[2].box.x - g[1].box.x, m->advance(U'o', false) * 100.f + m->kerning(U'o', U'o') * 100.f, 1e-3f)
      << "the next one follows the o, not the T's kerning";
  // The line width is measured from the first box to the right edge of the last, so it includes
  // the kerning between them.
  EXPECT_NEAR(layout.lines[0].width, g[2].box.x + g[2].box.width - g[0].box.x, 1e-3f);
}

TEST(TrueType, MissingOrBrokenFileGivesNoMetrics) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("twinspot-font-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Opening the stream for writing creates the file, and nothing is written, so it has length
  // zero.
  std::ofstream(dir / "empty.ttf").close();
  {
    // The start of a real font: its table directory names tables past the end of the file.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::string head(4096, '\0'), tiny(5, '\0');
    ASSERT_TRUE(in.read(head.data(), static_cast<std::streamsize>(head.size())));
    std::ofstream(dir / "cut.ttf", std::ios::binary) << head;
    std::ofstream(dir / "tiny.ttf", std::ios::binary) << head.substr(0, 5);
  }
  // The paths cover a missing file, a text file, an empty one, a font cut after 4096 bytes, one
  // cut after 5, and a directory. Each must give null, so a caller tests the pointer instead of
  // catching an error.
  for (const std::string& path :
       std::vector<std::string>{"/nonexistent/font.ttf", "/etc/hostname", (dir / "empty.ttf").string(),
                                (dir / "cut.ttf").string(), (dir / "tiny.ttf").string(), dir.string()})
    EXPECT_EQ(ui::TrueTypeMetrics::load(path), nullptr) << path;
  // An empty list of faces has no main face to measure with, so it gives null like an unreadable
  // file.
  EXPECT_EQ(ui::TrueTypeMetrics::load(std::vector<ui::FaceFiles>{}), nullptr);
  EXPECT_EQ(ui::Font::loadTrueType("Broken", {{"/nonexistent/font.ttf", ""}}), nullptr);
  std::filesystem::remove_all(dir);
}

// A font file read by the text metrics and again by a renderer is in memory once while both
// hold it; once no one does, the next read sees the file as it is now.
TEST(TrueType, AFontFileIsHeldOnceWhileInUseAndReadAnewAfter) {
  const auto dir = std::filesystem::temp_directory_path() / ("twinspot-font-share-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "face.ttf").string();
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path,
                             std::filesystem::copy_options::overwrite_existing);
  // Kept so that the size read after the swap can be compared with that of the first font.
  const auto sans = std::filesystem::file_size(path);
  {
    // The metrics and both reads must be alive together for the sharing to show, and they must all
    // end with this block, or the read after the swap could still see the old bytes.
    const auto metrics = ui::TrueTypeMetrics::load(path);
    ASSERT_NE(metrics, nullptr);
    const auto first = ui::readFontFile(path), second = ui::readFontFile(path);
    ASSERT_NE(first, nullptr);
    // Compares the pointers, not the bytes: both reads must return the same object.
    EXPECT_EQ(first, second) << "one copy of the file";
    EXPECT_EQ(first->size(), sans);
  }
  // The same path now holds another font, so a result kept by path alone would be out of date.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", path,
                             std::filesystem::copy_options::overwrite_existing);
  const auto now = ui::readFontFile(path);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->size(), std::filesystem::file_size(path)) << "the file as it is now";
  // Makes the check above meaningful: if the two fonts had the same size, it could not tell the
  // new file from the old.
  EXPECT_NE(now->size(), sans);
  EXPECT_EQ(ui::readFontFile((dir / "missing.ttf").string()), nullptr);
  std::filesystem::remove_all(dir);
}

// DejaVu Sans Mono has no Hebrew; DejaVu Sans has.
const ui::FaceFiles kMono{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"};
const ui::FaceFiles kSans{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

TEST(TrueType, CharactersTheMainFaceLacksAreMeasuredWithTheFallback) {
  const auto chain = ui::TrueTypeMetrics::load({kMono, kSans});
  // Each face is also loaded alone, as the reference against which the chain's measurements are
  // compared.
  const auto sans = ui::TrueTypeMetrics::load(kSans.regular, kSans.bold);
  const auto mono = ui::TrueTypeMetrics::load(kMono.regular, kMono.bold);
  ASSERT_TRUE(chain && sans && mono);
  ASSERT_EQ(chain->faces().size(), 2u);
  struct Case {
    char32_t cp;
    // Position in the chain: 0 is the main face and 1 the fallback.
    int face;
    bool covered;  // a face has it: it does not show as a box
  };
  // The last character is in neither face. It is then counted to the main face and measured there,
  // so faceIndex alone does not tell whether a character can be shown; covers does.
  for (const Case c : {Case{U'i', 0, true}, Case{U'W', 0, true}, Case{U'\u05D0', 1, true}, Case{U'\u05E9', 1, true},
                       Case{U'\u4E00', 0, false}}) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(chain->faceIndex(c.cp), c.face);
    EXPECT_EQ(chain->covers(c.cp), c.covered);
    EXPECT_EQ(mono->covers(c.cp), c.face == 0 && c.covered) << "the main face alone";
    const ui::TrueTypeMetrics& from = c.face == 0 ? *mono : *sans;
    EXPECT_FLOAT_EQ(chain->advance(c.cp, false), from.advance(c.cp, false));
    EXPECT_FLOAT_EQ(chain->advance(c.cp, true), from.advance(c.cp, true));
  }
  // The two characters come from different faces, 0 and 1, so no single font's kerning table holds
  // the pair.
  EXPECT_FLOAT_EQ(chain->kerning(U'W', U'\u05D0'), 0.f) << "no kerning across faces";
  EXPECT_FLOAT_EQ(chain->ascent(), mono->ascent()) << "the main face sets the line";
  // Height comes from the main face even when fallback characters are present, so lines stay
  // evenly spaced.
  EXPECT_FLOAT_EQ(chain->lineHeight(), mono->lineHeight());

  // An unreadable fallback is passed over; the faces are counted as given, which a renderer draws.
  const ui::FaceFiles missing{"/nonexistent/fallback.ttf", ""};
  // The unreadable entry keeps its place in faces(), so Hebrew is found at index 2 and not 1.
  // Closing the gap would make the index point at the wrong files.
  const auto partial = ui::TrueTypeMetrics::load({kMono, missing, kSans});
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->faces(), (std::vector<ui::FaceFiles>{kMono, missing, kSans}));
  EXPECT_EQ(partial->faceIndex(U'\u05D0'), 2);
  EXPECT_FLOAT_EQ(partial->advance(U'\u05D0', false), sans->advance(U'\u05D0', false));
}

// Copies of the DejaVu faces under paths of this test's own, so every read of them is this test's.
class FaceFilesOnFirstUse : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("twinspot-font-lazy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Both weights are copied, because the regular and the bold file of a face are read
    // separately.
    mono_ = {Copy(kMono.regular), Copy(kMono.bold)};
    sans_ = {Copy(kSans.regular), Copy(kSans.bold)};
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Keeps the file name and replaces the directory, so the path is new to the font reader while
  // the contents are the same.
  std::string Copy(const std::string& from) {
    const auto to = dir_ / std::filesystem::path(from).filename();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to.string();
  }
  // Counts logged errors that contain the path, so messages about other fonts do not disturb the
  // result.
  std::size_t errorsAbout(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& [level, line] : lines_)
      n += level == engine::LogLevel::Error && line.find(path) != std::string::npos;
    return n;
  }

  std::filesystem::path dir_;
  ui::FaceFiles mono_, sans_;
  // Must be declared before the listener: members are destroyed in reverse order, so the listener
  // that writes here goes first.
  std::vector<std::pair<engine::LogLevel, std::string>> lines_;
  // The line arrives as a view, so it is copied into a string that can be kept after the call.
  test_support::ScopedLogListener listener_{
      [this](engine::LogLevel level, std::string_view line) { lines_.emplace_back(level, std::string(line)); }};
};

// A chain reads its main face when made and each other face at the first character that needs
// it, once; what it measures is what a chain with every face read measures.
TEST_F(FaceFilesOnFirstUse, AFallbackIsReadAtTheFirstCharacterTheMainFaceLacks) {
  // The text needs all four files: regular and bold characters of the main face, and Hebrew in
  // both weights from the fallback.
  const ui::RichText mixed = ui::parseRichText("Wi <b>Wo</b> \u05D0\u05E9 <b>\u05D0</b> x");
  ui::TextSettings s;
  s.fontSize = 30.f;
  s.font = ui::Font::make("Warm", ui::TrueTypeMetrics::load({kMono, kSans}));
  const ui::TextLayout warm = ui::layoutText(mixed, s, kBox);

  // Taken after the reference layout, so its reads are not counted. The counter is global, which
  // is why the checks below use differences.
  const std::size_t before = ui::fontFileReads();
  const auto chain = ui::TrueTypeMetrics::load({mono_, sans_});
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->facesRead(), 1) << "the main regular face only";
  s.font = ui::Font::make("Lazy", chain);
  ui::layoutText(ui::parseRichText("Wi x"), s, kBox);
  EXPECT_EQ(chain->facesRead(), 1) << "the main face has every character";
  EXPECT_EQ(ui::fontFileReads() - before, 1u);

  const ui::TextLayout lazy = ui::layoutText(mixed, s, kBox);
  EXPECT_EQ(chain->facesRead(), 4) << "the main bold, the fallback and its bold";
  EXPECT_EQ(ui::fontFileReads() - before, 4u);
  // Laying out the same text again shows that a face, once read, is kept by the chain.
  ui::layoutText(mixed, s, kBox);
  EXPECT_EQ(ui::fontFileReads() - before, 4u) << "each file read once";

  ASSERT_EQ(lazy.glyphs.size(), warm.glyphs.size());
  for (std::size_t i = 0; i < warm.glyphs.size(); ++i) {
    SCOPED_TRACE(i);
    // Exact equality is intended: both chains hold the same font data and do the same arithmetic,
    // so even the last bit should agree.
    EXPECT_EQ(lazy.glyphs[i].box.x, warm.glyphs[i].box.x);
    EXPECT_EQ(lazy.glyphs[i].box.width, warm.glyphs[i].box.width);
    EXPECT_EQ(lazy.glyphs[i].baseline, warm.glyphs[i].baseline);
  }
  EXPECT_EQ(lazy.lines.size(), warm.lines.size());
  EXPECT_EQ(lazy.lines[0].width, warm.lines[0].width);
}

// A fallback missing when it is first needed: one error naming the file, the character measured
// with the main face, and the font goes on.
TEST_F(FaceFilesOnFirstUse, AFallbackMissingAtFirstUseIsLoggedOnceAndLeftOut) {
  const std::string gone = (dir_ / "gone.ttf").string();
  // Loading succeeds although the fallback does not exist, since it is the main regular face that
  // is read at this point.
  const auto chain = ui::TrueTypeMetrics::load({mono_, {gone, ""}});
  ASSERT_NE(chain, nullptr);
  const auto mono = ui::TrueTypeMetrics::load(kMono.regular, kMono.bold);
  EXPECT_FLOAT_EQ(chain->advance(U'a', false), mono->advance(U'a', false));
  EXPECT_EQ(errorsAbout(gone), 0u) << "not needed yet";
  // Three passes show that the failed read is not tried and logged again. The second pass asks for
  // bold, which makes the main face's bold file the second one read.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chain->faceIndex(U'\u05D0'), 0);
    EXPECT_FLOAT_EQ(chain->advance(U'\u05D0', i == 1), mono->advance(U'\u05D0', i == 1));
  }
  EXPECT_EQ(errorsAbout(gone), 1u);
  EXPECT_EQ(chain->facesRead(), 2) << "the main face's two weights";
}

// A font read on first use reads nothing when made; when its main face is missing then, it
// measures as a fixed-advance font, with one error.
TEST_F(FaceFilesOnFirstUse, AFontReadOnFirstUseWaitsForItsFirstMeasure) {
  const std::size_t before = ui::fontFileReads();
  const auto font = ui::Font::loadTrueTypeOnFirstUse("Later", {sans_});
  ASSERT_NE(font, nullptr);
  // The cast to a reference throws if the font holds some other kind of metrics, so the test
  // cannot go on with the wrong type.
  const auto& metrics = dynamic_cast<const ui::TrueTypeMetrics&>(*font->metrics);
  EXPECT_EQ(metrics.facesRead(), 0);
  EXPECT_EQ(ui::fontFileReads(), before);
  // The list of files is known without reading any of them.
  EXPECT_EQ(font->faces, (std::vector<ui::FaceFiles>{sans_}));
  const auto sans = ui::TrueTypeMetrics::load(kSans.regular, kSans.bold);
  // The first question about the font reads the regular file, and the bold advance on the next
  // line reads the second, which makes the two counted below.
  EXPECT_FLOAT_EQ(metrics.ascent(), sans->ascent());
  EXPECT_FLOAT_EQ(metrics.advance(U'W', true), sans->advance(U'W', true));
  EXPECT_FALSE(metrics.fixedAdvance());
  EXPECT_EQ(metrics.facesRead(), 2);

  const std::string gone = (dir_ / "gone-main.ttf").string();
  // The main face is missing but the fallback exists. The whole font still turns to fixed metrics:
  // the Hebrew letter is reported as face 0 and not measured with the fallback.
  const auto missing = ui::Font::loadTrueTypeOnFirstUse("Missing", {{gone, ""}, sans_});
  ASSERT_NE(missing, nullptr);
  // Making the font logs nothing; the error comes with the layout below, when the file is first
  // needed.
  EXPECT_EQ(errorsAbout(gone), 0u);
  const ui::FixedMetrics fixed;
  ui::TextSettings s;
  s.fontSize = 10.f;
  s.font = missing;
  const auto layout = ui::layoutText(ui::parseRichText("iW\u05D0"), s, kBox);
  s.font = ui::Font::make("Fixed", std::make_shared<ui::FixedMetrics>());
  const auto expected = ui::layoutText(ui::parseRichText("iW\u05D0"), s, kBox);
  EXPECT_TRUE(missing->metrics->fixedAdvance());
  EXPECT_EQ(missing->metrics->faceIndex(U'\u05D0'), 0);
  EXPECT_FLOAT_EQ(missing->metrics->lineHeight(), fixed.lineHeight());
  ASSERT_EQ(layout.glyphs.size(), expected.glyphs.size());
  // Equal positions for a narrow "i", a wide "W" and a Hebrew letter show that each takes the same
  // fixed advance.
  for (std::size_t i = 0; i < layout.glyphs.size(); ++i) EXPECT_EQ(layout.glyphs[i].box.x, expected.glyphs[i].box.x);
  EXPECT_EQ(errorsAbout(gone), 1u);
  EXPECT_EQ(ui::TrueTypeMetrics::loadOnFirstUse({}), nullptr);
}

TEST(Fonts, RegisteredFontsServeTheirNamesUntilTheRegistrationEnds) {
  const auto fixed = ui::Font::defaultFont();
  // This holds only while nothing else in the process has registered a default font. typeid on the
  // dereferenced pointer compares the exact dynamic type.
  ASSERT_EQ(typeid(*fixed->metrics), typeid(ui::FixedMetrics));
  // "Default" is the name under which the default font is looked up, so registering it changes
  // defaultFont() as well.
  const auto custom = ui::Font::loadTrueType("Default", {kSans});
  const auto other = ui::Font::loadTrueType("Sans", {kMono, kSans});
  ASSERT_TRUE(custom && other);
  EXPECT_EQ(other->faces, (std::vector<ui::FaceFiles>{kMono, kSans}));
  {
    // The registration lasts as long as this object, so the inner braces decide when the names go
    // back.
    ui::FontRegistration registration({custom, other});
    EXPECT_EQ(ui::Font::defaultFont(), custom);
    EXPECT_EQ(ui::Font::named("Default"), custom);
    EXPECT_EQ(ui::Font::named("Sans"), other);
    // An unstyled label lays out with the registered default.
    ui::TextSettings s;
    // No font is set here, which is how an unstyled label reaches the registered default.
    s.fontSize = 10.f;
    const auto layout = ui::layoutText(ui::parseRichText("iW"), s, kBox);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    EXPECT_LT(layout.glyphs[1].box.x - layout.glyphs[0].box.x, 6.f) << "'i' is narrower than a fixed advance";
    {
      const auto replaced = ui::Font::make("Sans", std::make_shared<ui::FixedMetrics>());
      // Registering a name already in use hides the earlier font without removing it; the checks
      // inside and after this block see the change and the return.
      ui::FontRegistration inner({replaced});
      EXPECT_EQ(ui::Font::named("Sans"), replaced);
    }
    EXPECT_EQ(ui::Font::named("Sans"), other) << "the inner registration gave the name back";
  }
  EXPECT_EQ(ui::Font::defaultFont(), fixed);
  // An unknown name still gives a usable font that keeps the requested name, so a caller can lay
  // out text without a null check.
  const auto unknown = ui::Font::named("Sans");
  EXPECT_EQ(unknown->name, "Sans");
  EXPECT_EQ(typeid(*unknown->metrics), typeid(ui::FixedMetrics)) << "an unregistered name gets fixed metrics";
}

}  // namespace

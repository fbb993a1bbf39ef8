// SVG reading: path data, shapes, fill and stroke, colours, the sampled curve and errors.
#include "game/geometry/svg_bspline.h"
#include "game/geometry/svg_parser.h"
#include "platform/engine/log.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using geometry::SvgParser;
using math::Vec2;

// Reads SVG text and compares the resulting geometry with expected values, from single path
// strings up to a whole document. Path data passes through commands into points, with y negated
// because SVG counts downwards, and positions multiplied by the scale. Documents add shapes with
// fill, stroke and rotation. Malformed numbers, paths and markup throw SvgError, whereas
// unreadable colours only log a warning and turn black. The last test covers the mapping between
// distance and progress on a sampled curve.
struct PathCase {
  const char* data;
  std::vector<Vec2> points;
  bool closed;
};

class SvgPathTable : public testing::TestWithParam<PathCase> {};

TEST_P(SvgPathTable, ReadsThePoints) {
  const PathCase& c = GetParam();
  // The second argument is the number of samples per unit, the third the scale. At 1 and 1 the
  // points keep their document size.
  const geometry::SvgPath path = SvgParser::generatePath(c.data, 1.f, 1.f);
  // The loop indexes both lists by this size, so a mismatch has to end the test here.
  ASSERT_EQ(path.points.size(), c.points.size());
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    EXPECT_NEAR(path.points[i].x, c.points[i].x, 1e-5f) << "point " << i;
    EXPECT_NEAR(path.points[i].y, c.points[i].y, 1e-5f) << "point " << i;
  }
  EXPECT_EQ(path.isClosed, c.closed);
}

// In a run of H or V commands only the last stop is kept: H5 H10 gives just (10, 0). A minus sign
// also starts a new number, so "M1-2" is x = 1, y = -2, and negating y gives (1, 2).
INSTANTIATE_TEST_SUITE_P(Paths, SvgPathTable,
                         testing::Values(PathCase{"M0 0 L10 0 L10 10 Z", {{0, 0}, {10, 0}, {10, -10}}, true},
                                         PathCase{"M0 0H5H10", {{0, 0}, {10, 0}}, false},
                                         PathCase{"M1-2", {{1, 2}}, false},
                                         PathCase{"M0,0 V5 V7 H3", {{0, 0}, {0, -7}, {3, -7}}, false},
                                         // A closing point that repeats the first one drops the first one.
                                         PathCase{"M0 0 L4 0 L4 4 L0 0 Z", {{4, 0}, {4, -4}, {0, 0}}, true},
                                         // Repeated points keep one; relative commands are not read.
                                         PathCase{"M2 2 L2 2 L2 2 l5 5 L3 3", {{2, -2}, {3, -3}}, false}));

TEST(SvgCommand, SplitsArgumentsAndPrints) {
  const geometry::SvgCommand c = geometry::SvgCommand::parse("C1,2-3 4.5 -6");
  // Splitting does not check how many numbers the letter needs: five for a C pass here, while
  // turning a wrong count into points fails.
  EXPECT_EQ(c.command(), 'C');
  EXPECT_EQ(c.arguments(), (std::vector<float>{1.f, 2.f, -3.f, 4.5f, -6.f}));
  EXPECT_EQ(c.toString(), "Command: C, Arguments: 1, 2, -3, 4.5, -6");
}

TEST(SvgPath, CurveIsSampledFromTheLastPoint) {
  // A straight cubic of length 10 at 2 points per unit: 20 samples, the first repeating M.
  const geometry::SvgPath path = SvgParser::generatePath("M0 0 C 0 0 10 0 10 0", 2.f, 0.5f);
  ASSERT_EQ(path.points.size(), 20u);
  EXPECT_EQ(path.points.front(), Vec2(0, 0));
  // The end at x = 10 is scaled by 0.5.
  EXPECT_NEAR(path.points.back().x, 5.f, 1e-4f);
  // A tiny curve still gives at least three samples; a huge one is capped.
  EXPECT_EQ(SvgParser::generatePath("M0 0 C0 0 0.01 0 0.01 0", 1.f, 1.f).points.size(), 3u);
  // A length of 1e9 at 1e6 samples per unit would ask for 1e15 points, far more than an int can
  // count, so the limit has to apply before the list is built.
  EXPECT_EQ(SvgParser::generatePath("M0 0 C0 0 1000000000 0 1000000000 0", 1e6f, 1.f).points.size(),
            static_cast<std::size_t>(SvgParser::kMaxCurveSamples));
}

TEST(SvgPath, MalformedDataIsAnError) {
  // In order: no starting point, three numbers where a cubic needs six, a letter for a number, a
  // move without y, and a vertical line before the first move.
  for (const char* bad : {"H5", "M0 0 C1 2 3", "M0 0 L1 x", "M0", "V3 M0 0"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SvgParser::generatePath(bad, 1.f, 1.f), geometry::SvgError);
  }
}

TEST(SvgColor, ReadsEveryForm) {
  struct Case {
    const char* text;
    bool ok;
    math::Color color;
  };
  // Alpha ends up as a whole byte: 0.5 * 255 = 127.5 rounds to 128. In the short form a digit is
  // doubled, so the final 8 becomes hex 88, which is 136.
  const Case cases[] = {
      {"rgba(255, 0, 51, 0.5)", true, {1.f, 0.f, 0.2f, 128 / 255.f}},
      {"rgb(0,255,0)", true, {0.f, 1.f, 0.f, 1.f}},
      {"#FF0000", true, {1.f, 0.f, 0.f, 1.f}},
      {"#0f08", true, {0.f, 1.f, 0.f, 136 / 255.f}},
      {"#00000080", true, {0.f, 0.f, 0.f, 128 / 255.f}},
      {"white", true, {1.f, 1.f, 1.f, 1.f}},
      {"none", false, {0.f, 0.f, 0.f, 0.f}},
      {"", false, {0.f, 0.f, 0.f, 0.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A grey that no row expects, so the colour must be written even when the call returns false.
    math::Color color{0.3f, 0.3f, 0.3f, 0.3f};
    EXPECT_EQ(SvgParser::tryParseColor(c.text, color), c.ok);
    EXPECT_NEAR(color.r, c.color.r, 1e-5f);
    EXPECT_NEAR(color.g, c.color.g, 1e-5f);
    EXPECT_NEAR(color.b, c.color.b, 1e-5f);
    EXPECT_NEAR(color.a, c.color.a, 1e-5f);
  }
}

TEST(SvgColor, UnreadableTextWarnsAndGivesBlack) {
  // Five digits fit no hex form, two parts are too few, 300 exceeds a byte, and the last is no
  // known name.
  for (const char* bad : {"#12345", "rgb(1,2)", "rgba(300,0,0,1)", "chartreuse-ish"}) {
    SCOPED_TRACE(bad);
    // Created inside the loop, so the count starts from nothing for each text.
    test_support::LogLines warnings(engine::LogLevel::Warning, engine::LogLevel::Warning);
    // White to begin with, so black can only come from the call.
    math::Color color = math::Color::white();
    EXPECT_FALSE(SvgParser::tryParseColor(bad, color));
    EXPECT_EQ(color, math::Color::black());
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_EQ(warnings.lines[0], std::string("Color string: '") + bad + "' could not be parsed. Returning black.");
  }
}

TEST(SvgNumbers, InvariantDecimalsOnly) {
  float v = 0.f;
  // Spaces around the number and an exponent are accepted: -1.5 * 100 = -150.
  EXPECT_TRUE(SvgParser::tryParseFloat(" -1.5e2 ", v));
  EXPECT_FLOAT_EQ(v, -150.f);
  EXPECT_TRUE(SvgParser::tryParseFloat("+.5", v));
  EXPECT_FLOAT_EQ(v, 0.5f);
  // Turns down a decimal comma, trailing units, the names of special values, a number too large
  // for a float, a double sign and hex.
  for (const char* bad : {"", "1,5", "12px", "nan", "inf", "1e999", "--1", "0x10"})
    EXPECT_FALSE(SvgParser::tryParseFloat(bad, v)) << bad;
  // The same rule as above, but here bad text throws instead of returning false.
  EXPECT_THROW(SvgParser::parseFloat("10px"), geometry::SvgError);
}

// The named delimiter is needed because the text contains a closing bracket followed by a quote,
// which would end a plain raw string early.
constexpr const char* kDocument = R"svg(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="50%">
  <defs><clipPath id="clip"><rect x="0" y="0" width="9" height="9"/></clipPath></defs>
  <g>
    <path id="outline" d="M0 0 L10 0 L10 10 Z" style="fill:none;stroke:#00FF00;stroke-width:2px"/>
    <path d="M1 1 L2 2" fill="#336699" stroke="none"/>
    <rect x="10" y="20" width="30" height="40" transform="rotate(-12.5 5 5)" fill="red" stroke="blue"/>
    <rect width="1" height="2" transform="scale(2)"/>
  </g>
  <circle cx="4" cy="6" r="3" fill="rgba(0,0,255,0.25)"/>
  <ellipse cx="1" cy="2" rx="5" ry="7"/>
</svg>)svg";

TEST(SvgDocument, ReadsShapesWithFillAndStroke) {
  // The scale of 2 doubles positions, while sizes, radii and stroke widths keep their document
  // values.
  const geometry::SvgData data = SvgParser::parse(kDocument, 1.f, 2.f);
  EXPECT_EQ(data.width, 200.f);
  EXPECT_EQ(data.height, 100.f);

  ASSERT_EQ(data.paths.size(), 2u);
  const geometry::SvgPath& outline = data.paths[0];
  EXPECT_EQ(outline.id, "outline");
  // The corner (10, 10) becomes (20, -20): scaled by 2, with y negated.
  EXPECT_EQ(outline.points, (std::vector<Vec2>{{0, 0}, {20, 0}, {20, -20}}));
  // Fill and stroke of this path come from its style attribute; the next path uses separate
  // attributes.
  EXPECT_FALSE(outline.hasFill);
  EXPECT_EQ(outline.fillColor, math::Color::clear());
  EXPECT_EQ(outline.htmlFillColor, "00000000");
  EXPECT_TRUE(outline.hasStroke);
  // The "px" ending is accepted here, although a document width of "10px" is refused further down.
  EXPECT_EQ(outline.strokeWidth, 2.f);
  EXPECT_EQ(outline.strokeColor, math::Color(0.f, 1.f, 0.f, 1.f));
  const geometry::SvgPath& filled = data.paths[1];
  EXPECT_TRUE(filled.hasFill);
  // Red, green, blue, then alpha, which is FF when the colour names none.
  EXPECT_EQ(filled.htmlFillColor, "336699FF");
  EXPECT_FALSE(filled.hasStroke);
  EXPECT_EQ(filled.strokeWidth, 0.f);

  ASSERT_EQ(data.rects.size(), 2u);  // the clip path's rect is left out
  // The rotation's pivot does not shift the position, which is simply (10, 20) scaled and flipped.
  EXPECT_EQ(data.rects[0].position, Vec2(20, -40));
  EXPECT_EQ(data.rects[0].size, Vec2(30, 40));  // not scaled
  EXPECT_FLOAT_EQ(data.rects[0].rotation, -12.5f);
  EXPECT_TRUE(data.rects[0].hasStroke);
  // The rectangle names a stroke colour but no width, so the width falls back to 1.
  EXPECT_EQ(data.rects[0].strokeWidth, 1.f);
  EXPECT_EQ(data.rects[0].htmlFillColor, "FF0000FF");
  // Missing x and y count as 0, whereas a missing width or height is an error. A transform without
  // a rotation leaves the angle at 0.
  EXPECT_EQ(data.rects[1].position, Vec2(0, 0));
  EXPECT_EQ(data.rects[1].rotation, 0.f);

  ASSERT_EQ(data.circles.size(), 1u);
  EXPECT_EQ(data.circles[0].radius, 3.f);
  EXPECT_EQ(data.circles[0].position, Vec2(8, -12));
  // The alpha of 0.25 * 255 = 63.75 rounds to 64, which is hex 40.
  EXPECT_EQ(data.circles[0].htmlFillColor, "0000FF40");
  ASSERT_EQ(data.ellipses.size(), 1u);
  EXPECT_EQ(data.ellipses[0].radiusX, 5.f);
  EXPECT_EQ(data.ellipses[0].radiusY, 7.f);
  EXPECT_EQ(data.ellipses[0].position, Vec2(2, -4));
}

TEST(SvgDocument, ErrorsNameTheirCause) {
  struct Case {
    const char* svg;
    // Only a part of the message, so the wording around it may change freely.
    const char* says;
  };
  const Case cases[] = {
      {"<svg width=\"10\"><path d=\"M0 0\"", "could not be read"},
      {"", "could not be read"},
      {"<svg width=\"10px\"/>", "'10px' is not a number"},
      {"<svg><circle cx=\"1\" cy=\"1\"/></svg>", "<circle> is missing its \"r\" attribute"},
      {"<svg><rect width=\"1\"/></svg>", "<rect> is missing its \"height\" attribute"},
      {"<svg><path d=\"C1 2 3 4 5 6\"/></svg>", "before any point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.svg);
    try {
      SvgParser::parse(c.svg, 1.f, 1.f);
      // Reached only when nothing was thrown. Unlike FAIL, this records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << "no error";
    } catch (const geometry::SvgError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(SvgDocument, EntitiesFromADoctypeAreNotExpanded) {
  const char* svg = R"(<?xml version="1.0"?>
<!DOCTYPE svg [ <!ENTITY big "M0 0 L5 5"> <!ENTITY ext SYSTEM "file:///etc/passwd"> ]>
<svg width="1" height="1"><path id="&ext;" d="M0 0"/></svg>)";
  const geometry::SvgData data = SvgParser::parse(svg, 1.f, 1.f);
  ASSERT_EQ(data.paths.size(), 1u);
  // The reference stays as the five characters written in the document: it is neither replaced nor
  // looked up, and the parse still succeeds.
  EXPECT_EQ(data.paths[0].id, "&ext;");
}

TEST(SvgBSpline, DistanceMapMatchesArcLength) {
  // Evenly spaced points on a line make distance equal to 3 * progress, so 1.5 maps to 0.5 and
  // 0.25 to 0.75.
  geometry::SvgBSpline line({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0});
  EXPECT_NEAR(line.length(), 3.f, 1e-4f);
  EXPECT_NEAR(line.distanceToProgress(1.5f), 0.5f, 1e-4f);
  EXPECT_NEAR(line.progressToDistance(0.25f), 0.75f, 1e-3f);
  // A distance beyond the end stops at full progress.
  EXPECT_NEAR(line.distanceToProgress(99.f), 1.f, 1e-6f);
  EXPECT_NEAR(line.evaluatePositionFromDistance(3.f).x, 3.f, 1e-4f);
  const geometry::Bounds3 b = line.getBounds();
  EXPECT_EQ(b.min, math::Vec3(0, 0, 0));
  EXPECT_NEAR(b.max.x, 3.f, 1e-5f);

  // A curve with no length: every sample repeats length 0; lookups stay finite.
  geometry::SvgBSpline dot({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(dot.length(), 0.f);
  // All samples have the same distance here, so interpolating between two of them has no step to
  // divide by.
  EXPECT_TRUE(std::isfinite(dot.distanceToProgress(0.5f)));
  // An empty table gives 0 rather than a read past its end.
  EXPECT_EQ(geometry::SvgBSpline::convert(1.f, {}), 0.f);
}

}  // namespace

// Rect layouts (anchors, pivots, stretch, offsets), the canvas scaler, and the screen-space
// transforms of rect transforms with scale and rotation.
#include "platform/ui/canvas.h"
#include "platform/ui/geometry.h"
#include "platform/ui/rect_transform.h"
#include "ui_fixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>

namespace {

using math::Rect;
using math::Vec2;

// Turns a case's free-text name into a test name, which GoogleTest limits to letters, digits and
// underscores: "x anchors at 1.5 off the right edge" becomes
// "x_anchors_at_1_5_off_the_right_edge". T needs a `name` member. Names within one table must
// still differ after the replacement, because GoogleTest rejects duplicates.
template <class T>
std::string caseName(const ::testing::TestParamInfo<T>& info) {
  std::string n = info.param.name;
  // The cast to unsigned char matters where plain char is signed: std::isalnum is undefined for
  // negative values other than EOF.
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// Compares the fields with an absolute tolerance and without stopping at the first mismatch, so a
// failure shows which of position and size are off. Callers working in screen pixels pass a wider
// tolerance, since float rounding grows with coordinates in the thousands.
void expectRect(const Rect& actual, const Rect& expected, const std::string& what, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.width, expected.width, tol) << what;
  EXPECT_NEAR(actual.height, expected.height, tol) << what;
}

// Parent: 400 x 300 with its pivot in the centre, so its rect is (-200, -150, 400, 300).
const Rect kParent{-200.f, -150.f, 400.f, 300.f};

// One row of the layout table. Both expected values are in the parent's local space, whose origin
// is the parent's pivot, so the lower left corner of kParent is (-200, -150) and y grows upwards.
struct RectCase {
  const char* name;
  ui::RectParams params;
  // An empty optional leaves that corner as the parameters place it and also skips its read-back
  // check.
  std::optional<Vec2> offsetMin, offsetMax;  // applied after the parameters
  Rect inParent;
  Vec2 pivotPosition;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class RectLayout : public ::testing::TestWithParam<RectCase> {};

// Runs each row through ui::placeRect and checks its three results against each other: the rect in
// the parent, the pivot's position there, and the local rect, which must equal the first minus the
// second.
TEST_P(RectLayout, PlacesTheRectInItsParent) {
  const auto& c = GetParam();
  // A copy, because the offset setters modify the parameters and GetParam() returns a const
  // reference.
  ui::RectParams params = c.params;
  if (c.offsetMin) ui::setOffsetMin(params, *c.offsetMin);
  if (c.offsetMax) ui::setOffsetMax(params, *c.offsetMax);
  const auto p = ui::placeRect(kParent, params);
  expectRect(p.inParent, c.inParent, c.name);
  EXPECT_NEAR(p.pivotPosition.x, c.pivotPosition.x, 1e-3f) << c.name;
  EXPECT_NEAR(p.pivotPosition.y, c.pivotPosition.y, 1e-3f) << c.name;
  // The local rect is the same rectangle seen from the pivot.
  EXPECT_NEAR(p.local.x, c.inParent.x - c.pivotPosition.x, 1e-3f) << c.name;
  EXPECT_NEAR(p.local.y, c.inParent.y - c.pivotPosition.y, 1e-3f) << c.name;
  // Read back only after both setters have run, so this also proves that setting the upper offset
  // did not disturb the lower one.
  if (c.offsetMin) {
    EXPECT_NEAR(ui::offsetMinOf(params).x, c.offsetMin->x, 1e-3f) << c.name;
    EXPECT_NEAR(ui::offsetMinOf(params).y, c.offsetMin->y, 1e-3f) << c.name;
  }
  if (c.offsetMax) {
    EXPECT_NEAR(ui::offsetMaxOf(params).x, c.offsetMax->x, 1e-3f) << c.name;
    EXPECT_NEAR(ui::offsetMaxOf(params).y, c.offsetMax->y, 1e-3f) << c.name;
  }
}

// Arguments are in the order anchor min, anchor max, pivot, anchored position, size delta. All
// five have the same type, so a swapped pair would still compile.
ui::RectParams makeParams(Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 delta) {
  return {amin, amax, pivot, pos, delta};
}

// Size is the anchor span times the parent's size plus the size delta; the pivot sits at its
// fraction of the anchor span plus the anchored position. For "top strip" the width is 400 - 40 =
// 360 and the height 0 + 60; the pivot is at x = -200 + 0.5 * 400 = 0 and y = 150 - 20 = 130, so
// the rect starts at 0 - 180 = -180 and 130 - 60 = 70. The first row passes no parameters and so
// pins the defaults of RectParams.
INSTANTIATE_TEST_SUITE_P(Table, RectLayout,
                         ::testing::Values(RectCase{"centred default", {}, {}, {}, {-50, -50, 100, 100}, {0, 0}},
                                           RectCase{"lower left corner",
                                                    makeParams({0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 40}),
                                                    {},
                                                    {},
                                                    {-190, -130, 50, 40},
                                                    {-190, -130}},
                                           RectCase{"upper right corner",
                                                    makeParams({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 40}),
                                                    {},
                                                    {},
                                                    {140, 100, 50, 40},
                                                    {190, 140}},
                                           RectCase{"pivot off centre moves the rect",
                                                    makeParams({.5f, .5f}, {.5f, .5f}, {0, 1}, {0, 0}, {100, 50}),
                                                    {},
                                                    {},
                                                    {0, -50, 100, 50},
                                                    {0, 0}},
                                           RectCase{"full stretch",
                                                    makeParams({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
                                                    {},
                                                    {},
                                                    {-200, -150, 400, 300},
                                                    {0, 0}},
                                           RectCase{"stretch shrunk towards the pivot",
                                                    makeParams({0, 0}, {1, 1}, {0, 1}, {0, 0}, {-20, -20}),
                                                    {},
                                                    {},
                                                    {-200, -130, 380, 280},
                                                    {-200, 150}},
                                           RectCase{"stretch with offsets",
                                                    makeParams({0, 0}, {1, 1}, {.2f, .7f}, {0, 0}, {0, 0}),
                                                    Vec2{10, 20},
                                                    Vec2{-30, -40},
                                                    {-190, -130, 360, 240},
                                                    {-190 + 72, -130 + 168}},
                                           RectCase{"top strip",
                                                    makeParams({0, 1}, {1, 1}, {.5f, 1}, {0, -20}, {-40, 60}),
                                                    {},
                                                    {},
                                                    {-180, 70, 360, 60},
                                                    {0, 130}},
                                           RectCase{"left strip",
                                                    makeParams({0, 0}, {0, 1}, {0, .5f}, {15, 0}, {80, -20}),
                                                    {},
                                                    {},
                                                    {-185, -140, 80, 280},
                                                    {-185, 0}},
                                           RectCase{"middle half",
                                                    makeParams({.25f, .25f}, {.75f, .75f}, {.5f, .5f}, {0, 0}, {0, 0}),
                                                    {},
                                                    {},
                                                    {-100, -75, 200, 150},
                                                    {0, 0}},
                                           RectCase{"one width to the right",
                                                    makeParams({1, 0}, {2, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
                                                    {},
                                                    {},
                                                    {200, -150, 400, 300},
                                                    {400, 0}},
                                           RectCase{"one width to the left",
                                                    makeParams({-1, 0}, {0, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
                                                    {},
                                                    {},
                                                    {-600, -150, 400, 300},
                                                    {-400, 0}},
                                           RectCase{"x anchors at 1.5 off the right edge",
                                                    makeParams({1.5f, .4f}, {1.5f, .6f}, {.5f, .5f}, {0, 0}, {100, 0}),
                                                    {},
                                                    {},
                                                    {350, -30, 100, 60},
                                                    {400, 0}}),
                         caseName<RectCase>);

// Resizing spreads the change around the pivot, so an offset setter has to correct the anchored
// position as well as the size delta. How much depends on the pivot, hence one corner pivot, one
// central and one uneven.
TEST(RectOffsets, MovingOneCornerKeepsTheOther) {
  for (Vec2 pivot : {Vec2{0, 0}, Vec2{.5f, .5f}, Vec2{1, .25f}}) {
    ui::RectParams s = makeParams({.1f, .2f}, {.6f, .9f}, pivot, {7, -3}, {11, 13});
    const Rect before = ui::placeRect(kParent, s).inParent;
    // The lower anchor corner is at (-160, -90) in the parent, so this puts the rect's lower left
    // corner at (-165, -86).
    ui::setOffsetMin(s, {-5, 4});
    const Rect afterMin = ui::placeRect(kParent, s).inParent;
    EXPECT_NEAR(afterMin.xMax(), before.xMax(), 1e-3f);
    EXPECT_NEAR(afterMin.yMax(), before.yMax(), 1e-3f);
    ui::setOffsetMax(s, {2, 8});
    const Rect afterMax = ui::placeRect(kParent, s).inParent;
    // Compared with afterMin and not with before, because the first setter has already moved this
    // corner on purpose.
    EXPECT_NEAR(afterMax.xMin(), afterMin.xMin(), 1e-3f);
    EXPECT_NEAR(afterMax.yMin(), afterMin.yMin(), 1e-3f);
  }
}

// One row of the scaler table: `match` is 0 to follow the width and 1 to follow the height, and
// `scale` is the expected number of screen pixels per canvas unit.
struct ScalerCase {
  const char* name;
  Vec2 screen;
  float match;
  float scale;
};
void PrintTo(const ScalerCase& c, std::ostream* os) { *os << c.name; }

class Scaler : public ::testing::TestWithParam<ScalerCase> {};

// The scale is the width ratio to the power (1 - match) times the height ratio to the power match.
// For 1080 x 2400 the ratios are 1 and 1.25, so half way gives sqrt(1.25) = 1.118034; a plain
// average would give 1.125 and fail the tolerance.
TEST_P(Scaler, BlendsWidthAndHeightInLogSpace) {
  const auto& c = GetParam();
  uitest::CanvasFixture f(c.screen);
  auto& scaler = f.root->sceneObject().addComponent<ui::CanvasScaler>();
  scaler.setReferenceResolution({1080.f, 1920.f});
  scaler.setMatchWidthOrHeight(c.match);
  // No frame is run between the setters and this read, so the scaler's settings must take effect
  // on the canvas at once.
  EXPECT_NEAR(f.canvas->scaleFactor(), c.scale, 1e-4f) << c.name;
  // The canvas is the screen in canvas units; a stretched child covers the whole screen.
  EXPECT_NEAR(f.canvas->size().x, c.screen.x / c.scale, 1e-2f) << c.name;
  EXPECT_NEAR(f.canvas->size().y, c.screen.y / c.scale, 1e-2f) << c.name;
  auto& full = f.add("Full", nullptr, {0, 0});
  full.stretchToParent();
  expectRect(full.screenRect(), {0, 0, c.screen.x, c.screen.y}, c.name, 1e-2f);
  // A 100-unit square in the middle is 100 x scale pixels on screen.
  auto& square = f.add("Square", nullptr, {100, 100});
  const float side = 100.f * c.scale;
  // At scale 1.25 on 1080 x 2400 the side is 125, so the square starts at (477.5, 1137.5).
  expectRect(square.screenRect(), {(c.screen.x - side) / 2, (c.screen.y - side) / 2, side, side}, c.name, 1e-2f);
  // In canvas units the side stays 100 whatever the scale. At 1.25 the canvas is 864 x 1920, which
  // puts the corner at (382, 910).
  expectRect(square.canvasRect(), {f.canvas->size().x / 2 - 50, f.canvas->size().y / 2 - 50, 100, 100}, c.name, 1e-2f);
}

// "half size" has the ratio 0.5 on both axes, so its match of 0.3 must make no difference. In the
// last row an unclamped match of 3 would give 1.25 cubed, about 1.95, instead of 1.25.
INSTANTIATE_TEST_SUITE_P(Table, Scaler,
                         ::testing::Values(ScalerCase{"reference screen", {1080, 1920}, 0.5f, 1.f},
                                           ScalerCase{"half size", {540, 960}, 0.3f, 0.5f},
                                           ScalerCase{"tall screen matching width", {1080, 2400}, 0.f, 1.f},
                                           ScalerCase{"tall screen matching height", {1080, 2400}, 1.f, 1.25f},
                                           ScalerCase{"tall screen half way", {1080, 2400}, 0.5f, 1.118034f},
                                           ScalerCase{"wide screen matching width", {2160, 1920}, 0.f, 2.f},
                                           ScalerCase{"wide screen matching height", {2160, 1920}, 1.f, 1.f},
                                           ScalerCase{"wide screen half way", {2160, 1920}, 0.5f, 1.4142135f},
                                           ScalerCase{"match above 1 is clamped", {1080, 2400}, 3.f, 1.25f}),
                         caseName<ScalerCase>);

// A zero or negative size has no usable ratio: the logarithm would be infinite or undefined, and a
// scale of 0 would then divide the canvas size by zero. Both scale functions fall back to 1
// instead.
TEST(Scaler, DegenerateSizesGiveScaleOne) {
  EXPECT_FLOAT_EQ(ui::scaleWithScreenSize({0, 1920}, {1080, 1920}, 0.f), 1.f);
  EXPECT_FLOAT_EQ(ui::scaleWithScreenSize({1080, 1920}, {0, 0}, 1.f), 1.f);
  EXPECT_FLOAT_EQ(ui::scaleWithScreenSize({-5, 1920}, {1080, 1920}, 0.f), 1.f);
  EXPECT_FLOAT_EQ(ui::expandToScreen({0, 1920}, {1080, 1920}), 1.f);
  EXPECT_FLOAT_EQ(ui::expandToScreen({1080, 1920}, {1080, 0}), 1.f);
}

// Expand keeps the whole reference on screen: a tall phone scales by its width, a tablet by
// its height (by its width it would push a bottom row of the reference off screen).
TEST(Scaler, ExpandFitsTheWholeReferenceOnEveryScreenShape) {
  struct Case {
    math::Vec2 screen;
    float scale;
  };
  // The expected scale is the smaller of the two ratios. For 1536 x 2048 they are 1.422 and 1.067,
  // so the height decides; for 2048 x 1536 they are 1.896 and 0.8.
  for (const Case& c : {Case{{1080, 1920}, 1.f}, Case{{540, 960}, 0.5f}, Case{{1080, 2400}, 1.f},
                        Case{{1536, 2048}, 2048.f / 1920.f}, Case{{2048, 1536}, 0.8f}}) {
    uitest::CanvasFixture f(c.screen);
    auto& scaler = f.root->sceneObject().addComponent<ui::CanvasScaler>();
    scaler.setReferenceResolution({1080.f, 1920.f});
    // Set to 1 so that a leak into this mode would show: the 1080 x 2400 screen would then scale
    // by 1.25 instead of 1.
    scaler.setMatchWidthOrHeight(1.f);  // not used in this mode
    scaler.setScreenMatchMode(ui::CanvasScaler::ScreenMatchMode::Expand);
    EXPECT_NEAR(f.canvas->scaleFactor(), c.scale, 1e-5f) << c.screen.x << " x " << c.screen.y;
    // The canvas holds the whole reference, growing along one axis only.
    EXPECT_GE(f.canvas->size().x, 1080.f - 0.01f) << c.screen.x << " x " << c.screen.y;
    EXPECT_GE(f.canvas->size().y, 1920.f - 0.01f) << c.screen.x << " x " << c.screen.y;
    // At least one axis must match the reference exactly, otherwise the scale is smaller than it
    // needs to be. At 1536 x 2048 the canvas is 1440 x 1920.
    EXPECT_TRUE(std::abs(f.canvas->size().x - 1080.f) < 0.01f || std::abs(f.canvas->size().y - 1920.f) < 0.01f);
  }
}

// The first check relies on the scaler starting out matching the width: 1080 / 1080 gives scale 1
// and leaves the height at 2400. After the change the height decides, with scale 2400 / 2016, so
// the width becomes 907.2.
TEST(Scaler, ChangingTheReferenceResolutionResizesTheCanvas) {
  uitest::CanvasFixture f({1080.f, 2400.f});
  auto& scaler = f.root->sceneObject().addComponent<ui::CanvasScaler>();
  scaler.setReferenceResolution({1080.f, 1920.f});
  EXPECT_NEAR(f.canvas->size().y, 2400.f, 1e-2f);
  scaler.setReferenceResolution({1080.f, 2016.f});
  scaler.setMatchWidthOrHeight(1.f);
  EXPECT_NEAR(f.canvas->size().y, 2016.f, 1e-2f);
  EXPECT_NEAR(f.canvas->size().x, 1080.f * 2016.f / 2400.f, 1e-2f);
}

// The panel's pivot is its centre, so scaling by 2 grows it evenly around (600, 500) to 400 x 200,
// and the quarter turn then swaps width and height around the same point.
TEST(ScreenSpace, ScaleAndRotationApplyAroundThePivot) {
  uitest::CanvasFixture f({1000.f, 1000.f});
  auto& panel = f.add("Panel", nullptr, {200, 100}, {100, 0});  // pivot at screen (600, 500)
  panel.setLocalScale({2.f, 2.f, 1.f});
  expectRect(panel.screenRect(), {400, 400, 400, 200}, "scaled");
  // Replaces only the rotation; the scale set before stays in force.
  panel.setLocalRotation(glm::angleAxis(glm::radians(90.f), math::Vec3(0, 0, 1)));
  expectRect(panel.screenRect(), {500, 300, 200, 400}, "scaled and turned");
  // Corners run lower left, upper left, upper right, lower right of the local rect.
  const auto corners = panel.worldCorners();
  EXPECT_NEAR(corners[0].x, 700.f, 1e-3f);  // local (-100, -50) turned a quarter: (50, -100) * 2
  EXPECT_NEAR(corners[0].y, 300.f, 1e-3f);

  // A child inherits both; screenToLocal inverts the chain.
  auto& child = f.add("Child", &panel, {20, 20}, {50, 0});
  // The child's offset (50, 0) doubles to (100, 0) and turns into (0, 100), which added to the
  // panel's pivot gives (600, 600).
  EXPECT_NEAR(child.screenPosition().x, 600.f, 1e-3f);
  EXPECT_NEAR(child.screenPosition().y, 600.f, 1e-3f);
  // The point is (0, 20) pixels from the child's pivot; turned back and halved, that is (10, 0),
  // the middle of the child's right edge.
  const auto local = child.screenToLocal({600.f, 620.f});
  ASSERT_TRUE(local.has_value());
  EXPECT_NEAR(local->x, 10.f, 1e-3f);
  EXPECT_NEAR(local->y, 0.f, 1e-3f);
  // The child's half size of 10 covers 20 pixels, so its edge is at y = 620. The two points lie
  // one pixel to either side, which keeps rounding on the edge itself out of the test.
  EXPECT_TRUE(child.containsScreenPoint({600.f, 619.f}));
  EXPECT_FALSE(child.containsScreenPoint({600.f, 621.f}));
}

// The setter has to undo both the canvas scale and the parent's own scale. Undoing only the canvas
// scale would give (50, -50), and undoing only the parent's (200, -200).
TEST(ScreenSpace, SetScreenPositionMovesTheAnchoredPosition) {
  uitest::CanvasFixture f({1000.f, 1000.f});
  auto& scaler = f.root->sceneObject().addComponent<ui::CanvasScaler>();
  scaler.setReferenceResolution({500.f, 500.f});  // scale 2
  auto& parent = f.add("Parent", nullptr, {100, 100}, {50, 0});
  parent.setLocalScale({0.5f, 0.5f, 1.f});
  auto& child = f.add("Child", &parent, {10, 10});
  child.setScreenPosition({700.f, 400.f});
  EXPECT_NEAR(child.screenPosition().x, 700.f, 1e-3f);
  EXPECT_NEAR(child.screenPosition().y, 400.f, 1e-3f);
  // Parent pivot at screen (600, 500); one child unit is 2 * 0.5 = 1 pixel.
  EXPECT_NEAR(child.anchoredPosition().x, 100.f, 1e-3f);
  EXPECT_NEAR(child.anchoredPosition().y, -100.f, 1e-3f);
}

// The tested point is each rect's own centre, so only the lost area can make it miss. A quarter
// turn about y leaves no width on screen, and a zero scale cannot be inverted to map the point
// back.
TEST(ScreenSpace, EdgeOnOrCollapsedRectsTakeNoPoint) {
  uitest::CanvasFixture f;
  auto& a = f.add("EdgeOn", nullptr, {100, 100});
  a.setLocalRotation(glm::angleAxis(glm::radians(90.f), math::Vec3(0, 1, 0)));
  EXPECT_FALSE(a.containsScreenPoint({500.f, 500.f}));
  auto& b = f.add("Collapsed", nullptr, {100, 100});
  b.setLocalScale({0.f, 0.f, 1.f});
  EXPECT_FALSE(b.containsScreenPoint({500.f, 500.f}));
}

TEST(RectTransformApi, SetSizeKeepsAnchorsAndRootFillsTheScreen) {
  uitest::CanvasFixture f({800.f, 600.f});
  auto& r = f.add("R", nullptr, {0, 0});
  r.setAnchors({0.f, 0.f}, {0.5f, 1.f});
  // setSize works out the size delta from the current anchors, so they are set first. The anchors
  // span 400 x 600 of the 800 x 600 canvas, hence 300 - 400 = -100 and 100 - 600 = -500.
  r.setSize({300.f, 100.f});
  EXPECT_NEAR(r.size().x, 300.f, 1e-3f);
  EXPECT_NEAR(r.size().y, 100.f, 1e-3f);
  EXPECT_NEAR(r.sizeDelta().x, -100.f, 1e-3f);
  EXPECT_NEAR(r.sizeDelta().y, -500.f, 1e-3f);
  // The canvas root ignores its own anchors and size.
  f.root->setSizeDelta({5.f, 5.f});
  expectRect(f.root->screenRect(), {0, 0, 800, 600}, "root");
  EXPECT_EQ(r.rootCanvas(), f.canvas);
}

}  // namespace

// Draw list (order, canvas-group alpha, masks), images, labels on a canvas, layout groups,
// the scroll view and the tween shortcuts.
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tweens.h"
#include "platform/ui/world_text.h"
#include "ui_fixture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using math::Vec2;

// The default of 100 pixels per unit matches the canvas's reference value, so a 200 x 100 sprite
// has a native size of 200 x 100 canvas units. Tests pass another density only to see the size
// scale.
std::shared_ptr<ui::Sprite> makeSprite(std::string name, Vec2 size, float pixelsPerUnit = 100.f) {
  auto s = std::make_shared<ui::Sprite>();
  s->name = std::move(name);
  s->size = size;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

// Keeps the order and any duplicates of the draw list, so comparing the result checks the drawing
// order as well as which graphics are present. It reads through each item's graphic pointer, so
// call it while the scene is alive.
std::vector<std::string> names(const std::vector<ui::DrawItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.graphic->sceneObject().name());
  return out;
}

// A parent is listed before its children, and a whole subtree before the next sibling: A, then A1
// and A2, then B.
TEST(DrawList, DepthFirstInSiblingOrderSkippingWhatIsOff) {
  uitest::CanvasFixture f;
  auto& a = f.addImage("A", nullptr, {10, 10});
  f.addImage("A1", a.rectTransform(), {10, 10});
  auto& a2 = f.addImage("A2", a.rectTransform(), {10, 10});
  f.addImage("B", nullptr, {10, 10});
  auto& hidden = f.addImage("Hidden", nullptr, {10, 10});
  auto& off = f.addImage("Off", nullptr, {10, 10});
  // Two different switches: the first turns off the object, the second only the image component on
  // an object that stays active.
  hidden.sceneObject().setActive(false);
  off.setEnabled(false);
  f.addImage("UnderOff", off.rectTransform(), {10, 10});  // an object with a disabled graphic still has children
  EXPECT_EQ(names(ui::buildDrawList(f.scene)), (std::vector<std::string>{"A", "A1", "A2", "B", "UnderOff"}));
  // Reordering happens among A's children only, so A1 and A2 swap while A still comes before both
  // and B after them.
  a2.sceneObject().setAsFirstSibling();
  EXPECT_EQ(names(ui::buildDrawList(f.scene)), (std::vector<std::string>{"A", "A2", "A1", "B", "UnderOff"}));
}

// One row of the alpha table. `setup` gets both groups as freshly added, so a row changes only
// what it is about and relies on the defaults for the rest.
struct AlphaCase {
  const char* name;
  std::function<void(ui::CanvasGroup& outer, ui::CanvasGroup& inner)> setup;
  float alpha;  // of the innermost image, whose own alpha is 0.8
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure in place
// of raw bytes. It has to stay in the same namespace as the struct.
void PrintTo(const AlphaCase& c, std::ostream* os) { *os << c.name; }

class GroupAlpha : public ::testing::TestWithParam<AlphaCase> {};

// Nests an image in two groups and checks the combined alpha twice: in the draw item and through
// groupStateOf.
TEST_P(GroupAlpha, MultipliesDownTheTree) {
  uitest::CanvasFixture f;
  auto& outer = f.add("Outer", nullptr, {100, 100});
  auto& inner = f.add("Inner", &outer, {100, 100});
  auto& image = f.addImage("Image", &inner, {10, 10});
  // Three different colour values below make a wrongly scaled channel visible: with the outer
  // group at a half, a multiplied green would be 0.25, not 0.5.
  image.setColor({1.f, 0.5f, 0.25f, 0.8f});
  auto& g1 = outer.sceneObject().addComponent<ui::CanvasGroup>();
  auto& g2 = inner.sceneObject().addComponent<ui::CanvasGroup>();
  GetParam().setup(g1, g2);
  const auto items = ui::buildDrawList(f.scene);
  // The groups' objects carry no graphic, so they add no items and the image is at index 0.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].color.a, GetParam().alpha, 1e-6f) << GetParam().name;
  EXPECT_FLOAT_EQ(items[0].color.g, 0.5f);  // colour channels are untouched
  // groupStateOf gives the groups' product without the image's own alpha, so the 0.8 is multiplied
  // in here before comparing.
  EXPECT_NEAR(ui::groupStateOf(image.sceneObject()).alpha * 0.8f, GetParam().alpha, 1e-6f) << GetParam().name;
}

// Expected values are 0.8 times the group alphas that count: both half gives 0.8 * 0.5 * 0.5 =
// 0.2, while an inner group that ignores its parents gives 0.8 * 0.5 = 0.4. Rows are named by
// index because the descriptions contain spaces, which GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupAlpha,
    ::testing::Values(
        AlphaCase{"opaque groups", [](auto&, auto&) {}, 0.8f},
        AlphaCase{"outer half", [](auto& o, auto&) { o.setAlpha(0.5f); }, 0.4f},
        AlphaCase{"both half", [](auto& o, auto& i) { o.setAlpha(0.5f), i.setAlpha(0.5f); }, 0.2f},
        AlphaCase{"inner ignores the outer",
                  [](auto& o, auto& i) { o.setAlpha(0.5f), i.setAlpha(0.5f), i.setIgnoreParentGroups(true); }, 0.4f},
        AlphaCase{"disabled outer", [](auto& o, auto&) { o.setAlpha(0.f), o.setEnabled(false); }, 0.8f},
        AlphaCase{"clamped above one", [](auto& o, auto&) { o.setAlpha(3.f); }, 0.8f},
        AlphaCase{"zero", [](auto&, auto& i) { i.setAlpha(0.f); }, 0.f},
        AlphaCase{"not a number keeps the last value",
                  [](auto& o, auto&) { o.setAlpha(0.5f), o.setAlpha(std::nanf("")); }, 0.4f}),
    [](const ::testing::TestParamInfo<AlphaCase>& testInfo) { return std::to_string(testInfo.index); });

TEST(DrawList, ItemsCarryScreenCornersSpritesAndClips) {
  uitest::CanvasFixture f({1000.f, 1000.f});
  auto& scaler = f.root->sceneObject().addComponent<ui::CanvasScaler>();
  // The screen is twice the reference size on both axes, so the scale is 2 whichever axis the
  // scaler goes by.
  scaler.setReferenceResolution({500.f, 500.f});  // scale 2
  auto& mask = f.add("Mask", nullptr, {100, 100});
  mask.sceneObject().addComponent<ui::RectMask>();
  auto& image = f.addImage("Image", &mask, {50, 20}, {10, 0});
  auto sprite = makeSprite("Logo", {50, 20});
  image.setSprite(sprite);
  const auto items = ui::buildDrawList(f.scene);
  ASSERT_EQ(items.size(), 1u);
  const auto& it = items[0];
  EXPECT_EQ(it.kind, ui::DrawKind::Image);
  EXPECT_EQ(it.sprite, sprite);
  // Corner 0 is the lower left and corner 2 lies on the right side. The image's centre is 10 units
  // right of the canvas centre and its half width is 25, so its edges fall at 500 + 2 * -15 = 470
  // and 500 + 2 * 35 = 570 pixels.
  EXPECT_FLOAT_EQ(it.corners[0].x, 500.f + 2.f * (10.f - 25.f));
  EXPECT_FLOAT_EQ(it.corners[0].y, 500.f - 20.f);
  EXPECT_FLOAT_EQ(it.corners[2].x, 500.f + 2.f * (10.f + 25.f));
  ASSERT_TRUE(it.clip.has_value());
  // The clip is the mask's rect in screen pixels: 100 units wide at scale 2 is 200 pixels, centred
  // on 500, so it starts at 400.
  EXPECT_FLOAT_EQ(it.clip->x, 400.f);
  EXPECT_FLOAT_EQ(it.clip->width, 200.f);
}

TEST(Images, NativeSizeAndPreservedAspect) {
  uitest::CanvasFixture f;
  auto& image = f.addImage("Image", nullptr, {0, 0});
  // Stretched anchors with a zero size delta make the size 0.6 of the 1000-unit canvas, which
  // gives the 600 expected while there is no sprite.
  image.rectTransform()->setAnchors({0.2f, 0.2f}, {0.8f, 0.8f});
  image.setNativeSize();  // no sprite: nothing changes
  EXPECT_FLOAT_EQ(image.rectTransform()->size().x, 600.f);

  image.setSprite(makeSprite("Wide", {200, 100}));
  image.setNativeSize();
  // Taking the native size collapses the anchors to one point. With stretched anchors the parent's
  // size would be added to the size delta and the result would not be the sprite's.
  EXPECT_EQ(image.rectTransform()->anchorMax(), image.rectTransform()->anchorMin());
  EXPECT_FLOAT_EQ(image.rectTransform()->size().x, 200.f);
  EXPECT_FLOAT_EQ(image.rectTransform()->size().y, 100.f);

  // A sprite of 200 pixels per unit on a canvas of 100 reference pixels per unit is half size.
  image.setSprite(makeSprite("Dense", {200, 100}, 200.f));
  // 200 pixels / 200 pixels per unit * 100 reference pixels per unit = 100 canvas units.
  image.setNativeSize();
  EXPECT_FLOAT_EQ(image.rectTransform()->size().x, 100.f);

  // The anchors are already a single point here, so this size delta is the full size: a square box
  // for a 2:1 sprite.
  image.rectTransform()->setSizeDelta({100, 100});
  image.setSprite(makeSprite("Wide", {200, 100}));
  image.setPreserveAspect(true);
  // The sprite fills the width of 100 and needs a height of 50. The other 50 units are shared out
  // by the centre pivot, so the picture runs from -25 to 25 in a box from -50 to 50.
  const auto r = image.drawRect();
  EXPECT_FLOAT_EQ(r.x, -50.f);
  EXPECT_FLOAT_EQ(r.y, -25.f);
  EXPECT_FLOAT_EQ(r.width, 100.f);
  EXPECT_FLOAT_EQ(r.height, 50.f);
  image.rectTransform()->setPivot({0.f, 0.f});  // the spare room goes by the pivot
  // With the pivot at the bottom left the box starts at 0, and all the spare height goes above the
  // picture.
  EXPECT_FLOAT_EQ(image.drawRect().y, 0.f);

  auto& raw = f.add("Raw", nullptr, {1, 1}).sceneObject().addComponent<ui::RawImage>();
  auto photo = std::make_shared<ui::Texture>();
  photo->name = "Photo";
  photo->width = 640;
  photo->height = 480;
  raw.setTexture(photo);
  raw.setUvRect({0.f, 0.f, 0.5f, 1.f});
  raw.setNativeSize();
  // A raw image's native size counts just the part of the texture its UV rect shows: 640 * 0.5 =
  // 320 wide and 480 * 1 = 480 high.
  EXPECT_FLOAT_EQ(raw.rectTransform()->size().x, 320.f);
  EXPECT_FLOAT_EQ(raw.rectTransform()->size().y, 480.f);
}

struct FillCase {
  const char* name;
  ui::Image::FillMethod method;
  // The end the fill grows from: 0 is left or bottom, 1 is right or top.
  int origin;
  float amount;
  math::Rect drawRect;  // of a 200 x 100 image centred on its pivot
  // The part of the sprite that is shown, in shares of its width and height from 0 to 1.
  math::Rect fraction;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fill : public ::testing::TestWithParam<FillCase> {};

// The rect and the sprite must be cut by the same share at the same end. If only the rect were
// cut, the whole picture would be squeezed into the smaller area instead of being cropped.
TEST_P(Fill, LinearFillsCutTheRectAndTheSprite) {
  const auto& c = GetParam();
  uitest::CanvasFixture f;
  auto& image = f.addImage("Bar", nullptr, {200, 100});
  image.setSprite(makeSprite("Bar", {20, 10}));
  image.setType(ui::Image::Type::Filled);
  image.setFillMethod(c.method);
  image.setFillOrigin(c.origin);
  image.setFillAmount(c.amount);
  const auto items = ui::buildDrawList(f.scene);
  ASSERT_EQ(items.size(), 1u);
  // Both rects go through the same four checks: the drawn one in canvas units and the sprite's in
  // fractions.
  for (const auto& [got, want] :
       {std::pair{items[0].drawRect, c.drawRect}, std::pair{items[0].spriteFraction, c.fraction}}) {
    EXPECT_FLOAT_EQ(got.x, want.x) << c.name;
    EXPECT_FLOAT_EQ(got.y, want.y) << c.name;
    EXPECT_FLOAT_EQ(got.width, want.width) << c.name;
    EXPECT_FLOAT_EQ(got.height, want.height) << c.name;
  }
  EXPECT_FLOAT_EQ(items[0].rect.width, 200.f) << c.name;  // hits still use the whole rect
  EXPECT_FLOAT_EQ(items[0].fillAmount, std::clamp(c.amount, 0.f, 1.f)) << c.name;
}

using M = ui::Image::FillMethod;
// A quarter fill from the right of a 200-wide image is 50 wide, starts at 100 - 50 = 50 and shows
// the sprite from 0.75 on. The radial row leaves both rects whole; its 0.3 reaches the renderer
// only through the item's fillAmount.
INSTANTIATE_TEST_SUITE_P(
    Table, Fill,
    ::testing::Values(
        FillCase{"horizontal from the left", M::Horizontal, 0, 0.25f, {-100, -50, 50, 100}, {0, 0, 0.25f, 1}},
        FillCase{"horizontal from the right", M::Horizontal, 1, 0.25f, {50, -50, 50, 100}, {0.75f, 0, 0.25f, 1}},
        FillCase{"vertical from the bottom", M::Vertical, 0, 0.5f, {-100, -50, 200, 50}, {0, 0, 1, 0.5f}},
        FillCase{"vertical from the top", M::Vertical, 1, 0.5f, {-100, 0, 200, 50}, {0, 0.5f, 1, 0.5f}},
        FillCase{"amount clamped", M::Horizontal, 0, 1.5f, {-100, -50, 200, 100}, {0, 0, 1, 1}},
        FillCase{"radial is left to the renderer", M::Radial360, 0, 0.3f, {-100, -50, 200, 100}, {0, 0, 1, 1}}),
    [](const ::testing::TestParamInfo<FillCase>& testInfo) { return std::to_string(testInfo.index); });

TEST(Images, RuntimeTexturesHoldPixelsAndCountChanges) {
  auto t = ui::Texture::make("Gradient", 2, 1);
  // Two pixels of four bytes each.
  ASSERT_EQ(t->rgba().size(), 8u);
  EXPECT_EQ(t->at(1, 0), math::Color::clear());
  t->setPixel(1, 0, {1.f, 0.f, 0.f, 1.f});
  t->setPixel(5, 0, {1.f, 1.f, 1.f, 1.f});  // outside: ignored
  t->setPixel(0, -1, {1.f, 1.f, 1.f, 1.f});
  EXPECT_EQ(t->at(1, 0), math::Color(1.f, 0.f, 0.f, 1.f));
  EXPECT_EQ(t->at(0, 0), math::Color::clear());
  EXPECT_EQ(t->at(2, 0), math::Color::clear()) << "outside reads transparent black";
  // Only the one write inside the bounds counts as a change; the two ignored ones leave the
  // revision alone.
  EXPECT_EQ(t->revision, 1u);
  // Sizes below one are raised to one in each direction, so even this texture has a single pixel
  // of four bytes.
  EXPECT_EQ(ui::Texture::make("Empty", 0, -3)->rgba().size(), 4u);

  // A texture built field by field holds no pixels until the first is set.
  ui::Texture built;
  built.width = 3;
  built.height = 2;
  EXPECT_FALSE(built.hasPixels());
  EXPECT_EQ(built.at(1, 1), math::Color::clear());
  // The first write creates the whole buffer, 3 * 2 * 4 = 24 bytes, from the current width and
  // height, with the other pixels clear.
  built.set(2, 1, {0.f, 0.f, 1.f, 1.f});
  ASSERT_EQ(built.rgba().size(), 24u);
  EXPECT_EQ(built.at(2, 1), math::Color(0.f, 0.f, 1.f, 1.f));
  EXPECT_EQ(built.at(0, 0), math::Color::clear());
}

// Pixels are stored as the renderer uploads them: each channel clamped and rounded once to
// 8 bits, so reading back gives the level that is drawn.
TEST(Images, RuntimeTexturePixelsRoundTripThroughEightBits) {
  struct Case {
    float in;
    std::uint8_t stored;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The rows sit on both sides of the rounding points: 0.49 of a level goes down to 0 and 0.51 up
  // to 1, and 0.5 * 255 = 127.5 goes up to 128. Values outside 0 to 1, infinities included, clamp
  // to the nearer end, and NaN becomes 0.
  const Case cases[] = {{0.f, 0},
                        {-0.f, 0},
                        {-0.25f, 0},
                        {-inf, 0},
                        {nan, 0},
                        {0.49f / 255.f, 0},
                        {0.51f / 255.f, 1},
                        {0.5f, 128},
                        {127.49f / 255.f, 127},
                        {254.51f / 255.f, 255},
                        {1.f, 255},
                        {1.5f, 255},
                        {inf, 255}};
  auto t = ui::Texture::make("Levels", 1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.in);
    // The conversion is checked alone first, then through set() and the stored bytes.
    EXPECT_EQ(ui::Texture::toByte(c.in), c.stored);
    t->set(0, 0, {c.in, 1.f - c.in, c.in, c.in});
    EXPECT_EQ(t->rgba()[0], c.stored);
    EXPECT_EQ(t->rgba()[3], c.stored);
    const math::Color back = t->at(0, 0);
    // Exact equality is intended: reading divides the byte by 255, so 0.5 stored as 128 reads back
    // as 128 / 255, not 0.5.
    EXPECT_EQ(back.r, static_cast<float>(c.stored) / 255.f);
    // The level read back is stored again unchanged.
    t->set(0, 0, back);
    EXPECT_EQ(t->rgba()[0], c.stored);
    EXPECT_EQ(t->rgba()[2], c.stored);
  }
  // Every level survives a read and a store.
  for (int level = 0; level < 256; ++level) {
    // Writes the green byte straight into the buffer, so that each of the 256 levels is the
    // starting point of a read and store, without going through the float conversion first.
    t->rgba()[1] = static_cast<std::uint8_t>(level);
    t->set(0, 0, t->at(0, 0));
    ASSERT_EQ(t->rgba()[1], level);
  }
}

// Points are given as 500 + 2 * canvas units, which turns a position relative to the canvas centre
// into screen pixels. At font size 10 each character is 6 units wide, so "Go " takes 18 units and
// "to shop" 42.
TEST(Labels, LinkUnderAScreenPointOnAScaledCanvas) {
  uitest::CanvasFixture f({1000.f, 1000.f});
  f.root->sceneObject().addComponent<ui::CanvasScaler>().setReferenceResolution({500.f, 500.f});  // scale 2
  auto& rt = f.add("Label", nullptr, {300, 50}, {0, 100});  // screen x 200..800, y 650..750
  auto& label = rt.sceneObject().addComponent<ui::Label>();
  label.setFontSize(10.f);
  label.setText("Go <link=\"shop\">to shop</link> now");
  // Canvas units: "Go " spans x -150..-132, the link -132..-90, on the line y 115..125.
  EXPECT_EQ(label.linkIndexAt({500.f + 2.f * -120.f, 500.f + 2.f * 120.f}), 0);
  const auto link = label.linkAt({500.f + 2.f * -100.f, 500.f + 2.f * 118.f});
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->id, "shop");
  EXPECT_EQ(link->text, "to shop");
  EXPECT_FALSE(label.linkAt({500.f + 2.f * -140.f, 500.f + 2.f * 120.f}).has_value());  // beside the link
  EXPECT_FALSE(label.linkAt({500.f + 2.f * -120.f, 500.f + 2.f * 100.f}).has_value());  // below the line

  // Moving the label moves its links with it.
  rt.setAnchoredPosition({100, 100});
  // The link moved 100 units right, to -32..10, so the old point at -120 misses and one at -20
  // hits.
  EXPECT_FALSE(label.linkAt({500.f + 2.f * -120.f, 500.f + 2.f * 120.f}).has_value());
  EXPECT_TRUE(label.linkAt({500.f + 2.f * -20.f, 500.f + 2.f * 120.f}).has_value());
}

TEST(Labels, LayoutFollowsTextSizeAndAutoSizing) {
  uitest::CanvasFixture f;
  auto& rt = f.add("Label", nullptr, {60, 100});
  auto& label = rt.sceneObject().addComponent<ui::Label>();
  label.setText("Hello");
  label.setAutoSize(true);
  label.setFontSizeMin(5.f);
  label.setFontSizeMax(40.f);
  EXPECT_FLOAT_EQ(label.shownFontSize(), 20.f);  // width 3 em fits 60
  // At 120 wide the five characters, 3 em in all, would fit at exactly 40, so width and maximum
  // agree here; lowering the maximum to 30 next shows that it limits the size by itself.
  rt.setSizeDelta({120, 100});
  EXPECT_FLOAT_EQ(label.shownFontSize(), 40.f);  // the maximum
  label.setFontSizeMax(30.f);
  EXPECT_FLOAT_EQ(label.shownFontSize(), 30.f);
  label.setText("Hi");
  // With auto sizing off the set font size applies again, and the minimum and maximum no longer
  // matter.
  label.setAutoSize(false);
  label.setFontSize(10.f);
  label.setColor({1.f, 0.f, 0.f, 1.f});
  const auto& layout = label.layout();
  // Text in a single style makes a single run; the draw item then carries this label's text
  // layout.
  ASSERT_EQ(layout.runs.size(), 1u);
  EXPECT_EQ(layout.runs[0].text, "Hi");
  EXPECT_FLOAT_EQ(layout.runs[0].color.g, 0.f);
  EXPECT_FLOAT_EQ(layout.runs[0].size, 10.f);
  const auto items = ui::buildDrawList(f.scene);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, ui::DrawKind::Label);
  ASSERT_NE(items[0].text, nullptr);
  EXPECT_EQ(items[0].text->runs[0].text, "Hi");
}

TEST(WorldTexts, LayOutInTheirOwnBoxAndRelayoutOnChange) {
  engine::Scene scene;
  auto& text = scene.create("Score").addComponent<ui::WorldText>();
  text.setSize({6.f, 2.f});  // local box (-3, -1) to (3, 1)
  text.setFontSize(1.f);
  text.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  text.setText("<color=#00FF00>12</color>");
  // This pointer is used only until the text changes; the later checks call layout() again to get
  // the new result.
  const auto* first = &text.layout();
  ASSERT_EQ(first->glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(first->glyphs[0].box.x, -0.6f);  // two 0.6-wide characters centred on 0
  EXPECT_FLOAT_EQ(first->runs[0].color.g, 1.f);
  text.setText("123");
  EXPECT_EQ(text.layout().glyphs.size(), 3u);
  text.setPivot({0.f, 0.f});  // box (0, 0) to (6, 2)
  // Three characters are 1.8 wide and centred on 3, the middle of the moved box, so the first
  // starts at 3 - 0.9.
  EXPECT_FLOAT_EQ(text.layout().glyphs[0].box.x, 3.f - 0.9f);
}

// A vertical strip: a top spacer, the content and a bottom spacer, as a safe-area canvas
// lays out its screen.
TEST(Layout, VerticalGroupGivesSpacersTheirHeightAndTheRestToTheFlexibleContent) {
  uitest::CanvasFixture f({1000.f, 1000.f});
  auto& group = f.root->sceneObject().addComponent<ui::VerticalLayoutGroup>();
  group.childControlWidth = group.childControlHeight = true;
  // With forced expansion on, the spacers could take a share of the spare height too. Off, all of
  // it goes to the child with a flexible height.
  group.childForceExpandHeight = false;
  auto& top = f.add("Top", nullptr, {5, 5});
  top.sceneObject().addComponent<ui::LayoutElement>().preferredHeight = 50.f;
  auto& content = f.add("Content", nullptr, {5, 5});
  content.sceneObject().addComponent<ui::LayoutElement>().flexibleHeight = 1.f;
  auto& bottom = f.add("Bottom", nullptr, {5, 5});
  auto& bottomElement = bottom.sceneObject().addComponent<ui::LayoutElement>();
  bottomElement.preferredHeight = 30.f;
  auto& ignored = f.add("Ignored", nullptr, {7, 7});
  ignored.sceneObject().addComponent<ui::LayoutElement>().ignoreLayout = true;

  // Screen y grows upwards and the first child goes to the top: Top covers 950..1000, Bottom
  // 0..30, and Content the 1000 - 50 - 30 = 920 between them.
  f.canvas->updateLayout();
  auto screen = [](ui::RectTransform& r) { return r.screenRect(); };
  EXPECT_FLOAT_EQ(screen(top).y, 950.f);
  EXPECT_FLOAT_EQ(screen(top).height, 50.f);
  EXPECT_FLOAT_EQ(screen(top).width, 1000.f);
  EXPECT_FLOAT_EQ(screen(content).y, 30.f);
  EXPECT_FLOAT_EQ(screen(content).height, 920.f);
  EXPECT_FLOAT_EQ(screen(bottom).y, 0.f);
  EXPECT_FLOAT_EQ(screen(bottom).height, 30.f);
  EXPECT_FLOAT_EQ(ignored.size().x, 7.f);

  // No updateLayout() follows this change: building the draw list has to pick it up, leaving 1000
  // - 50 - 100 = 850 for the content.
  bottomElement.preferredHeight = 100.f;
  (void)ui::buildDrawList(f.scene);  // layouts run before every draw list
  EXPECT_FLOAT_EQ(screen(content).height, 850.f);
}

struct RowCase {
  const char* name;
  float width;  // of the group
  ui::ChildAlignment alignment;
  bool control;
  std::vector<float> x, w;  // children's left edges (group space from its left) and widths
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class Row : public ::testing::TestWithParam<RowCase> {};

// Lays out two children in a row of varying width. Padding and spacing take 25 units, so the
// children share the group's width less 25.
TEST_P(Row, HorizontalGroupSharesWidth) {
  const auto& c = GetParam();
  uitest::CanvasFixture f({1000.f, 1000.f});
  auto& row = f.add("Row", nullptr, {c.width, 100});
  auto& g = row.sceneObject().addComponent<ui::HorizontalLayoutGroup>();
  // The first two values are the left and right padding, the last two the vertical pair.
  g.padding = {10.f, 10.f, 0.f, 0.f};
  g.spacing = 5.f;
  g.childAlignment = c.alignment;
  g.childControlWidth = c.control;
  g.childForceExpandWidth = false;
  // Children: min 20 / preferred 50, min 20 / preferred 50 / flexible 1.
  std::vector<ui::RectTransform*> kids;
  for (int i = 0; i < 2; ++i) {
    auto& k = f.add("Kid" + std::to_string(i), &row, {40, 40});
    auto& e = k.sceneObject().addComponent<ui::LayoutElement>();
    e.minWidth = 20.f;
    e.preferredWidth = 50.f;
    if (i == 1) e.flexibleWidth = 1.f;
    kids.push_back(&k);
  }
  f.canvas->updateLayout();
  // The row is centred on the canvas, so its left edge moves with its width; subtracting it gives
  // positions that can be compared with the table.
  const float left = row.screenRect().x;
  for (size_t i = 0; i < kids.size(); ++i) {
    EXPECT_NEAR(kids[i]->screenRect().x - left, c.x[i], 1e-3f) << c.name << " child " << i;
    EXPECT_NEAR(kids[i]->screenRect().width, c.w[i], 1e-3f) << c.name << " child " << i;
  }
}

// At 200 wide, 175 is left: 50 for the first child, and 50 plus the spare 75 for the flexible one.
// At 95, 70 is left, 30 above the minimums of 20 each, so both reach 35. At 50 the children keep
// their minimums and overflow. Uncontrolled children take 40 + 5 + 40 = 85, so centred they start
// at 10 + (180 - 85) / 2 = 57.5 and right-aligned at 190 - 85 = 105.
INSTANTIATE_TEST_SUITE_P(
    Table, Row,
    ::testing::Values(
        RowCase{
            "room for preferred, rest to the flexible", 200, ui::ChildAlignment::UpperLeft, true, {10, 65}, {50, 125}},
        RowCase{"between min and preferred", 95, ui::ChildAlignment::UpperLeft, true, {10, 50}, {35, 35}},
        RowCase{"below min", 50, ui::ChildAlignment::UpperLeft, true, {10, 35}, {20, 20}},
        RowCase{"uncontrolled keep their size, centred",
                200,
                ui::ChildAlignment::MiddleCenter,
                false,
                {57.5f, 102.5f},
                {40, 40}},
        RowCase{"uncontrolled, right", 200, ui::ChildAlignment::LowerRight, false, {105, 150}, {40, 40}}),
    [](const ::testing::TestParamInfo<RowCase>& testInfo) { return std::to_string(testInfo.index); });

TEST(Layout, ContentSizeFitterTakesTheGroupsPreferredSize) {
  uitest::CanvasFixture f;
  auto& list = f.add("List", nullptr, {200, 10});
  list.setPivot({0.5f, 1.f});
  auto& g = list.sceneObject().addComponent<ui::VerticalLayoutGroup>();
  g.spacing = 10.f;
  g.padding = {0.f, 0.f, 5.f, 5.f};
  g.childControlHeight = true;
  list.sceneObject().addComponent<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::Fit::PreferredSize;
  for (int i = 0; i < 3; ++i) {
    // Items start only 1 unit high, so the expected total of 150 can come only from their
    // preferred heights.
    auto& item = f.add("Item", &list, {200, 1});
    item.sceneObject().addComponent<ui::LayoutElement>().preferredHeight = 40.f;
  }
  f.canvas->updateLayout();
  EXPECT_FLOAT_EQ(list.size().y, 5.f + 3 * 40.f + 2 * 10.f + 5.f);
}

// A viewport 200 x 400 with a content 200 x 1000 pinned at its top.
struct ScrollFixture : uitest::CanvasFixture {
  // These point to objects and components in the base fixture's scene and are set by the
  // constructor, so they hold only while the fixture lives.
  ui::RectTransform* viewport = nullptr;
  ui::RectTransform* content = nullptr;
  ui::ScrollRect* scroll = nullptr;
  ui::EventSystem* events = nullptr;

  ScrollFixture() {
    events = &scene.create("EventSystem").addComponent<ui::EventSystem>();
    viewport = &add("Viewport", nullptr, {200, 400});  // screen x 400..600, y 300..700
    viewport->sceneObject().addComponent<ui::Image>();
    viewport->sceneObject().addComponent<ui::RectMask>();
    scroll = &viewport->sceneObject().addComponent<ui::ScrollRect>();
    content = &add("Content", viewport, {200, 1000});
    // Stretches the content across the viewport's top edge. The anchors change what the size delta
    // means, so size and position are set again afterwards: a width delta of 0 now means the
    // viewport's full 200, and the top pivot at position 0 puts the content's top at 700.
    content->setAnchors({0.f, 1.f}, {1.f, 1.f});
    content->setPivot({0.5f, 1.f});
    content->setSizeDelta({0.f, 1000.f});
    content->setAnchoredPosition({0.f, 0.f});
    scroll->setContent(content);
    scroll->setHorizontal(false);
    // With no threshold the first small move already starts a drag, so almost the whole pointer
    // travel becomes scrolling.
    events->setDragThreshold(0.f);
  }
  float contentTop() const { return content->screenRect().yMax(); }
  // Press at `from`, start moving at once (the drag begins where the pointer is when it
  // passes the threshold), go to `to` and release there.
  void drag(Vec2 from, Vec2 to) {
    // One ten-thousandth of the way: enough to start the drag, yet a travel of 150 loses only
    // 0.015, which is why tests compare with a small tolerance.
    const Vec2 nudge = (to - from) * 1e-4f;
    events->process({0, from, true});
    events->process({0, from + nudge, true});
    events->process({0, to, true});
    events->process({0, to, false});
  }
};

TEST(ScrollView, DragMovesTheContentWithinItsLimits) {
  ScrollFixture s;
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 1.f);  // at the top
  s.drag({500.f, 400.f}, {530.f, 550.f});                        // up by 150, sideways by 30
  // The top rises from 700 to 850. The content is 600 taller than the viewport, so the normalized
  // position falls by 150 / 600 to 0.75.
  EXPECT_NEAR(s.contentTop(), 850.f, 0.05f);
  EXPECT_FLOAT_EQ(s.content->screenRect().x, 400.f);  // horizontal scrolling is off
  EXPECT_NEAR(s.scroll->verticalNormalizedPosition(), 1.f - 150.f / 600.f, 1e-4f);
  s.drag({500.f, 400.f}, {500.f, 690.f});  // past the end: held at the bottom
  // Two drags are needed: the first takes the top only from 850 to 1140, and the limit is 1300,
  // where the content's bottom meets the viewport's at 300. The way back takes two drags for the
  // same reason.
  s.drag({500.f, 310.f}, {500.f, 690.f});
  EXPECT_FLOAT_EQ(s.content->screenRect().y, 300.f);
  EXPECT_FLOAT_EQ(s.scroll->verticalNormalizedPosition(), 0.f);
  s.drag({500.f, 690.f}, {500.f, 310.f});  // and back past the start: held at the top
  s.drag({500.f, 690.f}, {500.f, 310.f});
  EXPECT_FLOAT_EQ(s.contentTop(), 700.f);
  EXPECT_FALSE(s.scroll->isDragging());
}

TEST(ScrollView, NormalizedPositionIsClampedAndSmallContentRestsByItsPivot) {
  ScrollFixture s;
  s.scroll->setVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(s.contentTop(), 1000.f);  // 300 of the 600 spare units scrolled
  // Clamped to 0, the bottom end, so the content's lower edge rests on the viewport's.
  s.scroll->setVerticalNormalizedPosition(-2.f);
  EXPECT_FLOAT_EQ(s.content->screenRect().y, 300.f);
  // Content of 100 in a viewport of 400 has nothing to scroll. The pivot then decides where it
  // rests, so both the odd offset set here and the later drag end at the top.
  s.content->setSizeDelta({0.f, 100.f});
  s.content->setAnchoredPosition({0.f, -123.f});
  s.scroll->clampContent();
  EXPECT_FLOAT_EQ(s.contentTop(), 700.f);  // pinned at the top by its pivot
  s.drag({500.f, 400.f}, {500.f, 600.f});
  EXPECT_FLOAT_EQ(s.contentTop(), 700.f);
}

TEST(ScrollView, DraggingAListDoesNotClickTheButtonUnderTheFinger) {
  ScrollFixture s;
  // A real threshold is needed here, since it is what tells a tap from a scroll.
  s.events->setDragThreshold(10.f);
  auto& item = s.add("Item", s.content, {200, 100});
  item.setAnchors({0.5f, 1.f}, {0.5f, 1.f});
  item.setAnchoredPosition({0.f, -50.f});  // the top 100 units of the content
  item.sceneObject().addComponent<ui::Image>();
  auto& button = item.sceneObject().addComponent<ui::Button>();
  int clicks = 0;
  button.onClick().add([&] { ++clicks; });
  s.drag({500.f, 650.f}, {500.f, 651.f});  // a tap that hardly moves
  EXPECT_EQ(clicks, 1);
  // A scroll: the drag begins at 665, past the threshold, and follows the finger from there.
  for (float y : {650.f, 665.f, 695.f}) s.events->process({0, {500.f, y}, true});
  s.events->process({0, {500.f, 695.f}, false});
  // The button scrolled along to 630..730 and is still under the pointer at the release, so it is
  // the drag, not a miss, that keeps the count at 1.
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(s.contentTop(), 730.f);
}

TEST(Tweens, ShortcutsDriveTheirPropertyAndTargetTheComponent) {
  tween::Manager m;
  uitest::CanvasFixture f;
  auto& rt = f.add("Panel", nullptr, {100, 100});
  auto& group = rt.sceneObject().addComponent<ui::CanvasGroup>();
  auto& image = rt.sceneObject().addComponent<ui::Image>();
  image.setColor({1.f, 0.f, 0.f, 1.f});

  // Every tween is linear and lasts one second, so after half a second each property is midway
  // between its starting value and its target. A local manager lets the test step the time itself.
  ui::tweenAnchoredPosition(rt, {100.f, 50.f}, 1.f, m).setEase(tween::Ease::Linear);
  ui::tweenAnchorMinX(rt, 0.f, 1.f, m).setEase(tween::Ease::Linear);
  ui::tweenSizeDelta(rt, {200.f, 300.f}, 1.f, m).setEase(tween::Ease::Linear);
  ui::tweenLocalScale(rt, {0.f, 0.f, 1.f}, 1.f, m).setEase(tween::Ease::Linear);
  ui::tweenAlpha(group, 0.f, 1.f, m).setEase(tween::Ease::Linear);
  ui::tweenColor(image, {0.f, 0.f, 1.f, 1.f}, 1.f, m).setEase(tween::Ease::Linear);
  m.update(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 50.f);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().y, 25.f);
  EXPECT_FLOAT_EQ(rt.anchorMin().x, 0.25f);
  EXPECT_FLOAT_EQ(rt.anchorMin().y, 0.5f);  // the other coordinate stays
  EXPECT_FLOAT_EQ(rt.sizeDelta().y, 200.f);
  EXPECT_FLOAT_EQ(rt.localScale().x, 0.5f);
  EXPECT_FLOAT_EQ(group.alpha(), 0.5f);
  EXPECT_FLOAT_EQ(image.color().r, 0.5f);
  EXPECT_FLOAT_EQ(image.color().b, 0.5f);

  EXPECT_TRUE(m.isTweening(&rt));
  EXPECT_TRUE(m.isTweening(&group));
  EXPECT_TRUE(m.isTweening(&image));
  // The four tweens on the transform (position, anchor, size and scale) go together. The group and
  // the image are targets of their own, so their tweens run on and the group's alpha still reaches
  // 0.
  EXPECT_EQ(m.kill(&rt), 4);
  m.update(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(rt.anchoredPosition().x, 50.f);  // killed: stays where it was
  EXPECT_FLOAT_EQ(group.alpha(), 0.f);
}

TEST(Tweens, FillAmount) {
  tween::Manager m;
  uitest::CanvasFixture f;
  auto& image = f.addImage("Bar", nullptr, {100, 10});
  image.setType(ui::Image::Type::Filled);
  image.setFillAmount(0.f);
  ui::tweenFillAmount(image, 0.8f, 0.15f, m).setEase(tween::Ease::Linear);
  // Half of the 0.15 seconds gives half of 0.8. The next step goes far past the end, and the value
  // must stop at the target.
  m.update(0.075f, 0.075f);
  EXPECT_NEAR(image.fillAmount(), 0.4f, 1e-5f);
  m.update(1.f, 1.f);
  EXPECT_FLOAT_EQ(image.fillAmount(), 0.8f);
}

TEST(Tweens, AlphaKeepsTheColourAndADestroyedTargetIsLeftAlone) {
  // Declared before the engine, so the manager is destroyed after it and outlives the tweened
  // objects in its scene.
  tween::Manager m;
  engine::Engine eng;
  auto& root = ui::createUiObject(eng.scene(), "Canvas", nullptr);
  root.sceneObject().addComponent<ui::Canvas>();
  auto& panel = ui::createUiObject(eng.scene(), "Panel", &root.sceneObject());
  auto& image = panel.sceneObject().addComponent<ui::Image>();
  image.setColor({0.2f, 0.4f, 0.6f, 0.f});
  ui::tweenAlpha(image, 1.f, 1.f, m).setEase(tween::Ease::Linear);
  ui::tweenLocalRotation(panel, glm::angleAxis(glm::radians(90.f), math::Vec3(0, 0, 1)), 1.f, m);
  m.update(0.25f, 0.25f);
  EXPECT_FLOAT_EQ(image.color().a, 0.25f);
  EXPECT_FLOAT_EQ(image.color().g, 0.4f);
  engine::destroy(&panel.sceneObject());
  // Runs a frame after the destroy call, so the object is gone before the tweens are updated
  // again.
  eng.frame();
  m.update(0.5f, 0.5f);  // the tweens run on without their object
  m.update(1.f, 1.f);
  // 1.75 seconds have passed for tweens of one second, so both must have ended and left the
  // manager, even with their target gone.
  EXPECT_EQ(m.activeCount(), 0u);
}

}  // namespace

// Hit testing and pointer-event routing: topmost target, transparent and non-target
// graphics, canvas groups, inactive objects, bubbling, clicks, drags, enter and exit.
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_view.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Records every pointer event it gets as "<object>:<event>".
class Recorder : public engine::Behaviour,
                 public ui::IPointerDownHandler,
                 public ui::IPointerUpHandler,
                 public ui::IPointerClickHandler,
                 public ui::IPointerEnterHandler,
                 public ui::IPointerExitHandler {
 public:
  explicit Recorder(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void onPointerDown(ui::PointerEventData&) override { note("down"); }
  void onPointerUp(ui::PointerEventData&) override { note("up"); }
  void onPointerClick(ui::PointerEventData&) override { note("click"); }
  void onPointerEnter(ui::PointerEventData&) override { note("enter"); }
  void onPointerExit(ui::PointerEventData&) override { note("exit"); }

 protected:
  void note(const char* what) { log_->push_back(sceneObject().name() + ":" + what); }
  std::shared_ptr<Log> log_;
};

class DragRecorder : public Recorder,
                     public ui::IBeginDragHandler,
                     public ui::IDragHandler,
                     public ui::IEndDragHandler {
 public:
  using Recorder::Recorder;
  void onBeginDrag(ui::PointerEventData& e) override {
    note("begin");
    starts.push_back(e.position);
  }
  void onDrag(ui::PointerEventData& e) override {
    note("drag");
    lastDelta = e.delta;
  }
  void onEndDrag(ui::PointerEventData& e) override {
    note("end");
    lastDelta = e.delta;
  }
  std::vector<math::Vec2> starts;
  math::Vec2 lastDelta{};
};

class Thrower : public engine::Behaviour, public ui::IPointerDownHandler {
 public:
  void onPointerDown(ui::PointerEventData&) override { throw std::runtime_error("boom"); }
};

// Screen 1000 x 1000, no scaling. Scene (draw order top to bottom, later on top):
//   Canvas
//     Back   full screen, recorder
//     Panel  400 x 400 at the centre, recorder
//       Button  100 x 100 at the centre, recorder
//       Icon    40 x 40 at (150, 150) from the panel's centre, no handler
struct Ui : uitest::CanvasFixture {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  ui::EventSystem* events = nullptr;
  ui::Image* back = nullptr;
  ui::Image* panel = nullptr;
  ui::Image* button = nullptr;
  ui::Image* icon = nullptr;

  Ui() {
    events = &scene.create("EventSystem").addComponent<ui::EventSystem>();
    back = &addImage("Back", nullptr, {0, 0});
    back->rectTransform()->stretchToParent();
    back->sceneObject().addComponent<Recorder>(log);
    panel = &addImage("Panel", nullptr, {400, 400});
    panel->sceneObject().addComponent<Recorder>(log);
    button = &addImage("Button", panel->rectTransform(), {100, 100});
    button->sceneObject().addComponent<Recorder>(log);
    icon = &addImage("Icon", panel->rectTransform(), {40, 40}, {150, 150});
  }

  std::string topAt(math::Vec2 p) const {
    auto hit = events->raycast(p);
    return hit ? hit->object->name() : "none";
  }
  void down(math::Vec2 p) { events->process({0, p, true}); }
  void move(math::Vec2 p) { events->process({0, p, true}); }
  void hover(math::Vec2 p) { events->process({0, p, false}); }
  void up(math::Vec2 p) { events->process({0, p, false}); }
  void click(math::Vec2 p) { down(p), up(p); }
  Log take() { return std::exchange(*log, {}); }
};

const math::Vec2 kCentre{500.f, 500.f};     // the button
const math::Vec2 kPanelOnly{350.f, 500.f};  // on the panel, beside the button
const math::Vec2 kIcon{650.f, 650.f};
const math::Vec2 kBackOnly{100.f, 100.f};

struct HitCase {
  const char* name;
  std::function<void(Ui&)> setup;
  math::Vec2 point;
  const char* top;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, FindsTheTopmostGraphic) {
  Ui s;
  GetParam().setup(s);
  EXPECT_EQ(s.topAt(GetParam().point), GetParam().top) << GetParam().name;
}

void nothing(Ui&) {}

INSTANTIATE_TEST_SUITE_P(
    Table, HitTest,
    ::testing::Values(
        HitCase{"last drawn is on top", nothing, kCentre, "Button"},
        HitCase{"parent beside its child", nothing, kPanelOnly, "Panel"},
        HitCase{"background elsewhere", nothing, kBackOnly, "Back"},
        HitCase{"outside the screen", nothing, {-5.f, 500.f}, "none"},
        HitCase{"transparent image still takes hits", [](Ui& s) { s.button->setAlpha(0.f); }, kCentre, "Button"},
        HitCase{"group alpha 0 still takes hits",
                [](Ui& s) { s.panel->sceneObject().addComponent<ui::CanvasGroup>().setAlpha(0.f); }, kCentre, "Button"},
        HitCase{"non-target lets the hit through", [](Ui& s) { s.button->setRaycastTarget(false); }, kCentre, "Panel"},
        HitCase{"disabled image lets the hit through", [](Ui& s) { s.button->setEnabled(false); }, kCentre, "Panel"},
        HitCase{"inactive object takes nothing", [](Ui& s) { s.button->sceneObject().setActive(false); }, kCentre,
                "Panel"},
        HitCase{"inactive parent hides its subtree", [](Ui& s) { s.panel->sceneObject().setActive(false); }, kCentre,
                "Back"},
        HitCase{"group not blocking lets the subtree through",
                [](Ui& s) { s.panel->sceneObject().addComponent<ui::CanvasGroup>().setBlocksRaycasts(false); }, kCentre,
                "Back"},
        HitCase{"ignoring group blocks again below a non-blocking one",
                [](Ui& s) {
                  s.panel->sceneObject().addComponent<ui::CanvasGroup>().setBlocksRaycasts(false);
                  s.button->sceneObject().addComponent<ui::CanvasGroup>().setIgnoreParentGroups(true);
                },
                kCentre, "Button"},
        HitCase{"disabled group has no effect",
                [](Ui& s) {
                  auto& g = s.panel->sceneObject().addComponent<ui::CanvasGroup>();
                  g.setBlocksRaycasts(false);
                  g.setEnabled(false);
                },
                kCentre, "Button"},
        HitCase{"non-interactable group still takes hits",
                [](Ui& s) { s.panel->sceneObject().addComponent<ui::CanvasGroup>().setInteractable(false); }, kCentre,
                "Button"},
        HitCase{"sibling order decides", [](Ui& s) { s.panel->sceneObject().setAsFirstSibling(); }, kCentre, "Back"},
        HitCase{"masked child outside its mask takes nothing",
                [](Ui& s) {
                  s.panel->sceneObject().addComponent<ui::RectMask>();
                  s.icon->rectTransform()->setAnchoredPosition({250.f, 0.f});  // right of the panel
                },
                {760.f, 500.f},
                "Back"},
        HitCase{"canvas not taking pointer events lets hits through to lower canvases",
                [](Ui& s) { s.canvas->setReceivesPointerEvents(false); }, kCentre, "none"},
        HitCase{"nested canvas switched off",
                [](Ui& s) { s.panel->sceneObject().addComponent<ui::Canvas>().setReceivesPointerEvents(false); },
                kCentre, "Back"},
        HitCase{"canvas nested in a switched-off one decides for itself",
                [](Ui& s) {
                  s.panel->sceneObject().addComponent<ui::Canvas>().setReceivesPointerEvents(false);
                  s.button->sceneObject().addComponent<ui::Canvas>();
                },
                kCentre, "Button"},
        HitCase{"masked child inside its mask", [](Ui& s) { s.panel->sceneObject().addComponent<ui::RectMask>(); },
                kIcon, "Icon"}),
    [](const ::testing::TestParamInfo<HitCase>& testInfo) {
      std::string n = testInfo.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// The hit list is kept between samples: a change made after a hit test is seen by the next one.
TEST_P(HitTest, TheKeptHitListFollowsAChangeAfterAHitTest) {
  Ui s;
  s.topAt(GetParam().point);
  s.topAt(kCentre);
  GetParam().setup(s);
  EXPECT_EQ(s.topAt(GetParam().point), GetParam().top) << GetParam().name;
}

// In an engine, frame after frame: what moves, switches or is laid out anew is hit where it is
// now, and while nothing changes the list is not made again.
TEST(HitTest, TheKeptHitListIsMadeAgainOnlyWhenTheUiChanges) {
  engine::Engine eng;
  eng.screen().setSize(1000, 1000);
  auto& scene = eng.scene();
  auto& root = ui::createUiObject(scene, "Canvas", nullptr);
  auto& canvas = root.sceneObject().addComponent<ui::Canvas>();
  auto& events = scene.create("EventSystem").addComponent<ui::EventSystem>();
  auto& panel = ui::createUiObject(scene, "Panel", &root.sceneObject());
  panel.setSizeDelta({400.f, 400.f});
  panel.sceneObject().addComponent<ui::Image>();
  auto& group = panel.sceneObject().addComponent<ui::CanvasGroup>();
  // A row that lays out two cells from the left edge of the panel.
  auto& row = ui::createUiObject(scene, "Row", &panel.sceneObject());
  row.setSizeDelta({400.f, 100.f});
  auto& layout = row.sceneObject().addComponent<ui::HorizontalLayoutGroup>();
  layout.childForceExpandWidth = false;
  layout.childControlWidth = true;
  layout.childAlignment = ui::ChildAlignment::MiddleLeft;
  ui::LayoutElement* cells[2] = {};
  for (int i = 0; i < 2; ++i) {
    auto& cell = ui::createUiObject(scene, "Cell" + std::to_string(i), &row.sceneObject());
    cell.sceneObject().addComponent<ui::Image>();
    cells[i] = &cell.sceneObject().addComponent<ui::LayoutElement>();
    cells[i]->preferredWidth = 100.f;
  }
  auto top = [&](math::Vec2 p) {
    auto hit = events.raycast(p);
    return hit ? hit->object->name() : std::string("none");
  };
  eng.frame();
  // The row spans x 300..700; its cells 300..400 and 400..500.
  EXPECT_EQ(top({350.f, 500.f}), "Cell0");
  EXPECT_EQ(top({450.f, 500.f}), "Cell1");
  EXPECT_EQ(top({550.f, 500.f}), "Panel");
  const std::size_t builds = events.hitListBuilds();
  for (int i = 0; i < 5; ++i) {
    eng.frame();
    EXPECT_EQ(top({350.f, 500.f}), "Cell0");
    EXPECT_EQ(top({650.f, 650.f}), "Panel");
  }
  EXPECT_EQ(events.hitListBuilds(), builds) << "made again though nothing changed";

  // Poses, rect settings, canvas and group switches and the tree are seen at once; a layout's
  // fields and the screen's size from the next frame on.
  const struct {
    const char* what;
    std::function<void()> change;
    math::Vec2 point;
    const char* top;
    bool sameFrame;
  } steps[] = {
      {"a layout input: the first cell grows",
       [&] { cells[0]->preferredWidth = 200.f; },
       {450.f, 500.f},
       "Cell0",
       false},
      {"and its sibling moves along", [] {}, {550.f, 500.f}, "Cell1", true},
      {"a rect moves",
       [&] {
         panel.setAnchoredPosition({-200.f, 0.f});
       },
       {150.f, 650.f},
       "Panel",
       true},
      {"a scale",
       [&] {
         panel.sceneObject().setLocalScale({0.5f, 0.5f, 1.f});
       },
       {150.f, 650.f},
       "none",
       true},
      {"a group lets hits through", [&] { group.setBlocksRaycasts(false); }, {250.f, 420.f}, "none", true},
      {"and blocks them again", [&] { group.setBlocksRaycasts(true); }, {250.f, 420.f}, "Panel", true},
      {"the canvas takes no pointer", [&] { canvas.setReceivesPointerEvents(false); }, {250.f, 420.f}, "none", true},
      {"and takes it again", [&] { canvas.setReceivesPointerEvents(true); }, {250.f, 420.f}, "Panel", true},
      {"a cell goes", [&] { cells[1]->sceneObject().setActive(false); }, {325.f, 500.f}, "Panel", true},
      {"the screen", [&] { eng.screen().setSize(2000, 1000); }, {750.f, 420.f}, "Panel", false},
  };
  for (const auto& step : steps) {
    step.change();
    if (step.sameFrame) {
      EXPECT_EQ(top(step.point), step.top) << step.what << ", in the same frame";
    }
    eng.frame();
    EXPECT_EQ(top(step.point), step.top) << step.what << ", the next frame";
  }
}

// What takes no hit may move without the list being made again; what a layout sizes (a
// label's text) and a graphic that starts taking hits are seen all the same.
TEST(HitTest, TheKeptHitListIgnoresWhatTakesNoHitAndFollowsWhatALayoutSizes) {
  engine::Engine eng;
  eng.screen().setSize(1000, 1000);
  auto& scene = eng.scene();
  auto& root = ui::createUiObject(scene, "Canvas", nullptr);
  root.sceneObject().addComponent<ui::Canvas>();
  auto& events = scene.create("EventSystem").addComponent<ui::EventSystem>();
  auto& panel = ui::createUiObject(scene, "Panel", &root.sceneObject());
  panel.setSizeDelta({400.f, 400.f});  // x and y 300..700
  panel.sceneObject().addComponent<ui::Image>();
  // A decoration over the panel that lets hits through, as a hint's finger does.
  auto& finger = ui::createUiObject(scene, "Finger", &panel.sceneObject());
  finger.setSizeDelta({100.f, 100.f});
  finger.setAnchoredPosition({100.f, 100.f});  // x and y 550..650
  auto& fingerImage = finger.sceneObject().addComponent<ui::Image>();
  fingerImage.setRaycastTarget(false);
  // A row along the panel's bottom: a label as wide as its text, then a cell.
  auto& row = ui::createUiObject(scene, "Row", &panel.sceneObject());
  row.setSizeDelta({400.f, 100.f});
  row.setAnchoredPosition({0.f, -150.f});  // y 300..400
  auto& layout = row.sceneObject().addComponent<ui::HorizontalLayoutGroup>();
  layout.childForceExpandWidth = false;
  layout.childControlWidth = true;
  layout.childControlHeight = true;  // and the row's full height
  auto& labelRect = ui::createUiObject(scene, "Label", &row.sceneObject());
  auto& label = labelRect.sceneObject().addComponent<ui::Label>();
  label.setWordWrap(false);
  label.setText("ab");
  auto& cellRect = ui::createUiObject(scene, "Cell", &row.sceneObject());
  cellRect.sceneObject().addComponent<ui::Image>();
  cellRect.sceneObject().addComponent<ui::LayoutElement>().preferredWidth = 50.f;
  auto top = [&](math::Vec2 p) {
    auto hit = events.raycast(p);
    return hit ? hit->object->name() : std::string("none");
  };

  eng.frame();
  const float shortWidth = label.preferredSize().x;
  ASSERT_GT(shortWidth, 0.f);
  EXPECT_EQ(top({300.f + shortWidth * 0.5f, 350.f}), "Label");
  EXPECT_EQ(top({300.f + shortWidth + 25.f, 350.f}), "Cell");
  EXPECT_EQ(top({600.f, 600.f}), "Panel") << "the finger takes no hit";

  // The finger moves every frame: nothing that takes hits moved, so the list stays.
  const std::size_t builds = events.hitListBuilds();
  for (int i = 0; i < 5; ++i) {
    finger.setAnchoredPosition({100.f - 10.f * static_cast<float>(i), 100.f});
    eng.frame();
    EXPECT_EQ(top({540.f, 600.f}), "Panel");
  }
  EXPECT_EQ(events.hitListBuilds(), builds) << "made again for a move of what takes no hits";

  // It starts taking hits: at once, where it is now.
  fingerImage.setRaycastTarget(true);
  EXPECT_EQ(top({540.f, 600.f}), "Finger");
  EXPECT_EQ(top({660.f, 600.f}), "Panel");
  eng.frame();
  EXPECT_EQ(top({540.f, 600.f}), "Finger");

  // The label's text grows: from the next frame the row gives it its new width and the cell
  // moves along.
  label.setText("abcdefgh");
  const float longWidth = label.preferredSize().x;
  ASSERT_GT(longWidth, shortWidth + 10.f);
  const math::Vec2 between{300.f + (shortWidth + longWidth) * 0.5f, 350.f};
  eng.frame();
  EXPECT_EQ(top(between), "Label") << "the label's new width";
  EXPECT_EQ(top({300.f + longWidth + 25.f, 350.f}), "Cell") << "the cell after it";
  // The same text again changes nothing.
  const std::size_t afterText = events.hitListBuilds();
  label.setText("abcdefgh");
  eng.frame();
  EXPECT_EQ(top(between), "Label");
  EXPECT_EQ(events.hitListBuilds(), afterText);
}

// The root canvases, read from the canvases that exist, are those a walk down the tree finds
// (ui::rootCanvases walks it): the first canvas of an object, active and enabled, with every
// ancestor active and none holding a canvas, in the tree's depth-first order.
TEST(HitTest, TheRootCanvasesAreTheFirstActiveCanvasDownEachBranchInTreeOrder) {
  engine::Scene scene;
  const auto canvasOn = [&](const char* name, engine::SceneObject* parent) -> ui::Canvas& {
    return ui::createUiObject(scene, name, parent).sceneObject().addComponent<ui::Canvas>();
  };
  ui::Canvas& a = canvasOn("A", nullptr);
  engine::SceneObject& b = scene.create("B");
  ui::Canvas& b1 = canvasOn("B1", &b);
  ui::Canvas& b2 = canvasOn("B2", &b);
  b2.setEnabled(false);  // found, not taken: hides the canvas below it
  canvasOn("B2a", &b2.sceneObject());
  engine::SceneObject& c = scene.create("C");
  c.setActive(false);
  canvasOn("C1", &c);
  ui::Canvas& d = canvasOn("D", nullptr);
  canvasOn("D1", &d.sceneObject());  // nested
  engine::SceneObject& e = scene.create("E");
  e.addComponent<ui::Canvas>().setEnabled(false);  // the object's first canvas decides
  e.addComponent<ui::Canvas>();
  (void)a;

  const auto names = [](const std::vector<ui::Canvas*>& canvases) {
    std::vector<std::string> out;
    for (const ui::Canvas* canvas : canvases) out.push_back(canvas->sceneObject().name());
    return out;
  };
  const auto expectRoots = [&](const std::vector<std::string>& expected) {
    std::vector<ui::Canvas*> found;
    ui::rootCanvasesInTreeOrder(scene, found);
    EXPECT_EQ(names(found), expected);
    EXPECT_EQ(names(found), names(ui::rootCanvases(scene))) << "the walk down the tree (all sorting orders 0)";
  };
  expectRoots({"A", "B1", "D"});
  b2.setEnabled(true);
  expectRoots({"A", "B1", "B2", "D"});
  b2.sceneObject().setSiblingIndex(0);
  expectRoots({"A", "B2", "B1", "D"});
  c.setActive(true);
  expectRoots({"A", "B2", "B1", "C1", "D"});
  d.sceneObject().setParent(&b1.sceneObject());  // now nested in B1
  expectRoots({"A", "B2", "B1", "C1"});
  b1.sceneObject().setParent(nullptr);  // a root again, after the others
  expectRoots({"A", "B2", "C1", "B1"});
  scene.destroyImmediate(&b1.sceneObject());
  expectRoots({"A", "B2", "C1"});
}

TEST(HitTest, HigherSortingOrderCanvasIsOnTopWhateverTheSceneOrder) {
  Ui s;
  auto& overlayRoot = ui::createUiObject(s.scene, "Overlay", nullptr);
  auto& overlay = overlayRoot.sceneObject().addComponent<ui::Canvas>();
  overlay.setScreenSize(math::Vec2{1000.f, 1000.f});
  overlay.setSortingOrder(-1);
  auto& cover = ui::createUiObject(s.scene, "Cover", &overlayRoot.sceneObject());
  cover.stretchToParent();
  cover.sceneObject().addComponent<ui::Image>();
  EXPECT_EQ(s.topAt(kCentre), "Button");  // created later but sorted below
  overlay.setSortingOrder(1);
  EXPECT_EQ(s.topAt(kCentre), "Cover");
  auto all = s.events->raycastAll(kCentre);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].object->name(), "Back");
}

TEST(Routing, EventsGoToTheTopmostTargetOnly) {
  Ui s;
  s.click(kCentre);
  EXPECT_EQ(s.take(), (Log{"Button:enter", "Panel:enter", "Button:down", "Button:up", "Button:click"}));
}

TEST(Routing, AnObjectWithoutHandlersPassesEventsToItsNearestHandlingAncestor) {
  Ui s;
  s.click(kIcon);
  EXPECT_EQ(s.take(), (Log{"Panel:enter", "Panel:down", "Panel:up", "Panel:click"}));
}

TEST(Routing, ATransparentImageStillReceivesClicks) {
  Ui s;
  s.button->setColor(math::Color::clear());
  s.click(kCentre);
  EXPECT_EQ(s.take().back(), "Button:click");
}

TEST(Routing, EnterAndExitFollowThePointerThroughTheHierarchy) {
  Ui s;
  s.hover(kCentre);
  s.hover(kIcon);      // still inside the panel: only the button is left
  s.hover(kBackOnly);  // leaves the panel for the background
  s.hover(kBackOnly);  // no change
  EXPECT_EQ(s.take(), (Log{"Button:enter", "Panel:enter", "Button:exit", "Panel:exit", "Back:enter"}));
}

TEST(Routing, AnObjectThatGoesInactiveUnderAPointerStopsTakingEvents) {
  Ui s;
  s.hover(kCentre);
  s.take();
  s.button->sceneObject().setActive(false);
  s.hover(kCentre);
  s.click(kCentre);
  // The inactive button gets no exit; the panel below now takes the press.
  EXPECT_EQ(s.take(), (Log{"Panel:down", "Panel:up", "Panel:click"}));
}

TEST(Routing, TouchModeLeavesEverythingWhenTheFingerLifts) {
  Ui s;
  s.events->setTouchMode(true);
  s.hover(kCentre);  // a finger that is not down is nowhere
  s.click(kCentre);
  EXPECT_EQ(s.take(), (Log{"Button:enter", "Panel:enter", "Button:down", "Button:up", "Button:click", "Button:exit",
                           "Panel:exit"}));
}

struct ClickCase {
  const char* name;
  math::Vec2 downAt, upAt;
  Log expected;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class Clicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(Clicks, NeedDownAndUpOverTheSameHandler) {
  Ui s;
  s.down(GetParam().downAt);
  s.move(GetParam().upAt);  // small moves below the drag threshold are not drags
  s.up(GetParam().upAt);
  Log got;
  for (auto& line : s.take())
    if (line.find("enter") == std::string::npos && line.find("exit") == std::string::npos) got.push_back(line);
  EXPECT_EQ(got, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Clicks,
    ::testing::Values(ClickCase{"inside", kCentre, {505.f, 505.f}, {"Button:down", "Button:up", "Button:click"}},
                      ClickCase{"released outside", kCentre, kPanelOnly, {"Button:down", "Button:up"}},
                      ClickCase{"pressed outside, released inside", kPanelOnly, kCentre, {"Panel:down", "Panel:up"}},
                      ClickCase{"released on a child that passes to the same handler",
                                kPanelOnly,
                                kIcon,
                                {"Panel:down", "Panel:up", "Panel:click"}}),
    [](const ::testing::TestParamInfo<ClickCase>& testInfo) { return std::to_string(testInfo.index); });

TEST(Buttons, ClickListenersRunOnlyWhenInteractable) {
  Ui s;
  auto& button = s.button->sceneObject().addComponent<ui::Button>();
  int clicks = 0;
  button.onClick().add([&] { ++clicks; });
  s.click(kCentre);
  EXPECT_EQ(clicks, 1);

  button.setInteractable(false);
  s.click(kCentre);
  EXPECT_EQ(clicks, 1);

  button.setInteractable(true);
  auto& group = s.panel->sceneObject().addComponent<ui::CanvasGroup>();
  group.setInteractable(false);
  s.click(kCentre);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.isInteractable());

  group.setInteractable(true);
  button.setEnabled(false);
  s.click(kCentre);
  EXPECT_EQ(clicks, 1);

  button.setEnabled(true);
  s.down(kCentre);
  EXPECT_TRUE(button.isPressed());
  s.up(kPanelOnly);  // released outside: no click
  EXPECT_FALSE(button.isPressed());
  EXPECT_EQ(clicks, 1);
  s.click(kCentre);
  EXPECT_EQ(clicks, 2);
}

TEST(Drags, BeginAfterTheThresholdAndEndWithTheLastMovement) {
  Ui s;
  auto& drag = s.back->sceneObject().addComponent<DragRecorder>(s.log);
  s.down(kBackOnly);
  s.move({105.f, 100.f});  // 5 px: not yet
  s.move({112.f, 100.f});  // 12 px: begins, and drags
  s.move({130.f, 100.f});
  s.up({150.f, 100.f});
  Log got;
  for (auto& line : s.take())
    if (line.find("enter") == std::string::npos) got.push_back(line);
  // Both recorders on Back get down; the drag recorder gets the drag events. The press
  // stays on Back (it is also the drag target), so the release still clicks.
  EXPECT_EQ(got, (Log{"Back:down", "Back:down", "Back:begin", "Back:drag", "Back:drag", "Back:up", "Back:up",
                      "Back:click", "Back:click", "Back:end"}));
  ASSERT_EQ(drag.starts.size(), 1u);
  EXPECT_FLOAT_EQ(drag.starts[0].x, 112.f);
  EXPECT_FLOAT_EQ(drag.lastDelta.x, 20.f);  // the release frame's movement
}

TEST(Drags, ADragTakenByAnAncestorCancelsTheButtonPress) {
  Ui s;
  s.panel->sceneObject().addComponent<DragRecorder>(s.log);
  auto& button = s.button->sceneObject().addComponent<ui::Button>();
  int clicks = 0;
  button.onClick().add([&] { ++clicks; });
  s.down(kCentre);
  s.move({500.f, 530.f});
  s.move({500.f, 505.f});
  s.up({500.f, 505.f});  // back over the button, but the drag took the press
  Log got;
  for (auto& line : s.take())
    if (line.find("enter") == std::string::npos && line.find("exit") == std::string::npos) got.push_back(line);
  EXPECT_EQ(got, (Log{"Button:down", "Panel:begin", "Button:up", "Panel:drag", "Panel:drag", "Panel:end"}));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button.isPressed());
}

TEST(Robustness, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  Ui s;
  s.button->sceneObject().addComponent<Thrower>();
  std::vector<std::string> errors;
  const auto id = engine::Log::addListener([&](engine::LogLevel level, std::string_view m) {
    if (level == engine::LogLevel::Error) errors.emplace_back(m);
  });
  s.click(kCentre);
  engine::Log::removeListener(id);
  EXPECT_EQ(s.take(), (Log{"Button:enter", "Panel:enter", "Button:down", "Button:up", "Button:click"}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

TEST(Robustness, ObjectsDestroyedDuringAPressAreForgotten) {
  engine::Engine eng;
  auto& scene = eng.scene();
  auto& root = ui::createUiObject(scene, "Canvas", nullptr);
  root.sceneObject().addComponent<ui::Canvas>().setScreenSize(math::Vec2{1000.f, 1000.f});
  auto& es = scene.create("EventSystem").addComponent<ui::EventSystem>();
  es.setReadsEngineInput(false);
  auto& target = ui::createUiObject(scene, "Target", &root.sceneObject());
  target.stretchToParent();
  target.sceneObject().addComponent<ui::Image>();
  auto log = std::make_shared<Log>();
  target.sceneObject().addComponent<Recorder>(log);
  es.process({0, kCentre, true});
  engine::destroy(&target.sceneObject());
  eng.frame();  // destruction happens at the end of the frame
  es.process({0, kCentre, false});
  EXPECT_EQ(*log, (Log{"Target:enter", "Target:down"}));
  EXPECT_EQ(es.pointer(0)->pointerPress.get(), nullptr);
}

TEST(EngineInput, TheEventSystemDispatchesTheFramesPointerEvents) {
  engine::Engine eng;
  eng.screen().setSize(1000, 1000);
  auto& scene = eng.scene();
  auto& root = ui::createUiObject(scene, "Canvas", nullptr);
  root.sceneObject().addComponent<ui::Canvas>();  // covers the engine's screen
  scene.create("EventSystem").addComponent<ui::EventSystem>();
  auto& b = ui::createUiObject(scene, "Button", &root.sceneObject());
  b.setSizeDelta({100.f, 100.f});
  b.sceneObject().addComponent<ui::Image>();
  auto& button = b.sceneObject().addComponent<ui::Button>();
  int clicks = 0;
  button.onClick().add([&] { ++clicks; });

  eng.input().feedClick(kCentre);
  eng.frame();
  EXPECT_EQ(clicks, 1);
  eng.input().feedClick({100.f, 100.f});  // beside the button
  eng.frame();
  EXPECT_EQ(clicks, 1);
  eng.input().feedPointerDown(0, kCentre);
  eng.frame();
  eng.input().feedPointerUp(0, kCentre);
  eng.frame();
  EXPECT_EQ(clicks, 2);

  // Hovering and dragging come through the engine's move events.
  auto log = std::make_shared<Log>();
  auto& area = ui::createUiObject(scene, "Area", &root.sceneObject());
  area.setSizeDelta({200.f, 200.f});
  area.setAnchoredPosition({-300.f, 0.f});  // screen x 100..300, y 400..600
  area.sceneObject().addComponent<ui::Image>();
  area.sceneObject().addComponent<DragRecorder>(log);
  eng.input().feedPointerMove(0, {200.f, 500.f});
  eng.frame();
  eng.input().feedPointerDown(0, {200.f, 500.f});
  eng.frame();
  eng.input().feedPointerMove(0, {240.f, 500.f});
  eng.frame();
  eng.input().feedPointerMove(0, {260.f, 500.f});
  eng.input().feedPointerUp(0, {260.f, 500.f});
  eng.frame();
  eng.input().feedPointerMove(0, {900.f, 900.f});
  eng.frame();
  EXPECT_EQ(*log, (Log{"Area:enter", "Area:down", "Area:begin", "Area:drag", "Area:drag", "Area:up", "Area:click",
                       "Area:end", "Area:exit"}));
}

}  // namespace

// Widget animations, and the screen and popup transitions through the modal stacks.
#include "frame/ui/ui_transitions.h"

#include "entity/game/contexts_extensions.h"
#include "frame/modal/modal_ui_views.h"
#include "frame/ui/ui_animations.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ui/canvas.h"
#include "tests/frame/ui_kit_support.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace {

using VGE = ViewGameContextExtension;

void Advance(float seconds) { tween::defaultManager().update(seconds, seconds); }

void ExpectVec(math::Vec3 actual, math::Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}
void ExpectVec(math::Vec2 actual, math::Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// --- animations -------------------------------------------------------------------------------

class UiAnimationTest : public ::testing::Test {
 protected:
  // Built inactive and then activated, as a template's objects wake with their fields set.
  template <class A>
  A& Make(const char* name, const std::function<void(A&)>& setup = {}) {
    engine::SceneObject& object = ui::createUiObject(kit.scene(), name, nullptr).sceneObject();
    object.setActive(false);
    A& animation = object.addComponent<A>();
    if (setup) setup(animation);
    object.setActive(true);
    return animation;
  }
  // Samples at the given times (seconds since the start), in order.
  template <class Read, class Value>
  void Sample(std::initializer_list<std::pair<float, Value>> samples, Read read, const char* what) {
    float now = 0.f;
    for (const auto& [t, expected] : samples) {
      Advance(t - now);
      now = t;
      ExpectVec(read(), expected, std::string(what) + " at " + std::to_string(t));
    }
  }

  uikittest::UiKitHost kit;
};

TEST_F(UiAnimationTest, APulseShrinksToNinetyFivePercentAndBackEvery107Seconds) {
  auto& pulse = Make<UiPulse>("Pulse", [](UiPulse& p) { p.sceneObject().setLocalScale({2.f, 2.f, 1.f}); });
  engine::SceneObject& object = pulse.sceneObject();
  pulse.Play();
  auto scale = [&object] { return object.localScale(); };
  // wait 0.07; 0.3 down (InOutSine: half way at half time); wait 0.1; 0.6 up; loop.
  Sample<decltype(scale), math::Vec3>({{0.07f, {2.f, 2.f, 1.f}},
                                       {0.22f, {1.95f, 1.95f, 0.975f}},
                                       {0.37f, {1.9f, 1.9f, 0.95f}},
                                       {0.47f, {1.9f, 1.9f, 0.95f}},
                                       {0.77f, {1.95f, 1.95f, 0.975f}},
                                       {1.07f, {2.f, 2.f, 1.f}},
                                       {1.44f, {1.9f, 1.9f, 0.95f}}},
                                      scale, "pulse");
  // Stopping while active eases back to the start scale over 0.6 s.
  pulse.Stop();
  Advance(0.3f);
  ExpectVec(object.localScale(), {1.95f, 1.95f, 0.975f}, "easing back");
  Advance(0.3f);
  ExpectVec(object.localScale(), {2.f, 2.f, 1.f}, "back");
}

TEST_F(UiAnimationTest, PlayTwiceDoesNothingMoreAndDeactivationResetsAndSwitchesOff) {
  auto& pulse = Make<UiPulse>("Pulse");
  engine::SceneObject& object = pulse.sceneObject();
  pulse.Play();
  const tween::Sequence first = pulse.Sequence();
  pulse.Play();
  EXPECT_TRUE(pulse.Sequence() == first) << "no second sequence";
  Advance(0.37f);
  object.setActive(false);
  ExpectVec(object.localScale(), {1.f, 1.f, 1.f}, "reset at once");
  EXPECT_FALSE(pulse.Active());
  object.setActive(true);
  Advance(0.37f);
  ExpectVec(object.localScale(), {1.f, 1.f, 1.f}, "not restarted until played again");
  EXPECT_FALSE(pulse.Playing());
}

TEST_F(UiAnimationTest, PlayWhileInactiveWaitsForTheObjectToBecomeActive) {
  auto& bounce = Make<UiScaleBounce>("Bounce");
  engine::SceneObject& object = bounce.sceneObject();
  object.setActive(false);
  bounce.Play();
  Advance(0.3f);
  ExpectVec(object.localScale(), {1.f, 1.f, 1.f}, "inactive");
  EXPECT_TRUE(bounce.Active());
  object.setActive(true);
  EXPECT_TRUE(bounce.Playing());
  auto scale = [&object] { return object.localScale(); };
  // 0.6 s out to 110 % and 0.6 s back, back and forth.
  Sample<decltype(scale), math::Vec3>({{0.3f, {1.05f, 1.05f, 1.05f}},
                                       {0.6f, {1.1f, 1.1f, 1.1f}},
                                       {0.9f, {1.05f, 1.05f, 1.05f}},
                                       {1.2f, {1.f, 1.f, 1.f}}},
                                      scale, "bounce");
  Advance(0.6f);
  bounce.Stop();
  Advance(0.3f);
  ExpectVec(object.localScale(), {1.05f, 1.05f, 1.05f}, "eases back, no snap");
}

TEST_F(UiAnimationTest, AGlintSweepsFromTopLeftToBottomRightEvery14Seconds) {
  ui::RectTransform* stripeRect = nullptr;
  auto& glint = Make<UiGlint>("Glint", [&stripeRect](UiGlint& g) {
    stripeRect = &ui::createUiObject(g.sceneObject().scene(), "Stripe", &g.sceneObject());
    stripeRect->setSizeDelta({100.f, 20.f});
    g.GlintStripe = stripeRect;
  });
  ui::RectTransform& stripe = *stripeRect;
  // The activation's first toggle (off) initialised it and hid the stripe.
  EXPECT_FALSE(stripe.sceneObject().activeSelf());
  glint.Play();
  EXPECT_TRUE(stripe.sceneObject().activeSelf());
  auto anchors = [&stripe] {
    return math::Vec3{stripe.anchorMin().x, stripe.anchorMin().y, stripe.anchoredPosition().x};
  };
  Sample<decltype(anchors), math::Vec3>({{0.9f, {0.f, 1.f, -100.f}},
                                         {1.15f, {0.5f, 0.5f, 0.f}},
                                         {1.39f, {0.98f, 0.02f, 96.f}},
                                         {1.5f, {0.f, 1.f, -100.f}},
                                         {2.55f, {0.5f, 0.5f, 0.f}}},
                                        anchors, "glint");
  glint.Stop();
  EXPECT_FALSE(stripe.sceneObject().activeSelf());
}

TEST_F(UiAnimationTest, ANotificationHopsThirtyUnitsRocksTenDegreesAndComesDown) {
  ui::RectTransform* bubbleRect = nullptr;
  auto& note = Make<UiNotification>("Note", [&bubbleRect](UiNotification& n) {
    bubbleRect = &ui::createUiObject(n.sceneObject().scene(), "Bubble", &n.sceneObject());
    bubbleRect->setAnchoredPosition({5.f, 10.f});
    n.NotificationBubble = bubbleRect;
  });
  ui::RectTransform& bubble = *bubbleRect;
  note.Play();
  auto state = [&bubble] {
    const float roll = glm::degrees(glm::roll(bubble.localRotation()));
    return math::Vec2{bubble.anchoredPosition().y, roll};
  };
  Sample<decltype(state), math::Vec2>({{0.3f, {40.f, 0.f}},
                                       {0.4f, {40.f, 10.f}},
                                       {0.6f, {40.f, -10.f}},
                                       {0.8f, {40.f, 10.f}},
                                       {0.9f, {40.f, 0.f}},
                                       {1.2f, {10.f, 0.f}},
                                       {1.5f, {40.f, 0.f}}},
                                      state, "notification");
  note.Stop();
  EXPECT_FALSE(bubble.sceneObject().activeSelf());
}

TEST_F(UiAnimationTest, AButtonPlaysItsAnimationsWhileEnabledInTheHierarchyEvenWhenNotThemeable) {
  UiButton& button = kit.Button("Button", nullptr, /*themeable=*/false);
  auto& pulse = button.sceneObject().addComponent<UiPulse>();
  button.Animations = {&pulse};
  button.UpdateState();
  EXPECT_TRUE(pulse.Playing());
  button.Element().IsEnabled(false);
  EXPECT_FALSE(pulse.Playing());
  EXPECT_FALSE(pulse.Active());
}

// --- screens ----------------------------------------------------------------------------------

// The view's own buttons: notes when the animators wire and unwire it.
class ModalRecordingDelegate : public engine::Behaviour, public IModalDelegate {
 public:
  std::vector<std::string>* journal = nullptr;
  void AddListeners() override { journal->push_back(sceneObject().name() + ":Add"); }
  void RemoveListeners() override { journal->push_back(sceneObject().name() + ":Remove"); }
};

class TransitionTest : public ::testing::Test {
 protected:
  TransitionTest() {
    Register<ModalUiScreen, UiScreen>("Screen", true);
    Register<ModalUiScreen, UiScreen>("ScreenWithoutBack", false);
    Register<ModalUiPopup, UiPopup>("Popup", true);
    Register<ModalUiPopup, UiPopup>("PopupWithoutBack", false);
    Register<ModalUiPopup, UiPopup>("Instant", true, [](UiPopup& p) { p.Animate = false; });
    kit.host.Start();
  }

  template <class View, class Animator>
  void Register(const std::string& name, bool backActive, std::function<void(Animator&)> setup = {}) {
    std::vector<std::string>* journal = &journal_;
    kit.host.engine().resources().registerTemplate(name, [journal, backActive, setup](engine::SceneObject& root) {
      ui::requireRect(root);
      root.addComponent<UiElement>();
      if constexpr (std::is_same_v<Animator, UiPopup>) root.addComponent<ui::CanvasGroup>();
      auto& animator = root.addComponent<Animator>();
      if constexpr (std::is_same_v<Animator, UiPopup>) animator.CanvasGroup = root.getComponent<ui::CanvasGroup>();
      root.addComponent<View>();
      root.addComponent<ModalRecordingDelegate>().journal = journal;
      engine::SceneObject& back = ui::createUiObject(root.scene(), "Back", &root).sceneObject();
      back.addComponent<UiElement>();
      auto& image = back.addComponent<UiImage>();
      image.Image = &back.addComponent<ui::Image>();
      auto& button = back.addComponent<UiImageButton>();
      button.Image = &image;
      animator.BackButton = &button;
      back.setActive(backActive);
      if constexpr (std::is_same_v<Animator, UiScreen>) {
        engine::SceneObject& area = ui::createUiObject(root.scene(), "BackArea", &root).sceneObject();
        auto& areaImage = area.addComponent<UiImage>();
        areaImage.Image = &area.addComponent<ui::Image>();
        area.addComponent<BackAreaView>();
      }
      if (setup) setup(animator);
    });
  }

  static engine::SceneObject& ObjectOf(GameEntity* e) { return *e->view().Value->sceneObject(); }
  template <class Animator>
  static Animator& AnimatorOf(GameEntity* e) {
    return *ObjectOf(e).getComponent<Animator>();
  }
  static ui::RectTransform& RectOf(GameEntity* e) { return *ui::rectOf(ObjectOf(e)); }
  static std::size_t BackListeners(GameEntity* e) {
    return ObjectOf(e).findChild("Back")->getComponent<UiImageButton>()->ClickListenerCount();
  }
  static const void* AsTarget(UiPopup& popup) { return static_cast<UiModalAnimator*>(&popup); }
  void ExpectAnchors(GameEntity* e, math::Vec2 min, math::Vec2 max, const std::string& what) {
    ExpectVec(RectOf(e).anchorMin(), min, what + " min");
    ExpectVec(RectOf(e).anchorMax(), max, what + " max");
  }
  // Frames covering `seconds`, none longer than 0.1 s (the engine caps a frame's delta).
  void Frame(float seconds) {
    do {
      const float step = std::min(seconds, 0.1f);
      kit.host.Frame(step);
      seconds -= step;
    } while (seconds > 0.f);
  }
  // The animation durations, with slack for the first frame of a new tween.
  float ScreenTime() { return kit.theme().ScreenAnimationDuration() + 0.2f; }
  float PopupTime() { return kit.theme().PopupAnimationDuration() + 0.2f; }
  std::vector<std::string> Journal() {
    auto lines = journal_;
    journal_.clear();
    return lines;
  }

  uikittest::UiKitHost kit;
  std::vector<std::string> journal_;
};

TEST_F(TransitionTest, AScreenSlidesInFromTheRightAndWiresItsButtonsOnlyOnceShown) {
  GameEntity* a = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
  kit.host.Pass();
  engine::Handle<engine::SceneObject> object(&ObjectOf(a));
  ui::RectTransform& rect = RectOf(a);
  UiImageButton& back = *object->findChild("Back")->getComponent<UiImageButton>();
  ExpectAnchors(a, {1.f, 0.f}, {2.f, 1.f}, "made at the Hide pair");
  EXPECT_EQ(kit.GoBack().size(), 1u) << "the back entry goes on as the show begins";
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(back.ClickListenerCount(), 0u);
  Frame(ScreenTime() / 2.f);
  EXPECT_GT(rect.anchorMin().x, 0.f);
  EXPECT_LT(rect.anchorMin().x, 1.f);
  EXPECT_TRUE(Journal().empty()) << "not while moving";
  Frame(ScreenTime());
  ExpectAnchors(a, {0.f, 0.f}, {1.f, 1.f}, "shown");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Screen:Add"}));
  EXPECT_EQ(back.ClickListenerCount(), 1u);

  // The back key runs the last entry: the screen closes and leaves to the right.
  kit.GoBack().back()();
  EXPECT_TRUE(a->isDestroyed());
  Frame(0.f);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Screen:Remove"}));
  EXPECT_TRUE(kit.GoBack().empty());
  EXPECT_EQ(back.ClickListenerCount(), 0u);
  Frame(ScreenTime() / 2.f);
  EXPECT_TRUE(object.alive()) << "still leaving";
  EXPECT_GT(rect.anchorMin().x, 0.f);
  Frame(ScreenTime());
  EXPECT_FALSE(object.alive()) << "cleaned up once the hide ended";
}

TEST_F(TransitionTest, ACoveredScreenLeavesToTheLeftKeepsItsEntryAndComesBackFromTheLeft) {
  GameEntity* a = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
  Frame(ScreenTime());
  Frame(0.f);
  Journal();
  GameEntity* b = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
  ObjectOf(a).setName("A");
  kit.host.Pass();
  ObjectOf(b).setName("B");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Remove"})) << "unwired as the suspend begins";
  Frame(ScreenTime());
  Frame(0.f);
  ExpectAnchors(a, {-1.f, 0.f}, {0.f, 1.f}, "suspended");
  EXPECT_FALSE(ObjectOf(a).activeSelf());
  EXPECT_EQ(Journal(), (std::vector<std::string>{"B:Add"}));
  ASSERT_EQ(kit.GoBack().size(), 2u) << "a suspended screen keeps its entry";

  b->isDestroyed(true);
  kit.host.Pass();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"B:Remove"}));
  ASSERT_EQ(kit.GoBack().size(), 1u);
  EXPECT_TRUE(ObjectOf(a).activeSelf());
  Frame(ScreenTime());
  Frame(0.f);
  ExpectAnchors(a, {0.f, 0.f}, {1.f, 1.f}, "resumed");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"A:Add"}));
  EXPECT_EQ(BackListeners(a), 1u);
}

// Two screens or two popups opened in one frame (a double tap): the first is suspended before
// it ever showed. Once the second closes, the back key acts on the first, not on what lies
// below it, and closes it.
TEST_F(TransitionTest, TheFirstOfTwoOpenedInOneFrameTakesItsEntryWhenItComesBack) {
  for (const char* name : {"Screen", "Popup"}) {
    SCOPED_TRACE(name);
    const bool popup = std::string(name) == "Popup";
    auto open = [&] {
      return popup ? VGE::CreateAppPopup(kit.host.game(), name, false)
                   : VGE::CreateAppScreen(kit.host.game(), name, false);
    };
    GameEntity* below = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
    Frame(ScreenTime());
    Frame(0.f);
    GameEntity* first = open();
    GameEntity* second = open();
    Frame(ScreenTime());
    Frame(0.f);
    ASSERT_EQ(kit.GoBack().size(), 2u) << "the one below and the second";

    kit.GoBack().back()();
    EXPECT_TRUE(second->isDestroyed());
    Frame(ScreenTime());
    Frame(0.f);
    ASSERT_EQ(kit.GoBack().size(), 2u) << "the first took its entry as it came back";
    kit.GoBack().back()();
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_FALSE(below->isDestroyed()) << "the back key closes the first, not the one below";
    Frame(ScreenTime());
    Frame(0.f);
    ASSERT_EQ(kit.GoBack().size(), 1u) << "no stale entry";
    kit.GoBack().back()();
    Frame(ScreenTime());
    Frame(0.f);
    EXPECT_TRUE(kit.GoBack().empty());
  }
}

TEST_F(TransitionTest, AReplacedTransitionsCompletionNeverComes) {
  GameEntity* a = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
  kit.host.Pass();
  UiScreen& screen = AnimatorOf<UiScreen>(a);
  int shown = 0;
  screen.Show([&shown](UiScreen*) { ++shown; });
  Advance(ScreenTime() / 2.f);
  screen.Hide(nullptr);
  Advance(ScreenTime() * 2.f);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Screen:Remove"})) << "never wired";
  ExpectAnchors(a, {1.f, 0.f}, {2.f, 1.f}, "hidden from where the show left it");
}

TEST_F(TransitionTest, ADragHoldsTheScreenPausedAtItsProgressAndAResumeBringsItBack) {
  GameEntity* a = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
  Frame(ScreenTime());
  Frame(0.f);
  Journal();
  auto& view = *dynamic_cast<ModalUiScreen*>(a->view().Value.get());
  view.Drag(0.5f);
  ExpectAnchors(a, {0.5f, 0.f}, {1.5f, 1.f}, "half way");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Screen:Remove"}));
  Frame(1.f);
  ExpectAnchors(a, {0.5f, 0.f}, {1.5f, 1.f}, "paused");
  view.Drag(0.25f);
  ExpectAnchors(a, {0.25f, 0.f}, {1.25f, 1.f}, "follows the finger");
  view.Resume(nullptr);
  Frame(ScreenTime() / 2.f);
  EXPECT_GT(RectOf(a).anchorMin().x, 0.f) << "over the full screen animation";
  Frame(ScreenTime() / 2.f);
  ExpectAnchors(a, {0.f, 0.f}, {1.f, 1.f}, "back");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Screen:Add"}));

  // In state Hide nothing moves.
  AnimatorOf<UiScreen>(a).Drag(0.5f, ModalState::Hide);
  ExpectAnchors(a, {0.f, 0.f}, {1.f, 1.f}, "state Hide");
}

TEST_F(TransitionTest, AScreenWithoutAnActiveBackButtonAddsNoEntry) {
  VGE::CreateAppScreen(kit.host.game(), "ScreenWithoutBack", false);
  Frame(ScreenTime());
  EXPECT_TRUE(kit.GoBack().empty());
}

TEST_F(TransitionTest, TheBackSwipeDragsTheTopScreenAndTheOneBelowAndClosesOrSnapsBack) {
  struct Case {
    float releaseMovement;  // the pointer's last-frame movement along x
    bool closes;
  };
  for (const Case& c : {Case{4.f, true}, Case{-4.f, false}}) {
    GameEntity* below = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
    Frame(ScreenTime());
    Frame(0.f);
    GameEntity* top = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
    Frame(ScreenTime());
    Frame(0.f);
    BackAreaView& area = *ObjectOf(top).findChild("BackArea")->getComponent<BackAreaView>();
    EXPECT_EQ(ObjectOf(top).findChild("BackArea")->getComponent<UiImage>()->Alpha(), 0.f) << "catches touches unseen";
    ui::PointerEventData e;
    e.position = {100.f, 500.f};
    area.onBeginDrag(e);
    ASSERT_NE(area.PreviousScreen(), nullptr);
    EXPECT_TRUE(ObjectOf(below).activeSelf()) << "the screen below is shown for the drag";
    e.position = {640.f, 520.f};  // half the 1080-unit reference width to the right
    area.onDrag(e);
    ExpectAnchors(top, {0.5f, 0.f}, {1.5f, 1.f}, "top follows");
    ExpectAnchors(below, {-0.5f, 0.f}, {0.5f, 1.f}, "below follows");
    e.delta = {c.releaseMovement, 0.f};
    area.onEndDrag(e);
    EXPECT_EQ(top->isDestroyed(), c.closes);
    Frame(ScreenTime());
    Frame(0.f);
    if (!c.closes) {
      ExpectAnchors(top, {0.f, 0.f}, {1.f, 1.f}, "snapped back");
      ExpectAnchors(below, {-1.f, 0.f}, {0.f, 1.f}, "suspended again");
      top->isDestroyed(true);
    } else {
      ExpectAnchors(below, {0.f, 0.f}, {1.f, 1.f}, "resumed");
    }
    below->isDestroyed(true);
    Frame(ScreenTime());
    Frame(ScreenTime());
  }
}

// --- popups -----------------------------------------------------------------------------------

TEST_F(TransitionTest, APopupFadesAndScalesInAndTheBackKeyClosesTheTopOfTwo) {
  GameEntity* first = VGE::CreateAppPopup(kit.host.game(), "Popup", false);
  kit.host.Pass();
  ui::CanvasGroup& group = *ObjectOf(first).getComponent<ui::CanvasGroup>();
  EXPECT_FLOAT_EQ(group.alpha(), 0.f);
  ExpectVec(ObjectOf(first).localScale(), {0.8f, 0.8f, 1.f}, "made small");
  Frame(PopupTime());
  Frame(0.f);
  EXPECT_FLOAT_EQ(group.alpha(), 1.f);
  ExpectVec(ObjectOf(first).localScale(), {1.f, 1.f, 1.f}, "shown");
  EXPECT_EQ(AnimatorOf<UiPopup>(first).Popup, nullptr);

  GameEntity* second = VGE::CreateAppPopup(kit.host.game(), "Popup", false);
  Frame(PopupTime());
  Frame(0.f);
  ASSERT_EQ(kit.GoBack().size(), 2u);
  EXPECT_EQ(kit.GoBack().back().target(), AsTarget(AnimatorOf<UiPopup>(second)));
  kit.GoBack().back()();
  EXPECT_TRUE(second->isDestroyed());
  EXPECT_FALSE(first->isDestroyed());
  Frame(PopupTime());
  Frame(PopupTime());
  ASSERT_EQ(kit.GoBack().size(), 1u);
  EXPECT_EQ(kit.GoBack().back().target(), AsTarget(AnimatorOf<UiPopup>(first)));
}

TEST_F(TransitionTest, APopupWithoutAnimationShowsAndHidesWithinOneUpdateWithItsCallbacks) {
  GameEntity* p = VGE::CreateAppPopup(kit.host.game(), "Instant", false);
  kit.host.Pass();
  UiPopup& popup = AnimatorOf<UiPopup>(p);
  int shown = 0, hidden = 0;
  popup.Show([&shown](UiPopup*) { ++shown; });
  Advance(0.001f);
  EXPECT_EQ(shown, 1);
  EXPECT_FLOAT_EQ(popup.CanvasGroup->alpha(), 1.f);
  popup.Hide([&hidden](UiPopup*) { ++hidden; });
  Advance(0.001f);
  EXPECT_EQ(hidden, 1);
  EXPECT_FLOAT_EQ(popup.CanvasGroup->alpha(), 0.f);
}

TEST_F(TransitionTest, APopupTakesOffExactlyTheEntryItPutOnEvenWhenItsBackButtonChanged) {
  struct Case {
    const char* name;
    bool backActiveAtHide;
  };
  for (const Case& c : {Case{"Popup", false}, Case{"PopupWithoutBack", true}}) {
    GameEntity* p = VGE::CreateAppPopup(kit.host.game(), c.name, false);
    Frame(PopupTime());
    Frame(0.f);
    ASSERT_EQ(kit.GoBack().size(), 1u) << c.name;
    // Only a popup whose back button is active puts its GoBack on; the other blocks.
    const std::string pushed = kit.GoBack().back().method();
    EXPECT_EQ(pushed, std::string(c.name) == "Popup" ? "GoBack" : "BlockGoBack");
    ObjectOf(p).findChild("Back")->setActive(c.backActiveAtHide);
    p->isDestroyed(true);
    Frame(PopupTime());
    Frame(0.f);
    EXPECT_TRUE(kit.GoBack().empty()) << c.name << ": no stale entry is left for the back key";
  }
}

TEST_F(TransitionTest, APopupWithoutAnActiveBackButtonBlocksTheBackKeyWhileShown) {
  GameEntity* screen = VGE::CreateAppScreen(kit.host.game(), "Screen", false);
  GameEntity* popup = VGE::CreateAppPopup(kit.host.game(), "PopupWithoutBack", false);
  Frame(PopupTime());
  Frame(0.f);
  ASSERT_EQ(kit.GoBack().size(), 2u);
  kit.GoBack().back()();
  EXPECT_FALSE(popup->isDestroyed());
  EXPECT_FALSE(screen->isDestroyed());
}

TEST_F(TransitionTest, ThePopupDimmingSitsJustBehindTheFirstPopupAndFadesOutWhenTheStackEmpties) {
  engine::SceneObject& parent = ui::createUiObject(kit.scene(), "Content", nullptr).sceneObject();
  // Built inactive and then activated, as a template's objects wake with their fields set.
  engine::SceneObject& dimObject = ui::createUiObject(kit.scene(), "Dim", &parent).sceneObject();
  dimObject.setActive(false);
  dimObject.addComponent<UiElement>().IsThemeable = false;
  UiImage& image = kit.Image(dimObject);
  auto& background = dimObject.addComponent<UiBackground>();
  background.Image = &image;
  background.Style = UiBackgroundStyle::PopupBackground;
  auto& dim = dimObject.addComponent<UiPopupBackground>();
  dim.Background = &background;
  dimObject.setActive(true);
  EXPECT_FALSE(dimObject.activeSelf()) << "hidden until a popup shows";
  EXPECT_FLOAT_EQ(image.Alpha(), 0.f);

  auto view = [&](const char* name) -> GameEntity* {
    GameEntity* e = kit.host.game().CreateEntity();
    engine::SceneObject& o = ui::createUiObject(kit.scene(), name, &parent).sceneObject();
    e->AddView(ViewPointerOf(&o.addComponent<EntityView>()));
    return e;
  };
  GameEntity* first = view("First");
  GameEntity* second = view("Second");
  dimObject.setSiblingIndex(2);
  dim.Show(first);
  EXPECT_EQ(dimObject.siblingIndex(), 0) << "clamped: the first popup is the first child";
  EXPECT_EQ(ObjectOf(first).siblingIndex(), 1);
  dim.Show(second);
  EXPECT_EQ(dimObject.siblingIndex(), 0) << "a popup on top does not move the dimming";
  Advance(PopupTime());
  EXPECT_EQ(image.Color(), kit.theme().PopupBackground().Color);
  EXPECT_EQ(image.Sprite(), kit.theme().PopupBackground().Sprite);

  dim.OnAnyModalStack(nullptr, ModalCategory::Screen, std::make_shared<std::vector<GameEntity*>>());
  EXPECT_TRUE(dim.IsShowing()) << "another category";
  dim.OnAnyModalStack(nullptr, ModalCategory::Popup, std::make_shared<std::vector<GameEntity*>>());
  EXPECT_FALSE(dim.IsShowing());
  Advance(PopupTime() / 2.f);
  EXPECT_TRUE(dimObject.activeSelf()) << "fading out";
  Advance(PopupTime());
  EXPECT_FALSE(dimObject.activeSelf());
  EXPECT_FLOAT_EQ(image.Alpha(), 0.f);

  // A popup on another canvas (the game's under the app's) is dimmed by its own canvas.
  engine::SceneObject& otherCanvas = ui::createUiObject(kit.scene(), "OtherCanvas", nullptr).sceneObject();
  GameEntity* elsewhere = kit.host.game().CreateEntity();
  engine::SceneObject& elsewhereView = ui::createUiObject(kit.scene(), "Elsewhere", &otherCanvas).sceneObject();
  elsewhere->AddView(ViewPointerOf(&elsewhereView.addComponent<EntityView>()));
  dim.OnAnyModalStack(nullptr, ModalCategory::Popup, std::make_shared<std::vector<GameEntity*>>(1, elsewhere));
  EXPECT_FALSE(dim.IsShowing());
  dim.OnAnyModalStack(nullptr, ModalCategory::Popup, std::make_shared<std::vector<GameEntity*>>(1, first));
  EXPECT_TRUE(dim.IsShowing()) << "its own canvas's popup";
}

}  // namespace

// Game-UI blockers, the loading overlay and the back-swipe arithmetic.
#include "entity/game/contexts_extensions.h"
#include "frame/core/frame_systems.h"
#include "frame/modal/async_loading.h"
#include "frame/modal/back_swipe.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "tests/frame/hosting_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using hostingtest::Host;
using hostingtest::RecordingModalView;
using VGE = ViewGameContextExtension;

// A heads-up view that notes each visibility check.
class HudView final : public GameUiView {
 public:
  std::shared_ptr<hostingtest::Journal> journal;
  // The base runs first, so the note records the visibility after the update and not before it.
  void UpdateVisible() override {
    GameUiView::UpdateVisible();
    if (journal) journal->add(std::string("Hud:") + (IsVisible() ? "visible" : "hidden"));
  }
};

class GameUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.RegisterView<HudView>("Hud");
    host.RegisterView<RecordingModalView>("Popup");
    host.Start();
    hud = VGE::CreateCanvasView(host.game(), "Hud", nullptr, false);
    // The creation call returns an entity; its view comes from the view-creation row of this pass.
    // HudShown dereferences that view, so it may be used only after this frame.
    host.Frame();
    // Drops the notes of the set-up frame, so a test can compare the whole journal with its own
    // events.
    host.journal()->clear();
  }
  bool HudShown() { return hud->view().Value->sceneObject()->activeSelf(); }

  Host host;
  GameEntity* hud = nullptr;
};

TEST_F(GameUiTest, APopupHidesTheHudInTheEventPhaseOfItsOpeningFrameAndClosingTheLastShowsIt) {
  EXPECT_TRUE(HudShown());
  GameEntity* first = VGE::CreateAppPopup(host.game(), "Popup", false);
  host.Frame();
  EXPECT_FALSE(HudShown());
  // Same event phase as the popup's own top-modal notice.
  EXPECT_EQ(host.journal()->lines, (std::vector<std::string>{"Hud:hidden", "Popup:Show"}));

  // The second modal is an app screen, not a popup, and the first hears no Suspend. The HUD was
  // already blocked, so it is not checked again either.
  GameEntity* second = VGE::CreateAppScreen(host.game(), "Popup", false);
  host.journal()->clear();
  host.Frame();
  EXPECT_EQ(host.journal()->lines, (std::vector<std::string>{"Popup:Show"}));  // the set did not change

  // Marking the entity only requests its destruction; the next frame carries it out. One modal is
  // still open after that, so the HUD stays hidden.
  first->isDestroyed(true);
  host.Frame();
  EXPECT_FALSE(HudShown());
  second->isDestroyed(true);
  host.journal()->clear();
  host.Frame();
  EXPECT_TRUE(HudShown());
  // Only the first line is compared, because the closing modal writes notes of its own into the
  // same journal.
  EXPECT_EQ(host.journal()->lines.front(), "Hud:visible");
}

TEST_F(GameUiTest, AModalThatIgnoresTheGameUiDoesNotBlockIt) {
  GameEntity* popup = VGE::CreateAppPopup(host.game(), "Popup", false);
  // Set before the first frame, so the popup never counts as a blocker. Clearing it below, with
  // the popup still open, blocks the HUD at the next frame: the flag is followed while the modal
  // lives, not just read at opening.
  popup->isGameUiIgnoreModal(true);
  host.Frame();
  EXPECT_TRUE(HudShown());
  popup->isGameUiIgnoreModal(false);
  host.Frame();
  EXPECT_FALSE(HudShown());
}

// --- loading overlay --------------------------------------------------------------------------

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.engine().resources().registerTemplate("AsyncLoading", [](engine::SceneObject& root) {
      auto& view = root.addComponent<AsyncLoadingView>();
      engine::Scene& scene = root.scene();
      view.Background = &root.addComponent<ui::Image>();
      view.Inner = &scene.create("Inner", &root).addComponent<ui::Image>();
      view.Outer = &scene.create("Outer", &root).addComponent<ui::Image>();
      engine::SceneObject& button = scene.create("Close", &root);
      // The uneven channels and the alpha of 0.8 let the test see that the fade keeps red, green
      // and blue and brings alpha to 1.
      button.addComponent<ui::Image>().setColor({0.2f, 0.4f, 0.6f, 0.8f});
      view.CloseButton = &button.addComponent<ui::Button>();
      view.Style.FadeInDuration = 0.f;
    });
    // Rows must be chosen before Start, which builds the list once.
    host.Use(AppRow::GoBackSystem);
    host.Use(AppRow::AsyncLoadingSystem);
    host.Start();
    // Added after Start, when the list of back actions exists. The counter rises only when a back
    // press gets through.
    host.app().goBackActions().Value->push_back(Action(this, "Back", [this] { ++backs; }));
  }
  // Runs frames covering the given seconds at 60 frames a second.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one: 6.9 s gives 414 frames and 0.2 s gives 12.
    for (int i = 0, n = static_cast<int>(seconds * 60.f + 0.5f); i < n; ++i) host.Frame();
  }
  AsyncLoadingView* Overlay() {
    for (GameEntity* e : host.game().GetEntities())
      if (auto* v = Host::ViewOf<AsyncLoadingView>(e)) return v;
    return nullptr;
  }
  void Start(bool cancelable, bool fadeIn) {
    // Raising the flag creates the entity that the next two lines use. Both options are set before
    // the frame, so the overlay is built with them in place.
    host.app().isAsyncLoading(true);
    host.app().asyncLoadingEntity()->isCancelable(cancelable);
    host.app().asyncLoadingEntity()->isAsyncLoadingFadeIn(fadeIn);
    host.Frame();
  }
  // The back key goes down; the next pass sees it.
  void PressBack() {
    // Host::Frame runs the pass before the engine's frame, so the key is fed and the engine
    // stepped by hand first. The clock does not move here, so a press uses up none of the button's
    // delay.
    host.engine().input().feedKeyPress(engine::kBackKey);
    host.engine().frame();
    host.Pass();
  }

  Host host;
  int backs = 0;
};

TEST_F(OverlayTest, TheCancelButtonAppearsOnlyAfterItsDelayAndCancels) {
  Start(true, false);
  AsyncLoadingView* overlay = Overlay();
  ASSERT_NE(overlay, nullptr);
  engine::SceneObject& button = overlay->CloseButton->sceneObject();
  EXPECT_TRUE(overlay->Inner->sceneObject().activeSelf());
  EXPECT_FALSE(button.activeSelf());
  // The button is still hidden after 6.9 s and shown after 7.1 s, which brackets its delay from
  // both sides.
  Run(6.9f);
  EXPECT_FALSE(button.activeSelf());
  Run(0.2f);
  EXPECT_TRUE(button.activeSelf());
  EXPECT_LT(button.getComponent<ui::Image>()->alpha(), 0.5f);  // fading in
  Run(1.1f);
  const math::Color faded = button.getComponent<ui::Image>()->color();
  // Its own colour, fully opaque.
  EXPECT_NEAR(faded.r, 0.2f, 1e-5f);
  EXPECT_NEAR(faded.g, 0.4f, 1e-5f);
  EXPECT_NEAR(faded.b, 0.6f, 1e-5f);
  EXPECT_NEAR(faded.a, 1.f, 1e-5f);

  overlay->OnCloseButton();
  EXPECT_FALSE(host.app().isAsyncLoading());
  host.Frame();
  EXPECT_EQ(Overlay(), nullptr);  // gone from its entity, back in the pool
  GameEntity* pool = ContextsExtensions::GetEntityWithObjectPool(host.game(), "AsyncLoading");
  ASSERT_NE(pool, nullptr);
  // The view was returned for reuse, not destroyed, so a pointer to it stays usable after the
  // overlay closes.
  EXPECT_EQ(pool->objectPool().Value->count(), 1);
}

TEST_F(OverlayTest, RemovedWithinTheDelayTheCancelButtonNeverShowsAndTheBackKeyWorksAgain) {
  Start(true, false);
  AsyncLoadingView* overlay = Overlay();
  ASSERT_NE(overlay, nullptr);
  PressBack();
  EXPECT_EQ(backs, 0);  // blocked under the overlay
  Run(3.f);
  host.app().isAsyncLoading(false);
  host.Frame();
  // 3 s before the removal and 6 s after it make 9 s, beyond the delay. A timer that outlived the
  // overlay would have shown the button by now.
  Run(6.f);
  EXPECT_FALSE(overlay->CloseButton->sceneObject().activeSelf());
  PressBack();
  EXPECT_EQ(backs, 1);
  // The overlay leaves the list of back actions as it found it, with the test's own action alone.
  EXPECT_EQ(host.app().goBackActions().Value->size(), 1u);
}

TEST_F(OverlayTest, WithoutCancelableThereIsNoButtonAndWithAZeroFadeTheSpinnerStillTakesHalfASecond) {
  Start(false, true);
  AsyncLoadingView* overlay = Overlay();
  ASSERT_NE(overlay, nullptr);
  host.Frame();
  ASSERT_TRUE(overlay->Inner->sceneObject().activeSelf());
  EXPECT_LT(overlay->Inner->alpha(), 1.f);
  // About halfway through the half second, so alpha must lie strictly between its ends; the
  // further 0.4 s below takes it past the end.
  Run(0.25f);
  EXPECT_GT(overlay->Outer->alpha(), 0.f);
  EXPECT_LT(overlay->Outer->alpha(), 1.f);
  Run(0.4f);
  EXPECT_FLOAT_EQ(overlay->Inner->alpha(), 1.f);
  EXPECT_FLOAT_EQ(overlay->Outer->alpha(), 1.f);
  // Well beyond the delay after which a cancelable overlay shows its button.
  Run(8.f);
  EXPECT_FALSE(overlay->CloseButton->sceneObject().activeSelf());
}

// --- back swipe ---------------------------------------------------------------------------------

TEST(BackSwipeTest, ProgressAndReleaseTable) {
  const math::Vec2 reference{1080.f, 1920.f};
  const math::Vec2 start{100.f, 1000.f};
  struct Case {
    const char* what;
    DragAxis axis;
    math::Vec2 end;
    math::Vec2 lastMove;
    float progress;
    bool closes;
  };
  // Progress is the travel divided by the reference size on that axis: (208 - 100) / 1080 = 0.1
  // and, with y growing upwards, (1000 - 808) / 1920 = 0.1. It stops at 0 for the wrong direction
  // but may pass 1. On release the last move along the axis decides: onward closes, backward stays
  // open. Only a zero move falls back to progress, where exactly 0.5 closes. A move across the
  // axis, such as {0, 7} in a horizontal drag, counts as rest.
  const Case cases[] = {
      {"right, still moving right, small", DragAxis::Horizontal, {208.f, 1000.f}, {4.f, 0.f}, 0.1f, true},
      {"right past half, moving left", DragAxis::Horizontal, {748.f, 1000.f}, {-3.f, 0.f}, 0.6f, false},
      {"right past half, at rest", DragAxis::Horizontal, {748.f, 1000.f}, {0.f, 7.f}, 0.6f, true},
      {"exactly half, at rest", DragAxis::Horizontal, {640.f, 1000.f}, {0.f, 0.f}, 0.5f, true},
      {"short, at rest", DragAxis::Horizontal, {316.f, 1000.f}, {0.f, 0.f}, 0.2f, false},
      {"left of the start", DragAxis::Horizontal, {0.f, 1000.f}, {0.f, 0.f}, 0.f, false},
      {"beyond the width", DragAxis::Horizontal, {1720.f, 1000.f}, {0.f, 0.f}, 1.5f, true},
      {"down, still moving down", DragAxis::Vertical, {100.f, 808.f}, {0.f, -2.f}, 0.1f, true},
      {"down past half, moving up", DragAxis::Vertical, {100.f, 0.f}, {0.f, 5.f}, 1000.f / 1920.f, false},
      {"up from the start", DragAxis::Vertical, {100.f, 1500.f}, {0.f, 0.f}, 0.f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float progress = BackSwipe::Progress(c.axis, start, c.end, reference);
    EXPECT_NEAR(progress, c.progress, 1e-5f);
    EXPECT_EQ(BackSwipe::ShouldClose(c.axis, c.lastMove, progress), c.closes);
  }
  // A reference size of zero gives 0 instead of a division by zero.
  EXPECT_EQ(BackSwipe::Progress(DragAxis::Horizontal, start, {500.f, 0.f}, {0.f, 0.f}), 0.f);
}

}  // namespace

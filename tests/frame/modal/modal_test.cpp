// Modal stacks, history, the modal service, and the order of view notices when modals open
// and close.
#include "entity/game/contexts_extensions.h"
#include "frame/view/view_game_context_extension.h"
#include "tests/frame/hosting_support.h"

#include <gtest/gtest.h>

namespace {

using hostingtest::Host;
using hostingtest::RecordingModalView;
using VGE = ViewGameContextExtension;

// Adds nothing of its own: a distinct C++ type lets the service lookups by view type tell this
// popup from the plain recording views.
class OtherModalView : public RecordingModalView {};

class ModalTest : public ::testing::Test {
 protected:
  // Every view name is registered before Start, and the journal is cleared afterwards, so each
  // test's expected lines begin with its own first action. "Slow" sets animateHide, which leaves
  // its hide pending until the test calls FinishHide; the other views finish hiding within the
  // frame.
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "S", "M"}) host.RegisterView<RecordingModalView>(name);
    host.RegisterView<OtherModalView>("Other");
    host.RegisterView<RecordingModalView>("Slow", [](RecordingModalView& v) { v.animateHide = true; });
    host.Start();
    journal().clear();
  }
  hostingtest::Journal& journal() { return *host.journal(); }
  static ModalState StateOf(GameEntity* e) { return e->modalState().Value; }

  Host host;
};

// Both popups exist before the first pass, so A goes straight to Suspend without ever having been
// shown. That is why the journal holds "B:Show" alone and no notice for A.
TEST_F(ModalTest, TwoModalsOfOneCategoryInOneFrameStackInCreationOrderAndOnlyTheLaterShows) {
  GameEntity* a = VGE::CreateAppPopup(host.game(), "A", false);
  GameEntity* b = VGE::CreateAppPopup(host.game(), "B", false);
  host.Frame();

  EXPECT_EQ(host.Stack(ModalCategory::Popup), (std::vector<GameEntity*>{a, b}));
  EXPECT_FALSE(a->isTopModal());
  EXPECT_EQ(StateOf(a), ModalState::Suspend);
  EXPECT_TRUE(b->isTopModal());
  EXPECT_EQ(StateOf(b), ModalState::Show);
  EXPECT_EQ(journal().lines, (std::vector<std::string>{"B:Show"}));

  journal().clear();
  // Setting the flag only marks the entity. The stacks, the states and the view notices follow in
  // the next frame, and by its end the entity itself is disabled.
  b->isDestroyed(true);
  host.Frame();
  EXPECT_EQ(host.Stack(ModalCategory::Popup), (std::vector<GameEntity*>{a}));
  EXPECT_TRUE(a->isTopModal());
  // A becomes top with Resume and not Show, although its view never received a Show: being
  // uncovered by a closing modal is what decides the state.
  EXPECT_EQ(StateOf(a), ModalState::Resume);
  // Event order of the closing frame: top-modal notices before destroyed notices.
  EXPECT_EQ(journal().lines, (std::vector<std::string>{"A:Resume", "B:Destroyed", "B:Hide", "B:Cleanup"}));
  EXPECT_FALSE(b->isEnabled());
}

TEST_F(ModalTest, OpeningOverAnotherSuspendsTheOldTop) {
  GameEntity* a = VGE::CreateAppScreen(host.game(), "A", false);
  host.Frame();
  journal().clear();
  GameEntity* b = VGE::CreateAppScreen(host.game(), "B", false);
  host.Frame();
  EXPECT_EQ(StateOf(a), ModalState::Suspend);
  EXPECT_FALSE(a->isTopModal());
  EXPECT_EQ(StateOf(b), ModalState::Show);
  // Within one frame the new top hears of its Show before the old top hears of its Suspend.
  EXPECT_EQ(journal().lines, (std::vector<std::string>{"B:Show", "A:Suspend"}));
  // The typed getter returns null when no open screen has that view type; here both screens use
  // the plain recording view.
  EXPECT_FALSE(ModalService::Instance->GetScreenEntity<OtherModalView>());
}

TEST_F(ModalTest, ClosingTheOnlyModalEmptiesItsStackAndLeavesTheOthers) {
  GameEntity* screen = VGE::CreateAppScreen(host.game(), "S", false);
  GameEntity* popup = VGE::CreateAppPopup(host.game(), "A", false);
  host.Frame();
  popup->isDestroyed(true);
  host.Frame();
  EXPECT_TRUE(host.Stack(ModalCategory::Popup).empty());
  EXPECT_EQ(host.Stack(ModalCategory::Screen), (std::vector<GameEntity*>{screen}));
  EXPECT_TRUE(screen->isTopModal());
  // The screen keeps Show because only the popup stack changed. Had a modal closed in its own
  // stack, the remaining top would have been refreshed to Resume, as when a suspended popup closes
  // under a shown one.
  EXPECT_EQ(StateOf(screen), ModalState::Show);
  EXPECT_TRUE(host.Stack(ModalCategory::ModalPopup).empty());
}

TEST_F(ModalTest, ClosingASuspendedModalKeepsTheTopShown) {
  GameEntity* a = VGE::CreateAppPopup(host.game(), "A", false);
  host.Frame();
  GameEntity* b = VGE::CreateAppPopup(host.game(), "B", false);
  host.Frame();
  journal().clear();
  a->isDestroyed(true);
  host.Frame();
  EXPECT_EQ(host.Stack(ModalCategory::Popup), (std::vector<GameEntity*>{b}));
  EXPECT_TRUE(b->isTopModal());
  // The top only gets its state refreshed: no notice reaches its view.
  EXPECT_EQ(StateOf(b), ModalState::Resume);
  EXPECT_EQ(journal().lines, (std::vector<std::string>{"A:Destroyed", "A:Hide", "A:Cleanup"}));
}

// Clearing the modal flag is the gentler way to close: the journal gets a Hide without Destroyed
// or Cleanup, the entity stays enabled, and only the view's scene object goes inactive.
TEST_F(ModalTest, ClearingModalHidesTheViewAndKeepsTheEntity) {
  GameEntity* a = VGE::CreateAppPopup(host.game(), "A", false);
  host.Frame();
  journal().clear();
  a->isModal(false);
  host.Frame();
  EXPECT_TRUE(a->isEnabled());
  EXPECT_EQ(StateOf(a), ModalState::Hide);
  EXPECT_TRUE(host.Stack(ModalCategory::Popup).empty());
  EXPECT_EQ(journal().lines, (std::vector<std::string>{"A:Hide"}));
  EXPECT_FALSE(Host::ViewOf<RecordingModalView>(a)->sceneObject()->activeSelf());
}

TEST_F(ModalTest, CloseAllPopupsLeavesScreensAndModalPopupsOpen) {
  GameEntity* screen = VGE::CreateAppScreen(host.game(), "S", false);
  GameEntity* p1 = VGE::CreateAppPopup(host.game(), "A", false);
  // Game popups and app popups share the Popup category, so CloseAllPopups has to reach both; the
  // modal popup has a category of its own and is spared.
  GameEntity* p2 = VGE::CreateGamePopup(host.game(), "B", false);
  GameEntity* modal = VGE::CreateModalPopup(host.game(), "M", false);
  host.Frame();
  ModalService::Instance->CloseAllPopups();
  // CloseAllPopups sets the destroyed flags at once, so they can be read before the frame that
  // takes the entities off their stack.
  EXPECT_TRUE(p1->isDestroyed());
  EXPECT_TRUE(p2->isDestroyed());
  EXPECT_FALSE(screen->isDestroyed());
  EXPECT_FALSE(modal->isDestroyed());
  host.Frame();
  EXPECT_TRUE(host.Stack(ModalCategory::Popup).empty());
  EXPECT_EQ(host.Stack(ModalCategory::Screen), (std::vector<GameEntity*>{screen}));
  EXPECT_EQ(host.Stack(ModalCategory::ModalPopup), (std::vector<GameEntity*>{modal}));
  EXPECT_TRUE(ModalService::Instance->HasAnyModalUi());
}

// The history is one list across all categories, ordered by when each entity last became top of
// its own stack. The popup therefore keeps its place while the screens change around it, and ends
// up before a once a has become top again.
TEST_F(ModalTest, HistoryKeepsTheOrderInWhichModalsLastBecameTop) {
  GameEntity* a = VGE::CreateAppScreen(host.game(), "A", false);
  host.Frame();
  GameEntity* b = VGE::CreateAppScreen(host.game(), "B", false);
  host.Frame();
  GameEntity* p = VGE::CreateAppPopup(host.game(), "C", false);
  host.Frame();
  // The lambda returns a copy of the list, so each call shows the state at that moment.
  auto history = [&] { return *host.game().modalHistory().Value; };
  // The history systems stand before the stacks in the list: a new top joins the history in
  // the next pass.
  EXPECT_EQ(history(), (std::vector<GameEntity*>{a, b}));
  host.Frame();
  EXPECT_EQ(history(), (std::vector<GameEntity*>{a, b, p}));
  b->isDestroyed(true);  // leaves at once; a becomes top again and moves to the end
  host.Frame();
  EXPECT_EQ(history(), (std::vector<GameEntity*>{a, p}));
  // Closing b takes two passes to settle: the first removes it and leaves {a, p}, and the second
  // sees a as the new top and moves it behind p.
  host.Frame();
  EXPECT_EQ(history(), (std::vector<GameEntity*>{p, a}));
}

TEST_F(ModalTest, ServiceFindsModalsByViewTypeOnlyOnceTheirViewExists) {
  GameEntity* other = VGE::CreateAppPopup(host.game(), "Other", false);
  GameEntity* screen = VGE::CreateAppScreen(host.game(), "A", false);
  ModalService& service = *ModalService::Instance;
  // The untyped question is answered from the entities as soon as they are created, whereas the
  // typed ones need a view to compare and so stay false until a frame has run.
  EXPECT_TRUE(service.HasAnyModalUi());
  EXPECT_FALSE(service.HasModal<OtherModalView>());  // no view yet
  host.Frame();
  EXPECT_EQ(service.GetModalEntity<OtherModalView>(), other);
  EXPECT_EQ(service.GetPopupEntity<OtherModalView>(), other);
  EXPECT_EQ(service.GetScreenEntity<OtherModalView>(), nullptr);
  EXPECT_TRUE(service.HasScreen<RecordingModalView>());
  EXPECT_EQ(service.GetScreenEntity<RecordingModalView>(), screen);
  service.CloseModal<OtherModalView>();
  EXPECT_TRUE(other->isDestroyed());
  EXPECT_FALSE(service.HasModal<OtherModalView>());  // destroyed entities are out at once
  host.Frame();
  // Screen A is still open with this view type, but it belongs to another category and does not
  // count as a popup.
  EXPECT_FALSE(service.HasPopup<RecordingModalView>());
}

// The third creation argument is true here, unlike in the other tests, and the cleanup is logged
// as pooled. The view must not return to its pool while it is still animating, or it could be
// handed out again half hidden.
TEST_F(ModalTest, AHidingModalCleansUpWhenItsHideEndsAndThenGoesBackToItsPool) {
  GameEntity* slow = VGE::CreateAppPopup(host.game(), "Slow", true);
  host.Frame();
  // The view is fetched while the entity is still alive, because the test goes on using it after
  // the entity has been marked destroyed and the frame has run.
  auto* view = Host::ViewOf<RecordingModalView>(slow);
  ASSERT_NE(view, nullptr);
  journal().clear();
  slow->isDestroyed(true);
  host.Frame();
  EXPECT_EQ(journal().lines, (std::vector<std::string>{"Slow:Destroyed", "Slow:Hide"}));
  GameEntity* pool = ContextsExtensions::GetEntityWithObjectPool(host.game(), "Slow");
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->objectPool().Value->count(), 0);
  EXPECT_TRUE(view->sceneObject()->activeSelf());  // still animating

  // Ending the hide does the remaining work synchronously, with no further frame: cleanup, return
  // to the pool (count 0 to 1) and deactivation.
  view->FinishHide();
  EXPECT_EQ(journal().lines.back(), "Slow:Cleanup(pooled)");
  EXPECT_EQ(pool->objectPool().Value->count(), 1);
  EXPECT_FALSE(view->sceneObject()->activeSelf());
}

}  // namespace

// The level HUD: the bottom bar's visibility and the hint, skip and restart effects.
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/GameEventSystems.h"
#include "frame/ui/theme_config.h"
#include "game/levels/level_end_popups.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_hud_views.h"
#include "game/levels/level_templates.h"
#include "meta/currency/currency_config.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_data.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/levels/level_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using levels_test::LevelWorld;

// Builds the HUD from its templates in a world whose level has already started. The tests call the
// views' handlers directly, without button presses or adverts, and run a frame only where a flow
// system has to answer.
class Hud : public ::testing::Test {
 protected:
  Hud() {
    // The templates must be registered before the HUD can be instantiated by name.
    LevelTemplates::Register(world.engine.resources());
    world.Start();
    world.Frame();
    hud = world.engine.resources().instantiate("Twinspot GameUi", world.engine.scene());
    bottom = Find<BottomUiView>();
    hint = Find<LevelHintView>();
    skip = Find<LevelSkipView>();
    restart = Find<RestartButton>();
    GameEntity* entity = world.game().CreateEntity();
    // Once linked, the bar follows changes to the game state at once, which is why the tests check
    // its visibility without running a frame.
    bottom->Link(*world.contexts, entity);
  }
  // The tween manager is shared by the whole process, so tweens left running would reach into the
  // next test. This body runs before the members are destroyed, while the HUD objects still exist.
  ~Hud() override { tween::defaultManager().clear(); }
  template <class T>
  T* Find() {
    // Walks the HUD depth first, parents before children, and keeps the first match; later ones do
    // not replace it.
    T* found = nullptr;
    std::function<void(engine::SceneObject&)> visit = [&](engine::SceneObject& o) {
      if (found == nullptr) found = o.getComponent<T>();
      for (engine::SceneObject* child : o.children()) visit(*child);
    };
    visit(*hud);
    // A fatal assertion cannot be used in a function that returns a value, so a missing view is
    // recorded as a failure and null is returned.
    EXPECT_NE(found, nullptr);
    return found;
  }
  // A level start as the start system makes it, heard by the bar.
  void Start(int completed) {
    world.game().ReplaceCompletedLevels(completed);
    bottom->OnAnyCurrentLevel(nullptr, completed);
  }

  // The view pointers below are borrowed from this world's scene, and the fixture deletes none of
  // them.
  LevelWorld world;
  engine::SceneObject* hud = nullptr;
  BottomUiView* bottom = nullptr;
  LevelHintView* hint = nullptr;
  LevelSkipView* skip = nullptr;
  RestartButton* restart = nullptr;
};

// The bar needs a second start of the same level, or a hint held for it, and a level of at least
// 2. Starting 7 twice shows it, 8 hides it again as a first attempt, and 1 stays hidden even when
// replayed.
TEST_F(Hud, TheBottomBarShowsOnAReplayFromTheMinimumLevelAndNotWhileWonOrLost) {
  Start(7);
  EXPECT_FALSE(bottom->IsVisible());  // the first attempt
  Start(7);
  EXPECT_TRUE(bottom->IsVisible());  // the same level again
  world.game().isLevelFailed(true);
  EXPECT_FALSE(bottom->IsVisible());
  world.game().isLevelFailed(false);  // a revive brings it back
  EXPECT_TRUE(bottom->IsVisible());
  world.game().isLevelComplete(true);
  EXPECT_FALSE(bottom->IsVisible());
  world.game().isLevelComplete(false);
  Start(8);
  EXPECT_FALSE(bottom->IsVisible());  // a new level
  Start(1);
  Start(1);
  EXPECT_FALSE(bottom->IsVisible());  // below MinLevelForBottomUi (2)
  // The hint is set before the start, so 9 shows the bar on its very first attempt.
  world.game().ReplaceLevelHint(9);
  Start(9);
  EXPECT_TRUE(bottom->IsVisible());  // a hint held for the level
}

// The bar is the game's default HUD view: a default-HUD blocker hides it as well, and the boost
// counters' level-start reset does not run in place of its own.
TEST_F(Hud, TheBottomBarIsTheDefaultHudViewAndHidesUnderItsBlockers) {
  EXPECT_NE(dynamic_cast<Twinspot::DefaultGameUiView*>(bottom), nullptr);
  // Two starts make it a replay, so the bar is visible and only the blocker can hide it.
  Start(7);
  Start(7);
  ASSERT_TRUE(bottom->IsVisible());
  // Blockers are told apart by address, so any local object will do and its value has no meaning.
  const int blocker = 0;
  world.game().ReplaceDefaultGameUiBlockers(
      std::make_shared<std::unordered_set<const void*>>(std::unordered_set<const void*>{&blocker}));
  EXPECT_FALSE(bottom->IsVisible());
  // An empty set blocks nothing, even though the component itself is still there.
  world.game().ReplaceDefaultGameUiBlockers(std::make_shared<std::unordered_set<const void*>>());
  EXPECT_TRUE(bottom->IsVisible());
}

TEST_F(Hud, HintAndSkipAreDisabledWhileLostAndTheHintOncePerLevel) {
  // No frame runs in this test, so each change of the lost flag is followed by an update by hand.
  hint->UpdateState();
  skip->UpdateState();
  EXPECT_TRUE(hint->Enabled());
  EXPECT_TRUE(skip->Enabled());
  world.game().isLevelFailed(true);
  hint->UpdateState();
  skip->UpdateState();
  EXPECT_FALSE(hint->Enabled());
  EXPECT_FALSE(skip->Enabled());
  world.game().isLevelFailed(false);
  // The reward turns the hint off without another update, stores progress index 0 as the hinted
  // level, marks the record and asks for a restart.
  hint->OnHintRewarded(true);
  EXPECT_FALSE(hint->Enabled());
  EXPECT_EQ(world.game().levelHint().Value, 0);
  EXPECT_TRUE(world.Meta().Hint);
  EXPECT_EQ(world.game().levelEndResult().Value, "hint");
  // With no frame run since, the start request is still waiting and can be counted.
  EXPECT_EQ(world.game().GetGroup(GameMatcher::StartLevel()).count(), 1u);
  EXPECT_EQ(world.Tracked("TrackLevelHint").size(), 1u);
}

TEST_F(Hud, ASkipWinsTheLevelAsASkip) {
  // A refused reward must leave the level unwon; only the second call wins it.
  skip->OnSkipRewarded(false);
  EXPECT_FALSE(world.game().isLevelComplete());
  skip->OnSkipRewarded(true);
  EXPECT_TRUE(world.game().isLevelComplete());
  EXPECT_TRUE(world.Meta().Skipped);
  // The skip handler sets the flag and the mark, and this frame turns them into the "skip" result.
  world.Frame();
  EXPECT_EQ(world.game().levelEndResult().Value, "skip");
  EXPECT_EQ(world.Tracked("TrackLevelSkip").size(), 1u);
}

// The same button is tried while lost and then while playing. Only the second press counts a
// retry, so the refused one left no trace in the record.
TEST_F(Hud, RestartCountsARetryAndDoesNothingWhileWonOrLost) {
  world.game().isLevelFailed(true);
  restart->Restart();
  EXPECT_EQ(world.Meta().Retries, 0);
  world.game().isLevelFailed(false);
  restart->Restart();
  EXPECT_EQ(world.Meta().Retries, 1);
  EXPECT_EQ(world.game().levelEndResult().Value, "retry");
  EXPECT_EQ(world.Tracked("TrackLevelRetry").size(), 1u);
  // No frame has consumed any request, so a count of one also shows that the refused press made
  // none.
  EXPECT_EQ(world.game().GetGroup(GameMatcher::StartLevel()).count(), 1u);
}

}  // namespace

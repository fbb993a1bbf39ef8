// Cleanup systems: one-frame requests end at Cleanup, after the event lists heard of them.

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps creation indices instead of pointers, because the cleanup after the callback destroys the
// entity while the tests read the list later.
struct DestroyedRecorder : IAppDestroyedListener {
  void OnDestroyed(AppEntity* e) override { heard.push_back(e->creationIndex()); }
  std::vector<int> heard;
};

// One frame of the App context: Execute (events), then Cleanup.
class AppFrame : public ::testing::Test {
 protected:
  void Frame() {
    events.Execute();
    cleanup.Cleanup();
  }
  // Has to stay the first member: both system lists below bind to it in their initialisers, and
  // members are built in order of declaration and torn down in reverse.
  AppContext app;
  AppEventSystems events{app};
  AppCleanupSystems cleanup{app};
};

TEST_F(AppFrame, HapticRequestsLiveUntilTheFramesCleanup) {
  AppEntity* impact = app.CreateEntity();
  impact->AddTapticImpactFeedback(ImpactFeedback::Medium);
  AppEntity* notification = app.CreateEntity();
  notification->AddTapticNotificationFeedback(NotificationFeedback::Success);
  AppEntity* selection = app.CreateEntity();
  selection->isTapticSelectionFeedback(true);
  AppEntity* keeper = app.CreateEntity();
  keeper->AddAdId("stays");
  // The two halves of Frame() run apart here, so the count of 4 shows that the event lists leave
  // the requests in place.
  events.Execute();
  EXPECT_EQ(app.count(), 4);
  cleanup.Cleanup();
  EXPECT_FALSE(impact->isEnabled());
  EXPECT_FALSE(notification->isEnabled());
  EXPECT_FALSE(selection->isEnabled());
  EXPECT_TRUE(keeper->isEnabled());
  cleanup.Cleanup();  // nothing left: a no-op
  EXPECT_EQ(app.count(), 1);
}

TEST_F(AppFrame, DestroyedBeforeTheEventsIsHeardThenDestroyed) {
  DestroyedRecorder recorder;
  AppEntity* e = app.CreateEntity();
  e->AddAppDestroyedListener(&recorder);
  e->isDestroyed(true);
  Frame();
  // The first entity of a fresh context has index 0; a single entry also means it was heard once.
  EXPECT_THAT(recorder.heard, ElementsAre(0));
  EXPECT_FALSE(e->isEnabled());
}

TEST_F(AppFrame, DestroyedAfterTheEventsIsDestroyedUnheard) {
  DestroyedRecorder recorder;
  AppEntity* e = app.CreateEntity();
  e->AddAppDestroyedListener(&recorder);
  events.Execute();
  e->isDestroyed(true);  // by a system after the event lists
  cleanup.Cleanup();
  EXPECT_FALSE(e->isEnabled());
  // A further frame rules out a late delivery: by then the entity is gone, its listener component
  // included, so the flag set last frame reaches nobody.
  Frame();
  EXPECT_THAT(recorder.heard, IsEmpty());
}

TEST(Cleanup, UniqueFlagHolderDestroyedLeavesTheContextWithoutTheFlag) {
  GameStateContext gameState;
  GameStateCleanupSystems cleanup(gameState);
  gameState.isStartRound(true);
  // Separate from the entity the context makes to hold StartRound, so one Cleanup has both a
  // unique flag and a destroyed tag to handle.
  GameStateEntity* tagged = gameState.CreateEntity();
  tagged->isDestroyed(true);
  cleanup.Cleanup();
  EXPECT_FALSE(gameState.isStartRound());
  EXPECT_FALSE(tagged->isEnabled());
  gameState.isStartRound(true);  // and it can be set again
  EXPECT_TRUE(gameState.isStartRound());
}

TEST(Cleanup, EveryAudioAndInputRequestGoes) {
  AudioContext audio;
  AudioCleanupSystems audioCleanup(audio);
  audio.CreateEntity()->AddAudio(nullptr, nullptr);
  audio.CreateEntity()->AddAudio(nullptr, nullptr);
  audio.isDownBeat(true);
  AudioEntity* source = audio.CreateEntity();
  source->AddPooledAudioSource(nullptr);
  audioCleanup.Cleanup();
  // The two Audio requests and the DownBeat holder go, 4 - 3 = 1, and the pooled source stays.
  EXPECT_EQ(audio.count(), 1);
  EXPECT_TRUE(source->isEnabled());

  InputContext input;
  InputCleanupSystems inputCleanup(input);
  input.CreateEntity()->isInitializeLevelProvider(true);
  inputCleanup.Cleanup();
  EXPECT_EQ(input.count(), 0);
}

}  // namespace

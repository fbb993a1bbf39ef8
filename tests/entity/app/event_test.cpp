// Event systems of the App and GameState contexts: what listeners hear, in what order.

#include "entity/app/generated/App.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/listener_context_extension.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logs every callback as "<callback> <creation index>[ <values>]".
struct Recorder : IAnyAppPausedListener,
                  IAnyAppPausedRemovedListener,
                  IAnyLanguageListener,
                  IAnyModalStackListener,
                  IAnyAllScenesPreloadedListener,
                  IAnyAppInitializedListener,
                  IAppDestroyedListener,
                  IAnyActiveGameListener,
                  IAnyActiveGameRemovedListener,
                  IGameStateDestroyedListener {
  // The log is held by reference, so several recorders can write to one list and a test sees how
  // their calls interleave; the prefix tells them apart.
  explicit Recorder(std::vector<std::string>& lines, std::string prefix = "") : log(lines), name(std::move(prefix)) {}
  void Log(const std::string& what, ecs::Entity* e, const std::string& more = "") {
    log.push_back(name + what + " " + std::to_string(e->creationIndex()) + more);
    // Runs after the line is written, so a hook that throws or changes entities still leaves a
    // trace of the call that started it.
    if (onCall) onCall(e);
  }
  void OnAnyAppPaused(AppEntity* e) override { Log("OnAnyAppPaused", e); }
  void OnAnyAppPausedRemoved(AppEntity* e) override {
    // A holder destroyed through the context arrives with no components left, so a removed
    // callback must not read values from it.
    Log("OnAnyAppPausedRemoved", e, e->componentCount() == 0 ? " empty" : "");
  }
  void OnAnyLanguage(AppEntity* e, const std::string& value) override { Log("OnAnyLanguage", e, " " + value); }
  void OnAnyModalStack(AppEntity* e, ModalCategory category,
                       const std::shared_ptr<std::vector<GameEntity*>>&) override {
    // The expected lines show Screen as 0 and Popup as 1.
    Log("OnAnyModalStack", e, " " + std::to_string(static_cast<int>(category)));
  }
  void OnAnyAllScenesPreloaded(AppEntity* e) override { Log("OnAnyAllScenesPreloaded", e); }
  void OnAnyAppInitialized(AppEntity* e) override { Log("OnAnyAppInitialized", e); }
  void OnDestroyed(AppEntity* e) override { Log("OnDestroyed", e); }
  void OnAnyActiveGame(AppEntity* e) override { Log("OnAnyActiveGame", e); }
  void OnAnyActiveGameRemoved(AppEntity* e) override { Log("OnAnyActiveGameRemoved", e); }
  // Overloads the App version by entity type alone, hence the different text: it shows which
  // context made the call.
  void OnDestroyed(GameStateEntity* e) override { Log("OnGameStateDestroyed", e); }

  std::vector<std::string>& log;
  std::string name;
  // Lets a test act in the middle of a delivery; empty means the recorder just logs.
  std::function<void(ecs::Entity*)> onCall;
};

class AppEvents : public ::testing::Test {
 protected:
  // Listener entities first, so their creation indices are 0 and 1.
  AppEvents() : listenerEntity(ListenerContextExtension::CreateListenerEntity(app, this)) {}
  // The body runs before any member is destroyed, so the context is still alive when the entity is
  // released under the same owner, this, that retained it.
  ~AppEvents() override { ListenerContextExtension::DestroyListenerEntity(listenerEntity, this); }

  // Declared before listenerEntity and events, whose initialisers use it. The fixture's listener
  // entity takes index 0, so the first entity a test creates has index 1.
  AppContext app;
  std::vector<std::string> log;
  Recorder recorder{log};
  AppEntity* listenerEntity;
  AppEventSystems events{app};
};

TEST_F(AppEvents, AnyEntityAddedAndRemoved) {
  listenerEntity->AddAnyAppPausedListener(&recorder);
  listenerEntity->AddAnyAppPausedRemovedListener(&recorder);
  events.Execute();
  EXPECT_THAT(log, IsEmpty());  // registering delivers nothing

  app.isAppPaused(true);
  events.Execute();
  EXPECT_THAT(log, ElementsAre("OnAnyAppPaused 1"));

  log.clear();
  app.isAppPaused(false);  // destroys the holder; the removed event passes it, empty
  events.Execute();
  EXPECT_THAT(log, ElementsAre("OnAnyAppPausedRemoved 1 empty"));
}

TEST_F(AppEvents, DataEventPassesTheValuesPresentAtDelivery) {
  listenerEntity->AddAnyLanguageListener(&recorder);
  app.SetLanguage("en");
  app.ReplaceLanguage("de");
  events.Execute();
  EXPECT_THAT(log, ElementsAre("OnAnyLanguage 1 de"));  // one call, last value

  log.clear();
  app.ReplaceLanguage("de");  // an equal value fires again
  events.Execute();
  EXPECT_THAT(log, ElementsAre("OnAnyLanguage 1 de"));

  log.clear();
  // No change since the last run means no call: each Execute uses up what was collected before it.
  events.Execute();
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(AppEvents, FlagClearedAndSetOnOneEntityYieldsOnlyTheAddedEvent) {
  listenerEntity->AddAnyActiveGameListener(&recorder);
  listenerEntity->AddAnyActiveGameRemovedListener(&recorder);
  AppEntity* game = app.CreateEntity();
  game->isActiveGame(true);
  // Delivers the first activation, so that the log cleared next will hold nothing but the result
  // of the toggle.
  events.Execute();
  log.clear();
  // Both changes happen before delivery. By then the entity holds the flag again, so there is no
  // removal left to report, though the added event still fires.
  game->isActiveGame(false);
  game->isActiveGame(true);
  events.Execute();
  EXPECT_THAT(log, ElementsAre("OnAnyActiveGame 1"));
}

TEST_F(AppEvents, UniqueFlagClearedAndSetThroughTheContextYieldsBoth) {
  listenerEntity->AddAnyActiveGameListener(&recorder);
  listenerEntity->AddAnyActiveGameRemovedListener(&recorder);
  app.isActiveGame(true);  // holder 1
  events.Execute();
  log.clear();
  app.isActiveGame(false);  // destroys holder 1
  app.isActiveGame(true);   // a new holder (the reused object, index 2)
  events.Execute();
  // Unlike the toggle on one entity, two entities are involved: 2 holds the flag and 1 has lost it
  // for good, so both events stand. The added event comes first although the removal happened
  // first.
  EXPECT_THAT(log, ElementsAre("OnAnyActiveGame 2", "OnAnyActiveGameRemoved 1"));
}

TEST_F(AppEvents, PrioritiesPutStartUpGatesAndTheDestroyedEventLast) {
  listenerEntity->AddAnyAppPausedListener(&recorder);
  listenerEntity->AddAnyAllScenesPreloadedListener(&recorder);
  listenerEntity->AddAnyAppInitializedListener(&recorder);
  AppEntity* view = app.CreateEntity();  // 1
  view->AddAppDestroyedListener(&recorder);
  view->isDestroyed(true);
  // The flags are set in the reverse of the expected order, so neither creation nor time of change
  // can explain the result: lower priority numbers run first, 0, 10, 100. The destroyed event
  // comes after them all, though its entity was made and flagged first.
  app.isAppInitialized(true);       // 2, priority 100
  app.areAllScenesPreloaded(true);  // 3, priority 10
  app.isAppPaused(true);            // 4, priority 0
  events.Execute();
  EXPECT_THAT(log,
              ElementsAre("OnAnyAppPaused 4", "OnAnyAllScenesPreloaded 3", "OnAnyAppInitialized 2", "OnDestroyed 1"));
}

TEST_F(AppEvents, DestroyedEventOnlyForEntitiesStillHoldingTheirListener) {
  AppEntity* a = app.CreateEntity();
  AppEntity* b = app.CreateEntity();
  a->AddAppDestroyedListener(&recorder);
  // Index 1. Unlike the listeners for any entity, this one sits on the entity it reports about, so
  // b's flag has no one to go to.
  a->isDestroyed(true);
  b->isDestroyed(true);  // no listener: filtered out
  events.Execute();
  EXPECT_THAT(log, ElementsAre("OnDestroyed 1"));
}

TEST_F(AppEvents, AThrowingListenerEndsThePhase) {
  Recorder second(log, "second ");
  AppEntity* otherListeners = ListenerContextExtension::CreateListenerEntity(app, &second);
  listenerEntity->AddAnyModalStackListener(&recorder);
  // Lists keep the order of registration: recorder is called before second on this entity, which
  // makes it the one that stops the rest.
  listenerEntity->AddAnyModalStackListener(&second);
  otherListeners->AddAnyModalStackListener(&second);
  // The recorder has already logged when this throws, which accounts for the single line expected
  // below.
  recorder.onCall = [](ecs::Entity*) { throw std::runtime_error("listener failed"); };
  app.CreateEntity()->AddModalStack(ModalCategory::Screen, nullptr);
  app.CreateEntity()->AddModalStack(ModalCategory::Popup, nullptr);
  EXPECT_THROW(events.Execute(), std::runtime_error);
  EXPECT_EQ(log.size(), 1u);  // nobody after the thrower, no second delivery
  log.clear();
  // Without this a wrongly repeated delivery would throw again instead of showing up in the log.
  recorder.onCall = nullptr;
  events.Execute();
  EXPECT_THAT(log, IsEmpty());  // nor later: the collector was emptied before delivery
  // The fixture releases just its own listener entity; one made in a test must be released by the
  // test, under the same owner.
  ListenerContextExtension::DestroyListenerEntity(otherListeners, &second);
}

TEST_F(AppEvents, ACallbackThatRemovesALaterEntitysComponentSkipsIt) {
  listenerEntity->AddAnyModalStackListener(&recorder);
  AppEntity* first = app.CreateEntity();
  AppEntity* second = app.CreateEntity();
  first->AddModalStack(ModalCategory::Screen, nullptr);
  second->AddModalStack(ModalCategory::Popup, nullptr);
  recorder.onCall = [&](ecs::Entity* e) {
    // Written for either order of delivery: whichever entity comes first strips the other, so one
    // line is logged in both cases. Presence is checked again right before each delivery, not just
    // when the changes are collected.
    AppEntity* other = e == first ? second : first;
    if (other->hasModalStack()) other->RemoveModalStack();
  };
  EXPECT_NO_THROW(events.Execute());
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(AppEvents, AListenerEntityThatLosesItsListenersMidDeliveryIsSkipped) {
  Recorder second(log, "second ");
  AppEntity* otherListeners = ListenerContextExtension::CreateListenerEntity(app, &second);
  listenerEntity->AddAnyLanguageListener(&recorder);
  otherListeners->AddAnyLanguageListener(&second);
  // Whichever listener entity comes first takes the other's listeners away.
  auto drop = [&](ecs::Entity*) {
    // This also takes the listeners off the entity being served, so the delivery must survive
    // losing the very list it is working through, besides skipping the other entity.
    for (AppEntity* l : {listenerEntity, otherListeners})
      if (l->hasAnyLanguageListener()) l->RemoveAnyLanguageListener();
  };
  recorder.onCall = drop;
  second.onCall = drop;
  app.SetLanguage("en");
  EXPECT_NO_THROW(events.Execute());
  EXPECT_EQ(log.size(), 1u);
  ListenerContextExtension::DestroyListenerEntity(otherListeners, &second);
}

TEST_F(AppEvents, ACallbackThatRunsTheListAgainLeavesTheOuterDeliveryIntact) {
  Recorder b(log, "b ");
  AppEntity* others = ListenerContextExtension::CreateListenerEntity(app, &b);
  listenerEntity->AddAnyModalStackListener(&recorder);
  listenerEntity->AddAnyModalStackListener(&b);
  // The same listener added three times is called three times; duplicates are not merged.
  for (int i = 0; i < 3; ++i) others->AddAnyModalStackListener(&b);  // a longer list than the first
  bool again = true;
  recorder.onCall = [&](ecs::Entity*) {
    // The inner run calls this hook again for entity 3; without the guard each call would create
    // another entity and the recursion would not end.
    if (!again) return;
    again = false;
    app.CreateEntity()->AddModalStack(ModalCategory::Popup, nullptr);  // 3
    events.Execute();  // delivers entity 3 to everyone before the outer run goes on
  };
  app.CreateEntity()->AddModalStack(ModalCategory::Screen, nullptr);  // 2
  events.Execute();
  // The first line is the outer run reaching recorder. The inner run then delivers entity 3 to 2 +
  // 3 = 5 listeners, and the outer run resumes with its remaining 4, giving 10 lines. If the inner
  // run overwrote the outer one's list or position, the last four would be lost or wrong.
  EXPECT_THAT(
      log, ElementsAre("OnAnyModalStack 2 0", "OnAnyModalStack 3 1", "b OnAnyModalStack 3 1", "b OnAnyModalStack 3 1",
                       "b OnAnyModalStack 3 1", "b OnAnyModalStack 3 1", "b OnAnyModalStack 2 0",
                       "b OnAnyModalStack 2 0", "b OnAnyModalStack 2 0", "b OnAnyModalStack 2 0"));
  ListenerContextExtension::DestroyListenerEntity(others, &b);
}

TEST(GameStateEvents, DestroyedEventCarriesTheContextsName) {
  GameStateContext gameState;
  // A separate list for this context: AppEventSystems takes an AppContext and would not deliver
  // these events.
  GameStateEventSystems events(gameState);
  std::vector<std::string> log;
  Recorder recorder(log);
  GameStateEntity* e = gameState.CreateEntity();
  e->AddGameStateDestroyedListener(&recorder);
  e->isDestroyed(true);
  events.Execute();
  // Logged through the GameStateEntity overload, with index 0 because this context numbers its
  // entities on its own.
  EXPECT_THAT(log, ElementsAre("OnGameStateDestroyed 0"));
}

}  // namespace

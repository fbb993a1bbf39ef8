// Hosting a game: registration, the switch when the app is initialised, tagging, the full
// tear-down of a switch, parameters and unknown names.
#include "entity/game/contexts_extensions.h"
#include "frame/core/app_systems.h"
#include "frame/frame_rows.h"
#include "frame/hosting/game_registry.h"
#include "frame/view/view_game_context_extension.h"
#include "tests/frame/hosting_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using hostingtest::Host;
using hostingtest::RecordingModalView;
using hostingtest::RecordingView;
using VGE = ViewGameContextExtension;

// What the fake games did, for the test to read.
struct GameRecord {
  // The counters run on over all starts of a test, so a rebuilt game shows as 2 initializes and
  // not as a fresh 1.
  int initializes = 0;
  int executes = 0;
  int tearDowns = 0;
  int resets = 0;
  int afterExecutes = 0;
  // One entry for each start, so {-1, 5} means a first start without a parameter and a second one
  // at level 5.
  std::vector<int> levelAtInitialize;  // -1: no start-level parameter
  std::vector<int> levelAtFirstExecute;
  // What the last start made, by creation index.
  int screen = -1, hud = -1, gameState = -1, config = -1, audio = -1, input = -1, taggedInput = -1;
};
// The fake systems write through this pointer without checking it, so it must be set before a host
// runs them and must not outlive the record it points to.
GameRecord* record = nullptr;

// Gives -1 both when there is no switcher and when the switcher holds no start-level parameter.
int LevelParameter() {
  auto p = GameSwitcherService::Instance
               ? GameSwitcherService::Instance->GetParameter<GameSwitcherStartLevelParameter>()
               : nullptr;
  return p ? p->Level : -1;
}

// The game's start: its main menu, a pooled heads-up view and one entity in each context.
class FakeStartSystem final : public ecs::IInitializeSystem, public ecs::IExecuteSystem, public ecs::ITearDownSystem {
 public:
  FakeStartSystem(Contexts& contexts, std::string name) : contexts_(contexts), name_(std::move(name)) {}
  void Initialize() override {
    ++record->initializes;
    record->levelAtInitialize.push_back(LevelParameter());
    // The creation index is kept instead of the pointer, so a test can ask later whether the
    // entity is still there without touching one that a switch has destroyed.
    record->screen = VGE::CreateGameScreen(contexts_.game(), "Fake MainMenu", false)->creationIndex();
    record->hud = VGE::CreateGameCanvasView(contexts_.game(), "Fake Hud", true)->creationIndex();
    record->gameState = contexts_.gameState().CreateEntity()->creationIndex();
    record->config = contexts_.config().CreateEntity()->creationIndex();
    record->audio = contexts_.audio().CreateEntity()->creationIndex();
    // This Input entity gets no tag while the next one is tagged by hand; the pair shows that a
    // switch removes only tagged Input entities.
    record->input = contexts_.input().CreateEntity()->creationIndex();
    InputEntity* tagged = contexts_.input().CreateEntity();
    tagged->AddGameTag(name_);
    record->taggedInput = tagged->creationIndex();
    // Set again by each start, so the first Execute after a rebuild is recorded too.
    first_ = true;
  }
  void Execute() override {
    ++record->executes;
    if (first_) record->levelAtFirstExecute.push_back(LevelParameter());
    first_ = false;
  }
  void TearDown() override { ++record->tearDowns; }

 private:
  Contexts& contexts_;
  std::string name_;
  bool first_ = false;
};

// Counts requests of views; stops counting once deactivated.
class FakeWatchSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  // Collects each entity that gains an Asset. The collector's count is what a test reads to see
  // whether the system still listens after its game was unloaded.
  explicit FakeWatchSystem(Contexts& contexts)
      : ReactiveSystem(contexts.game().CreateCollector(GameMatcher::Asset(), ecs::GroupEvent::Added)) {}
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>&) override {}
};

class LateSystem final : public ecs::IExecuteSystem {
 public:
  void Execute() override { ++record->afterExecutes; }
};

// The name is a template argument, so each fake game is a type of its own with its own static
// hostContexts, and it can be registered without constructor arguments. The argument must be an
// array with static storage, hence the constants below.
template <const char* GameName>
class FakeGame final : public IGame {
 public:
  std::string Name() const override { return GameName; }
  std::shared_ptr<Feature> ViewBarrierSystems() override {
    // Built on the first call and then handed out again until Reset. Tests rely on this: asking
    // the active game for its feature gives the very object that sits in the barrier.
    if (!main_) {
      Contexts& contexts = *hostContexts;
      main_ = std::make_shared<Feature>("FakeGameFeatures");
      main_->Add(std::make_shared<FakeStartSystem>(contexts, GameName));
      // The watch system is added second; the switching test fetches it from position 1 of the
      // feature's execute systems.
      main_->Add(std::make_shared<FakeWatchSystem>(contexts));
    }
    return main_;
  }
  std::shared_ptr<Feature> AfterEventsBarrierSystems() override {
    if (!late_) {
      late_ = std::make_shared<Feature>("FakeLate");
      late_->Add(std::make_shared<LateSystem>());
    }
    return late_;
  }
  void Reset() override {
    // Reset may be called when no test record is set, so the pointer is checked here, unlike in
    // the systems.
    if (record) ++record->resets;
    // Dropping the features makes the next request build new ones, so a game that is switched in
    // again starts with fresh systems.
    main_.reset();
    late_.reset();
  }
  // Must point to the contexts of the current host before the game's features are first requested,
  // because the systems are built from it.
  static inline Contexts* hostContexts = nullptr;

 private:
  std::shared_ptr<Feature> main_;
  std::shared_ptr<Feature> late_;
};

constexpr char kFake[] = "Fake";
constexpr char kAlpha[] = "Alpha";
constexpr char kBeta[] = "Beta";

// The main menu sets GameReady when it shows.
class MenuView final : public RecordingModalView {
 public:
  void Show(Completion c) override {
    // The completion is handed on to the recording base before GameReady is set, so the show is
    // already recorded when the flag goes up.
    RecordingModalView::Show(std::move(c));
    contexts_->app().isGameReady(true);
  }
};

template <class E>
bool Alive(ecs::Context<E>& context, int creationIndex) {
  for (E* e : context.GetEntities())
    if (e->creationIndex() == creationIndex) return true;
  return false;
}

bool Contains(const Feature& list, const std::shared_ptr<Feature>& feature) {
  const auto& members = list.executeSystems();
  // Compares addresses, so a rebuilt feature with the same name does not count as the old one.
  return std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.get() == feature.get(); });
}

class HostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = &log;
    // Each name is a separate type with a separate static, so all three have to be set.
    FakeGame<kFake>::hostContexts = FakeGame<kAlpha>::hostContexts = FakeGame<kBeta>::hostContexts = &host.contexts();
    host.RegisterView<MenuView>("Fake MainMenu");
    host.RegisterView<RecordingView>("Fake Hud");
    host.RegisterView<RecordingView>("App Badge");
  }
  // Runs while the host still exists; the host goes only when the fixture is destroyed.
  void TearDown() override { record = nullptr; }

  IGame* ActiveGame() {
    AppEntity* active = host.app().activeGameEntity();
    return active ? active->game().Game.get() : nullptr;
  }
  // Null when no game is active; otherwise the game's cached feature, not a new one.
  std::shared_ptr<Feature> ActiveFeature() { return ActiveGame() ? ActiveGame()->ViewBarrierSystems() : nullptr; }
  GameEntity* GameEntityAt(int creationIndex) {
    for (GameEntity* e : host.game().GetEntities())
      if (e->creationIndex() == creationIndex) return e;
    return nullptr;
  }

  // Declared before the host and so destroyed after it.
  GameRecord log;
  Host host;
};

TEST_F(HostingTest, TheOneGameIsSwitchedInWhenTheAppIsInitializedAndItsMenuSetsGameReady) {
  // Registered before the host starts, because Start is what turns the registered games into Game
  // entities.
  RegisterGame<FakeGame<kFake>> registration;
  host.Start();
  ASSERT_EQ(host.app().GetGroup(AppMatcher::Game()).count(), 1);
  // A frame without AppInitialized must not switch anything, even though the only game is already
  // known.
  host.Frame();
  EXPECT_EQ(ActiveGame(), nullptr);

  host.app().isAppInitialized(true);
  host.Frame();
  ASSERT_NE(ActiveGame(), nullptr);
  EXPECT_EQ(ActiveGame()->Name(), "Fake");
  EXPECT_EQ(log.initializes, 1);
  EXPECT_EQ(log.executes, 1);  // activation runs it once
  EXPECT_TRUE(Contains(host.viewBarrier(), ActiveFeature()));
  EXPECT_TRUE(Contains(host.afterEventsBarrier(), ActiveGame()->AfterEventsBarrierSystems()));
  // The menu has not been shown yet in the frame of the activation; GameReady follows in the next
  // one.
  EXPECT_FALSE(host.app().isGameReady());

  host.Frame();
  EXPECT_EQ(log.executes, 2);       // now inside the barrier
  EXPECT_EQ(log.afterExecutes, 2);  // once at activation, once in its barrier
  EXPECT_TRUE(host.app().isGameReady());
  GameEntity* screen = GameEntityAt(log.screen);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->gameTag().Value, "Fake");
  EXPECT_TRUE(screen->isTopModal());
  // The start system did not tag this entity itself, so the tag comes from the hosting.
  EXPECT_EQ(ContextsExtensions::GetEntitiesWithGameTag(host.contexts().gameState(), "Fake").size(), 1u);
  EXPECT_EQ(ContextsExtensions::GetEntitiesWithGameTag(host.contexts().input(), "Fake").size(),
            1u);  // only the explicit one
}

TEST_F(HostingTest, WithoutExactlyOneGameTheSwitcherSetsGameReadyItself) {
  struct Case {
    const char* what;
    int games;
  };
  for (const Case c : {Case{"none", 0}, Case{"two", 2}}) {
    SCOPED_TRACE(c.what);
    // Each case has its own host, so flags and Game entities of the first case cannot reach the
    // second.
    Host local;
    FakeGame<kAlpha>::hostContexts = FakeGame<kBeta>::hostContexts = &local.contexts();
    // Declared after the host, so the registrations are released before it at the end of each
    // round.
    std::unique_ptr<RegisterGame<FakeGame<kBeta>>> beta;
    std::unique_ptr<RegisterGame<FakeGame<kAlpha>>> alpha;
    if (c.games == 2) {
      // Beta is registered first on purpose: the order Alpha, Beta below can then not be plain
      // registration order.
      beta = std::make_unique<RegisterGame<FakeGame<kBeta>>>();
      alpha = std::make_unique<RegisterGame<FakeGame<kAlpha>>>();
    }
    local.Start();
    std::vector<AppEntity*> games = local.app().GetGroup(AppMatcher::Game()).GetEntities();
    ASSERT_EQ(static_cast<int>(games.size()), c.games);
    if (c.games == 2) {
      // Made in name order.
      std::sort(games.begin(), games.end(), [](auto* a, auto* b) { return a->creationIndex() < b->creationIndex(); });
      EXPECT_EQ(games[0]->game().GameName, "Alpha");
      EXPECT_EQ(games[1]->game().GameName, "Beta");
    }
    local.app().isAppInitialized(true);
    local.Frame();
    EXPECT_TRUE(local.app().isGameReady());
    EXPECT_EQ(local.app().activeGameEntity(), nullptr);
    // No request may be left behind, or a later frame could still act on it.
    EXPECT_FALSE(local.app().hasRequestGameSwitch());
  }
  // The local hosts are gone by now, so the statics are pointed back at the fixture's host.
  FakeGame<kAlpha>::hostContexts = FakeGame<kBeta>::hostContexts = &host.contexts();
}

TEST_F(HostingTest, SwitchingToTheActiveGameAgainTearsItDownCompletelyAndRebuildsIt) {
  RegisterGame<FakeGame<kFake>> registration;
  host.Start();
  // An app-level pooled view, back in its pool before the switch.
  GameEntity* badge = VGE::CreateCanvasView(host.game(), "App Badge", nullptr, true);
  host.Frame();
  // The handle tells whether the scene object still exists without going through the entity, which
  // is about to be destroyed.
  engine::Handle<engine::SceneObject> badgeObject(badge->view().Value->sceneObject());
  badge->isDestroyed(true);
  host.app().isAppInitialized(true);
  host.Frame();
  host.Frame();
  // Destroying the entity has only put its object back into the pool. This must hold first, or the
  // later check that the switch drained the pool would prove nothing.
  ASSERT_TRUE(badgeObject.alive());

  // A copy, because the second start overwrites the recorded indices with those of the new
  // entities.
  const GameRecord before = log;
  // Holding the old feature keeps its address from being reused, so the later inequality is
  // meaningful, and it keeps the watch system alive for the check on its collector.
  std::shared_ptr<Feature> oldFeature = ActiveFeature();
  std::shared_ptr<Feature> oldLate = ActiveGame()->AfterEventsBarrierSystems();
  auto* watch = dynamic_cast<FakeWatchSystem*>(oldFeature->executeSystems()[1].get());
  ASSERT_NE(watch, nullptr);
  GameEntity* screen = GameEntityAt(before.screen);
  GameEntity* hud = GameEntityAt(before.hud);
  ASSERT_TRUE(screen && hud && hud->hasView());
  engine::Handle<engine::SceneObject> screenObject(screen->view().Value->sceneObject());
  engine::Handle<engine::SceneObject> hudObject(hud->view().Value->sceneObject());
  GameEntity* hudPool = ContextsExtensions::GetEntityWithObjectPool(host.game(), "Fake Hud");
  ASSERT_NE(hudPool, nullptr);
  // The pool of a game view belongs to the game as well, so its entity carries the tag.
  EXPECT_TRUE(hudPool->hasGameTag());

  const int passesBefore = host.passes();
  // This only asks for the switch; the tear-down and the rebuild happen in the frame that follows.
  GameSwitcherService::Instance->SwitchGame("Fake");
  host.Frame();
  EXPECT_EQ(host.passes(), passesBefore + 2);  // the frame and the nested pass

  // Torn down in order and rebuilt.
  EXPECT_EQ(log.tearDowns, 1);
  EXPECT_EQ(log.resets, 1);
  EXPECT_EQ(log.initializes, 2);
  EXPECT_NE(ActiveFeature(), oldFeature);
  EXPECT_FALSE(Contains(host.viewBarrier(), oldFeature));
  EXPECT_FALSE(Contains(host.afterEventsBarrier(), oldLate));
  EXPECT_TRUE(Contains(host.viewBarrier(), ActiveFeature()));
  // Exactly one entry: the new feature took the place of the old one and was not added twice.
  EXPECT_EQ(host.viewBarrier().executeSystems().size(), 1u);
  EXPECT_EQ(ActiveGame()->Name(), "Fake");

  // The game's entities of the tagged contexts are gone; its untagged Input entity stays.
  EXPECT_FALSE(Alive(host.game(), before.screen));
  EXPECT_FALSE(Alive(host.game(), before.hud));
  EXPECT_FALSE(Alive(host.contexts().gameState(), before.gameState));
  EXPECT_FALSE(Alive(host.contexts().config(), before.config));
  EXPECT_FALSE(Alive(host.contexts().audio(), before.audio));
  EXPECT_FALSE(Alive(host.contexts().input(), before.taggedInput));
  EXPECT_TRUE(Alive(host.contexts().input(), before.input));

  // Views destroyed, pools drained: the game's and the app's.
  EXPECT_TRUE(screenObject.destroyed());
  EXPECT_TRUE(hudObject.destroyed());
  EXPECT_TRUE(badgeObject.destroyed());
  // The entity of the app-level pool survives the switch, but its pool is empty.
  EXPECT_EQ(ContextsExtensions::GetEntityWithObjectPool(host.game(), "App Badge")->objectPool().Value->count(), 0);

  // The old game's systems collect nothing any more.
  VGE::CreateCanvasView(host.game(), "App Badge", nullptr, false);
  // The view made just before would add to the count if the old collector were still active.
  EXPECT_EQ(watch->collector().count(), 0);

  // The new start's entities carry the tag again and its menu shows.
  host.Frame();
  // The record now holds the index from the second start, so this finds the new menu.
  GameEntity* newScreen = GameEntityAt(log.screen);
  ASSERT_NE(newScreen, nullptr);
  EXPECT_EQ(newScreen->gameTag().Value, "Fake");
  EXPECT_TRUE(newScreen->hasView());
  EXPECT_TRUE(newScreen->isTopModal());
  // The old menu must have left the modal stack too, not just its context.
  EXPECT_EQ(host.Stack(ModalCategory::Screen), (std::vector<GameEntity*>{newScreen}));
}

TEST_F(HostingTest, ParametersAreReadableWhileTheGameStartsAndClearedAfterwards) {
  RegisterGame<FakeGame<kFake>> registration;
  host.Start();
  host.app().isAppInitialized(true);
  host.Frame();
  GameSwitcherService::Instance->SwitchGame("Fake", {std::make_shared<GameSwitcherStartLevelParameter>(5)});
  // The parameter can be read as soon as the switch is requested, before the frame that carries it
  // out.
  EXPECT_EQ(GameSwitcherService::Instance->GetParameters<GameSwitcherStartLevelParameter>().size(), 1u);
  host.Frame();
  // The -1 is from the start at app initialisation and the 5 from the requested one. The same pair
  // for the first Execute shows that the parameter outlasts Initialize.
  EXPECT_EQ(log.levelAtInitialize, (std::vector<int>{-1, 5}));
  EXPECT_EQ(log.levelAtFirstExecute, (std::vector<int>{-1, 5}));
  EXPECT_EQ(GameSwitcherService::Instance->GetParameter<GameSwitcherStartLevelParameter>(), nullptr);
}

TEST_F(HostingTest, ANameOfNoHostedGameOnlyUnloadsTheActiveGame) {
  RegisterGame<FakeGame<kFake>> registration;
  host.Start();
  host.app().isAppInitialized(true);
  host.Frame();
  for (const char* name : {"Nope", ""}) {
    SCOPED_TRACE(name);
    // In the first round this reloads the active game; in the second it starts from no active
    // game, because the round before unloaded it.
    GameSwitcherService::Instance->SwitchGame("Fake");
    host.Frame();
    ASSERT_NE(ActiveGame(), nullptr);
    const int screen = log.screen;
    // Read after the reload, so the plus one below counts the unloading alone.
    const int tearDowns = log.tearDowns;
    GameSwitcherService::Instance->SwitchGame(name);
    host.Frame();
    EXPECT_EQ(ActiveGame(), nullptr);
    EXPECT_EQ(log.tearDowns, tearDowns + 1);
    EXPECT_FALSE(Alive(host.game(), screen));
    EXPECT_TRUE(host.viewBarrier().executeSystems().empty());
    EXPECT_TRUE(host.afterEventsBarrier().executeSystems().empty());
    // The Game entity stays although the game is unloaded, which is what lets the next round
    // switch to it again.
    EXPECT_NE(ContextsExtensions::GetEntityWithGame(host.app(), "Fake"), nullptr);
    // Nothing new is tagged while no game is active.
    EXPECT_FALSE(host.game().CreateEntity()->hasGameTag());
  }
}

TEST(GameRegistryTest, GamesComeInNameOrderWithDuplicatesAndFailuresSkipped) {
  hostingtest::LogLines log;
  // The counts are compared with this value, so registrations that exist before the test do not
  // matter.
  const auto before = GameRegistry::count();
  RegisterGame<FakeGame<kBeta>> beta;
  RegisterGame<FakeGame<kAlpha>> alpha;
  RegisterGame<FakeGame<kBeta>> secondBeta;
  const GameRegistry::Id broken =
      GameRegistry::Register([]() -> std::shared_ptr<IGame> { throw std::runtime_error("boom"); });
  // A factory that returns null is accepted at registration and is only reported when the games
  // are created.
  const GameRegistry::Id empty = GameRegistry::Register([] { return std::shared_ptr<IGame>(); });
  EXPECT_EQ(GameRegistry::count(), before + 5);

  const auto games = GameRegistry::CreateAll();
  // Five registrations give two games: the second Beta, the throwing factory and the null one are
  // each skipped with one error, and none of them stops the rest.
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0]->Name(), "Alpha");
  EXPECT_EQ(games[1]->Name(), "Beta");
  EXPECT_EQ(log.count(ecs::LogLevel::Error, "\"Beta\""), 1);
  EXPECT_EQ(log.count(ecs::LogLevel::Error, "boom"), 1);
  EXPECT_EQ(log.count(ecs::LogLevel::Error, "gave no game"), 1);

  // These two were registered by hand, so no RegisterGame object stands for them and they are
  // removed here by id.
  GameRegistry::Unregister(broken);
  GameRegistry::Unregister(empty);
  // The three RegisterGame objects are still in scope and still count.
  EXPECT_EQ(GameRegistry::count(), before + 3);
}

}  // namespace

// --- the switch inside the real main list -----------------------------------------------------

namespace {

TEST(NestedSwitchPassTest, TheBackKeyActsOnceInTheEngineFrameOfASwitch) {
  GameRecord log;
  record = &log;
  hostingtest::LogLines quiet;  // the canvases and menu of a bare list are missing: logged
  auto clock = std::make_shared<engine::ManualClock>();
  // Created outside the block, so the contexts are still there while the engine and the systems
  // are taken down.
  auto contexts = std::make_unique<Contexts>();
  {
    engine::Engine engine{engine::EngineOptions{clock, "assets"}};
    FakeGame<kFake>::hostContexts = contexts.get();
    RegisterGame<FakeGame<kFake>> registration;
    auto systems = std::make_shared<AppSystems>(*contexts, std::this_thread::get_id(), engine, FrameRows());
    // The list is put into the context before Initialize, so it can be found there from the first
    // system on.
    contexts->app().ReplaceAppSystems(systems);
    systems->Initialize();
    auto frame = [&] {
      // The clock moves first, then the engine takes its frame and its input, and only then do the
      // systems run and clean up.
      clock->advance(1.0 / 60.0);
      engine.frame();
      systems->Execute();
      systems->Cleanup();
    };
    frame();
    frame();
    // The test never sets AppInitialized itself; two frames of the real list are enough to bring
    // in the one game.
    ASSERT_NE(contexts->app().activeGameEntity(), nullptr);
    ASSERT_EQ(log.initializes, 1);

    int backs = 0;
    contexts->app().goBackActions().Value->push_back(Action(&backs, "Count", [&backs] { ++backs; }));
    // The key press and the switch request wait for the same frame. The switch runs a nested pass
    // inside it, so a press handled in both passes would count 2.
    engine.input().feedKeyPress(engine::kBackKey);
    GameSwitcherService::Instance->SwitchGame("Fake");
    frame();
    EXPECT_EQ(log.tearDowns, 1);  // the switch, with its nested pass, happened in this frame
    EXPECT_EQ(log.initializes, 2);
    EXPECT_EQ(backs, 1);
    frame();
    // The press must not carry over into the next frame either.
    EXPECT_EQ(backs, 1);

    // The games let go of their features before the list is torn down. The record is still set
    // here, so these resets are written to it as well.
    for (AppEntity* e : contexts->app().GetGroup(AppMatcher::Game()).GetEntities()) e->game().Game->Reset();
    systems->TearDown();
    contexts->app().RemoveAppSystems();
    contexts->app().ClearComponentPools();  // the removed component still holds the list
    systems.reset();
    for (Feature* barrier : {contexts->app().appSystemsViewBarrier().Value.get(),
                             contexts->app().appSystemsAfterEventsBarrier().Value.get()}) {
      // A copy of the list, because Remove changes the original while the loop runs.
      const auto members = barrier->executeSystems();
      for (const auto& m : members) barrier->Remove(*m);
    }
    contexts->app().ClearComponentPools();
  }
  // These instances are static and would outlive the contexts, which are destroyed when the
  // function returns.
  ModalService::Instance.reset();
  GameSwitcherService::Instance.reset();
  Assets::ClearCaches();
  // The record is a local variable, so the global pointer must not keep its address.
  record = nullptr;
}

}  // namespace

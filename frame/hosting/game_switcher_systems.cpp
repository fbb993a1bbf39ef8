/*
 * Hosts games one at a time inside the running main list. Initialize records the games on App
 * entities, the AppInitialized reaction may request the first one, and SwitchGameSystem works
 * through requests in a loop: tear down the active game, then flag and start the next. The steps
 * of the tear-down depend on their order, because the nested pass needs the old game's systems
 * still collecting and still in their barriers. The features that ActivateGame stores are the ones
 * TearDown later stops and removes.
 */
#include "frame/hosting/game_switcher_systems.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/game_tagging.h"
#include "entity/game/view.h"
#include "frame/core/nested_frame_pass.h"
#include "frame/hosting/game_registry.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/view/assets.h"
#include "platform/ecs/logging.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"

#include <algorithm>

namespace {

const ecs::Logger& Log() { return ecs::GetLogger("SwitchGameSystem"); }

// Takes a snapshot, because flagging or destroying entities can change the set and invalidate the
// iterators of a loop over it.
template <class E>
std::vector<E*> Copy(const ecs::EntitySet<E>& set) {
  return std::vector<E*>(set.begin(), set.end());
}

}  // namespace

// --- InitializeGameSwitcherSystem ------------------------------------------------------------

InitializeGameSwitcherSystem::InitializeGameSwitcherSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AppInitialized(), ecs::GroupEvent::Added)),
      contexts_(contexts) {}

void InitializeGameSwitcherSystem::Initialize() {
  // The service is in place before the factories run, so a game can already reach it while being
  // constructed.
  GameSwitcherService::Instance = std::make_shared<GameSwitcherService>(contexts_);
  games_ = GameRegistry::CreateAll();
  for (const auto& game : games_) contexts_.app().CreateEntity()->AddGame(game->Name(), game);
}

bool InitializeGameSwitcherSystem::Filter(AppEntity* entity) { return entity->isAppInitialized(); }

void InitializeGameSwitcherSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  AppContext& app = contexts_.app();
  if (games_.size() != 1) {
    app.isGameReady(true);
  } else {
    app.ReplaceRequestGameSwitch(games_.front()->Name());
  }
}

// --- SwitchGameSystem --------------------------------------------------------------------------

SwitchGameSystem::SwitchGameSystem(Contexts& contexts, FramePass framePass, engine::Resources* resources)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::RequestGameSwitch(), ecs::GroupEvent::Added)),
      contexts_(contexts),
      framePass_(std::move(framePass)),
      resources_(resources) {}

// Defined here, where GameTagging is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
SwitchGameSystem::~SwitchGameSystem() = default;

void SwitchGameSystem::Initialize() { tagging_ = std::make_unique<GameTagging>(contexts_); }

bool SwitchGameSystem::Filter(AppEntity* entity) { return entity->hasRequestGameSwitch(); }

// Reads the unique request instead of the collected entities, so several requests made before this
// runs lead to one switch, to the last name.
void SwitchGameSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // A request made during a switch (from inside the nested pass) waits until this switch is
  // done, and is then carried out in turn.
  if (switching_) return;
  switching_ = true;
  // Lowers the flag in a destructor, so an exception during a switch cannot leave it set and block
  // later requests.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{switching_};
  AppContext& app = contexts_.app();
  int switches = 0;
  while (app.hasRequestGameSwitch()) {
    // Eight switches may run in one call. If a request is still present when the count reaches 9,
    // it is removed, so games that keep requesting each other cannot hold the frame forever.
    if (++switches > 8) {
      Log().Error("Game switches keep requesting further switches; the remaining request is dropped");
      app.RemoveRequestGameSwitch();
      break;
    }
    Switch();
  }
}

void SwitchGameSystem::Switch() {
  AppContext& app = contexts_.app();
  // Copied and removed before any other work, so a request present after this switch is a new one,
  // and the loop in ExecuteEntities picks it up.
  const std::string name = app.requestGameSwitch().Value;
  app.RemoveRequestGameSwitch();

  if (AppEntity* active = app.activeGameEntity()) {
    // Prefers the entity registered under the active game's name; the flagged entity itself is
    // used when it has no Game or the lookup finds nothing.
    AppEntity* gameEntity =
        active->hasGame() ? ContextsExtensions::GetEntityWithGame(app, active->game().GameName) : nullptr;
    TearDown(gameEntity != nullptr ? gameEntity : active);
    // The Game entity itself stays: only its flag goes.
    if (active->isEnabled()) active->isActiveGame(false);
  }

  // Requesting the active game's own name restarts it, since it was torn down above and its entity
  // was kept.
  if (AppEntity* next = ContextsExtensions::GetEntityWithGame(app, name)) {
    next->isActiveGame(true);  // first, so that what the game makes while starting is tagged
    ActivateGame(next);
  } else if (!name.empty()) {
    Log().Warnf("No hosted game is named \"{}\"; no game is active", name);
  }

  if (GameSwitcherService::Instance) GameSwitcherService::Instance->ClearParameters();
}

void SwitchGameSystem::ActivateGame(AppEntity* gameEntity) {
  const std::shared_ptr<IGame>& game = gameEntity->game().Game;
  if (!game) return;
  AppContext& app = contexts_.app();
  viewBarrierSystems_ = game->ViewBarrierSystems();
  afterEventsBarrierSystems_ = game->AfterEventsBarrierSystems();
  // Reactive systems are activated first, so they collect what Initialize changes and the Execute
  // after it can respond. The feature joins its barrier last; with no barrier it is started but
  // added nowhere.
  auto start = [](const std::shared_ptr<Feature>& feature, const std::shared_ptr<Feature>& barrier) {
    if (!feature) return;
    feature->ActivateReactiveSystems();
    feature->Initialize();
    feature->Execute();
    if (barrier) barrier->Add(feature);
  };
  start(viewBarrierSystems_, app.hasAppSystemsViewBarrier() ? app.appSystemsViewBarrier().Value : nullptr);
  start(afterEventsBarrierSystems_,
        app.hasAppSystemsAfterEventsBarrier() ? app.appSystemsAfterEventsBarrier().Value : nullptr);
}

void SwitchGameSystem::TearDown(AppEntity* gameEntity) {
  AppContext& app = contexts_.app();
  GameContext& game = contexts_.game();
  const std::string tag = gameEntity->hasGame() ? gameEntity->game().GameName : std::string();
  // The locals keep both features alive through the remaining steps, while the members are already
  // empty for the next ActivateGame.
  std::shared_ptr<Feature> viewSystems = viewBarrierSystems_;
  std::shared_ptr<Feature> afterSystems = afterEventsBarrierSystems_;
  viewBarrierSystems_.reset();
  afterEventsBarrierSystems_.reset();

  // 1. The game's own tear-down.
  if (viewSystems) viewSystems->TearDown();
  if (afterSystems) afterSystems->TearDown();

  // 2. The pools as they are now: the game's pool entities are about to go.
  std::vector<std::shared_ptr<ViewPool>> pools;
  // Adds each pool once, however often it is called. The first call keeps pools alive whose
  // entities the nested pass destroys; the second, after that pass, adds pools created in the
  // meantime.
  auto collectPools = [&] {
    for (GameEntity* e : game.GetGroup(GameMatcher::ObjectPool())) {
      const auto& pool = e->objectPool().Value;
      if (pool && std::find(pools.begin(), pools.end(), pool) == pools.end()) pools.push_back(pool);
    }
  };
  collectPools();

  // 3, 4. Flag what the game made; its views are destroyed rather than pooled.
  for (GameEntity* e : Copy(ContextsExtensions::GetEntitiesWithGameTag(game, tag))) {
    if (!e->isEnabled()) continue;
    e->isDestroyed(true);
    e->isPooled(false);
  }
  for (GameStateEntity* e : Copy(ContextsExtensions::GetEntitiesWithGameTag(contexts_.gameState(), tag))) {
    if (e->isEnabled()) e->isDestroyed(true);
  }

  // 5. One nested pass of the main list: the views hear Destroyed, the cleanups destroy.
  if (framePass_) {
    NestedFramePass::Scope nested;
    // This pass runs the list that contains this system, so ExecuteEntities may be entered again;
    // switching_ makes that inner call return at once.
    framePass_();
  }

  // 6. The contexts without a Destroyed flag go at once.
  for (InputEntity* e : Copy(ContextsExtensions::GetEntitiesWithGameTag(contexts_.input(), tag)))
    if (e->isEnabled()) e->Destroy();
  for (ConfigEntity* e : Copy(ContextsExtensions::GetEntitiesWithGameTag(contexts_.config(), tag)))
    if (e->isEnabled()) e->Destroy();
  for (AudioEntity* e : Copy(ContextsExtensions::GetEntitiesWithGameTag(contexts_.audio(), tag)))
    if (e->isEnabled()) e->Destroy();

  // 7. The game's systems stop collecting.
  if (viewSystems) viewSystems->DeactivateReactiveSystems();
  // Left until after the nested pass, so the game's systems could still react to the Destroyed
  // flags.
  if (afterSystems) afterSystems->DeactivateReactiveSystems();

  // 8. Every pool of the app is drained, its views destroyed.
  collectPools();
  for (const auto& pool : pools) {
    // Idle views have no entity whose destruction would remove them, so their objects are
    // destroyed directly. A view may be null or have lost its object, hence both tests.
    for (const std::shared_ptr<IView>& view : pool->Drain()) {
      if (engine::SceneObject* object = view ? view->sceneObject() : nullptr) object->scene().destroy(object);
    }
  }

  // 9. Out of the barriers.
  if (viewSystems && app.hasAppSystemsViewBarrier() && app.appSystemsViewBarrier().Value)
    app.appSystemsViewBarrier().Value->Remove(*viewSystems);
  // Mirrors ActivateGame, which adds a feature only when its barrier exists.
  if (afterSystems && app.hasAppSystemsAfterEventsBarrier() && app.appSystemsAfterEventsBarrier().Value)
    app.appSystemsAfterEventsBarrier().Value->Remove(*afterSystems);

  // 10 to 12. Forget the game's features, the cached assets and unused resources.
  if (gameEntity->hasGame() && gameEntity->game().Game) gameEntity->game().Game->Reset();
  // Emptied before unloadUnused, since assets the caches still hold could count as in use.
  Assets::ClearCaches();
  if (resources_ != nullptr) resources_->unloadUnused();
}

// --- GameSwitcherFeature -----------------------------------------------------------------------

GameSwitcherFeature::GameSwitcherFeature(Contexts& contexts, SwitchGameSystem::FramePass framePass,
                                         engine::Resources* resources)
    : Feature("GameSwitcherFeature") {
  // Added in this order so that a request the first system raises on AppInitialized is already
  // there when SwitchGameSystem runs after it.
  Add(std::make_shared<InitializeGameSwitcherSystem>(contexts));
  Add(std::make_shared<SwitchGameSystem>(contexts, std::move(framePass), resources));
}

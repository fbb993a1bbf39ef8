/*
 * Turns a request to play a level into a built board. LevelService moves the progress counters in
 * the game context and creates an entity carrying StartLevel or StartNextLevel; the matching
 * reactive system picks it up, converts progress into a configured level index and has the bound
 * provider build that level. The provider therefore has to be bound and initialised before a
 * request is handled, and LevelFeature adds its systems in that order. Progress can run past the
 * configured levels, while CurrentLevel holds the converted index.
 */
#include "game/puzzle/systems/level_start.h"

#include "game/puzzle/systems/level_link_processor.h"

#include <algorithm>

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/level_provider.h"
#include "frame/facades/tracking_service.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/util/random_service.h"
#include "platform/ecs/logging.h"

namespace {

ILevelProvider* Provider(GameContext& game) {
  return game.hasLevelProvider() ? game.levelProvider().Value.get() : nullptr;
}

void TrackLevelStart(GameContext& game) {
  if (TrackingService::Instance)
    TrackingService::Instance->TrackLevelStart(game.currentLevel().Value, LevelService::CompletedLevels(),
                                               game.isLevelReused());
}

}  // namespace

// --- LevelService -----------------------------------------------------------------------------------

GameContext& LevelService::Game() { return Contexts::sharedInstance().game(); }
int LevelService::HighestLevel() { return Game().hasHighestLevel() ? Game().highestLevel().Value : 0; }
int LevelService::CompletedLevels() { return Game().hasCompletedLevels() ? Game().completedLevels().Value : 0; }
int LevelService::LevelCount() { return Game().hasLevelCount() ? Game().levelCount().Value : 0; }
int LevelService::CurrentLevel() { return Game().hasCurrentLevel() ? Game().currentLevel().Value : 0; }
bool LevelService::IsAtLevelCap() { return HighestLevel() >= LevelCount() - 1; }

// The cast drops the fraction: 0.25 of 10 levels is 2.5, so 2 levels are removed and 8 repeat.
// Without a level config nothing is removed.
int LevelService::RemovedLowerLevels() {
  ConfigContext& config = Contexts::sharedInstance().config();
  const float fraction =
      config.hasLevelConfig() && config.levelConfig().value ? config.levelConfig().value->RemovedLowerLevels() : 0.f;
  return static_cast<int>(fraction * static_cast<float>(LevelCount()));
}
int LevelService::RepeatingLevelCount() { return LevelCount() - RemovedLowerLevels(); }

// Only HighestLevel is clamped to the level count; CompletedLevels keeps the full progress. With
// 10 levels, StartLevel(12) stores 10 and 12, which lets StartCurrentLevel find 12 again.
void LevelService::StartLevel(int level) {
  level = std::max(level, 0);
  Game().ReplaceHighestLevel(std::min(level, LevelCount()));
  Game().ReplaceCompletedLevels(level);
  Game().CreateEntity()->AddStartLevel(level);
}

void LevelService::StartCurrentLevel() {
  Game().CreateEntity()->AddStartLevel(IsAtLevelCap() ? CompletedLevels() : HighestLevel());
}

// CompletedLevels goes up first because at the cap it is the next progress index. With 10 levels,
// HighestLevel 3 requests 4, while HighestLevel 9 with CompletedLevels 11 requests 12.
// HighestLevel is only read here.
void LevelService::StartNextLevel() {
  Game().ReplaceCompletedLevels(CompletedLevels() + 1);
  const int next = HighestLevel() < LevelCount() - 1 ? HighestLevel() + 1 : CompletedLevels();
  if (next >= 2)
    Game().CreateEntity()->AddStartNextLevel(next);
  else
    Game().CreateEntity()->AddStartLevel(next);
}

void LevelService::CleanUp() {
  GameContext& game = Game();
  game.isLevelReused(false);
  game.isLevelComplete(false);
  game.isLevelFailed(false);
  if (ILevelProvider* provider = Provider(game)) provider->CleanUp();
}

// --- LevelIndexConverter ----------------------------------------------------------------------------

std::vector<int> LevelIndexConverter::GenerateShuffledLevelOrder(int cycle, int removedLowerLevels, int repeatingCount,
                                                                 int shuffleGroups) {
  RandomService random(cycle);
  std::vector<int> order(static_cast<std::size_t>(std::max(repeatingCount, 0)));
  for (int i = 0; i < repeatingCount; ++i) order[static_cast<std::size_t>(i)] = removedLowerLevels + i;
  // The division rounds down, so 8 levels in 3 groups give chunks of 2, hence four chunks. Zero
  // groups, or more groups than levels, give chunks of 1 and an unshuffled order; the minimum of 1
  // also keeps the loop below advancing.
  const int chunk = std::max(shuffleGroups > 0 ? repeatingCount / shuffleGroups : 0, 1);
  for (int start = 0; start < repeatingCount; start += chunk) {
    int n = std::min(chunk, repeatingCount - start);
    // Shuffles from the chunk's end, so no level leaves its chunk: the drawn element moves to the
    // last open position, which is then closed.
    while (n > 1) {
      const int j = random.Int(n);
      --n;
      std::swap(order[static_cast<std::size_t>(start + j)], order[static_cast<std::size_t>(start + n)]);
    }
  }
  return order;
}

// With 10 levels of which the lowest 2 are removed, r is 8: progress 10 gives k 0, cycle 1, entry
// 0, and progress 19 gives k 9, cycle 2, entry 1.
int LevelIndexConverter::ConvertLevelIndex(int progress) {
  const int count = LevelService::LevelCount();
  if (progress < count) return progress;
  const int r = LevelService::RepeatingLevelCount();
  if (r <= 0) return std::max(count - 1, 0);  // no repeating range: stay on the last level
  const int k = progress - count;
  const int cycle = k / r + 1;
  // An order is cached by cycle alone, so the level count and the removed fraction must stay the
  // same for the converter's lifetime if k % r is to fit it.
  auto it = _shuffledLevelOrder.find(cycle);
  if (it == _shuffledLevelOrder.end()) {
    ConfigContext& config = Contexts::sharedInstance().config();
    const int groups =
        config.hasLevelConfig() && config.levelConfig().value ? config.levelConfig().value->ShuffleGroups() : 1;
    it = _shuffledLevelOrder
             .emplace(cycle, GenerateShuffledLevelOrder(cycle, LevelService::RemovedLowerLevels(), r, groups))
             .first;
  }
  return it->second[static_cast<std::size_t>(k % r)];
}

// --- StartLevelSystem / StartNextLevelSystem --------------------------------------------------------

StartLevelSystem::StartLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::StartLevel().Added())),
      contexts_(contexts) {}

void StartLevelSystem::Initialize() {
  auto parameter = GameSwitcherService::Instance
                       ? GameSwitcherService::Instance->GetParameter<GameSwitcherStartLevelParameter>()
                       : nullptr;
  // The switcher's level number counts from 1 and progress from 0, hence the subtraction.
  if (parameter)
    LevelService::StartLevel(parameter->Level - 1);
  else
    LevelService::StartCurrentLevel();
}

// ExecuteEntities uses the provider without a null test, so a request that arrives while none is
// bound is dropped here.
bool StartLevelSystem::Filter(GameEntity* entity) {
  return entity->hasStartLevel() && contexts_.game().hasLevelProvider();
}

void StartLevelSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  // Every request is marked for destruction, but only the last one is built. Marking leaves its
  // StartLevel readable below.
  for (GameEntity* e : entities) e->isDestroyed(true);
  GameContext& game = contexts_.game();
  const int progress = std::max(entities.back()->startLevel().Value, 0);
  // Has to come before LevelReused is set, because CleanUp clears that flag.
  LevelService::CleanUp();
  game.isLevelReused(progress >= LevelService::LevelCount());
  const int index = converter_.ConvertLevelIndex(progress);
  game.ReplaceLevelType("Normal");
  game.ReplaceCurrentLevel(index);
  ILevelProvider* provider = Provider(game);
  provider->CreateLevel(index);
  provider->OnLevelStart(index);
  TrackLevelStart(game);
  game.ReplaceTotalLevels((game.hasTotalLevels() ? game.totalLevels().Value : 0) + 1);
}

StartNextLevelSystem::StartNextLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::StartNextLevel().Added())),
      contexts_(contexts) {}

bool StartNextLevelSystem::Filter(GameEntity* entity) {
  return entity->hasStartNextLevel() && contexts_.game().hasLevelProvider();
}

// Skips LevelService::CleanUp, which would remove the blocks the next level is added to; the two
// result flags are therefore cleared here directly.
void StartNextLevelSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) e->isDestroyed(true);
  GameContext& game = contexts_.game();
  const int progress = std::max(entities.back()->startNextLevel().Value, 0);
  game.isLevelComplete(false);
  game.isLevelFailed(false);
  game.isLevelReused(progress >= LevelService::LevelCount());
  const int index = converter_.ConvertLevelIndex(progress);
  game.ReplaceLevelType("Normal");
  game.ReplaceCurrentLevel(index);
  ILevelProvider* provider = Provider(game);
  provider->CreateNextLevel(index);
  provider->OnLevelStart(index);
  TrackLevelStart(game);
  game.ReplaceTotalLevels((game.hasTotalLevels() ? game.totalLevels().Value : 0) + 1);
}

// --- Provider binding -------------------------------------------------------------------------------

void SwitchLevelProviderSystem::Initialize() {
  AppContext& app = contexts_.app();
  if (!app.isActiveGame() || !app.activeGameEntity()->hasGame()) return;
  auto game = app.activeGameEntity()->game().Game;
  auto* levelBased = dynamic_cast<ILevelBasedGame*>(game.get());
  if (!levelBased) {
    ecs::GetLogger("SwitchLevelProviderSystem").Error("The active game has no levels");
    return;
  }
  contexts_.game().ReplaceLevelProvider(levelBased->LevelProvider());
}

void InitializeLevelProviderSystem::Initialize() {
  if (ILevelProvider* provider = Provider(contexts_.game())) provider->Initialize();
}

// Goes straight to the provider, so the level flags stay as they are.
void InitializeLevelProviderSystem::TearDown() {
  if (ILevelProvider* provider = Provider(contexts_.game())) provider->CleanUp();
}

LevelFeature::LevelFeature(Contexts& contexts) : Feature("LevelFeature") {
  // The "level" deep link joins the App's link list while the game is hosted.
  Add(AppendDynamicLinkProcessor<LevelDynamicLinkProcessor>(contexts));
  Add(std::make_shared<SwitchLevelProviderSystem>(contexts));
  Add(std::make_shared<InitializeLevelProviderSystem>(contexts));
  Add(std::make_shared<StartLevelSystem>(contexts));
}

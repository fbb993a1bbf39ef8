/*
 * Carries a level request from the progress counters to a built board. LevelService moves the
 * counters in the game context and leaves each request as an entity; the two reactive systems pick
 * these up, take the last one, prepare the statistics record, clear the level flags and go through
 * BuildLevel. There the progress index is converted to a configured level index, which is what the
 * provider and the tracking receive. The contexts are the only state the service and the systems
 * share: each system has its own converter, and their cached orders agree because a cycle's order
 * depends on its number and the configuration.
 */
#include "game/levels/level_service.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/level_provider.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/tracking_service.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/util/int_extensions.h"
#include "frame/util/random_service.h"
#include "game/levels/level_user_data_systems.h"
#include "platform/ecs/logging.h"

#include <algorithm>

namespace {

constexpr const char* kNormalLevel = "Normal";

ILevelProvider* ServiceProvider(GameContext& game) {
  return game.hasLevelProvider() ? game.levelProvider().Value.get() : nullptr;
}

const ILevelConfig* LevelConfig() {
  ConfigContext& config = Contexts::sharedInstance().config();
  return config.hasLevelConfig() ? config.levelConfig().value.get() : nullptr;
}

void TrackLevelStart(GameContext& game) {
  if (TrackingService::Instance)
    TrackingService::Instance->TrackLevelStart(game.currentLevel().Value, LevelService::CompletedLevels(),
                                               game.isLevelReused());
}

// Steps 5 to 8 of both starts: reuse flag, level index, the provider's build, tracking, count.
void BuildLevel(GameContext& game, LevelIndexConverter& converter, int progress, bool fresh) {
  // Tested on progress, not on the converted index, which looks like any first-time level. It has
  // to be set before TrackLevelStart, which reports it.
  game.isLevelReused(progress >= LevelService::LevelCount());
  const int index = converter.ConvertLevelIndex(progress);
  game.ReplaceLevelType(kNormalLevel);
  game.ReplaceCurrentLevel(index);
  // The pointer is used unchecked below: the Filter of both systems lets a request through only
  // while the provider component exists.
  ILevelProvider* provider = ServiceProvider(game);
  if (fresh)
    provider->CreateLevel(index);
  else
    provider->CreateNextLevel(index);
  provider->OnLevelStart(index);
  TrackLevelStart(game);
  game.ReplaceTotalLevels(IntExtensions::SaturatingAdd(game.hasTotalLevels() ? game.totalLevels().Value : 0, 1));
}

}  // namespace

// --- LevelService -----------------------------------------------------------------------------------

GameContext& LevelService::Game() { return Contexts::sharedInstance().game(); }
int LevelService::HighestLevel() { return Game().hasHighestLevel() ? Game().highestLevel().Value : 0; }
int LevelService::CompletedLevels() { return Game().hasCompletedLevels() ? Game().completedLevels().Value : 0; }
int LevelService::LevelCount() { return Game().hasLevelCount() ? Game().levelCount().Value : 0; }
int LevelService::CurrentLevel() { return Game().hasCurrentLevel() ? Game().currentLevel().Value : 0; }
bool LevelService::IsAtLevelCap() { return HighestLevel() >= LevelCount() - 1; }

int LevelService::RemovedLowerLevels() {
  const ILevelConfig* config = LevelConfig();
  const float fraction = config ? config->RemovedLowerLevels() : 0.f;
  // The cast drops the fraction: 0.25 of 10 levels is 2.5, so 2 levels are left out and 8 repeat.
  return static_cast<int>(fraction * static_cast<float>(LevelCount()));
}
int LevelService::RepeatingLevelCount() { return LevelCount() - RemovedLowerLevels(); }

void LevelService::StartLevel(int level) {
  level = std::clamp(level, 0, kMaxProgress);
  // HighestLevel stops at the level count while CompletedLevels keeps the whole progress. With 50
  // levels, StartLevel(120) stores 50 and 120, so past the configured levels only CompletedLevels
  // tells where the player is.
  Game().ReplaceHighestLevel(std::min(level, LevelCount()));
  Game().ReplaceCompletedLevels(level);
  Game().CreateEntity()->AddStartLevel(level);
}

void LevelService::StartCurrentLevel() {
  Game().CreateEntity()->AddStartLevel(IsAtLevelCap() ? CompletedLevels() : HighestLevel());
}

void LevelService::StartNextLevel() {
  // Capping before adding keeps the sum within kMaxProgress. The new count is stored first because
  // the next line may read it: with 10 levels and both counters at 9, CompletedLevels becomes 10
  // and progress 10 is requested, the first of the repeats.
  Game().ReplaceCompletedLevels(std::min(CompletedLevels(), kMaxProgress - 1) + 1);
  const int next = HighestLevel() < LevelCount() - 1 ? HighestLevel() + 1 : CompletedLevels();
  if (next >= 2)
    Game().CreateEntity()->AddStartNextLevel(next);
  else
    Game().CreateEntity()->AddStartLevel(next);
}

void LevelService::StartPreviousLevel() {
  Game().ReplaceCompletedLevels(std::max(CompletedLevels() - 1, 0));
  const int completed = CompletedLevels();
  // HighestLevel - 1 cannot go negative here, since it is taken only when HighestLevel exceeds a
  // count that is at least 0.
  Game().CreateEntity()->AddStartLevel(completed < HighestLevel() ? HighestLevel() - 1 : completed);
}

void LevelService::InitializeMetaData(int level) {
  CurrentLevelMetaDataUserDataSystem::LoadMetaData();
  GameContext& game = Game();
  // A record for the same progress index is kept, so restarting a level goes on with its
  // statistics. The key is the progress index, so a configured level met again in a later cycle
  // gets a new record.
  if (game.hasCurrentLevelMetaData() && game.currentLevelMetaData().Type == kNormalLevel &&
      game.currentLevelMetaData().Level == level && game.currentLevelMetaData().Data)
    return;
  game.ReplaceCurrentLevelMetaData(level, kNormalLevel, std::make_shared<LevelMetaData>());
}

void LevelService::CleanUp() {
  GameContext& game = Game();
  game.isLevelReused(false);
  game.isLevelComplete(false);
  game.isLevelFailed(false);
  if (ILevelProvider* provider = ServiceProvider(game)) provider->CleanUp();
}

// --- LevelIndexConverter ----------------------------------------------------------------------------

std::vector<int> LevelIndexConverter::GenerateShuffledLevelOrder(int cycle, int removedLowerLevels, int repeatingCount,
                                                                 int shuffleGroups) {
  // One generator serves all chunks in turn, so an extra draw or another chunk size changes the
  // order of everything after it, and with it the level a given progress index shows.
  RandomService random(cycle);
  std::vector<int> order(static_cast<std::size_t>(std::max(repeatingCount, 0)));
  for (int i = 0; i < repeatingCount; ++i) order[static_cast<std::size_t>(i)] = removedLowerLevels + i;
  // No groups (0 or less) means chunks of one: the range replays in ascending order.
  const int chunk = shuffleGroups > 0 ? std::max(repeatingCount / shuffleGroups, 1) : 1;
  for (int start = 0; start < repeatingCount; start += chunk) {
    int n = std::min(chunk, repeatingCount - start);
    // Fisher-Yates from the back: a random slot of the first n is swapped with the last of them,
    // which is then settled. With 10 levels in 3 groups the chunks hold 3, 3, 3 and 1; the last
    // needs no draw.
    while (n > 1) {
      const int j = random.Int(n);
      --n;
      std::swap(order[static_cast<std::size_t>(start + j)], order[static_cast<std::size_t>(start + n)]);
    }
  }
  return order;
}

int LevelIndexConverter::ConvertLevelIndex(int progress) {
  const int count = LevelService::LevelCount();
  if (progress < count) return progress;
  const int r = LevelService::RepeatingLevelCount();
  // Also keeps the division and remainder by r below from dividing by zero.
  if (r <= 0) {
    // The level configuration is refused when it loads with no repeating level; a game that
    // still gets here (no configuration at all) stays on its last level.
    ecs::GetLogger("LevelService").Errorf("No repeating level for progress {}: staying on the last level", progress);
    return std::max(count - 1, 0);
  }
  const int k = progress - count;
  // Cycles count from 1. With 10 levels and 2 left out, r is 8: progress 17 gives k = 7, the last
  // slot of cycle 1, and progress 18 gives k = 8, slot 0 of cycle 2.
  const int cycle = k / r + 1;
  auto it = _shuffledLevelOrder.find(cycle);
  if (it == _shuffledLevelOrder.end()) {
    const ILevelConfig* config = LevelConfig();
    const int groups = config ? config->ShuffleGroups() : 0;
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
  // The parameter counts levels from 1, progress from 0; StartLevel clamps the result and moves
  // the counters too.
  if (parameter)
    LevelService::StartLevel(parameter->Level - 1);
  else
    LevelService::StartCurrentLevel();
}

bool StartLevelSystem::Filter(GameEntity* entity) {
  return entity->hasStartLevel() && contexts_.game().hasLevelProvider();
}

void StartLevelSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) e->isDestroyed(true);
  // The component is still readable here because the loop above only flags the entities. Earlier
  // requests are dropped unbuilt.
  const int progress = std::max(entities.back()->startLevel().Value, 0);
  LevelService::InitializeMetaData(progress);
  // Must come before BuildLevel: it resets the reuse flag that BuildLevel sets, and clears the
  // board that the new level replaces.
  LevelService::CleanUp();
  BuildLevel(contexts_.game(), converter_, progress, /*fresh=*/true);
}

StartNextLevelSystem::StartNextLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::StartNextLevel().Added())),
      contexts_(contexts) {}

bool StartNextLevelSystem::Filter(GameEntity* entity) {
  return entity->hasStartNextLevel() && contexts_.game().hasLevelProvider();
}

void StartNextLevelSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) e->isDestroyed(true);
  GameContext& game = contexts_.game();
  const int progress = std::max(entities.back()->startNextLevel().Value, 0);
  LevelService::InitializeMetaData(progress);
  // Only the flags are reset, without LevelService::CleanUp, which would have the provider clear
  // the board that CreateNextLevel goes on from. The reuse flag needs no reset, as BuildLevel
  // overwrites it.
  game.isLevelComplete(false);
  game.isLevelFailed(false);
  BuildLevel(game, converter_, progress, /*fresh=*/false);
}

/*
 * Applies the tray's rules once a block stops moving. MatchSystem scans the slots, marks a triple
 * with MatchBlock and frees its slots; the marks drive the match counter and its win test, and the
 * freed slots drive the pass that closes gaps. The loss test, bonus timer and revive work beside
 * this on the same tray. The systems do not call one another: they react to components and flags
 * in the game context, and LevelComplete or LevelFailed stops both the match scan and the loss
 * test.
 */
#include "game/puzzle/systems/match_systems.h"

#include "entity/game/generated.h"
#include "frame/core/time_service.h"
#include "game/puzzle/systems/tray.h"
#include "platform/ecs/logging.h"
#include "platform/tween/tween.h"

#include <algorithm>

namespace Twinspot {

namespace {

ecs::Group<GameEntity>& LiveTiles(GameContext& game) {
  return game.GetGroup(GameMatcher::AllOf({GameMatcher::Tile()}).NoneOf({GameMatcher::Destroyed()}));
}

}  // namespace

// --- MatchSystem --------------------------------------------------------------------------------

MatchSystem::MatchSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(
          contexts.game().CreateCollector({GameMatcher::Moving().Removed(), GameMatcher::BlockSameBoost().Added()})),
      contexts_(contexts),
      tiles_(LiveTiles(contexts.game())) {}

bool MatchSystem::Filter(GameEntity* entity) {
  GameContext& game = contexts_.game();
  return (entity->hasBlockTypeId() || entity->isBlockSameBoost()) && !game.isLevelComplete() && !game.isLevelFailed();
}

void MatchSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  Tray::Slots(tiles_, tray_);
  const int n = static_cast<int>(tray_.size());
  for (int i = 0; i <= n - 3; ++i) {
    GameEntity* a = Tray::Occupant(tray_[i]);
    // An empty slot or a moving block here ends the whole scan, not just this start: triples
    // further right wait until a later landing triggers a new scan.
    if (!a || a->isMoving()) return;
    int type = a->blockTypeId().Value;
    // The next two slots must hold settled blocks of the type (any type while Same runs).
    const auto matches = [&](GameEntity* b) {
      if (!b) return false;
      // Taking over b's type makes the comparison below true for a settled block of whatever type.
      // The capture is by reference, so type ends as that of the last compared block.
      if (game.isBlockSameBoost()) type = b->blockTypeId().Value;
      return !b->isMoving() && b->blockTypeId().Value == type;
    };
    GameEntity* b = Tray::Occupant(tray_[i + 1]);
    if (!matches(b)) continue;
    GameEntity* c = Tray::Occupant(tray_[i + 2]);
    if (!matches(c)) continue;
    // The three blocks were looked up before this, so freeing the slots does not lose them. Adding
    // MatchBlock triggers MatchCompletedSystem, and removing TileOccupier triggers
    // MoveTileOccupierSystem.
    a->ReplaceMatchBlock(-1.f);
    tray_[i]->RemoveTileOccupier();
    b->ReplaceMatchBlock(0.f);
    tray_[i + 1]->RemoveTileOccupier();
    c->ReplaceMatchBlock(1.f);
    tray_[i + 2]->RemoveTileOccupier();
    if (game.isBlockSameBoost() && game.hasCurrentBlocks()) {
      // Edits a copy and swaps it in, so a holder of the old list does not see it change. Up to
      // three entries are erased, fewer if the list runs short.
      auto list = game.currentBlocks().Value ? std::make_shared<std::vector<std::int32_t>>(*game.currentBlocks().Value)
                                             : std::make_shared<std::vector<std::int32_t>>();
      for (int k = 0; k < 3; ++k)
        if (auto it = std::find(list->begin(), list->end(), type); it != list->end()) list->erase(it);
      game.ReplaceCurrentBlocks(list);
    }
    return;  // slot i is empty now: the scan ends
  }
}

// --- MatchCompletedSystem -------------------------------------------------------------------------

MatchCompletedSystem::MatchCompletedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::MatchBlock().Added())),
      contexts_(contexts) {}

bool MatchCompletedSystem::Filter(GameEntity* entity) { return entity->hasMatchBlock(); }

void MatchCompletedSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // Adds one per run, not per entity, because MatchSystem marks three blocks at once and stops
  // after one triple.
  const int count = (game.hasMatchCount() ? game.matchCount().Value : 0) + 1;
  game.ReplaceMatchCount(count);
  ecs::GetLogger("MatchCompletedSystem")
      .Infof("Triple matched: {} of {}", count, game.hasRequiredMatch() ? game.requiredMatch().Value : 0);
  // The count is already stored, so triples made during a boost still go toward RequiredMatch; the
  // test below uses >= because the count may have passed it meanwhile.
  if (game.isBoostActive()) return;
  if (game.hasRequiredMatch() && count >= game.requiredMatch().Value) {
    game.isLevelComplete(true);
    ecs::GetLogger("MatchCompletedSystem").Info("Level won");
  }
}

// --- MoveTileOccupierSystem -----------------------------------------------------------------------

MoveTileOccupierSystem::MoveTileOccupierSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::TileOccupier().Removed())),
      tiles_(LiveTiles(contexts.game())) {}

bool MoveTileOccupierSystem::Filter(GameEntity* entity) { return entity->isTile(); }

void MoveTileOccupierSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  Tray::Slots(tiles_, tray_);
  const int n = static_cast<int>(tray_.size());
  // Going left to right, a shift frees the slot that the next block then moves into. Slots _ _ _ D
  // E become _ _ D E _ in one pass, so a gap of three needs further passes.
  for (int i = 0; i + 1 < n; ++i)
    if (!Tray::IsOccupied(tray_[i]) && Tray::IsOccupied(tray_[i + 1])) Tray::Shift(tray_[i + 1], tray_[i]);
}

// --- AllTilesFullSystem ---------------------------------------------------------------------------

AllTilesFullSystem::AllTilesFullSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(
          {GameMatcher::Moving().Removed(), GameMatcher::BonusTileAvailable().Removed()})),
      contexts_(contexts),
      tiles_(contexts.game().GetGroup(GameMatcher::Tile())),
      occupied_(contexts.game().GetGroup(GameMatcher::TileOccupier())),
      moving_(
          contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::Moving()}).NoneOf({GameMatcher::Destroyed()}))) {}

// Losing the bonus slot triggers this system too, since a smaller usable count can make the tray
// full without a landing.
bool AllTilesFullSystem::Filter(GameEntity*) {
  GameContext& game = contexts_.game();
  return !game.isLevelComplete() && !game.isLevelFailed();
}

void AllTilesFullSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  // A block still on its way may complete a triple, so the test waits; the last landing removes
  // Moving and triggers it again.
  if (moving_.count() > 0) return;
  GameContext& game = contexts_.game();
  Tray::Slots(tiles_, tray_);
  const int usable = Tray::UsableSlotCount(game, static_cast<int>(tray_.size()));
  // An over-full tray (blocks pushed into the overflow slots) is lost as well as a full one.
  if (occupied_.count() < usable) return;
  game.isLevelFailed(true);
  ecs::GetLogger("AllTilesFullSystem").Info("The tray is full: the level is lost");
  for (int i = 0; i < usable && i < static_cast<int>(tray_.size()); ++i)
    if (GameEntity* block = Tray::Occupant(tray_[i])) block->ReplaceFailBlock(static_cast<float>(i) * kFlashStep, true);
}

// --- Bonus slot -----------------------------------------------------------------------------------

BonusTileAvailableTimeSystem::BonusTileAvailableTimeSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::BonusTileAvailable().Added())),
      contexts_(contexts) {}

bool BonusTileAvailableTimeSystem::Filter(GameEntity* entity) { return entity->isBonusTileAvailable(); }

void BonusTileAvailableTimeSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  ConfigContext& config = contexts_.config();
  if (!config.hasTwinspotConfig() || !config.twinspotConfig().value) return;
  contexts_.game().ReplaceBonusTileRemainingTime(config.twinspotConfig().value->BonusTileDuration());
}

void BonusTileTimerSystem::Execute() {
  GameContext& game = contexts_.game();
  if (!game.hasBonusTileRemainingTime() || !TimeService::Instance) return;
  const float left = game.bonusTileRemainingTime().Value - TimeService::Instance->DeltaTime();
  // With 0.02 left, a frame of 0.03 closes the slot. The last positive time stays stored, so
  // BonusTileAvailable, not the time, tells whether the slot is open. Clearing the flag triggers
  // AllTilesFullSystem.
  if (left > 0.f)
    game.ReplaceBonusTileRemainingTime(left);
  else
    game.isBonusTileAvailable(false);
}

// --- ReviveSystem ---------------------------------------------------------------------------------

ReviveSystem::ReviveSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::ReviveActivate().Added())),
      contexts_(contexts),
      tiles_(LiveTiles(contexts.game())) {}

bool ReviveSystem::Filter(GameEntity* entity) { return entity->isReviveActivate(); }

void ReviveSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  Tray::Slots(tiles_, tray_);
  for (GameEntity* slot : tray_) {
    if (GameEntity* block = Tray::Occupant(slot)) {
      block->isBlockUndo(true);
      slot->RemoveTileOccupier();
    }
  }
  // Cleared so that the next revive counts as an added flag and triggers this system again.
  contexts_.game().isReviveActivate(false);
}

// --- AllBlocksCompleteSystem ----------------------------------------------------------------------

AllBlocksCompleteSystem::AllBlocksCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::MatchBlock().Added())),
      contexts_(contexts),
      matched_(contexts.game().GetGroup(GameMatcher::MatchBlock())),
      blocks_(contexts.game().GetGroup(
          GameMatcher::AllOf({GameMatcher::BlockTypeId()}).NoneOf({GameMatcher::Destroyed()}))),
      tiles_(LiveTiles(contexts.game())) {}

// With three blocks marked and three live the level is won; with three marked and nine live
// nothing happens.
bool AllBlocksCompleteSystem::Filter(GameEntity*) { return matched_.count() == blocks_.count(); }

void AllBlocksCompleteSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  contexts_.game().isLevelComplete(true);
  Contexts* contexts = &contexts_;
  // The callback captures the contexts rather than this system and looks the tray up when it
  // fires, so it needs only the contexts to be alive and sees the slots of that moment.
  tween::delayedCall(
      kSlotDelay,
      [contexts] {
        auto tray = Tray::Slots(LiveTiles(contexts->game()));
        // The last two slots are left out: of nine, slots 0 to 6 get the values 0 to 0.6.
        for (int i = 0; i + 2 < static_cast<int>(tray.size()); ++i)
          tray[i]->ReplaceTileComplete(static_cast<float>(i) * 0.1f);
      },
      tween::Clock::Real);
}

}  // namespace Twinspot

/*
 * Runs the boosts from the stored stock to their effect on the board. A BoostActivate request
 * passes through the shared ActivateBoostSystem, which checks it, takes one from the stock, starts
 * the cooldown and hands over to the boost's own Activate. Match then drives itself with delayed
 * calls that share one tween target, Shuffle creates an entity that blocks further boosts while it
 * exists, and Same works through the BlockSameBoost flag, whose adding and removal trigger two
 * reactive systems. Those two share the CurrentBlocks list, recorded at the start and regrouped at
 * the end. Stock and unlock flags are read from the settings store in Initialize and written back
 * when their components change, so the boost entities must exist first.
 */
#include "game/puzzle/systems/boost_systems.h"

#include "entity/app/config_types.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/core/time_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/modal/modal_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/systems/tray.h"
#include "platform/ecs/logging.h"
#include "platform/engine/settings_store.h"
#include "platform/tween/tween.h"

#include <algorithm>
#include <memory>

namespace Twinspot {

namespace {

// The tween target of every pending Match turn and pick: one Match boost runs at a time.
const int kMatchTimers = 0;

engine::SettingsStore& Store() { return UserSettings::Store(); }

// The raw pointer is borrowed from the config component, so use it at once and do not keep it
// across a config replacement. Null when there is no config.
const ITwinspotConfig* ConfigOf(Contexts& contexts) {
  ConfigContext& config = contexts.config();
  return config.hasTwinspotConfig() ? config.twinspotConfig().value.get() : nullptr;
}

// A block taken by a pending pick: none once its entity was destroyed or reused.
struct BlockRef {
  GameEntity* entity = nullptr;
  // Entities are pooled, so the same address can later stand for another block. The creation index
  // taken here tells the two apart.
  int creationIndex = -1;
  explicit BlockRef(GameEntity* e) : entity(e), creationIndex(e->creationIndex()) {}
  GameEntity* Get() const {
    // Covers three cases: the entity is already released, it was released and handed out again, or
    // it is marked for destruction but still alive. The pointer is read in all of them, so the
    // entity's memory must outlast its release.
    if (!entity->isEnabled() || entity->creationIndex() != creationIndex || entity->isDestroyed()) return nullptr;
    return entity;
  }
};

// Real time keeps the turns running at the same pace whatever the game's time scale. The common
// target lets one kill call drop every pending timer, so any new delayed step of the Match boost
// should be made through this function.
tween::Tween MatchTimer(float delay, tween::Callback fn) {
  return tween::delayedCall(delay, std::move(fn), tween::Clock::Real).setTarget(&kMatchTimers);
}

}  // namespace

// These strings address saved data. If one changes, the stored value is no longer found and the
// defaults apply: a stock of 1 and a locked boost.
std::string BoostAvailableKey(BoostType type) { return "Game.Boost." + BoostTypeName(type) + ".Available"; }
std::string BoostUnlockedKey(BoostType type) { return "Game.Boost." + BoostTypeName(type) + ".Unlocked"; }

// The timers go first, so no later turn can act after the flag is cleared. The Match turn counter
// needs no reset here, because Activate sets it to 0 before its first turn.
void CancelBoosts(GameContext& game) {
  tween::kill(&kMatchTimers);
  game.isBoostActive(false);
}

// Sorting brings equal ids together, so few of them have to change. For example 2, 1, 1, 3, 3, 3,
// 2 sorts to 1, 1, 2, 2, 3, 3, 3; the triple 1, 1, 2 becomes 1, 1, 1, the triple 2, 3, 3 becomes
// 3, 3, 3, and the last 3 stays.
void RegroupTriples(std::vector<int>& ids) {
  std::sort(ids.begin(), ids.end());
  // Written as k + 2 < size because size - 2 would wrap around for a list of fewer than two ids.
  for (std::size_t k = 0; k + 2 < ids.size(); k += 3) {
    const int a = ids[k], b = ids[k + 1], c = ids[k + 2];
    if (a == b && b == c) continue;
    if (b == c) {
      ids[k] = b;
    } else {
      // Reached for a, a, c and for three different ids. In the first case only c changes, in the
      // second both b and c do.
      ids[k + 1] = a;
      ids[k + 2] = a;
    }
  }
}

// --- Stored unlock flags ----------------------------------------------------------------------

BoostUnlockedUserDataSystem::BoostUnlockedUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(
          {GameMatcher::BoostUnlocked().Added(), GameMatcher::BoostUnlocked().Removed()})),
      contexts_(contexts) {}

// A missing key reads as 0, and any stored value other than 1 also leaves the boost locked.
void BoostUnlockedUserDataSystem::Initialize() {
  for (GameEntity* e : contexts_.game().GetGroup(GameMatcher::BoostType()).GetEntities())
    e->isBoostUnlocked(Store().getInt(BoostUnlockedKey(e->boostType().Value), 0) == 1);
}

// The collected entities are ignored and every boost is written from its current flag. Removals
// count as well as additions, so a boost that was locked again is stored as 0.
void BoostUnlockedUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  for (GameEntity* e : contexts_.game().GetGroup(GameMatcher::BoostType()).GetEntities())
    Store().setInt(BoostUnlockedKey(e->boostType().Value), e->isBoostUnlocked() ? 1 : 0);
}

// --- Unlock by progress -----------------------------------------------------------------------

BoostUnlockSystem::BoostUnlockSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::CompletedLevels().Added())),
      contexts_(contexts) {}

void BoostUnlockSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (!game.hasCompletedLevels()) return;
  const int completed = game.completedLevels().Value;
  // A boost with UnlockLevel 5 is locked at 4 completed levels and unlocked at 5. One whose data
  // is null keeps the flag it has. A flag that changes here is then stored by
  // BoostUnlockedUserDataSystem.
  for (GameEntity* e : game.GetGroup(GameMatcher::BoostData()).GetEntities()) {
    const auto& data = e->boostData().Value;
    if (data) e->isBoostUnlocked(completed >= data->UnlockLevel);
  }
}

// --- Cooldown ---------------------------------------------------------------------------------

BoostCooldownSystem::BoostCooldownSystem(Contexts& contexts)
    : cooldowns_(contexts.game().GetGroup(GameMatcher::BoostCooldown())) {}

void BoostCooldownSystem::Execute() {
  if (cooldowns_.count() == 0) return;
  const float dt = TimeService::Instance ? TimeService::Instance->DeltaTime() : 0.f;
  // The group is copied into the buffer first, because removing a cooldown takes its entity out of
  // the group during the loop. The buffer is a member so that its memory is reused from frame to
  // frame.
  for (GameEntity* e : cooldowns_.GetEntities(buffer_)) {
    const float left = e->boostCooldown().Value - dt;
    // A remainder of exactly 0 also ends the cooldown. A cooldown that starts at 0, as happens
    // without a config, is therefore removed on the next run, even when there is no time service
    // and the delta is 0.
    if (left <= 0.f)
      e->RemoveBoostCooldown();
    else
      e->ReplaceBoostCooldown(left);
  }
}

// --- Stored stock -----------------------------------------------------------------------------

BoostAvailableUserDataSystem::BoostAvailableUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::BoostAvailable().Added())),
      contexts_(contexts) {}

void BoostAvailableUserDataSystem::Initialize() {
  // A boost with no stored stock starts with 1, while a stored 0 stays 0.
  for (GameEntity* e : contexts_.game().GetGroup(GameMatcher::BoostType()).GetEntities())
    e->ReplaceBoostAvailable(Store().getInt(BoostAvailableKey(e->boostType().Value), 1));
}

void BoostAvailableUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  // Both components can be read unchecked because Filter lets through only entities that have
  // them.
  for (GameEntity* e : entities) Store().setInt(BoostAvailableKey(e->boostType().Value), e->boostAvailable().Value);
}

// --- Common activation ------------------------------------------------------------------------

ActivateBoostSystem::ActivateBoostSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::BoostActivate().Added())),
      contexts_(contexts),
      blockGroup_(
          contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::BlockTypeId(), GameMatcher::BlockPosition()})
                                       .NoneOf({GameMatcher::Picked()}))),
      shuffleEntities_(contexts.game().GetGroup(GameMatcher::BlockShuffle())) {}

bool ActivateBoostSystem::Filter(GameEntity* entity) {
  // Every boost system collects the same BoostActivate requests, and comparing the type leaves
  // each request to the one system that handles it.
  return entity->isBoostActivate() && entity->hasBoostType() && entity->boostType().Value == Type();
}

bool ActivateBoostSystem::ValidateActivation(GameEntity* boostEntity) {
  // An existing BlockShuffle entity refuses every boost type that keeps this test, not only
  // another shuffle.
  return boostEntity->hasBoostAvailable() && boostEntity->boostAvailable().Value > 0 && shuffleEntities_.count() == 0;
}

// The list is ignored, so several requests for this type collected in one pass cost a single use.
// All the refusals come before the stock is touched, so a refused request costs nothing.
void ActivateBoostSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (game.isLevelComplete() || game.isLevelFailed() || blockGroup_.count() == 0) return;
  GameEntity* boost = ContextsExtensions::GetEntityWithBoostType(game, Type());
  if (!boost || !ValidateActivation(boost)) return;
  // Cannot go below 0, since the validation above required a stock of at least 1. Replacing the
  // component also makes BoostAvailableUserDataSystem store the new balance.
  const int balance = boost->boostAvailable().Value - 1;
  boost->ReplaceBoostAvailable(balance);
  const ITwinspotConfig* config = ConfigOf(contexts_);
  boost->ReplaceBoostCooldown(config ? config->BoostCooldownInSeconds() : 0.f);
  std::vector<GameEntity*> blocks = blockGroup_.GetEntities();
  ecs::GetLogger("ActivateBoostSystem").Info("Boost " + BoostTypeName(Type()) + " used");
  // Reported here, once the use has been accepted, so a refused request is never counted.
  if (TrackingService::Instance)
    TrackingService::Instance->TrackBoosterUse(BoostTypeName(Type()), balance,
                                               game.hasCurrentLevel() ? game.currentLevel().Value : 0);
  // Called last, when stock, cooldown and tracking are settled, so the boost's effect cannot
  // change what was charged or reported.
  Activate(blocks);
}

// --- Match ------------------------------------------------------------------------------------

ActivateMatchBoostSystem::ActivateMatchBoostSystem(Contexts& contexts)
    : ActivateBoostSystem(contexts),
      candidates_(
          contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::BlockTypeId(), GameMatcher::BlockPosition()})
                                       .NoneOf({GameMatcher::Picked(), GameMatcher::Destroyed()}))),
      tileGroup_(
          contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::Tile()}).NoneOf({GameMatcher::Destroyed()}))) {}

// The pending turns call into this system; they go with it.
ActivateMatchBoostSystem::~ActivateMatchBoostSystem() { tween::kill(&kMatchTimers); }

// Takes each block in turn and looks for two others of its type. With types 4, 7, 4, 7, 7 the
// first block finds only one partner, so the result is the second, fourth and fifth block. Every
// candidate must have a BlockTypeId, which the candidates_ group ensures.
std::vector<GameEntity*> ActivateMatchBoostSystem::FindTriple(const std::vector<GameEntity*>& candidates) {
  for (GameEntity* block : candidates) {
    const int type = block->blockTypeId().Value;
    GameEntity* first = nullptr;
    for (GameEntity* other : candidates) {
      if (other == block || other->blockTypeId().Value != type) continue;
      if (!first) {
        first = other;
        continue;
      }
      return {block, first, other};
    }
  }
  return {};
}

void ActivateMatchBoostSystem::Activate(std::vector<GameEntity*>&) {
  contexts_.game().isBoostActive(true);
  // Reset before the first turn, because a run dropped by CancelBoosts leaves the counter where it
  // stood.
  matchAmount_ = 0;
  Turn();
}

void ActivateMatchBoostSystem::Turn() {
  const std::vector<GameEntity*> tray = Tray::Slots(tileGroup_);
  // The size is cast before subtracting, so a tray of three slots gives -1 and the search below
  // finds nothing. With 8 slots the result is 4, which makes indices 0 to 4 usable; a triple can
  // then start at 2 at the latest, since 3 would reach index 5.
  const int lastUsable = static_cast<int>(tray.size()) - 4;  // the usable slots with the bonus slot closed
  int target = -1;
  for (int i = 0; i <= lastUsable; ++i)
    if (!tray[static_cast<std::size_t>(i)]->hasTileOccupier()) {
      target = i;
      break;
    }
  // The triple goes into the tray only when all three of its slots are free usable slots;
  // otherwise it would push into or past the bonus slot and the tray could lose a block.
  if (target >= 0 && target + 2 > lastUsable) target = -1;
  // The first free slot can be a gap with occupied slots behind it, so all three are tested.
  // Setting target to -1 also ends the loop before it could index the tray again.
  for (int i = 0; target >= 0 && i < 3; ++i)
    if (tray[static_cast<std::size_t>(target + i)]->hasTileOccupier()) target = -1;

  // May be empty. The turn then moves nothing, but it still starts its timer and counts as one of
  // the three.
  const std::vector<GameEntity*> triple = FindTriple(candidates_.GetEntities());
  if (target >= 0) {
    for (std::size_t i = 0; i < triple.size(); ++i) {
      GameEntity* slot = tray[static_cast<std::size_t>(target) + i];
      GameEntity* block = triple[i];
      // The slots are claimed now, so nothing else can take them before the picks.
      block->isBoostMatch(true);
      block->isMoving(true);
      slot->ReplaceTileOccupier(block);
      const math::Vec3 destination = slot->position3().Value;
      // The picks come at 0, 0.1 and 0.2 s. The callback holds a BlockRef and a copy of the
      // destination, so it does nothing when the block is gone by then and needs neither the slot
      // nor the local vectors.
      MatchTimer(kPickInterval * static_cast<float>(i), [ref = BlockRef(block), destination] {
        if (GameEntity* b = ref.Get()) {
          b->isPicked(true);
          b->ReplaceMoveBlock(destination);
        }
      });
    }
    // Must come later than the last pick at 0.2 s. The candidates leave out picked blocks but not
    // blocks marked BoostMatch, so an earlier next turn could find the same triple again.
    MatchTimer(kSlotTurn, [this] { NextStep(); });
    return;
  }

  // Hover path, taken when the tray has no room for three blocks. No slot is claimed here: the
  // slots at indices 2, 3 and 4 only lend their positions, and a shorter tray limits how many
  // blocks are taken.
  std::vector<BlockRef> refs;
  for (std::size_t i = 0; i < triple.size() && i + 2 < tray.size(); ++i) {
    GameEntity* block = triple[i];
    block->isBoostMatch(true);
    math::Vec3 destination = tray[i + 2]->position3().Value;
    destination.z = -0.1f;
    refs.emplace_back(block);
    MatchTimer(kPickInterval * static_cast<float>(i), [ref = refs.back(), destination] {
      if (GameEntity* b = ref.Get()) {
        b->isPicked(true);
        b->ReplaceMoveBlock(destination);
      }
    });
  }
  // Waits until all three picks have started. The references are captured by value because the
  // local vector is gone when the timer fires.
  MatchTimer(kHoverMerge, [this, refs] {
    // The blocks get -1, 0 and 1 in order. A block that has vanished is skipped without shifting
    // the values of the others.
    for (std::size_t i = 0; i < refs.size(); ++i)
      if (GameEntity* b = refs[i].Get()) b->ReplaceMatchBlock(static_cast<float>(i) - 1.f);
    // Started from inside the merge, so a hover turn lasts 1 + 1.5 = 2.5 s, against 1.25 s for a
    // turn into slots.
    MatchTimer(kHoverTurn, [this] { NextStep(); });
  });
}

// Counts the turn that has just ended. Activate makes the first turn, the counts 1 and 2 each
// start another, and at 3 the boost finishes, which gives three turns in all.
void ActivateMatchBoostSystem::NextStep() {
  if (matchAmount_ > 2) return;
  ++matchAmount_;
  if (matchAmount_ < kTurns) {
    Turn();
    return;
  }
  GameContext& game = contexts_.game();
  game.isBoostActive(false);
  matchAmount_ = 0;
  // The win test runs once, after the last turn and with BoostActive already cleared. It needs
  // both the match count and the required count; if either is missing the level is not completed
  // here.
  if (game.hasMatchCount() && game.hasRequiredMatch() && game.matchCount().Value >= game.requiredMatch().Value)
    game.isLevelComplete(true);
}

// --- Shuffle ----------------------------------------------------------------------------------

void ActivateShuffleBoostSystem::Activate(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  game.isBoostActive(true);
  // This entity marks the shuffle as running: while it has BlockShuffle, ValidateActivation
  // refuses further boosts. The level clean-up flag keeps it from outliving the board. BoostActive
  // is still set when this returns, so it has to be cleared where the shuffle ends.
  GameEntity* shuffle = game.CreateEntity();
  shuffle->isCleanUpWithLevel(true);
  shuffle->isBlockShuffle(true);
  shuffle->AddAsset("ShuffleView");
}

// --- Same -------------------------------------------------------------------------------------

void ActivateSameBoostSystem::Activate(std::vector<GameEntity*>&) { contexts_.game().isStartSameBoost(true); }

namespace {
// Shared by the start and the end of the Same boost, so both count blocks by the same rule. Picked
// blocks are included, which means the ones waiting in the tray are recorded and retyped too.
ecs::Group<GameEntity>& BlocksInPlay(GameContext& game) {
  return game.GetGroup(
      GameMatcher::AllOf({GameMatcher::BlockTypeId()}).NoneOf({GameMatcher::MatchBlock(), GameMatcher::Destroyed()}));
}
}  // namespace

SameBoostActivatedSystem::SameBoostActivatedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::BlockSameBoost().Added())),
      contexts_(contexts),
      blocks_(BlocksInPlay(contexts.game())) {}

void SameBoostActivatedSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  auto ids = std::make_shared<std::vector<std::int32_t>>();
  // One id per block, repeats included, because the regrouping at the end depends on how many
  // blocks of each type there are.
  for (GameEntity* e : blocks_.GetEntities()) ids->push_back(e->blockTypeId().Value);
  game.ReplaceCurrentBlocks(ids);
  game.ReplaceBlockSameBoostTimeRemaining(kDuration);
  game.isStartSameBoost(false);
}

void SameBoostTimeSystem::Execute() {
  GameContext& game = contexts_.game();
  if (!game.hasBlockSameBoostTimeRemaining() || !game.hasCurrentLevel()) return;
  // These returns hold the clock and do not end the boost; the remaining time is kept and goes on
  // counting once play resumes.
  if (game.isLevelComplete() || game.isLevelFailed() || contexts_.gameState().isPause()) return;
  if (ModalService::Instance && ModalService::Instance->HasAnyModalUi()) return;
  const float dt = TimeService::Instance ? TimeService::Instance->DeltaTime() : 0.f;
  const float left = game.blockSameBoostTimeRemaining().Value - dt;
  if (left > 0.f) {
    game.ReplaceBlockSameBoostTimeRemaining(left);
    return;
  }
  // Clearing the flag is what triggers SameBoostDeactivatedSystem. The time component is removed
  // as well, so the next run returns at its first test.
  game.isBlockSameBoost(false);
  game.RemoveBlockSameBoostTimeRemaining();
}

SameBoostDeactivatedSystem::SameBoostDeactivatedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::BlockSameBoost().Removed())),
      contexts_(contexts),
      blocks_(BlocksInPlay(contexts.game())),
      filledTiles_(contexts.game().GetGroup(
          GameMatcher::AllOf({GameMatcher::Tile(), GameMatcher::TileOccupier()}).NoneOf({GameMatcher::Destroyed()}))) {}

void SameBoostDeactivatedSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // No recorded list means there is nothing to regroup, so the blocks, the tray and the level
  // state are left alone.
  if (!game.hasCurrentBlocks()) return;
  // Works on a copy, so the recorded vector, which others may share, is not sorted in place. A
  // null list counts as empty.
  std::vector<int> ids = game.currentBlocks().Value ? *game.currentBlocks().Value : std::vector<int>{};
  RegroupTriples(ids);
  game.ReplaceCurrentBlocks(std::make_shared<std::vector<std::int32_t>>(ids));

  // The list and the blocks in play agree in length while every matched triple took its
  // three ids off; should they not, the extra blocks keep their types.
  const std::vector<GameEntity*> blocks = blocks_.GetEntities();
  if (blocks.size() != ids.size())
    ecs::GetLogger("SameBoostDeactivatedSystem")
        .Warn("Blocks in play (" + std::to_string(blocks.size()) + ") and recorded types (" +
              std::to_string(ids.size()) + ") differ");
  // Ids are handed out by position in the group, not by a block's old type, so a block may change
  // type even when its old type is still in the list. What matters is the total per type, which
  // comes in whole triples when the lengths agree and divide by three.
  for (std::size_t i = 0; i < blocks.size() && i < ids.size(); ++i) blocks[i]->ReplaceBlockTypeId(ids[i]);

  // Equal types side by side in the tray.
  const std::vector<GameEntity*> slots = Tray::Slots(filledTiles_);
  std::vector<int> trayTypes;
  for (GameEntity* slot : slots)
    if (GameEntity* b = Tray::Occupant(slot)) trayTypes.push_back(b->blockTypeId().Value);
  std::sort(trayTypes.begin(), trayTypes.end());
  std::size_t k = 0;
  // Visits the same occupants as the collecting loop, so k stays within trayTypes.
  for (GameEntity* slot : slots)
    if (GameEntity* b = Tray::Occupant(slot)) b->ReplaceBlockTypeId(trayTypes[k++]);

  // Dropping the list marks this boost as finished; the next one records its own.
  game.RemoveCurrentBlocks();
  if (game.hasMatchCount() && game.hasRequiredMatch() && game.matchCount().Value >= game.requiredMatch().Value)
    game.isLevelComplete(true);
}

}  // namespace Twinspot

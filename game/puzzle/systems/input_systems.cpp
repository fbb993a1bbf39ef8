/*
 * Turns one press of the primary pointer into at most one block's move to the tray. Execute offers
 * the press to a chain of takers: the game state may drop it, then the interface, a boost button
 * or an entity may claim it. The two systems never call each other: setting Picked on a block is
 * what wakes BlockMoveSystem, whose collector listens for that flag. Place settles whether and
 * where the block fits before it writes to the tray, so a refusal leaves the slots as they were.
 */
#include "game/puzzle/systems/input_systems.h"

#include "entity/game/generated.h"
#include "frame/facades/ad_service.h"
#include "frame/modal/modal_service.h"
#include "frame/view/entity_view.h"
#include "game/puzzle/systems/tray.h"
#include "game/puzzle/views/boost_view.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/world.h"
#include "platform/render/camera.h"
#include "platform/ui/event_system.h"

namespace Twinspot {

namespace {

GameEntity* LinkedEntityOf(engine::SceneObject* object) {
  auto* view = object ? object->getComponent<EntityView>() : nullptr;
  return view ? view->LinkedEntity() : nullptr;
}

}  // namespace

// BlockSameBoost is not among the conditions: blocks can still be tapped while that flag is set,
// and only its countdown, StartSameBoost, closes the input.
bool GetUserInputSystem::InputOpen() {
  GameContext& game = contexts_.game();
  if (ModalService::Instance && ModalService::Instance->HasAnyModalUi()) return false;
  if (game.isLevelFailed() || game.isLevelComplete()) return false;
  if (contexts_.gameState().isPause()) return false;
  if (game.isBoostActive() || game.isStartSameBoost()) return false;
  return game.isInputAllowed();
}

void GetUserInputSystem::Execute() {
  engine::Engine* engine = engine::Engine::current();
  if (!engine || !InputOpen() || !engine->input().pointerWentDown(0)) return;
  const auto position = engine->input().pointerPosition(0);
  if (!position) return;
  _inputInitPos = *position;
  if (PointOverUi(*engine, _inputInitPos)) return;  // the interface's element takes the press
  // Asked before the entities, and followed by a return, so a press on a boost button cannot pick
  // a block as well.
  if (BoostView* button = HitBoostButton(_inputInitPos)) {
    button->OnSelected();
    return;
  }
  GameEntity* hit = HitEntity(_inputInitPos);
  if (!hit) return;
  if (hit->hasBlockTypeId()) {
    hit->isPicked(true);
    return;
  }
  if (hit->isTile()) ShowAd();
}

bool GetUserInputSystem::PointOverUi(engine::Engine& engine, math::Vec2 screenPosition) {
  const ui::EventSystem* events = ui::EventSystem::find(engine.scene());
  return events != nullptr && events->isPointerOverUi(screenPosition);
}

engine::SceneObject* GetUserInputSystem::HitObject(math::Vec2 screenPosition) {
  GameContext& game = contexts_.game();
  engine::Engine* engine = engine::Engine::current();
  if (!engine || !game.hasCamera() || !game.camera().Value) return nullptr;
  const auto ray = game.camera().Value->ScreenPointToRay(screenPosition);
  // The mask limits the ray to colliders on kTapLayer, so an object on another layer cannot block
  // a tap even when it stands in front.
  const auto hit = physics::World::of(engine).raycast(ray.origin, ray.direction, kRayLength, kTapLayerMask);
  return hit && hit->collider ? &hit->collider->sceneObject() : nullptr;
}

BoostView* GetUserInputSystem::HitBoostButton(math::Vec2 screenPosition) {
  engine::SceneObject* object = HitObject(screenPosition);
  return object ? object->getComponent<BoostView>() : nullptr;
}

GameEntity* GetUserInputSystem::HitEntity(math::Vec2 screenPosition) {
  engine::SceneObject* object = HitObject(screenPosition);
  if (!object) return nullptr;
  // A block's tap collider may sit on a child of the block view's object.
  for (engine::SceneObject* o = object; o != nullptr; o = o->parent()) {
    GameEntity* entity = LinkedEntityOf(o);
    if (entity && entity->hasBlockTypeId()) return entity;
  }
  // Reached only after the whole parent chain held no block, so a block wins over a slot. A slot's
  // view must sit on the hit object itself, since its parents are not searched here.
  GameEntity* entity = LinkedEntityOf(object);
  return entity && entity->isTile() ? entity : nullptr;
}

void GetUserInputSystem::ShowAd() {
  if (!AdService::Instance) return;
  // The callback may run long after this call, so it captures the contexts and not the system; the
  // contexts must outlive the advert.
  Contexts* contexts = &contexts_;
  AdService::Instance->ShowRewardedVideo(
      kBonusTileTrigger,
      [contexts](bool success) {
        if (success) contexts->game().isBonusTileAvailable(true);
      },
      nullptr);
}

BlockMoveSystem::BlockMoveSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::Picked().Added())),
      contexts_(contexts),
      _tileGroup(
          contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::Tile()}).NoneOf({GameMatcher::Destroyed()}))),
      _filledTilesGroup(contexts.game().GetGroup(
          GameMatcher::AllOf({GameMatcher::TileOccupier()}).NoneOf({GameMatcher::Destroyed()}))) {}

// A block of a board being replaced (flagged Destroyed in this frame, before input runs) can
// still be hit by a tap; it must not enter the new tray, where it would be gone by the next
// frame.
bool BlockMoveSystem::Filter(GameEntity* entity) {
  return entity->hasBlockTypeId() && !entity->isBoostMatch() && !entity->isDestroyed();
}

void BlockMoveSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  // Input picks at most one block per frame.
  Place(entities.front());
}

int BlockMoveSystem::GetTargetIndex(GameContext& game, const std::vector<GameEntity*>& tiles, int blockId) {
  // With -1 the caller falls back to the first empty slot: while any three blocks match, grouping
  // by type has no use.
  if (game.isBlockSameBoost()) return -1;
  const int n = static_cast<int>(tiles.size());
  const auto typeAt = [&](int i) -> int {  // -1 for an empty slot
    GameEntity* b = Tray::Occupant(tiles[i]);
    return b && b->hasBlockTypeId() ? b->blockTypeId().Value : -1;
  };
  const auto sameAt = [&](int i) { return Tray::IsOccupied(tiles[i]) && typeAt(i) == blockId; };
  // The bound keeps tiles[i + 3] in range, so with nine slots i ends at 5 and a type whose run
  // starts later counts as absent. For A A B the answer for a new A is 2, the slot B holds, which
  // Place must free first. A run of four gives i + 4, which equals n when i is n - 4.
  for (int i = 0; i <= n - 4; ++i) {
    if (!sameAt(i)) continue;
    if (!sameAt(i + 1)) return i + 1;
    if (!sameAt(i + 2)) return i + 2;
    if (!Tray::IsOccupied(tiles[i + 3])) return i + 3;
    return sameAt(i + 3) ? i + 4 : i + 3;
  }
  return -1;
}

bool BlockMoveSystem::HasMatch(GameContext& game, const std::vector<GameEntity*>& tiles, int checkBorder) {
  const int n = static_cast<int>(tiles.size());
  const bool same = game.isBlockSameBoost();
  // The border limits where a triple starts, not where it ends: with a border of 7 in nine slots,
  // i = 6 still looks at slots 7 and 8.
  for (int i = 0; i < checkBorder && i < n; ++i) {
    GameEntity* a = Tray::Occupant(tiles[i]);
    if (!a) return false;
    if (i + 2 >= n) continue;
    GameEntity* b = Tray::Occupant(tiles[i + 1]);
    GameEntity* c = Tray::Occupant(tiles[i + 2]);
    if (!b || !c) continue;
    // During the Same boost three neighbours are enough, whatever their types; otherwise the three
    // type ids must be equal.
    if (same || (a->blockTypeId().Value == b->blockTypeId().Value && a->blockTypeId().Value == c->blockTypeId().Value))
      return true;
  }
  return false;
}

bool BlockMoveSystem::Place(GameEntity* block) {
  GameContext& game = contexts_.game();
  // Read afresh on each call, because earlier placements and cleared triples change the slots'
  // occupants.
  Tray::Slots(_tileGroup, tray_);
  const int n = static_cast<int>(tray_.size());
  const int usable = Tray::UsableSlotCount(game, n);
  const auto refuse = [block] {
    block->isPicked(false);
    return false;
  };
  int target = GetTargetIndex(game, tray_, block->blockTypeId().Value);
  if (target < 0) {
    // A type new to the tray may take only a usable slot; slots from `usable` on are out of its
    // reach.
    for (int i = 0; i < usable && i < n; ++i)
      if (!Tray::IsOccupied(tray_[i])) {
        target = i;
        break;
      }
    if (target < 0) return refuse();
  } else {
    // Full (or over-full while triples fly) with no triple waiting to free slots.
    if (_filledTilesGroup.count() >= usable && !HasMatch(game, tray_, usable)) return refuse();
    // The run reaches the last slot, or no empty slot is left to shift into.
    if (target >= n) return refuse();
    int empty = -1;
    // Searches up to n and not `usable`, so the slots past the usable ones can take the overflow
    // while a triple waits to clear. It runs before any shift, so a refusal moves nothing. For A A
    // B and an empty slot 3, a new A has target 2 and empty 3: B moves to 3 and slot 2 is free.
    for (int j = target; j < n && empty < 0; ++j)
      if (!Tray::IsOccupied(tray_[j])) empty = j;
    if (empty < 0) return refuse();
    // Right to left, so a run that ends at an empty slot moves right as a whole.
    for (int j = n - 2; j >= target; --j)
      if (Tray::IsOccupied(tray_[j]) && !Tray::IsOccupied(tray_[j + 1])) Tray::Shift(tray_[j], tray_[j + 1]);
  }
  GameEntity* slot = tray_[target];
  ecs::GetLogger("BlockMoveSystem").Debugf("Block of type {} placed in slot {}", block->blockTypeId().Value, target);
  block->ReplaceMoveBlock(slot->position3().Value);
  block->isMoving(true);
  // The slot is taken at once, while the block is still flying, so the next pick already counts it
  // as occupied.
  slot->ReplaceTileOccupier(block);
  return true;
}

}  // namespace Twinspot

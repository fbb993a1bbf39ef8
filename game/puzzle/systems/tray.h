#pragma once
// The tray: the level's live Tile entities in creation order, slot 0 leftmost. The last two
// slots are the overflow slots (no view); slot 7 is the bonus slot. A slot is occupied when
// it has TileOccupier, whose value is the block. Every tray system reads the slots in this
// order.
#include "entity/game/generated/Game.h"

#include <vector>

namespace Twinspot {

class Tray {
 public:
  // The live slots (Tile, not Destroyed) of `tiles` in creation order.
  static std::vector<GameEntity*> Slots(const ecs::Group<GameEntity>& tiles);
  static std::vector<GameEntity*>& Slots(const ecs::Group<GameEntity>& tiles, std::vector<GameEntity*>& buffer);

  // The slots the player may fill: slot count - 3, plus 1 while the bonus slot is open.
  static int UsableSlotCount(GameContext& game, int slotCount);

  static bool IsOccupied(const GameEntity* slot) { return slot->hasTileOccupier() && slot->tileOccupier().Value; }
  static GameEntity* Occupant(const GameEntity* slot) {
    return slot->hasTileOccupier() ? slot->tileOccupier().Value : nullptr;
  }
  // Moves the occupant of `from` into the empty slot `to`: the block slides (ShiftBlock) to
  // the slot's position.
  static void Shift(GameEntity* from, GameEntity* to);
};

}  // namespace Twinspot

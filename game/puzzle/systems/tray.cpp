/*
 * Gives a fixed slot order to an unordered group of tiles and moves blocks between slots by
 * rewriting their components.
 */
#include "game/puzzle/systems/tray.h"

#include <algorithm>

namespace Twinspot {

std::vector<GameEntity*>& Tray::Slots(const ecs::Group<GameEntity>& tiles, std::vector<GameEntity*>& buffer) {
  buffer.clear();
  for (GameEntity* e : tiles)
    if (e->isTile() && !e->isDestroyed()) buffer.push_back(e);
  std::sort(buffer.begin(), buffer.end(),
            [](const GameEntity* a, const GameEntity* b) { return a->creationIndex() < b->creationIndex(); });
  return buffer;
}

std::vector<GameEntity*> Tray::Slots(const ecs::Group<GameEntity>& tiles) {
  std::vector<GameEntity*> out;
  Slots(tiles, out);
  return out;
}

int Tray::UsableSlotCount(GameContext& game, int slotCount) {
  // Ten slots leave 7 usable, or 8 with the bonus tile.
  return slotCount - 3 + (game.isBonusTileAvailable() ? 1 : 0);
}

void Tray::Shift(GameEntity* from, GameEntity* to) {
  // `from` must hold a block, since it is dereferenced below; an occupant of `to` would be
  // overwritten.
  GameEntity* block = from->tileOccupier().Value;
  to->ReplaceTileOccupier(block);
  block->ReplaceShiftBlock(to->position3().Value);
  from->RemoveTileOccupier();
}

}  // namespace Twinspot

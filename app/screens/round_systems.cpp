/*
 * Starts a score round when the StartRound flag is set and opens a popup on a key press, both
 * working through the Contexts reference they were built with.
 */
#include "app/screens/round_systems.h"

#include "entity/game/contexts.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"

StartRoundSystem::StartRoundSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameStateEntity>(
          contexts.gameState().CreateCollector(GameStateMatcher::StartRound().Added())),
      contexts_(contexts) {}

// The flag is read again because it may have been removed since it was collected; while
// RoundStarted is set, a repeated StartRound leaves the score alone.
bool StartRoundSystem::Filter(GameStateEntity* entity) {
  return entity->isStartRound() && !contexts_.gameState().isRoundStarted();
}

void StartRoundSystem::ExecuteEntities(std::vector<GameStateEntity*>& entities) {
  if (entities.empty()) return;
  GameStateContext& gameState = contexts_.gameState();
  gameState.ReplaceScore(0);
  gameState.isRoundStarted(true);
}

void OpenChestPopupSystem::Execute() {
  engine::Engine* engine = engine::Engine::current();
  if (engine != nullptr && engine->input().keyWentDown(engine::Key::Y))
    ViewGameContextExtension::CreateGamePopup(contexts_.game(), kPopup, true);
}

#pragma once
// Lookups through the entity indices that Contexts installs: one per index. A primary
// lookup gives the entity filed under the key or nullptr; a multi lookup gives the index's
// own live set for the key (empty when nobody holds it). Copy a set before destroying its
// entities or changing their key while walking it.
//
// Text keys compare exactly (case-sensitive); enumeration keys by value; object keys by
// identity.

#include <string>

#include "entity/game/generated.h"
#include "platform/ecs/entity_index.h"

struct ContextsExtensions {
  ContextsExtensions() = delete;

  static GameEntity* GetEntityWithBoostType(GameContext& context, BoostType Value);
  static GameEntity* GetEntityWithCanPurchaseTheme(GameContext& context, const std::string& Value);
  static AppEntity* GetEntityWithGame(AppContext& context, const std::string& GameName);
  static const ecs::EntitySet<GameEntity>& GetEntitiesWithGameTag(GameContext& context,
                                                                  const std::string& Value);
  static const ecs::EntitySet<GameStateEntity>& GetEntitiesWithGameTag(GameStateContext& context,
                                                                       const std::string& Value);
  static const ecs::EntitySet<InputEntity>& GetEntitiesWithGameTag(InputContext& context,
                                                                   const std::string& Value);
  static const ecs::EntitySet<ConfigEntity>& GetEntitiesWithGameTag(ConfigContext& context,
                                                                    const std::string& Value);
  static const ecs::EntitySet<AudioEntity>& GetEntitiesWithGameTag(AudioContext& context,
                                                                   const std::string& Value);
  static AppEntity* GetEntityWithModalStack(AppContext& context, ModalCategory Category);
  static GameEntity* GetEntityWithObjectPool(GameContext& context, const std::string& Id);
  static AppEntity* GetEntityWithPendingInitialization(AppContext& context, const void* Value);
  static AppEntity* GetEntityWithPendingPreInitialization(AppContext& context, const void* Value);
  static GameEntity* GetEntityWithSkinCost(GameContext& context, const std::string& Type);
  static GameEntity* GetEntityWithSkinId(GameContext& context, const std::string& Value);
  static GameEntity* GetEntityWithSkinPreviousSelected(GameContext& context,
                                                       const std::string& Type);
  static GameEntity* GetEntityWithSkinSelected(GameContext& context, const std::string& Type);
  static const ecs::EntitySet<GameEntity>& GetEntitiesWithTargetFlyingParticles(
      GameContext& context, FlyingParticleType Type);
  static AppEntity* GetEntityWithTheme(AppContext& context, const std::string& Id);
  static GameEntity* GetEntityWithUnseenThemes(GameContext& context, const std::string& Value);
};

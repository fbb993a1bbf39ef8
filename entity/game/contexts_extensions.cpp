/*
 * Finds entities by the value of an indexed component. Each lookup passes an index name from
 * Contexts and its key to one of two helpers: Primary for an index that gives one entity per key,
 * Multi for one that gives a set. The helper fetches the typed index from the context and queries
 * it. No state is kept here, so an index has to be installed in the context before its lookup is
 * called.
 */
#include "entity/game/contexts_extensions.h"

#include "entity/game/contexts.h"

namespace {

// E is deduced from the context and Key from the argument, so a lookup's parameter type decides
// which index type is requested. BoostType::Shuffle passed with a GameContext asks for
// PrimaryEntityIndex<GameEntity, BoostType>. Changing a parameter type therefore means changing
// the installed index as well.
template <class E, class Key>
E* Primary(ecs::Context<E>& context, std::string_view name, const Key& key) {
  return context.template GetEntityIndex<ecs::PrimaryEntityIndex<E, Key>>(name).GetEntity(key);
}

// Hands on the reference it gets from the index without copying the set. A caller that needs a
// fixed set while it changes components has to copy it first.
template <class E, class Key>
const ecs::EntitySet<E>& Multi(ecs::Context<E>& context, std::string_view name, const Key& key) {
  return context.template GetEntityIndex<ecs::EntityIndex<E, Key>>(name).GetEntities(key);
}

}  // namespace

GameEntity* ContextsExtensions::GetEntityWithBoostType(GameContext& context, BoostType Value) {
  return Primary(context, Contexts::BoostType, Value);
}

GameEntity* ContextsExtensions::GetEntityWithCanPurchaseTheme(GameContext& context,
                                                              const std::string& Value) {
  return Primary(context, Contexts::CanPurchaseTheme, Value);
}

AppEntity* ContextsExtensions::GetEntityWithGame(AppContext& context, const std::string& GameName) {
  return Primary(context, Contexts::Game, GameName);
}

// The GameTag overloads share one index name; the context argument alone decides which entity type
// is searched.
const ecs::EntitySet<GameEntity>& ContextsExtensions::GetEntitiesWithGameTag(
    GameContext& context, const std::string& Value) {
  return Multi(context, Contexts::GameTag, Value);
}

const ecs::EntitySet<GameStateEntity>& ContextsExtensions::GetEntitiesWithGameTag(
    GameStateContext& context, const std::string& Value) {
  return Multi(context, Contexts::GameTag, Value);
}

// GameTagging does not subscribe to the Input context, so an entity found here got its tag from
// other code.
const ecs::EntitySet<InputEntity>& ContextsExtensions::GetEntitiesWithGameTag(
    InputContext& context, const std::string& Value) {
  return Multi(context, Contexts::GameTag, Value);
}

const ecs::EntitySet<ConfigEntity>& ContextsExtensions::GetEntitiesWithGameTag(
    ConfigContext& context, const std::string& Value) {
  return Multi(context, Contexts::GameTag, Value);
}

const ecs::EntitySet<AudioEntity>& ContextsExtensions::GetEntitiesWithGameTag(
    AudioContext& context, const std::string& Value) {
  return Multi(context, Contexts::GameTag, Value);
}

AppEntity* ContextsExtensions::GetEntityWithModalStack(AppContext& context,
                                                       ModalCategory Category) {
  return Primary(context, Contexts::ModalStack, Category);
}

GameEntity* ContextsExtensions::GetEntityWithObjectPool(GameContext& context,
                                                        const std::string& Id) {
  return Primary(context, Contexts::ObjectPool, Id);
}

// The key is an address, not contents: Key becomes const void*. Look up with the same pointer
// value that was stored, since pointers to different bases of one object can differ once
// converted.
AppEntity* ContextsExtensions::GetEntityWithPendingInitialization(AppContext& context,
                                                                  const void* Value) {
  return Primary(context, Contexts::PendingInitialization, Value);
}

AppEntity* ContextsExtensions::GetEntityWithPendingPreInitialization(AppContext& context,
                                                                     const void* Value) {
  return Primary(context, Contexts::PendingPreInitialization, Value);
}

GameEntity* ContextsExtensions::GetEntityWithSkinCost(GameContext& context,
                                                      const std::string& Type) {
  return Primary(context, Contexts::SkinCost, Type);
}

GameEntity* ContextsExtensions::GetEntityWithSkinId(GameContext& context,
                                                    const std::string& Value) {
  return Primary(context, Contexts::SkinId, Value);
}

GameEntity* ContextsExtensions::GetEntityWithSkinPreviousSelected(GameContext& context,
                                                                  const std::string& Type) {
  return Primary(context, Contexts::SkinPreviousSelected, Type);
}

GameEntity* ContextsExtensions::GetEntityWithSkinSelected(GameContext& context,
                                                          const std::string& Type) {
  return Primary(context, Contexts::SkinSelected, Type);
}

// Goes through Multi because several entities may share one particle type, such as Currency.
const ecs::EntitySet<GameEntity>& ContextsExtensions::GetEntitiesWithTargetFlyingParticles(
    GameContext& context, FlyingParticleType Type) {
  return Multi(context, Contexts::TargetFlyingParticles, Type);
}

AppEntity* ContextsExtensions::GetEntityWithTheme(AppContext& context, const std::string& Id) {
  return Primary(context, Contexts::Theme, Id);
}

GameEntity* ContextsExtensions::GetEntityWithUnseenThemes(GameContext& context,
                                                          const std::string& Value) {
  return Primary(context, Contexts::UnseenThemes, Value);
}

/*
 * The constructor hooks a handler into the creation event of four contexts, the handler asks the
 * name source for a tag at each creation, and the destructor unhooks all four.
 */
#include "entity/game/game_tagging.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"

#include <type_traits>

namespace {

template <class Context>
ecs::SubscriptionId Subscribe(Context& context, const GameTagging::NameSource& name) {
  using Entity = std::remove_pointer_t<decltype(context.CreateEntity())>;
  // The handler keeps a reference to the member name_, so it must not outlive this object or see
  // it move.
  return context.OnEntityCreated.Add([&name](ecs::Context<Entity>&, Entity* entity) {
    // Asking again for each entity lets a game switch take effect at once; an existing tag is
    // kept.
    if (const std::string* game = name(); game != nullptr && !entity->hasGameTag()) {
      entity->AddGameTag(*game);
    }
  });
}

}  // namespace

const std::string* GameTagging::ActiveGameName(AppContext& app) {
  AppEntity* active = app.activeGameEntity();
  if (active == nullptr || !active->hasGame()) return nullptr;
  return &active->game().GameName;
}

GameTagging::GameTagging(Contexts& contexts)
    : GameTagging(contexts, [&contexts] { return ActiveGameName(contexts.app()); }) {}

GameTagging::GameTagging(Contexts& contexts, NameSource name) : contexts_(contexts), name_(std::move(name)) {
  game_ = Subscribe(contexts_.game(), name_);
  gameState_ = Subscribe(contexts_.gameState(), name_);
  config_ = Subscribe(contexts_.config(), name_);
  audio_ = Subscribe(contexts_.audio(), name_);
}

GameTagging::~GameTagging() {
  contexts_.game().OnEntityCreated.Remove(game_);
  contexts_.gameState().OnEntityCreated.Remove(gameState_);
  contexts_.config().OnEntityCreated.Remove(config_);
  contexts_.audio().OnEntityCreated.Remove(audio_);
}

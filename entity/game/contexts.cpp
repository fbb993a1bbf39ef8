/*
 * Builds, stores and tears down the shared registry of contexts. The first shared read constructs
 * the six contexts and then their indices; later reads return the stored object. Destruction and
 * reset both start with the App context.
 */
#include "entity/game/contexts.h"

#include "entity/game/generated.h"
#include "entity/game/generated/EntityIndices.h"

#include <stdexcept>
#include <string>

namespace {

std::unique_ptr<Contexts>& SharedSlot() {
  static std::unique_ptr<Contexts> slot;
  return slot;
}

bool& SharedUnderConstruction() {
  static bool building = false;
  return building;
}

}  // namespace

Contexts& Contexts::sharedInstance() {
  std::unique_ptr<Contexts>& slot = SharedSlot();
  if (slot) return *slot;
  bool& building = SharedUnderConstruction();
  // The slot is still empty while the constructor runs, so a nested read would otherwise start
  // another build and recurse without end.
  if (building) {
    throw std::logic_error("Contexts.sharedInstance was read while the shared registry is being built.");
  }
  building = true;
  // Clears the flag even on a throw; otherwise one failed build would make the next read throw
  // too.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building};
  auto fresh = std::make_unique<Contexts>();
  slot = std::move(fresh);
  return *slot;
}

// Destroys the previous registry, so references taken from it earlier dangle.
void Contexts::sharedInstance(std::unique_ptr<Contexts> contexts) { SharedSlot() = std::move(contexts); }

Contexts::Contexts()
    : app_(std::make_unique<AppContext>()),
      audio_(std::make_unique<AudioContext>()),
      config_(std::make_unique<ConfigContext>()),
      game_(std::make_unique<GameContext>()),
      gameState_(std::make_unique<GameStateContext>()),
      input_(std::make_unique<InputContext>()) {
  InitializeEntityIndices();
}

// The App context goes first: its components hold the app's and the hosted games' system
// lists, whose collectors and listeners watch the other contexts.
Contexts::~Contexts() {
  // Without these explicit resets the members would go in reverse declaration order, input_ first
  // and app_ last.
  app_.reset();
  audio_.reset();
  config_.reset();
  game_.reset();
  gameState_.reset();
  input_.reset();
}

std::array<ecs::ContextBase*, 6> Contexts::allContexts() const {
  return {app_.get(), audio_.get(), config_.get(), game_.get(), gameState_.get(), input_.get()};
}

void Contexts::Reset() {
  for (ecs::ContextBase* context : allContexts()) context->Reset();
}

void Contexts::InitializeEntityIndices() {
  for (const EntityIndexDeclaration& index : entityIndexDeclarations()) index.create(*this);
}

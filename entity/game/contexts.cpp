#include "entity/game/contexts.h"

#include <stdexcept>
#include <string>

#include "platform/ecs/entity_index.h"
#include "platform/ecs/errors.h"

namespace {

// The key function of an index: the first field of the key component that the group
// reports. Anything but a component of the key class is refused.
template <class E, class Comp, class Key>
std::function<Key(E*, ecs::IComponent*)> KeyFunction(std::string_view index,
                                                     std::string_view className, Key Comp::*field) {
  return [index = std::string(index), className = std::string(className), field](
             E* entity, ecs::IComponent* component) -> Key {
    auto* typed = dynamic_cast<Comp*>(component);
    if (typed == nullptr) {
      throw ecs::EntityIndexError(
          "Index '" + index + "' reads its key from " + className + "!",
          "The component reported for " + entity->Describe() + " is missing or of another class.");
    }
    return typed->*field;
  };
}

template <class E, class Comp, class Key>
void InstallPrimary(ecs::Context<E>& context, std::string_view name, const ecs::Matcher& matcher,
                    std::string_view className, Key Comp::*field) {
  context.AddEntityIndex(std::make_shared<ecs::PrimaryEntityIndex<E, Key>>(
      std::string(name), context.GetGroup(matcher), KeyFunction<E>(name, className, field)));
}

template <class E, class Comp, class Key>
void InstallMulti(ecs::Context<E>& context, std::string_view name, const ecs::Matcher& matcher,
                  std::string_view className, Key Comp::*field) {
  context.AddEntityIndex(std::make_shared<ecs::EntityIndex<E, Key>>(
      std::string(name), context.GetGroup(matcher), KeyFunction<E>(name, className, field)));
}

// Creation order: alphabetical by name; the five "GameTag" indices in the context order
// Game, GameState, Input, Config, Audio.
const Contexts::EntityIndexDeclaration kEntityIndices[] = {
    {Contexts::BoostType, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::BoostType, GameMatcher::BoostType(), "BoostTypeComponent",
                      &BoostTypeComponent::Value);
     }},
    {Contexts::CanPurchaseTheme, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::CanPurchaseTheme, GameMatcher::CanPurchaseTheme(),
                      "CanPurchaseThemeComponent", &CanPurchaseThemeComponent::Value);
     }},
    {Contexts::Game, "App", true,
     [](Contexts& c) {
       InstallPrimary(c.app(), Contexts::Game, AppMatcher::Game(), "GameComponent",
                      &GameComponent::GameName);
     }},
    {Contexts::GameTag, "Game", false,
     [](Contexts& c) {
       InstallMulti(c.game(), Contexts::GameTag, GameMatcher::GameTag(), "GameTagComponent",
                    &GameTagComponent::Value);
     }},
    {Contexts::GameTag, "GameState", false,
     [](Contexts& c) {
       InstallMulti(c.gameState(), Contexts::GameTag, GameStateMatcher::GameTag(),
                    "GameTagComponent", &GameTagComponent::Value);
     }},
    {Contexts::GameTag, "Input", false,
     [](Contexts& c) {
       InstallMulti(c.input(), Contexts::GameTag, InputMatcher::GameTag(), "GameTagComponent",
                    &GameTagComponent::Value);
     }},
    {Contexts::GameTag, "Config", false,
     [](Contexts& c) {
       InstallMulti(c.config(), Contexts::GameTag, ConfigMatcher::GameTag(), "GameTagComponent",
                    &GameTagComponent::Value);
     }},
    {Contexts::GameTag, "Audio", false,
     [](Contexts& c) {
       InstallMulti(c.audio(), Contexts::GameTag, AudioMatcher::GameTag(), "GameTagComponent",
                    &GameTagComponent::Value);
     }},
    {Contexts::ModalStack, "App", true,
     [](Contexts& c) {
       InstallPrimary(c.app(), Contexts::ModalStack, AppMatcher::ModalStack(),
                      "ModalStackComponent", &ModalStackComponent::Category);
     }},
    {Contexts::ObjectPool, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::ObjectPool, GameMatcher::ObjectPool(),
                      "ObjectPoolComponent", &ObjectPoolComponent::Id);
     }},
    {Contexts::PendingInitialization, "App", true,
     [](Contexts& c) {
       InstallPrimary(c.app(), Contexts::PendingInitialization, AppMatcher::PendingInitialization(),
                      "PendingInitializationComponent", &PendingInitializationComponent::Value);
     }},
    {Contexts::PendingPreInitialization, "App", true,
     [](Contexts& c) {
       InstallPrimary(c.app(), Contexts::PendingPreInitialization,
                      AppMatcher::PendingPreInitialization(), "PendingPreInitializationComponent",
                      &PendingPreInitializationComponent::Value);
     }},
    {Contexts::SkinCost, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::SkinCost, GameMatcher::SkinCost(), "SkinCostComponent",
                      &SkinCostComponent::Type);
     }},
    {Contexts::SkinId, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::SkinId, GameMatcher::SkinId(), "SkinIdComponent",
                      &SkinIdComponent::Value);
     }},
    {Contexts::SkinPreviousSelected, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::SkinPreviousSelected, GameMatcher::SkinPreviousSelected(),
                      "SkinPreviousSelectedComponent", &SkinPreviousSelectedComponent::Type);
     }},
    {Contexts::SkinSelected, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::SkinSelected, GameMatcher::SkinSelected(),
                      "SkinSelectedComponent", &SkinSelectedComponent::Type);
     }},
    {Contexts::TargetFlyingParticles, "Game", false,
     [](Contexts& c) {
       InstallMulti(c.game(), Contexts::TargetFlyingParticles, GameMatcher::TargetFlyingParticles(),
                    "TargetFlyingParticlesComponent", &TargetFlyingParticlesComponent::Type);
     }},
    {Contexts::Theme, "App", true,
     [](Contexts& c) {
       InstallPrimary(c.app(), Contexts::Theme, AppMatcher::Theme(), "ThemeComponent",
                      &ThemeComponent::Id);
     }},
    {Contexts::UnseenThemes, "Game", true,
     [](Contexts& c) {
       InstallPrimary(c.game(), Contexts::UnseenThemes, GameMatcher::UnseenThemes(),
                      "UnseenThemesComponent", &UnseenThemesComponent::Value);
     }},
};

std::unique_ptr<Contexts>& SharedSlot() {
  static std::unique_ptr<Contexts> slot;
  return slot;
}

bool& SharedUnderConstruction() {
  static bool building = false;
  return building;
}

}  // namespace

std::span<const Contexts::EntityIndexDeclaration> Contexts::entityIndexDeclarations() {
  return kEntityIndices;
}

Contexts& Contexts::sharedInstance() {
  std::unique_ptr<Contexts>& slot = SharedSlot();
  if (slot) return *slot;
  bool& building = SharedUnderConstruction();
  if (building) {
    throw std::logic_error(
        "Contexts.sharedInstance was read while the shared registry is being built.");
  }
  building = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building};
  auto fresh = std::make_unique<Contexts>();
  slot = std::move(fresh);
  return *slot;
}

void Contexts::sharedInstance(std::unique_ptr<Contexts> contexts) {
  SharedSlot() = std::move(contexts);
}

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
  for (const EntityIndexDeclaration& index : kEntityIndices) index.create(*this);
}

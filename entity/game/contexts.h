#pragma once
// Contexts: the one registry of the six contexts of the entity model (App, Audio, Config,
// Game, GameState, Input) and of the 19 entity indices. Systems receive it in their
// constructors; views, services and configuration objects take Contexts::sharedInstance().
//
// Threads: main thread only; nothing here locks.

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "entity/game/generated.h"

namespace ecs {
class ContextBase;
}

class Contexts {
 public:
  // Index names. "GameTag" names one index in each of five contexts.
  static constexpr std::string_view BoostType = "BoostType";
  static constexpr std::string_view CanPurchaseTheme = "CanPurchaseTheme";
  static constexpr std::string_view Game = "Game";
  static constexpr std::string_view GameTag = "GameTag";
  static constexpr std::string_view ModalStack = "ModalStack";
  static constexpr std::string_view ObjectPool = "ObjectPool";
  static constexpr std::string_view PendingInitialization = "PendingInitialization";
  static constexpr std::string_view PendingPreInitialization = "PendingPreInitialization";
  static constexpr std::string_view SkinCost = "SkinCost";
  static constexpr std::string_view SkinId = "SkinId";
  static constexpr std::string_view SkinPreviousSelected = "SkinPreviousSelected";
  static constexpr std::string_view SkinSelected = "SkinSelected";
  static constexpr std::string_view TargetFlyingParticles = "TargetFlyingParticles";
  static constexpr std::string_view Theme = "Theme";
  static constexpr std::string_view UnseenThemes = "UnseenThemes";

  // One entity index as the registry declares it; InitializeEntityIndices creates them in
  // the order of entityIndexDeclarations().
  struct EntityIndexDeclaration {
    std::string_view name;
    std::string_view context;
    bool primary;
    void (*create)(Contexts& contexts);
  };
  static std::span<const EntityIndexDeclaration> entityIndexDeclarations();

  // The shared registry. The first read builds it; it is stored only once its constructor
  // has returned, so a failed construction leaves nothing behind and the next read tries
  // again. A read from inside the construction is refused (std::logic_error) rather than
  // answered with a half-built registry.
  static Contexts& sharedInstance();
  // Replaces the shared registry (nullptr: the next read builds a new one). For tests.
  static void sharedInstance(std::unique_ptr<Contexts> contexts);

  // Creates the six contexts in the order App, Audio, Config, Game, GameState, Input, then
  // runs InitializeEntityIndices.
  Contexts();
  ~Contexts();
  Contexts(const Contexts&) = delete;
  Contexts& operator=(const Contexts&) = delete;

  AppContext& app() const noexcept { return *app_; }
  AudioContext& audio() const noexcept { return *audio_; }
  ConfigContext& config() const noexcept { return *config_; }
  GameContext& game() const noexcept { return *game_; }
  GameStateContext& gameState() const noexcept { return *gameState_; }
  InputContext& input() const noexcept { return *input_; }

  // A new array of the six contexts: app, audio, config, game, gameState, input.
  std::array<ecs::ContextBase*, 6> allContexts() const;

  // Resets every context of allContexts, in that order: destroys its entities and restarts
  // its creation index.
  void Reset();

  // Creates the 19 entity indices over the (still empty) contexts. Only the constructor
  // calls it.
  void InitializeEntityIndices();

 private:
  std::unique_ptr<AppContext> app_;
  std::unique_ptr<AudioContext> audio_;
  std::unique_ptr<ConfigContext> config_;
  std::unique_ptr<GameContext> game_;
  std::unique_ptr<GameStateContext> gameState_;
  std::unique_ptr<InputContext> input_;
};

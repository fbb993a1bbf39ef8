#pragma once
// Contexts: the one registry of the six contexts of the entity model (App, Audio, Config,
// Game, GameState, Input) and of the 19 entity indices. Systems receive it in their
// constructors; views, services and configuration objects take Contexts::sharedInstance().
//
// Threads: main thread only; nothing here locks.

#include "entity/game/generated/EntityIndexNames.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

namespace ecs {
class ContextBase;
}

// The contexts' classes, declared only: a unit that uses one includes its generated header
// (entity/game/generated.h for all six, or one part such as
// entity/game/generated/GameContext.h).
class AppContext;
class AudioContext;
class ConfigContext;
class GameContext;
class GameStateContext;
class InputContext;

// The index names (Contexts::SkinId, ...) come from ContextsIndexNames, generated from the
// catalogues' `index` marks.
class Contexts : public ContextsIndexNames {
 public:
  // One entity index as the registry declares it; InitializeEntityIndices creates them in
  // the order of entityIndexDeclarations() (generated: by name, then the registry's context
  // order Game, GameState, Input, Config, Audio, App).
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

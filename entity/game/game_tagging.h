#pragma once
// GameTagging: ties every new entity of the Game, GameState, Config and Audio contexts to
// the active game by giving it GameTag(<the game's name>), so that unloading the game can
// find and destroy everything it made. Input entities are never tagged. Holders of
// app-scoped unique components are untagged by their context accessors, so they outlive
// every game.
//
// The game switcher creates one when it initialises and keeps it for the run; destroying
// it stops the tagging; destroy it before the registry it watches. Main thread only.

#include "platform/ecs/event.h"

#include <functional>
#include <string>

class Contexts;
class AppContext;

class GameTagging {
 public:
  // The name new entities are tagged with, or nullptr for none.
  using NameSource = std::function<const std::string*()>;

  // The GameName of the App entity flagged ActiveGame, or nullptr while no game is active.
  static const std::string* ActiveGameName(AppContext& app);

  // Tags with the active game of contexts' App context.
  explicit GameTagging(Contexts& contexts);
  GameTagging(Contexts& contexts, NameSource name);
  ~GameTagging();
  GameTagging(const GameTagging&) = delete;
  GameTagging& operator=(const GameTagging&) = delete;

 private:
  Contexts& contexts_;
  NameSource name_;
  ecs::SubscriptionId game_ = 0;
  ecs::SubscriptionId gameState_ = 0;
  ecs::SubscriptionId config_ = 0;
  ecs::SubscriptionId audio_ = 0;
};

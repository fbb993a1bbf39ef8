#pragma once
// GameSwitcherService: the way to ask for another game, with parameters that the activated
// game reads while it starts (its Initialize and first Execute); the switcher clears them
// once the switch is done.
#include <memory>
#include <string>
#include <vector>

class Contexts;

// Marker of values handed to the game being activated.
class IGameSwitcherParameter {
 public:
  virtual ~IGameSwitcherParameter() = default;
};

// The level to start, counted from 1.
class GameSwitcherStartLevelParameter final : public IGameSwitcherParameter {
 public:
  explicit GameSwitcherStartLevelParameter(int level = 1) : Level(level) {}
  int Level;
};

class GameSwitcherService {
 public:
  using Parameters = std::vector<std::shared_ptr<IGameSwitcherParameter>>;

  // Set by InitializeGameSwitcherSystem.
  static inline std::shared_ptr<GameSwitcherService> Instance;

  explicit GameSwitcherService(Contexts& contexts) : contexts_(contexts) {}

  // Stores the parameters, then replaces the App unique RequestGameSwitch with the name. An
  // empty name, or one of no hosted game, only unloads the active game.
  void SwitchGame(const std::string& name, Parameters parameters = {});

  // The first stored parameter that is a T, or null.
  template <class T>
  std::shared_ptr<T> GetParameter() const {
    for (const auto& p : parameters_)
      if (auto t = std::dynamic_pointer_cast<T>(p)) return t;
    return nullptr;
  }
  // Every stored parameter that is a T, in stored order.
  template <class T>
  std::vector<std::shared_ptr<T>> GetParameters() const {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& p : parameters_)
      if (auto t = std::dynamic_pointer_cast<T>(p)) out.push_back(std::move(t));
    return out;
  }
  void ClearParameters() { parameters_.clear(); }

 private:
  Contexts& contexts_;
  Parameters parameters_;
};

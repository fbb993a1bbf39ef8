#pragma once
// GameRegistry: the table of every hosted game class. A game registers itself with a static
// RegisterGame<MyGame> object in its own source file; the game switcher creates one instance
// of each at start. Keep that object in a source file the executable links (a registration
// in an unreferenced object file of a static library is dropped by the linker); the game's
// library can reference it through a function the app calls.
//
// Main thread only (registration happens during static initialisation).
#include "entity/app/app_types.h"

#include <functional>
#include <memory>
#include <vector>

class GameRegistry {
 public:
  using Factory = std::function<std::shared_ptr<IGame>()>;
  using Id = int;

  // Adds a game class; the id removes it again.
  static Id Register(Factory factory);
  static void Unregister(Id id);
  static std::size_t count();

  // One new instance of every registered class, ordered by Name ascending (ordinal). A
  // factory that fails or gives nothing is logged and skipped; of two games with one name
  // the first is kept and the second logged and skipped.
  static std::vector<std::shared_ptr<IGame>> CreateAll();

 private:
  struct Entry {
    Id id;
    Factory factory;
  };
  static std::vector<Entry>& Entries();
};

// A static registration of the game class G (default-constructible).
template <class G>
class RegisterGame {
 public:
  RegisterGame() : id_(GameRegistry::Register([] { return std::make_shared<G>(); })) {}
  ~RegisterGame() { GameRegistry::Unregister(id_); }
  RegisterGame(const RegisterGame&) = delete;
  RegisterGame& operator=(const RegisterGame&) = delete;

 private:
  GameRegistry::Id id_;
};

/*
 * Keeps the factories of hosted games in registration order and turns them into a name-sorted list
 * of games with unique names. One failing factory does not stop the others.
 */
#include "frame/hosting/game_registry.h"

#include "platform/ecs/logging.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>

// A function-local static is created by the first call, so registrations work in whatever order
// the source files are initialised.
std::vector<GameRegistry::Entry>& GameRegistry::Entries() {
  static std::vector<Entry> entries;
  return entries;
}

// Ids count up from 1 and are not reused after Unregister, so an old id cannot remove a later
// registration.
GameRegistry::Id GameRegistry::Register(Factory factory) {
  static Id next = 0;
  Entries().push_back(Entry{++next, std::move(factory)});
  return next;
}

void GameRegistry::Unregister(Id id) {
  auto& entries = Entries();
  entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; }),
                entries.end());
}

std::size_t GameRegistry::count() { return Entries().size(); }

std::vector<std::shared_ptr<IGame>> GameRegistry::CreateAll() {
  const ecs::Logger& log = ecs::GetLogger("GameRegistry");
  std::vector<std::shared_ptr<IGame>> games;
  for (const Entry& entry : Entries()) {
    try {
      if (auto game = entry.factory ? entry.factory() : nullptr) {
        games.push_back(std::move(game));
      } else {
        log.Error("A registered game class gave no game; skipped");
      }
    } catch (const std::exception& e) {
      log.Errorf("Creating a registered game failed: {}; skipped", e.what());
    }
  }
  // The sort is stable: of two games with one name, the one registered first stays first and
  // survives the duplicate check below.
  std::stable_sort(games.begin(), games.end(), [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
  std::vector<std::shared_ptr<IGame>> unique;
  std::set<std::string> names;
  for (auto& game : games) {
    if (!names.insert(game->Name()).second) {
      log.Errorf("Two hosted games are named \"{}\"; the second is skipped", game->Name());
      continue;
    }
    unique.push_back(std::move(game));
  }
  return unique;
}

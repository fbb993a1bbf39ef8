#pragma once
// SkinService: the skin queries every skin rule and view uses, over the skin entities of the
// shared Game context (one per catalogue skin, made by SkinInitializeSystem).
//
// Results are ordered by unlock order, lowest first, ties in catalogue order. The unlock-order
// list is read from the skin configuration's SkinUnlockOrder at its first use and kept for the
// life of the process: a later remote change takes effect at the next start.
//
// Main thread only; the caches have no guard.
#include "entity/game/generated/GameEntity.h"
#include "meta/skins/skin_data.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class SkinService {
 public:
  SkinService() = delete;
  using Skins = std::vector<std::shared_ptr<SkinData>>;
  using Filter = std::function<bool(GameEntity*)>;

  // For each id in the given order: its skin, when it exists, is locked and has that unlock
  // type; stably sorted by the record's UnlockOrder. Unknown ids are skipped.
  static Skins GetLockedSkins(const std::vector<std::string>& skinIds, SkinUnlockType unlockType);
  // Every locked skin of the unlock type (of any skin type).
  static Skins GetLockedSkins(SkinUnlockType unlockType);
  // Every locked skin of the skin type and unlock type.
  static Skins GetLockedSkins(const std::string& skinType, SkinUnlockType unlockType);
  // Every locked skin of the unlock type that passes the filter.
  static Skins GetLockedSkins(SkinUnlockType unlockType, const Filter& filter);
  // Every skin entity that passes the filter: no lock test of its own.
  static Skins GetLockedSkins(const Filter& filter);
  // Every skin entity of the skin type that passes the filter: no lock test of its own.
  static Skins GetLockedSkins(const std::string& skinType, const Filter& filter);
  // Every unlocked skin of the skin type and unlock type.
  static Skins GetUnlockedSkins(const std::string& skinType, SkinUnlockType unlockType);
  // Every skin of the unlock type, locked or not.
  static Skins GetAllSkinsByType(SkinUnlockType unlockType);
  // The distinct skin types of the skin entities, in order of first occurrence.
  static std::vector<std::string> GetSkinTypes();
  // The position of the id in the unlock-order list, or -1. The list is the configuration's
  // text split at every comma, pieces not trimmed and empty pieces kept.
  static int GetSkinUnlockOrder(const std::string& skinId);

  // A result as records of a subtype; a skin of another type is a std::bad_cast.
  template <class T>
  static std::vector<std::shared_ptr<T>> As(const Skins& skins) {
    std::vector<std::shared_ptr<T>> typed;
    for (const auto& skin : skins) {
      auto cast = std::dynamic_pointer_cast<T>(skin);
      if (!cast) throw std::bad_cast();
      typed.push_back(std::move(cast));
    }
    return typed;
  }

  // Empties both caches (tests start from nothing).
  static void ResetCaches();
  // Both caches are empty (nothing of a run is kept).
  static bool CachesEmpty();
};

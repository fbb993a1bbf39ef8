/*
 * Reads the skin entities of the shared Game context and hands back their SkinData records,
 * filtered and sorted. The lock, type and filter queries are thin predicates over Query, which
 * admits only entities that IsSkin accepts; the query by ids looks each one up instead.
 * GetSkinTypes and GetSkinUnlockOrder work through function-local static lists, which ResetCaches
 * empties; only the unlock-order list carries data from one call to the next.
 */
#include "meta/skins/skin_service.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

#include <algorithm>

namespace {

std::vector<GameEntity*>& TypeEntities() {
  static std::vector<GameEntity*> entities;
  return entities;
}
// An empty list means not loaded yet, so GetSkinUnlockOrder fills it on demand.
std::vector<std::string>& UnlockOrderList() {
  static std::vector<std::string> list;
  return list;
}

GameContext& Game() { return Contexts::sharedInstance().game(); }

// Query's predicates read the skin type and unlock type without a check of their own, so an entity
// lacking either must be refused here.
bool IsSkin(GameEntity* e) { return e->hasSkinId() && e->hasSkinData() && e->hasSkinUnlockType() && e->hasSkinType(); }

// The skin entities that pass `keep`, stably sorted by their SkinUnlockOrder (ties in
// catalogue, that is creation, order).
SkinService::Skins Query(const std::function<bool(GameEntity*)>& keep) {
  std::vector<GameEntity*> found;
  for (GameEntity* e : Game().GetGroup(GameMatcher::SkinData()))
    if (IsSkin(e) && keep(e)) found.push_back(e);
  // An entity without the component counts as order 0 and so sorts ahead of order 1.
  const auto order = [](GameEntity* e) { return e->hasSkinUnlockOrder() ? e->skinUnlockOrder().Value : 0; };
  std::stable_sort(found.begin(), found.end(), [&](GameEntity* a, GameEntity* b) {
    if (order(a) != order(b)) return order(a) < order(b);
    // The creation index settles ties, so the result does not depend on the group's iteration
    // order.
    return a->creationIndex() < b->creationIndex();
  });
  SkinService::Skins skins;
  for (GameEntity* e : found) skins.push_back(e->skinData().Value);
  return skins;
}

}  // namespace

SkinService::Skins SkinService::GetLockedSkins(const std::vector<std::string>& skinIds, SkinUnlockType unlockType) {
  Skins skins;
  for (const auto& id : skinIds) {
    GameEntity* e = ContextsExtensions::GetEntityWithSkinId(Game(), id);
    // The null test comes first and IsSkin precedes skinUnlockType(), since the later tests read
    // what the earlier ones establish.
    if (!e || !IsSkin(e) || e->isSkinUnlocked() || e->skinUnlockType().Value != unlockType) continue;
    skins.push_back(e->skinData().Value);
  }
  // The key here is the record's UnlockOrder, not the entity's SkinUnlockOrder component that
  // Query sorts by; ties keep the order of skinIds.
  std::stable_sort(skins.begin(), skins.end(),
                   [](const auto& a, const auto& b) { return a->UnlockOrder < b->UnlockOrder; });
  return skins;
}

SkinService::Skins SkinService::GetLockedSkins(SkinUnlockType unlockType) {
  return Query([&](GameEntity* e) { return !e->isSkinUnlocked() && e->skinUnlockType().Value == unlockType; });
}

SkinService::Skins SkinService::GetLockedSkins(const std::string& skinType, SkinUnlockType unlockType) {
  return Query([&](GameEntity* e) {
    return !e->isSkinUnlocked() && e->skinType().Value == skinType && e->skinUnlockType().Value == unlockType;
  });
}

SkinService::Skins SkinService::GetLockedSkins(SkinUnlockType unlockType, const Filter& filter) {
  return Query([&](GameEntity* e) {
    // Calling an empty std::function would throw, so without a filter the result is simply empty.
    return !e->isSkinUnlocked() && e->skinUnlockType().Value == unlockType && filter && filter(e);
  });
}

SkinService::Skins SkinService::GetLockedSkins(const Filter& filter) {
  return Query([&](GameEntity* e) { return filter && filter(e); });
}

SkinService::Skins SkinService::GetLockedSkins(const std::string& skinType, const Filter& filter) {
  return Query([&](GameEntity* e) { return e->skinType().Value == skinType && filter && filter(e); });
}

SkinService::Skins SkinService::GetUnlockedSkins(const std::string& skinType, SkinUnlockType unlockType) {
  return Query([&](GameEntity* e) {
    return e->isSkinUnlocked() && e->skinType().Value == skinType && e->skinUnlockType().Value == unlockType;
  });
}

SkinService::Skins SkinService::GetAllSkinsByType(SkinUnlockType unlockType) {
  return Query([&](GameEntity* e) { return e->skinUnlockType().Value == unlockType; });
}

std::vector<std::string> SkinService::GetSkinTypes() {
  auto& entities = TypeEntities();
  entities.clear();
  for (GameEntity* e : Game().GetGroup(GameMatcher::SkinType())) entities.push_back(e);
  std::vector<std::string> types;
  for (GameEntity* e : entities) {
    const std::string& type = e->skinType().Value;
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  }
  entities.clear();  // holds no entity between calls
  return types;
}

int SkinService::GetSkinUnlockOrder(const std::string& skinId) {
  auto& list = UnlockOrderList();
  if (list.empty()) {
    ConfigContext& config = Contexts::sharedInstance().config();
    const std::string text = config.hasSkinConfig() && config.skinConfig().value
                                 ? config.skinConfig().value->SkinUnlockOrder()
                                 : std::string();
    // Nothing is stored here, so the list stays empty and the next call reads the configuration
    // again.
    if (text.empty()) return -1;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = text.find(',', start);
      // The text "a,,b" gives "a", an empty piece and "b", so "b" has position 2.
      list.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // A repeated id gives its first position.
  auto it = std::find(list.begin(), list.end(), skinId);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool SkinService::CachesEmpty() { return TypeEntities().empty() && UnlockOrderList().empty(); }

void SkinService::ResetCaches() {
  TypeEntities().clear();
  UnlockOrderList().clear();
}

/*
 * Turns level, time and currency state into unlock flags, one cost entity per skin type, and
 * marker entities that exist only while their condition holds. An unlock flag set by the level or
 * time system is itself the change that the cost and unseen systems collect, so both follow an
 * unlock without a direct call. The purchase system compares the currency with the cost entities.
 * The three per-type systems load their type list in Initialize; before that their loops have
 * nothing to walk.
 */
#include "meta/skins/skin_rule_systems.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/time_service.h"
#include "meta/skins/skin_service.h"

#include <algorithm>

// The group demands both unlock type and unlock order, so ExecuteEntities reads them without
// has-checks.
SkinLevelUnlockSystem::SkinLevelUnlockSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::CurrentLevel().Added())),
      contexts_(contexts),
      skins_(contexts.game().GetGroup(
          ecs::Matcher::AllOf({GameMatcher::SkinUnlockType(), GameMatcher::SkinUnlockOrder()}))) {}

void SkinLevelUnlockSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  const int completed = game.hasCompletedLevels() ? game.completedLevels().Value : 0;
  // Walks a copy, so a reaction to a flag being set cannot disturb the iteration.
  std::vector<GameEntity*> skins;
  for (GameEntity* e : skins_) skins.push_back(e);
  for (GameEntity* e : skins) {
    // With 5 levels completed, orders 3 and 5 both open in one pass and 6 stays locked.
    if (!e->isSkinUnlocked() && e->skinUnlockType().Value == SkinUnlockType::Level &&
        completed >= e->skinUnlockOrder().Value)
      e->isSkinUnlocked(true);
  }
}

SkinTimeUnlockSystem::SkinTimeUnlockSystem(Contexts& contexts)
    : timed_(contexts.game().GetGroup(GameMatcher::SkinUnlockTime())) {}

void SkinTimeUnlockSystem::Execute() {
  if (timed_.count() == 0 || !TimeService::Instance) return;
  // One clock reading serves the whole pass, so every skin is judged against the same moment.
  const DateTime now = TimeService::Instance->UtcNow();
  // An unlocked skin stays in this group, which matches on the unlock time alone; the flag check
  // skips it on later frames.
  for (GameEntity* e : timed_)
    if (!e->isSkinUnlocked() && e->skinUnlockTime().Value <= now) e->isSkinUnlocked(true);
}

SkinCostSystem::SkinCostSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::SkinUnlocked().AddedOrRemoved())),
      contexts_(contexts) {}

// Computes the costs once up front, since the reactive pass waits for an unlock flag to change.
void SkinCostSystem::Initialize() {
  types_ = SkinService::GetSkinTypes();
  UpdateThemeCost();
}

int SkinCostSystem::ThemeCost(int unlockedMoneySkins, int baseCost, int increase, const std::vector<int>& specific) {
  // With {100, 200, 300}, 0 or 1 unlocked skins give 100, 2 give 200, and 5 stay at the last
  // entry, 300.
  if (!specific.empty()) {
    const int last = static_cast<int>(specific.size()) - 1;
    return specific[static_cast<std::size_t>(std::max(0, std::min(last, unlockedMoneySkins - 1)))];
  }
  // Base 500 and increase 250 give 500 for one unlocked skin and 1000 for three.
  return baseCost + increase * (unlockedMoneySkins - 1);
}

void SkinCostSystem::UpdateThemeCost() {
  ConfigContext& config = contexts_.config();
  // Without a configuration the existing cost entities keep their values.
  if (!config.hasSkinConfig() || !config.skinConfig().value) return;
  const auto& skin = *config.skinConfig().value;
  GameContext& game = contexts_.game();
  for (const auto& type : types_) {
    const int n = static_cast<int>(SkinService::GetUnlockedSkins(type, SkinUnlockType::Money).size());
    const int cost = ThemeCost(n, skin.BaseThemeCost(), skin.ThemeCostIncrease(), skin.SpecificThemeCost());
    // Reuses the type's entity, so repeated updates never add a second cost for it.
    GameEntity* entity = ContextsExtensions::GetEntityWithSkinCost(game, type);
    if (!entity) entity = game.CreateEntity();
    entity->ReplaceSkinCost(type, cost);
  }
}

SkinCanPurchaseSystem::SkinCanPurchaseSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::Currency().Added())),
      contexts_(contexts) {}

void SkinCanPurchaseSystem::Initialize() { types_ = SkinService::GetSkinTypes(); }

// Guards the unchecked currency read in ExecuteEntities.
bool SkinCanPurchaseSystem::Filter(GameEntity*) { return contexts_.game().hasCurrency(); }

void SkinCanPurchaseSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  const int currency = game.currency().Value;
  for (const auto& type : types_) {
    GameEntity* marker = ContextsExtensions::GetEntityWithCanPurchaseTheme(game, type);
    // Stays false when no locked Money skin is left or the type has no cost entity; a balance
    // equal to the cost is enough.
    bool can = false;
    if (!SkinService::GetLockedSkins(type, SkinUnlockType::Money).empty()) {
      GameEntity* cost = ContextsExtensions::GetEntityWithSkinCost(game, type);
      can = cost && currency >= cost->skinCost().Value;
    }
    // Acts only when marker and result disagree, so an unchanged answer creates or destroys
    // nothing.
    if (!marker && can)
      game.CreateEntity()->AddCanPurchaseTheme(type);
    else if (marker && !can)
      marker->isDestroyed(true);
  }
}

UnseenSkinsSystem::UnseenSkinsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(
          {GameMatcher::SkinUnlocked().AddedOrRemoved(), GameMatcher::SkinSeen().AddedOrRemoved()})),
      contexts_(contexts) {}

void UnseenSkinsSystem::Initialize() {
  types_ = SkinService::GetSkinTypes();
  UpdateUnseenThemes();
}

void UnseenSkinsSystem::UpdateUnseenThemes() {
  GameContext& game = contexts_.game();
  unlocked_.clear();
  seen_.clear();
  // Requiring SkinType lets ofType read the type unchecked.
  for (GameEntity* e : game.GetGroup(ecs::Matcher::AllOf({GameMatcher::SkinUnlocked(), GameMatcher::SkinType()})))
    unlocked_.push_back(e);
  for (GameEntity* e : game.GetGroup(ecs::Matcher::AllOf({GameMatcher::SkinSeen(), GameMatcher::SkinType()})))
    seen_.push_back(e);
  for (const auto& type : types_) {
    const auto ofType = [&](GameEntity* e) { return e->skinType().Value == type; };
    const auto u = std::count_if(unlocked_.begin(), unlocked_.end(), ofType);
    const auto s = std::count_if(seen_.begin(), seen_.end(), ofType);
    GameEntity* marker = ContextsExtensions::GetEntityWithUnseenThemes(game, type);
    // With 3 unlocked, 2 seen creates the marker and 3 seen flags it destroyed.
    if (!marker && s < u)
      game.CreateEntity()->AddUnseenThemes(type);
    else if (marker && s >= u)
      marker->isDestroyed(true);
  }
  // Emptied again so that no entity pointers are held between passes.
  unlocked_.clear();
  seen_.clear();
}

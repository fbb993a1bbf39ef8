#pragma once
// The skin rules of SkinFeature: the two automatic unlocks (by completed levels, by time),
// the theme cost per skin type, and the can-purchase and unseen markers per skin type.
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <string>
#include <vector>

class Contexts;

// Whenever the current level changes (a level is built): unlocks every locked Level skin
// whose unlock order is at most the number of completed levels.
class SkinLevelUnlockSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit SkinLevelUnlockSystem(Contexts& contexts);
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& skins_;
};

// Every frame: unlocks each locked skin whose unlock moment is at or before now.
class SkinTimeUnlockSystem final : public ecs::IExecuteSystem {
 public:
  explicit SkinTimeUnlockSystem(Contexts& contexts);
  void Execute() override;

 private:
  ecs::Group<GameEntity>& timed_;
};

// The theme cost of each skin type, from the number n of its unlocked Money skins: with
// specific costs, the entry at max(0, min(count - 1, n - 1)); else base + increase * (n - 1).
class SkinCostSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit SkinCostSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>&) override { UpdateThemeCost(); }
  void UpdateThemeCost();

  static int ThemeCost(int unlockedMoneySkins, int baseCost, int increase, const std::vector<int>& specific);

 private:
  Contexts& contexts_;
  std::vector<std::string> types_;
};

// The CanPurchaseTheme marker of each skin type: present while a locked Money skin of the
// type exists and the currency covers the type's cost. Re-evaluated only on a currency change.
class SkinCanPurchaseSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit SkinCanPurchaseSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  std::vector<std::string> types_;
};

// The UnseenThemes marker of each skin type: present while fewer of its skins are seen than
// are unlocked (counts, not sets).
class UnseenSkinsSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit UnseenSkinsSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>&) override { UpdateUnseenThemes(); }
  void UpdateUnseenThemes();

 private:
  Contexts& contexts_;
  std::vector<std::string> types_;
  std::vector<GameEntity*> unlocked_;
  std::vector<GameEntity*> seen_;
};

#pragma once
// The coin currency: the stored balance ("Game.Currency") and total spent
// ("Game.CurrencySpent", also the analytics user property "total_coins_spent"), collect
// requests summed into the balance, and flight requests for the flying coins.
//
// CurrencyFeature, in order:
//  1 InitializeFlyingCurrencySystem   requests the game canvas view "FlyingCurrency"
//  2 CurrencyUserDataSystem           loads and stores the balance
//  3 CollectCurrencySystem            collects: flights and one balance replacement per frame
//  4 TotalCurrencySpentUserDataSystem loads and stores the total spent
//  5 TotalCurrencySpentSystem         counts net decreases of the balance as spending
//
// GameContextCurrencyExtensions make the collect requests other features use.
#include "entity/app/feature.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"
#include "platform/math/math.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Contexts;
class GameContext;

struct GameContextCurrencyExtensions {
  GameContextCurrencyExtensions() = delete;
  // A collect of `amount` without a source: the balance grows, no coin flies.
  static GameEntity* CollectCurrency(GameContext& game, int amount);
  // A collect whose coins fly from a point of the UI overlay canvas (pixels).
  static GameEntity* CollectCurrencyAt(GameContext& game, math::Vec2 screenPosition, int amount);
  // A collect whose coins fly from a world point, projected through the main camera.
  static GameEntity* CollectCurrencyAt(GameContext& game, math::Vec3 worldPosition, int amount);
};

// Where the analytics user properties go; the app points it at the analytics SDK. Unset, the
// properties are dropped.
struct CurrencyAnalytics {
  static inline std::function<void(const std::string& name, const std::string& value)> SetUserProperty;
};

class InitializeFlyingCurrencySystem final : public ecs::IInitializeSystem {
 public:
  static constexpr const char* ViewName = "FlyingCurrency";
  explicit InitializeFlyingCurrencySystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

class CurrencyUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Key = "Game.Currency";
  explicit CurrencyUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasCurrency(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class CollectCurrencySystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  // Screen pixels of a world point; empty when there is no camera to project through.
  using Projector = std::function<std::optional<math::Vec2>(math::Vec3)>;
  // The projection of world sources; unset, the first camera of the live engine's scene.
  static inline Projector WorldToScreen;

  explicit CollectCurrencySystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasCurrencyAmount() && entity->isCurrencyCollected(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class TotalCurrencySpentUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Key = "Game.CurrencySpent";
  static constexpr const char* UserProperty = "total_coins_spent";
  explicit TotalCurrencySpentUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasTotalCurrencySpent(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class TotalCurrencySpentSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TotalCurrencySpentSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasCurrency(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
  int remembered_ = 0;
};

class CurrencyFeature final : public Feature {
 public:
  explicit CurrencyFeature(Contexts& contexts);
};

namespace Twinspot {

// Loads "Twinspot CurrencyConfig" (through the asset cache) into the Config unique
// CurrencyConfig.
class InitializeCurrencyFeatureSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializeCurrencyFeatureSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// The puzzle's currency list: the loader, then the shared CurrencyFeature. The puzzle's own
// system list does not add it, so the running game has no currency.
class CurrencyFeature final : public Feature {
 public:
  explicit CurrencyFeature(Contexts& contexts);
};

}  // namespace Twinspot

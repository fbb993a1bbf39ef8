#pragma once
// The currency's two views:
//  - CurrencyUiView: the on-screen counter (a plain part of views such as the level-end
//    popups). It shows the balance, counts up while coins fly to it, pops its icon per coin
//    step, fades in for a gain and registers its icon as the coins' target while enabled;
//  - FlyingCurrencyView: the game canvas view "FlyingCurrency" that flies coins for every
//    flight request, from its start along a cubic Bezier to the registered target.
// RegisterCurrencyViewTemplates registers "FlyingCurrency"; views that show a counter build
// one under their own tree with CurrencyUiView::Build.
// Main thread only.
#include "frame/view/entity_view.h"
#include "frame/view/resetable_object_pool.h"
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Contexts;
class ICurrencyConfig;
namespace engine {
class Resources;
}
namespace ui {
class CanvasGroup;
class Image;
class Label;
class RectTransform;
struct Sprite;
}  // namespace ui

// The point at t of the cubic Bezier (p0, p1, p2, p3), t clamped to [0, 1].
math::Vec2 CubicBezierPoint(math::Vec2 p0, math::Vec2 p1, math::Vec2 p2, math::Vec2 p3, float t);

class CurrencyUiView final : public engine::Behaviour, public IAnyCurrencyListener {
 public:
  // The counter (icon left, amount right) as a child of `parent`.
  static CurrencyUiView& Build(engine::SceneObject& parent);

  ui::Label* _moneyText = nullptr;
  ui::RectTransform* _icon = nullptr;
  ui::CanvasGroup* _canvasGroup = nullptr;  // optional
  bool _stayVisibleAfterGain = true;

  void OnAnyCurrency(GameEntity* entity, std::int32_t value) override;

  std::optional<int> CurrentValue() const { return _currentValue; }
  bool Visible() const { return _visible; }
  // The count tween's length for a rise of `rise` coins (clamped at 0).
  static float CountDuration(const ICurrencyConfig& config, int rise);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void ShowValue(int value);
  void SetVisible(bool visible);
  math::Vec2 TargetPosition();
  void KillTweens();

  Contexts* contexts_ = nullptr;
  GameEntity* listener_ = nullptr;
  ecs::Group<GameEntity>* flights_ = nullptr;
  math::Vec2 _position{0.f, 0.f};
  std::optional<int> _currentValue;
  float countValue_ = 0.f;
  tween::Tween countTween_;
  tween::Sequence popSequence_;
  tween::Tween fadeTween_;
  bool _visible = false;
};

class FlyingCurrencyView final : public EntityView, public IAnyStartFlyingParticlesListener {
 public:
  static constexpr const char* TemplateName = "FlyingCurrency";

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void OnAnyStartFlyingParticles(GameEntity* entity, FlyingParticleType type, const math::Vec2& screenPosition,
                                 std::int32_t amount) override;

  // Flights still running, and the coins waiting in the pool.
  std::size_t RunningFlights() const { return _tweens.size(); }
  int PooledCoins() const { return _pool ? _pool->count() : 0; }
  // The coins of the running flights (tests look at their places and visibility).
  const std::vector<ui::Image*>& FlyingCoins() const { return flying_; }

 protected:
  void awake() override;
  void RemoveListeners(GameEntity* entity) override;

 private:
  struct Coin {
    ui::Image* image;
    math::Vec2 control;
    float delay;
  };
  void KillFlights();

  std::unique_ptr<ResetableObjectPool<ui::Image*>> _pool;
  std::set<std::shared_ptr<tween::Tween>> _tweens;
  std::vector<ui::Image*> flying_;
  std::map<FlyingParticleType, std::shared_ptr<const ui::Sprite>> sprites_;  // loaded once each
};

// Registers "FlyingCurrency".
void RegisterCurrencyViewTemplates(engine::Resources& resources);

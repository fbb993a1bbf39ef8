#pragma once
// BoostView: the button of one boost in the scene beside the box. It binds itself to its
// boost's entity on its first active frame, shows the icon, the stock badge or the advert
// badge, pulses once whenever the boost becomes usable, and punches when the boost is used.
// A tap (GetUserInputSystem calls OnSelected) requests a use, or, with an empty stock, asks
// for the rewarded advert "booster_activate_{type}" that gives one.
#include "entity/game/generated/GameListeners.h"
#include "frame/view/entity_view.h"
#include "platform/tween/tween.h"

#include <vector>

namespace engine {
class SpriteRenderer;
}
namespace ui {
class WorldText;
}

namespace Twinspot {

class BoostView : public EntityView,
                  public IBoostUnlockedListener,
                  public IBoostUnlockedRemovedListener,
                  public IBoostCooldownListener,
                  public IBoostCooldownRemovedListener,
                  public IBoostAvailableListener,
                  public IBoostActivateListener,
                  public IAnyCompletedLevelsListener {
 public:
  static constexpr const char* kTriggerPrefix = "booster_activate_";

  ::BoostType BoostType = ::BoostType::Match;
  engine::SceneObject* ActiveGroup = nullptr;
  engine::SceneObject* KnobGroup = nullptr;
  std::vector<engine::SpriteRenderer*> Icons;
  engine::SceneObject* AmountKnob = nullptr;
  engine::SceneObject* AdKnob = nullptr;
  ui::WorldText* AvailableLabel = nullptr;
  // The contexts the button binds in; the shared ones when not set.
  Contexts* BindContexts = nullptr;

  void OnSelected();
  void Link(Contexts& contexts, GameEntity* entity) override;

  void OnBoostUnlocked(GameEntity* entity) override;
  void OnBoostUnlockedRemoved(GameEntity* entity) override;
  void OnBoostCooldown(GameEntity* entity, float value) override;
  void OnBoostCooldownRemoved(GameEntity* entity) override;
  void OnBoostAvailable(GameEntity* entity, std::int32_t value) override;
  void OnBoostActivate(GameEntity* entity) override;
  void OnAnyCompletedLevels(GameEntity* entity, std::int32_t value) override;

  // Unlocked, with stock and not cooling down.
  bool IsUsable() const;
  bool isPulsing() const { return scaleTween_.isActive(); }

 protected:
  void update() override;
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  void UpdateIcon();
  void UpdateUnlocked();
  void UpdateAvailable();
  void UpdateVisibility();
  void UpdatePulse();
  tween::Tween Punch(float strength, float duration);

  float availableFontSize_ = 0.f;  // the stock label's size as the template made it
  bool bound_ = false;
  bool pulseStored_ = false;
  tween::Tween scaleTween_;
  tween::Tween useTween_;
  ecs::Group<GameEntity>* activeBoostGroup_ = nullptr;
};

}  // namespace Twinspot

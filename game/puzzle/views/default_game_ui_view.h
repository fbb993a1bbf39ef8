#pragma once
// DefaultGameUiView: the in-game HUD's Same-boost counters. On StartSameBoost it counts in
// "3", "2", "1", "Go!" (0.6 s a step) and sets BlockSameBoost 0.75 s (real time) into "Go!",
// 2.55 s after the start; on BlockSameBoost it counts the seconds 6 ... 1 and "Epic!". It
// shows only while neither the game-UI blockers nor the default-HUD blockers hold anything.
// Levels' bottom HUD derives from it.
#include "entity/game/generated/GameListeners.h"
#include "frame/modal/game_ui.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <array>

namespace ui {
class CanvasGroup;
class Label;
}  // namespace ui

namespace Twinspot {

class DefaultGameUiView : public GameUiView,
                          public IAnyDefaultGameUiBlockersListener,
                          public IAnyCurrentLevelListener,
                          public IAnyBlockSameBoostListener,
                          public IAnyStartSameBoostListener,
                          public IAnyBlockSameBoostRemovedListener,
                          public IAnyBlockSameBoostTimeRemainingRemovedListener {
 public:
  static constexpr float kCountInStep = 0.6f;
  static constexpr float kGoDelay = 0.75f;
  static constexpr float kRunStep = 1.f;

  ui::Label* BoostRemainingTimeLabel = nullptr;
  ui::Label* BoostCountdownLabel = nullptr;
  ui::CanvasGroup* TimerGroup = nullptr;
  ui::CanvasGroup* TimerGroup2 = nullptr;
  std::array<math::Color, 7> Colors{};

  void Link(Contexts& contexts, GameEntity* entity) override;
  bool IsVisible() override;

  void OnAnyDefaultGameUiBlockers(GameEntity* entity,
                                  const std::shared_ptr<std::unordered_set<const void*>>& value) override;
  void OnAnyCurrentLevel(GameEntity* entity, std::int32_t value) override;
  void OnAnyBlockSameBoost(GameEntity* entity) override;
  void OnAnyStartSameBoost(GameEntity* entity) override;
  void OnAnyBlockSameBoostRemoved(GameEntity* entity) override;
  void OnAnyBlockSameBoostTimeRemainingRemoved(GameEntity* entity) override;

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  void HideTimers();
  void KillSequences();

  tween::Sequence countdownSequence_;
  tween::Sequence countdownSequence2_;
  tween::Tween goCall_;
};

}  // namespace Twinspot

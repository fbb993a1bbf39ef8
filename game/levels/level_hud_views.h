#pragma once
// The in-level head-up display: the level bar (LevelView), the level label
// (CurrentLevelView), the restart button (RestartButton, an interstitial "level_retry", then
// the level again), and the bottom bar (BottomUiView) with the hint and skip buttons, each
// paid with a rewarded advert ("level_hint", "level_skip"). The bottom bar shows only when
// the same level starts again (or a hint is held for it), from MinLevelForBottomUi on, and
// never while the level is won or lost. Main thread only.
#include "entity/game/generated/GameListeners.h"
#include "frame/modal/game_ui.h"
#include "frame/view/entity_view.h"
#include "game/puzzle/views/default_game_ui_view.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/callbacks.h"
#include "platform/math/math.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class CanvasGroup;
class Image;
class Label;
struct Texture;
}  // namespace ui

// The level bar: the shown level and the next at its ends, filled with the level's progress
// over a gradient between the two end colours.
class LevelView : public EntityView, public IAnyCompletedLevelsListener, public IAnyLevelProgressListener {
 public:
  ui::Image* LeftImage = nullptr;
  ui::Image* RightImage = nullptr;
  ui::Label* levelLeftLabel = nullptr;
  ui::Label* levelRightLabel = nullptr;
  ui::Image* foreground = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnAnyCompletedLevels(GameEntity*, std::int32_t value) override { ShowLevel(value); }
  void OnAnyLevelProgress(GameEntity*, float) override { ShowProgress(); }
  void ShowLevel(int level);
  void ShowProgress();

 protected:
  void start() override;
  void onDestroy() override;
  void RemoveListeners(GameEntity* entity) override;

 private:
  std::shared_ptr<ui::Texture> _texture;
};

// "Level N" for the progress index.
class CurrentLevelView : public engine::Behaviour, public IAnyCompletedLevelsListener {
 public:
  ui::Label* _levelText = nullptr;
  void OnAnyCompletedLevels(GameEntity*, std::int32_t value) override { ShowLevel(value); }
  void ShowLevel(int level);

 protected:
  void start() override;
  void onEnable() override;
  void onDestroy() override;

 private:
  GameEntity* _gameListener = nullptr;
  Contexts* contexts_ = nullptr;
};

// A bottom-bar button.
class BottomUiButton : public engine::Behaviour {
 public:
  ui::Button* _button = nullptr;
  virtual void Setup(Contexts& contexts) { _contexts = &contexts; }
  // Interactable (and bound) or not.
  virtual void SetEnabled(bool enabled);
  bool Enabled() const;

 protected:
  Contexts* _contexts = nullptr;
};

// The hint: marks the level hinted and restarts it; one per progress index.
class LevelHintView : public BottomUiButton,
                      public IAnyCurrentLevelListener,
                      public IAnyLevelFailedListener,
                      public IAnyLevelFailedRemovedListener,
                      public IAnyLevelHintListener,
                      public IAnyLevelHintRemovedListener {
 public:
  void Setup(Contexts& contexts) override;
  void SetEnabled(bool enabled) override;
  void UpdateState();
  void OnHint();
  // The rewarded advert's answer: on success the level is hinted and restarts.
  void OnHintRewarded(bool success);
  void OnAnyCurrentLevel(GameEntity*, std::int32_t) override { UpdateState(); }
  void OnAnyLevelFailed(GameEntity*) override { UpdateState(); }
  void OnAnyLevelFailedRemoved(GameEntity*) override { UpdateState(); }
  void OnAnyLevelHint(GameEntity*, std::int32_t) override { UpdateState(); }
  void OnAnyLevelHintRemoved(GameEntity*) override { UpdateState(); }

 protected:
  void onDestroy() override;

 private:
  GameEntity* _gameListener = nullptr;
  engine::CallbackId click_ = 0;
};

// The skip: the level counts as won through the normal flow.
class LevelSkipView : public BottomUiButton,
                      public IAnyCurrentLevelListener,
                      public IAnyLevelFailedListener,
                      public IAnyLevelFailedRemovedListener {
 public:
  void Setup(Contexts& contexts) override;
  void SetEnabled(bool enabled) override;
  void UpdateState();
  void OnSkip();
  // The rewarded advert's answer: on success the level counts as won.
  void OnSkipRewarded(bool success);
  void OnAnyCurrentLevel(GameEntity*, std::int32_t) override { UpdateState(); }
  void OnAnyLevelFailed(GameEntity*) override { UpdateState(); }
  void OnAnyLevelFailedRemoved(GameEntity*) override { UpdateState(); }

 protected:
  void onDestroy() override;

 private:
  GameEntity* _gameListener = nullptr;
  engine::CallbackId click_ = 0;
};

// The bottom bar, faded in and out. It is the game's default HUD view: its base's listeners
// stay, but a level start re-decides whether the bar is active instead of resetting the boost
// counters (the base registers the level-start listener once; this view overrides it).
class BottomUiView : public Twinspot::DefaultGameUiView,
                     public IAnyLevelCompleteListener,
                     public IAnyLevelCompleteRemovedListener,
                     public IAnyLevelFailedListener,
                     public IAnyLevelFailedRemovedListener {
 public:
  std::vector<BottomUiButton*> _bottomUiButtons;
  ui::CanvasGroup* _canvasGroup = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  bool IsVisible() override;
  void UpdateVisible() override;
  void OnDestroyed(GameEntity* entity) override;
  void OnAnyCurrentLevel(GameEntity*, std::int32_t) override;
  void OnAnyLevelComplete(GameEntity*) override { UpdateVisible(); }
  void OnAnyLevelCompleteRemoved(GameEntity*) override { UpdateVisible(); }
  void OnAnyLevelFailed(GameEntity*) override { UpdateVisible(); }
  void OnAnyLevelFailedRemoved(GameEntity*) override { UpdateVisible(); }
  void Show();
  void Hide(float time);
  void SetButtonsActive(bool active);
  bool Active() const { return _active; }

 protected:
  void start() override;
  void onDestroy() override;
  void RemoveListeners(GameEntity* entity) override;

 private:
  int _lastLevel = -1;
  bool _active = false;
  bool setUp_ = false;
  GameEntity* ownEntity_ = nullptr;  // made by start when nothing linked the bar
};

// Restarts the level after the interstitial "level_retry"; nothing while it is won or lost.
class RestartButton : public engine::Behaviour {
 public:
  ui::Button* Button = nullptr;
  void Restart();

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  engine::CallbackId click_ = 0;
};

#pragma once
// The popups that end a level. Each plays a staggered entrance (emoji, title, subtitle, then
// the buttons), holds its buttons back until the entrance has run that far, and on continue
// decides between the rating popup, an interstitial and the next step of the level sequence:
//  - LevelCompletePopupView, LevelCompleteCurrencyPopupView, LevelCompleteSkinPopupView: after
//    a win; continue opens "AppRatingPopup" on the rating interval (until the app is rated),
//    else the interstitial "level_complete", then the next level.
//  - LevelFailPopupView, CustomLevelFailPopupView: after a loss; continue shows the
//    interstitial "level_fail", then restarts the level. The custom view adds revive through
//    the rewarded advert "level_revive".
//  - AllLevelsCompletePopupView: the interstitial "level_all_complete", then the next level.
// The popups are pooled: set-up runs once, link and show at every use. Buttons answer only
// between a finished show and the start of a hide. Closing flags the linked entity Destroyed.
// FailEmojiView squeezes the fail emoji in a loop. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/modal/modal_entity_view.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/callbacks.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

namespace ui {
class Button;
class CanvasGroup;
class Graphic;
class Image;
class Label;
class RectTransform;
struct Sprite;
}  // namespace ui

// One animated element of a popup: what fades and what moves.
struct PopupPart {
  ui::RectTransform* Rect = nullptr;  // moves back to its recorded position
  ui::CanvasGroup* Group = nullptr;   // fades (else the graphics below)
  std::vector<ui::Graphic*> Graphics;
};

class LevelEndPopupView : public ModalEntityView {
 public:
  // Template references.
  PopupPart Emoji;
  PopupPart Title;
  PopupPart Subtitle;
  PopupPart ContinueButton;  // Graphics: the button's label
  ui::Label* TitleLabel = nullptr;
  ui::Button* Continue = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void Show(Completion onComplete) override;
  void Hide(Completion onComplete) override;
  void Suspend(Completion onComplete) override;
  void Resume(Completion onComplete) override;
  void OnDestroyed(GameEntity* entity) override;

  // Bound while the popup is fully shown.
  virtual void AddListeners();
  virtual void RemoveListeners();
  using ModalEntityView::RemoveListeners;

  virtual void OnContinue() = 0;
  // Flags the linked entity Destroyed while it still exists and is enabled.
  void Close();

  bool ContinueUsable() const;
  tween::Sequence ShowTween() const { return showTween_; }

  // One entry of a comma-separated list (empty pieces dropped, the rest trimmed), picked
  // with `pick(count)`; empty for an empty list.
  static std::string PickTitle(const std::string& list, const std::function<int(int)>& pick);

 protected:
  // The localisation key of the title list; empty keeps the template's title.
  virtual std::string_view TitleKey() const = 0;
  // Builds the entrance from the start state; the base adds emoji, title and subtitle.
  virtual void BuildEntrance(tween::Sequence& sequence);
  // Sets the start state of one part: transparent, and moved down when it moves.
  void Hidden(PopupPart& part, bool move = true);
  // Fades the part in and moves it back, starting at `at` seconds.
  void Enter(tween::Sequence& sequence, PopupPart& part, float at, float duration = 0.5f, bool move = true);
  void SetUsable(ui::Button* button, bool usable);
  engine::CallbackId Bind(ui::Button* button, std::function<void()> action);
  void Unbind(ui::Button* button, engine::CallbackId& id);

  // Closes this popup later, unless it was closed meanwhile or the view is gone.
  std::function<void()> Closer();

  std::map<const PopupPart*, math::Vec2> _initialPositions;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  tween::Sequence showTween_;
  engine::CallbackId continueClick_ = 0;
};

// Continue after a win.
class LevelCompletePopupView : public LevelEndPopupView {
 public:
  void OnContinue() override;
  // Whether the win of progress index `completed` opens the rating popup.
  static bool ShowsRating(Contexts& contexts, int completed);

 protected:
  std::string_view TitleKey() const override;
  void BuildEntrance(tween::Sequence& sequence) override;
  virtual float ContinueAt() const { return 1.5f; }
};

class LevelCompleteCurrencyPopupView : public LevelCompletePopupView {
 public:
  void OnContinue() override;

 protected:
  float ContinueAt() const override { return 1.6f; }
};

// The progress skin's part: the skin progress view attaches through SkinProgressShow, which
// plays its animation and calls the completion; without it the continue button follows the
// fade-in of the part at once.
class LevelCompleteSkinPopupView : public LevelCompletePopupView {
 public:
  PopupPart SkinProgress;
  std::function<void(float delay, std::function<void()> then)> SkinProgressShow;
  void AfterSkinAnimation();

 protected:
  void BuildEntrance(tween::Sequence& sequence) override;
};

class LevelFailPopupView : public LevelEndPopupView {
 public:
  void OnContinue() override;

 protected:
  std::string_view TitleKey() const override;
  void BuildEntrance(tween::Sequence& sequence) override;
};

class CustomLevelFailPopupView : public LevelFailPopupView {
 public:
  PopupPart ReviveButton;
  ui::Button* Revive = nullptr;

  void AddListeners() override;
  void RemoveListeners() override;
  void OnRevive();
  bool ReviveUsable() const;

 protected:
  void BuildEntrance(tween::Sequence& sequence) override;

 private:
  engine::CallbackId reviveClick_ = 0;
};

class AllLevelsCompletePopupView : public LevelEndPopupView {
 public:
  PopupPart CurrencyReward;
  void OnContinue() override;
  void RemoveListeners() override;

 protected:
  std::string_view TitleKey() const override { return {}; }
  void BuildEntrance(tween::Sequence& sequence) override;
};

// The fail emoji: a random picture of the list, squeezed in and out for ever while enabled.
class FailEmojiView : public engine::Behaviour {
 public:
  ui::Image* _image = nullptr;
  std::vector<std::shared_ptr<const ui::Sprite>> _emojis;
  float _squeezeInDuration = 0.6f;
  float _squeezeOutDuration = 0.6f;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  tween::Sequence _emojiSequence;
};

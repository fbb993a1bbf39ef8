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
// Each is a modal popup: its UiPopup fades and scales it in and out, and as its modal delegate
// it binds its buttons only between a finished show and the start of a hide. The popups are
// pooled: set-up runs once, link and show at every use. Closing flags the linked entity
// Destroyed.
// BonusCurrencyView offers the won level's coins times the configured multiplier for a
// rewarded advert. FailEmojiView squeezes the fail emoji in a loop. Main thread only.
#include "frame/modal/modal_ui_views.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/callbacks.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SkinProgressView;
class UiAnimation;
namespace engine {
class SceneObject;
}
namespace ui {
class Button;
class CanvasGroup;
class Graphic;
class Image;
class Label;
class LayoutElement;
class RectTransform;
struct Sprite;
}  // namespace ui

// One animated element of a popup: what fades and what moves.
struct PopupPart {
  ui::RectTransform* Rect = nullptr;  // moves back to its recorded position
  ui::CanvasGroup* Group = nullptr;   // fades (else the graphics below)
  std::vector<ui::Graphic*> Graphics;
};

class LevelEndPopupView : public ModalUiPopup, public IModalDelegate {
 public:
  // Template references.
  PopupPart Emoji;
  PopupPart Title;
  PopupPart Subtitle;
  PopupPart ContinueButton;  // Graphics: the button's label
  ui::Label* TitleLabel = nullptr;
  ui::Button* Continue = nullptr;
  // Drawing the eye to continue while it can be pressed.
  std::vector<UiAnimation*> ContinueAnimations;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void Show(Completion onComplete) override;
  void OnDestroyed(GameEntity* entity) override;

  // The modal delegate: the buttons are bound while the popup is fully shown.
  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiPopup::RemoveListeners;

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
  // The part fully shown at its recorded position.
  void Settle(PopupPart& part);
  // Fades the part in and moves it back, starting at `at` seconds.
  void Enter(tween::Sequence& sequence, PopupPart& part, float at, float duration = 0.5f, bool move = true);
  void SetUsable(ui::Button* button, bool usable);
  engine::CallbackId Bind(ui::Button* button, std::function<void()> action);
  void Unbind(ui::Button* button, engine::CallbackId& id);

  // Closes this popup later, unless it was closed meanwhile or the view is gone.
  std::function<void()> Closer();
  // Takes this showing's one choice (continue, or the fail popup's revive) for the caller;
  // false while another is under way, as when two of its buttons are pressed in one frame.
  // A choice waiting on an advert lapses once the advert's overlay is gone without an answer
  // (the player cancelled it), so the buttons choose again.
  bool ClaimChoice();
  // The serial of the choice last claimed; a late answer checks it is still the one held.
  int Choice() const { return choice_; }
  bool Holds(int choice) const { return choiceClaimed_ && choice_ == choice; }
  // The held choice waits on the advert now under its overlay.
  void WaitOnAdvert(int choice) { choiceOnAdvert_ = Holds(choice); }
  // A choice that came to nothing (an advert not watched) lets the buttons choose again.
  void ReleaseChoice() { choiceClaimed_ = choiceOnAdvert_ = false; }

  std::map<const PopupPart*, math::Vec2> _initialPositions;
  // Set once this showing has continued (see OnContinue).
  std::shared_ptr<bool> continued_ = std::make_shared<bool>(false);
  bool choiceClaimed_ = false;
  bool choiceOnAdvert_ = false;
  int choice_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  tween::Sequence showTween_;
  engine::CallbackId continueClick_ = 0;
};

// The level-complete coins and their bonus. Set up with the contexts, it shows the won level's
// coins (LevelEndCurrency) and, on the multiplier's level interval, the offer of that amount
// times CurrencyMultiplier for the rewarded advert "bonus_currency_level_complete". A claimed
// bonus flies from the button into the balance; unclaimed coins are added without a flight
// when the view is disabled (its popup closes), once per set-up.
class BonusCurrencyView : public engine::Behaviour {
 public:
  engine::SceneObject* _label = nullptr;  // the earned coins' row
  ui::Button* _bonusButton = nullptr;
  ui::Label* _bonusCurrency = nullptr;  // "+{coins}"
  ui::Label* _multiplierLabel = nullptr;
  ui::Label* _bonusCurrencyWithRewarded = nullptr;  // the coins times the multiplier
  engine::SceneObject* _bonusCurrencyParent = nullptr;
  ui::CanvasGroup* bonusCurrencyParentGroup_ = nullptr;

  void Setup(Contexts& contexts);
  // Brings the offer in, when this level offers it.
  void ShowAnimation();
  // The bonus button's click: the rewarded advert, then the bonus on success.
  void GetBonusRewardedCurrency();
  void OnBonusRewarded(bool success);

  int CurrencyAmount() const { return _currency; }
  bool Claimed() const { return _claimed; }
  bool OffersBonus() const { return _showBonusParent; }
  // The configured multiplier (1 without a currency configuration).
  int Multiplier() const;

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void ClaimBonus();
  void SetButtonUsable(bool usable);

  int _currency = 0;
  bool _claimed = false;
  bool _showBonusParent = false;
  bool setUp_ = false;  // set up and its coins not yet added
  tween::Sequence _multiplierTween;
  ui::LayoutElement* layoutElement_ = nullptr;
  Contexts* _contexts = nullptr;
  engine::CallbackId click_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Continue after a win.
class LevelCompletePopupView : public LevelEndPopupView {
 public:
  // The coins of the win, set up when linked while the game has a currency configuration;
  // else hidden. The panel grows by BonusHeight while it shows.
  BonusCurrencyView* CurrencyReward = nullptr;
  ui::RectTransform* Panel = nullptr;
  float BonusHeight = 0.f;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void OnContinue() override;
  // Lays the panel out with or without the coins (Link does, as the game has them): the panel
  // grows by BonusHeight for them.
  virtual void MakeRoomForCoins(bool coins);
  // Whether the win of progress index `completed` opens the rating popup.
  static bool ShowsRating(Contexts& contexts, int completed);

 protected:
  std::string_view TitleKey() const override;
  void BuildEntrance(tween::Sequence& sequence) override;
  virtual float ContinueAt() const { return 1.5f; }
  // The coins' offer comes in at one second.
  void EnterBonus(tween::Sequence& sequence);

 private:
  bool bonusShown_ = false;
  float panelHeight_ = -1.f;  // without the coins
  tween::Tween bonusCall_;
};

class LevelCompleteCurrencyPopupView : public LevelCompletePopupView {
 public:
  void OnContinue() override;

 protected:
  float ContinueAt() const override { return 1.6f; }
};

// The progress skin's part: its view is set up when the popup is linked (the gain is stored
// then) and plays its bar from the entrance; continue comes after the bar, or after the
// player's choice when the bar is full. Without the view, or without a skin to fill (the view
// hides itself), continue follows the fade-in of the part at once.
class LevelCompleteSkinPopupView : public LevelCompletePopupView {
 public:
  PopupPart SkinProgress;
  SkinProgressView* Progress = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AfterSkinAnimation();
  // The skin's choice stands where continue does (the two never show at once), so with the
  // coins it moves down below them with continue.
  void MakeRoomForCoins(bool coins) override;

 protected:
  void BuildEntrance(tween::Sequence& sequence) override;

 private:
  std::optional<math::Vec2> choiceHome_;  // the choice's place without the coins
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

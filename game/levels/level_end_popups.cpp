/*
 * Runs the popups that end a level, the coin bonus shown inside them and the squeezing fail face.
 * Each showing makes a fresh continuation token and builds a sequence that fades the parts in and
 * frees the buttons later. A press first claims the choice, then usually passes through an advert
 * to a continuation that starts a level and closes the popup. Advert answers can arrive after the
 * view has gone, so those that touch it check a weak alive token first. The bonus view pays a
 * win's coins once per setup: multiplied after a rewarded advert, or plain when it is disabled.
 */
#include "game/levels/level_end_popups.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/util/int_extensions.h"
#include "frame/util/random_service.h"
#include "frame/view/view_game_context_extension.h"
#include "game/levels/level_service.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace {

constexpr float kDrop = 50.f;  // how far below its place a part starts

// Text of blanks alone returns early, because substr would throw on npos. Blanks between words
// stay.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A part may fade through a group, through single graphics or through both. Graphics keep their
// own red, green and blue; just the alpha is replaced. The group may be null, the entries of
// Graphics may not.
void SetAlpha(PopupPart& part, float alpha) {
  if (part.Group != nullptr) part.Group->setAlpha(alpha);
  for (ui::Graphic* g : part.Graphics) {
    math::Color c = g->color();
    c.a = alpha;
    g->setColor(c);
  }
}

// Runs `then` (the next level or the restart) through the interstitial of `trigger`; at once
// without an advertising facade.
// The interstitial, then the continuation, which runs at most once per showing of the popup
// (token): presses that come while an advert is on its way, or before the popup has gone,
// must not start a level twice. A press after a cancelled advert asks again.
void AfterInterstitial(const std::string& trigger, const std::shared_ptr<bool>& token, std::function<void()> then) {
  // The token is checked when the continuation runs, not when the button is pressed, so an advert
  // that ends without calling it leaves the token unset and a later press can try again. Show must
  // have made the token before this runs.
  auto once = [token, then = std::move(then)] {
    if (*token) return;
    *token = true;
    // The token is already set at this point, so a second call made from inside `then` returns at
    // once.
    then();
  };
  if (AdService::Instance)
    AdService::Instance->ShowInterstitial(trigger, std::move(once));
  else
    once();
}

}  // namespace

// --- LevelEndPopupView --------------------------------------------------------------------

std::string LevelEndPopupView::PickTitle(const std::string& list, const std::function<int(int)>& pick) {
  // Splits a comma separated list, trims the entries and drops blank ones: "Great, , Nice," leaves
  // "Great" and "Nice". `pick` receives the count and returns an index, so the caller decides how
  // the choice is made.
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    // With no further comma, min turns npos into the text's end. The last entry is then cut there,
    // and start moves past the size, which ends the loop.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) {
      std::string entry = Trim(list.substr(start, comma - start));
      if (!entry.empty()) entries.push_back(std::move(entry));
    }
    start = comma + 1;
  }
  if (entries.empty()) return {};
  // The clamp keeps an out-of-range pick inside the list. `pick` is not asked about an empty list,
  // since that case returned above.
  const int index = std::clamp(pick(static_cast<int>(entries.size())), 0, static_cast<int>(entries.size()) - 1);
  return entries[static_cast<std::size_t>(index)];
}

void LevelEndPopupView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiPopup::Link(contexts, entity);
  const std::string_view key = TitleKey();
  // A popup with an empty key keeps the label's existing text.
  if (TitleLabel == nullptr || key.empty()) return;
  AppContext& app = contexts.app();
  // Without localization the list is empty, PickTitle returns an empty string and the label is
  // blanked. Without the random service the first title is used.
  const std::string list = app.hasLocalization() && app.localization().value ? app.localization().value->Item(key) : "";
  TitleLabel->setText(
      PickTitle(list, [](int count) { return RandomService::View ? RandomService::View->Int(count) : 0; }));
}

// Puts a part in its starting state for an entrance. Enter later brings it back, and needs this
// call first when the part is to move.
void LevelEndPopupView::Hidden(PopupPart& part, bool move) {
  SetAlpha(part, 0.f);
  if (move && part.Rect != nullptr) {
    auto it = _initialPositions.find(&part);
    // The resting place is stored on the first call alone. A popup shown again halfway through its
    // entrance would otherwise store the lowered position and sink further each time. A part
    // resting at y = 120 starts at 70 and returns to 120. The key is the part's address, so parts
    // must not move in memory.
    if (it == _initialPositions.end()) it = _initialPositions.emplace(&part, part.Rect->anchoredPosition()).first;
    part.Rect->setAnchoredPosition(it->second + math::Vec2(0.f, -kDrop));
  }
}

// Jumps to the state that Enter would reach. A part that was never lowered has no stored position
// and stays where it is.
void LevelEndPopupView::Settle(PopupPart& part) {
  SetAlpha(part, 1.f);
  if (part.Rect == nullptr) return;
  if (auto it = _initialPositions.find(&part); it != _initialPositions.end())
    part.Rect->setAnchoredPosition(it->second);
}

// `at` is a time on the sequence's own clock, so parts can overlap whatever the order of the
// calls. A part without a stored position fades in but does not move.
void LevelEndPopupView::Enter(tween::Sequence& sequence, PopupPart& part, float at, float duration, bool move) {
  if (part.Group != nullptr) sequence.insert(at, ui::tweenAlpha(*part.Group, 1.f, duration));
  for (ui::Graphic* g : part.Graphics) sequence.insert(at, ui::tweenAlpha(*g, 1.f, duration));
  if (move && part.Rect != nullptr) {
    auto it = _initialPositions.find(&part);
    if (it != _initialPositions.end()) sequence.insert(at, ui::tweenAnchoredPosition(*part.Rect, it->second, duration));
  }
}

void LevelEndPopupView::SetUsable(ui::Button* button, bool usable) {
  if (button != nullptr) button->setInteractable(usable);
  // The idle animations belong to the continue button, so they follow its state and not that of
  // other buttons.
  if (button != nullptr && button == Continue) UiAnimationExtensions::Toggle(ContinueAnimations, usable);
}

// The shared start of the entrances. It hides and disables the continue button but does not bring
// it back: each derived popup has to add its own Enter for that button and enable it again.
void LevelEndPopupView::BuildEntrance(tween::Sequence& sequence) {
  Hidden(Emoji, false);
  Hidden(Title);
  Hidden(Subtitle);
  Hidden(ContinueButton);
  SetUsable(Continue, false);
  Enter(sequence, Emoji, 0.3f, 0.5f, false);
  Enter(sequence, Title, 0.4f);
  Enter(sequence, Subtitle, 0.5f);
}

void LevelEndPopupView::Show(Completion onComplete) {
  ModalUiPopup::Show(std::move(onComplete));
  // A new token for each showing: a continuation still waiting from an earlier one holds the old
  // token and cannot use up this one.
  continued_ = std::make_shared<bool>(false);
  choiceClaimed_ = false;
  // The old entrance has to stop before the parts are hidden, or two sequences would drive the
  // same alphas and positions.
  if (showTween_) showTween_.kill();
  showTween_ = tween::defaultManager().sequence();
  BuildEntrance(showTween_);
}

void LevelEndPopupView::OnDestroyed(GameEntity* entity) {
  ModalUiPopup::OnDestroyed(entity);
  // The sequence's callbacks hold a bare `this`, so it must not run on after the popup is
  // destroyed.
  if (showTween_) showTween_.kill();
}

// Returns 0 when there is no button. Zero stands for "not bound" in the listener methods here.
engine::CallbackId LevelEndPopupView::Bind(ui::Button* button, std::function<void()> action) {
  return button != nullptr ? button->onClick().add(std::move(action)) : 0;
}

void LevelEndPopupView::Unbind(ui::Button* button, engine::CallbackId& id) {
  if (button != nullptr && id != 0) button->onClick().remove(id);
  // Resetting the id lets AddListeners bind again and makes a second Unbind do nothing.
  id = 0;
}

void LevelEndPopupView::AddListeners() {
  // The test for 0 keeps a repeated call from adding a second handler, which would run OnContinue
  // twice per press.
  if (continueClick_ == 0) continueClick_ = Bind(Continue, [this] { OnContinue(); });
}

void LevelEndPopupView::RemoveListeners() { Unbind(Continue, continueClick_); }

void LevelEndPopupView::Close() {
  // Marks the linked entity as destroyed and does not delete the view here. An entity that is no
  // longer enabled is left alone.
  if (linkedEntity_ != nullptr && linkedEntity_->isEnabled()) linkedEntity_->isDestroyed(true);
}

bool LevelEndPopupView::ContinueUsable() const { return Continue != nullptr && Continue->interactable(); }

// A continuation that arrives after the popup was closed (or its view went away) still
// starts the level, but leaves the popup alone.
std::function<void()> LevelEndPopupView::Closer() {
  return [this, entity = linkedEntity_, alive = std::weak_ptr<int>(alive_)] {
    // The order matters: the alive token is tested before linkedEntity_ is read, because that read
    // goes through `this`. Comparing with the captured entity keeps a late continuation from
    // closing a popup that has since been linked to another one.
    if (!alive.expired() && linkedEntity_ == entity && entity != nullptr) Close();
  };
}

// Lets one press through per showing, whichever button it came from, until the claim is released.
// The caller must stop when this returns false.
bool LevelEndPopupView::ClaimChoice() {
  // A claim held for an advert would block the buttons for good if no answer came. Once nothing is
  // loading any more, the next press frees it and claims anew.
  if (choiceClaimed_ && choiceOnAdvert_ && !Contexts::sharedInstance().app().isAsyncLoading()) ReleaseChoice();
  if (choiceClaimed_) return false;
  choiceClaimed_ = true;
  // Each claim gets its own number, so a late advert answer can tell whether its press still
  // counts; OnRevive hands the number to Holds.
  ++choice_;
  return true;
}

// --- complete ------------------------------------------------------------------------------

std::string_view LevelCompletePopupView::TitleKey() const { return Localization::KeyLevelCompleteTitle; }

void LevelCompletePopupView::Link(Contexts& contexts, GameEntity* entity) {
  LevelEndPopupView::Link(contexts, entity);
  if (CurrencyReward == nullptr) return;
  ConfigContext& config = contexts.config();
  // Without a currency configuration the reward view is switched off and the panel keeps its plain
  // height.
  const bool coins = config.hasCurrencyConfig() && config.currencyConfig().value != nullptr;
  if (coins) CurrencyReward->Setup(contexts);
  CurrencyReward->sceneObject().setActive(coins);
  MakeRoomForCoins(coins);
  bonusShown_ = coins;
}

void LevelCompletePopupView::MakeRoomForCoins(bool coins) {
  if (Panel == nullptr) return;
  // A negative height means not yet measured. Measuring once keeps repeated links from adding up:
  // with a panel of 600 and a BonusHeight of 100, the second link gives 700 again, not 800.
  if (panelHeight_ < 0.f) panelHeight_ = Panel->sizeDelta().y;
  Panel->setSizeDelta({Panel->sizeDelta().x, panelHeight_ + (coins ? BonusHeight : 0.f)});
}

// On its own clock: the skin popup stops its entrance early.
void LevelCompletePopupView::EnterBonus(tween::Sequence&) {
  // Killed even when no bonus follows, so a call left from an earlier showing cannot fire in this
  // one.
  bonusCall_.kill();
  if (CurrencyReward == nullptr || !bonusShown_) return;
  bonusCall_ = tween::delayedCall(
      1.0f, [this] { CurrencyReward->ShowAnimation(); }, tween::Clock::Scaled);
}

void LevelCompletePopupView::OnDestroyed(GameEntity* entity) {
  LevelEndPopupView::OnDestroyed(entity);
  // The delayed call runs outside the entrance sequence, so ending that sequence does not stop it.
  bonusCall_.kill();
}

void LevelCompletePopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  EnterBonus(sequence);
  const float at = ContinueAt();
  Enter(sequence, ContinueButton, at);
  // The button becomes usable as its fade starts, not when it ends.
  sequence.insertCallback(at, [this] { SetUsable(Continue, true); });
}

bool LevelCompletePopupView::ShowsRating(Contexts& contexts, int completed) {
  if (contexts.app().isAppRated()) return false;
  ConfigContext& config = contexts.config();
  if (!config.hasLevelConfig() || !config.levelConfig().value) return false;
  const ILevelConfig& level = *config.levelConfig().value;
  // The configured start is passed on less one, so a start of 10 goes in as 9, while `completed`
  // is the number of levels already finished. Without a level configuration the rating popup is
  // not shown.
  return IntExtensions::IsInIntervalSequence(completed, level.RatePopupLevelStart() - 1,
                                             level.RatePopupLevelInterval());
}

void LevelCompletePopupView::OnContinue() {
  if (!ClaimChoice()) return;
  Contexts* contexts = contexts_ ? contexts_ : &Contexts::sharedInstance();
  auto close = Closer();
  // When the rating popup is due it takes the place of the interstitial, and the next level starts
  // at once.
  if (ShowsRating(*contexts, LevelService::CompletedLevels())) {
    // This branch bypasses AfterInterstitial, so it has to check and set the token itself.
    if (*continued_) return;
    *continued_ = true;
    ViewGameContextExtension::CreateGamePopup(contexts->game(), "AppRatingPopup", false);
    LevelService::StartNextLevel();
    close();
    return;
  }
  // The continuation holds just `close` and no `this`, so the level starts even if the view is
  // gone by then.
  AfterInterstitial("level_complete", continued_, [close] {
    LevelService::StartNextLevel();
    close();
  });
}

void LevelCompleteCurrencyPopupView::OnContinue() {
  if (!ClaimChoice()) return;
  // The button waits while the interstitial is pending.
  ui::Button* button = Continue;
  SetUsable(button, false);
  Contexts* contexts = contexts_ ? contexts_ : &Contexts::sharedInstance();
  auto close = Closer();
  if (ShowsRating(*contexts, LevelService::CompletedLevels())) {
    if (*continued_) return;
    *continued_ = true;
    ViewGameContextExtension::CreateGamePopup(contexts->game(), "AppRatingPopup", false);
    LevelService::StartNextLevel();
    // Freed again before closing, so the button is not left disabled on the view.
    SetUsable(button, true);
    close();
    return;
  }
  AfterInterstitial("level_complete", continued_, [this, button, close, alive = std::weak_ptr<int>(alive_)] {
    // `button` belongs to the view, so it may be touched only while the alive token holds.
    // Starting the level does not depend on that.
    if (!alive.expired()) SetUsable(button, true);
    LevelService::StartNextLevel();
    close();
  });
}

// --- complete with the progress skin -------------------------------------------------------

void LevelCompleteSkinPopupView::Link(Contexts& contexts, GameEntity* entity) {
  LevelCompletePopupView::Link(contexts, entity);
  if (Progress != nullptr) Progress->Setup(contexts);
}

// Reached from the base class's Link, so it runs before Progress->Setup.
void LevelCompleteSkinPopupView::MakeRoomForCoins(bool coins) {
  LevelCompletePopupView::MakeRoomForCoins(coins);
  if (Progress == nullptr || Progress->ShowOnComplete == nullptr) return;
  ui::RectTransform* choice = ui::rectOf(Progress->ShowOnComplete->sceneObject());
  if (choice == nullptr) return;
  if (!choiceHome_) choiceHome_ = choice->anchoredPosition();
  // Moves the object down by the height the panel gains. The offset starts from the stored home
  // position, so it does not grow with repeated links: a home y of -200 and a BonusHeight of 100
  // give -300 with coins and -200 without.
  choice->setAnchoredPosition(*choiceHome_ - math::Vec2{0.f, coins ? BonusHeight : 0.f});
}

void LevelCompleteSkinPopupView::BuildEntrance(tween::Sequence& sequence) {
  // Calls the common base and skips LevelCompletePopupView's version, which would enable the
  // continue button on a timer. Here that waits for AfterSkinAnimation, so the bonus has to be
  // started separately.
  LevelEndPopupView::BuildEntrance(sequence);
  EnterBonus(sequence);
  Hidden(SkinProgress, false);
  Enter(sequence, SkinProgress, 0.6f, 0.25f, false);
  if (SkinProgress.Rect != nullptr) {
    ui::RectTransform* rect = SkinProgress.Rect;
    sequence.insert(0.7f, tween::defaultManager().punch<math::Vec3>([rect] { return rect->localScale(); },
                                                                    [rect](math::Vec3 v) { rect->setLocalScale(v); },
                                                                    math::Vec3(0.01f, 0.01f, 0.f), 0.5f, 7, 1.f));
  }
  // The skin's animation can finish later than this sequence, so its answer gets the alive token.
  // With no Progress the popup moves on at once, since nothing else would bring in the continue
  // button.
  sequence.insertCallback(0.6f, [this, alive = std::weak_ptr<int>(alive_)] {
    if (Progress != nullptr)
      Progress->Show(0.2f, [this, alive] {
        if (!alive.expired()) AfterSkinAnimation();
      });
    else
      AfterSkinAnimation();
  });
}

void LevelCompleteSkinPopupView::AfterSkinAnimation() {
  // The entrance stops here; what it was still bringing in stands in its place at once, so no
  // part is left half faded when the skin's animation ends early.
  if (showTween_) showTween_.kill();
  // ContinueButton is left out on purpose: it is still hidden and lowered from BuildEntrance, and
  // the new sequence brings it in.
  for (PopupPart* part : {&Emoji, &Title, &Subtitle, &SkinProgress}) Settle(*part);
  // Stored in the same member, so Show and OnDestroyed can kill this second stage as well.
  showTween_ = tween::defaultManager().sequence();
  Enter(showTween_, ContinueButton, 0.3f);
  showTween_.insertCallback(0.3f, [this] { SetUsable(Continue, true); });
}

// --- fail ----------------------------------------------------------------------------------

std::string_view LevelFailPopupView::TitleKey() const { return Localization::KeyLevelFailTitle; }

void LevelFailPopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  Enter(sequence, ContinueButton, 1.5f);
  // Enabled when the whole sequence has ended, so the button is fully faded in before it can be
  // pressed.
  sequence.onComplete([this] { SetUsable(Continue, true); });
}

void LevelFailPopupView::OnContinue() {
  if (!ClaimChoice()) return;
  auto close = Closer();
  // Restarts the level just played, where the win popups move on to the next one.
  AfterInterstitial("level_fail", continued_, [close] {
    LevelService::StartCurrentLevel();
    close();
  });
}

void CustomLevelFailPopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  // The base knows nothing of this button, so it has to be hidden and disabled here before its
  // entrance is added.
  Hidden(ReviveButton);
  SetUsable(Revive, false);
  Enter(sequence, ReviveButton, 1.5f);
  // Revive gets a head start: it appears at 1.5 and can be pressed from 2.0, while continue begins
  // to appear at 3.4 and works when the sequence ends.
  sequence.insertCallback(2.0f, [this] { SetUsable(Revive, true); });
  Enter(sequence, ContinueButton, 3.4f);
  sequence.onComplete([this] { SetUsable(Continue, true); });
}

void CustomLevelFailPopupView::AddListeners() {
  LevelEndPopupView::AddListeners();
  if (reviveClick_ == 0) reviveClick_ = Bind(Revive, [this] { OnRevive(); });
}

void CustomLevelFailPopupView::RemoveListeners() {
  LevelEndPopupView::RemoveListeners();
  Unbind(Revive, reviveClick_);
}

bool CustomLevelFailPopupView::ReviveUsable() const { return Revive != nullptr && Revive->interactable(); }

void CustomLevelFailPopupView::OnRevive() {
  // Revive and retry exclude each other: pressed together, the first one pressed counts, and
  // the revive's advert is never watched for a level that restarts anyway.
  if (!ClaimChoice()) return;
  // Read straight after the claim, so it is the number of this very press.
  const int choice = Choice();
  auto close = Closer();
  auto held = [this, choice, entity = linkedEntity_, alive = std::weak_ptr<int>(alive_)] {
    // True while the view lives, is still linked to the same entity and this press still holds the
    // claim. The alive test stands first because the others read through `this`.
    return !alive.expired() && entity != nullptr && linkedEntity_ == entity && Holds(choice);
  };
  // Without the reward nothing is revived and the popup stays, its buttons free again.
  auto again = [this, held] {
    // A late cancel must not free a choice that a newer press has claimed since.
    if (held()) ReleaseChoice();
  };
  // A reward that comes after the player cancelled the advert and chose again revives nothing.
  auto revive = [close, again, held](bool success) {
    // Failure and a stale answer share this way out. For a stale one `again` does nothing, because
    // it tests held() itself.
    if (!success || !held()) {
      again();
      return;
    }
    GameContext& game = Contexts::sharedInstance().game();
    game.isLevelFailed(false);
    game.isReviveActivate(true);
    close();
  };
  // Without an advert the advertising facade offers its no-adverts popup and this popup stays.
  if (AdService::Instance) {
    AdService::Instance->ShowRewardedVideo("level_revive", revive, again);
    WaitOnAdvert(choice);
  } else {
    // With no advertising facade no answer will ever come, so the claim is given back at once and
    // both buttons can be used again.
    again();
  }
}

// --- all levels ----------------------------------------------------------------------------

void AllLevelsCompletePopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  Hidden(CurrencyReward, false);
  Enter(sequence, CurrencyReward, 1.0f, 0.25f, false);
  if (CurrencyReward.Rect != nullptr) {
    ui::RectTransform* rect = CurrencyReward.Rect;
    sequence.insert(1.0f, tween::defaultManager().punch<math::Vec3>([rect] { return rect->localScale(); },
                                                                    [rect](math::Vec3 v) { rect->setLocalScale(v); },
                                                                    math::Vec3(0.1f, 0.1f, 0.f), 0.5f, 7, 1.f));
  }
  // Starts after the reward's fade, which runs from 1.0 to 1.25.
  Enter(sequence, ContinueButton, 1.6f);
  sequence.onComplete([this] { SetUsable(Continue, true); });
}

void AllLevelsCompletePopupView::OnContinue() {
  if (!ClaimChoice()) return;
  auto close = Closer();
  AfterInterstitial("level_all_complete", continued_, [close] {
    LevelService::StartNextLevel();
    close();
  });
}

void AllLevelsCompletePopupView::RemoveListeners() {
  // Clears the whole click list, including handlers added elsewhere, where the base removes just
  // its own. The id is then reset by hand so that AddListeners can bind again.
  if (Continue != nullptr) Continue->onClick().clear();
  continueClick_ = 0;
}

// --- BonusCurrencyView ----------------------------------------------------------------------

namespace {

// A game without a currency component counts as holding 0.
int Balance(GameContext& game) { return game.hasCurrency() ? game.currency().Value : 0; }

// a × b, held at the int range.
int Times(int a, int b) {
  // Widened before multiplying, so the product cannot overflow: 2,000,000,000 times 3 is held as
  // 6,000,000,000 and then clamped to 2,147,483,647.
  const long long product = static_cast<long long>(a) * b;
  return static_cast<int>(
      std::clamp<long long>(product, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void TrackReceived(int amount, int balance) {
  if (TrackingService::Instance) TrackingService::Instance->TrackCurrencyReceived("level_end", amount, balance);
}

}  // namespace

void BonusCurrencyView::awake() {
  if (_bonusButton != nullptr) click_ = _bonusButton->onClick().add([this] { GetBonusRewardedCurrency(); });
  layoutElement_ = sceneObject().getComponent<ui::LayoutElement>();
}

void BonusCurrencyView::onDestroy() {
  if (_bonusButton != nullptr && click_ != 0) _bonusButton->onClick().remove(click_);
  click_ = 0;
  _multiplierTween.kill();
}

// Without a configuration the factor is 1, so the rewarded amount equals the plain one.
int BonusCurrencyView::Multiplier() const {
  Contexts* contexts = _contexts != nullptr ? _contexts : &Contexts::sharedInstance();
  ConfigContext& config = contexts->config();
  return config.hasCurrencyConfig() && config.currencyConfig().value
             ? config.currencyConfig().value->CurrencyMultiplier()
             : 1;
}

void BonusCurrencyView::Setup(Contexts& contexts) {
  _contexts = &contexts;
  // These two flags arm the payout: from here on either ClaimBonus or onDisable may pay, and
  // whichever comes first disarms the other.
  _claimed = false;
  setUp_ = true;
  GameContext& game = contexts.game();
  const bool failed = game.isLevelFailed();
  // A failed level takes the view out of the layout, so it leaves no gap. Its amount is set to 0,
  // so the payout on disable adds nothing.
  if (layoutElement_ != nullptr) layoutElement_->ignoreLayout = failed;
  if (failed) {
    if (_label != nullptr) _label->setActive(false);
    _showBonusParent = false;
    _currency = 0;
    return;
  }
  if (_label != nullptr) _label->setActive(true);
  ConfigContext& config = contexts.config();
  const ICurrencyConfig* currency =
      config.hasCurrencyConfig() && config.currencyConfig().value ? config.currencyConfig().value.get() : nullptr;
  // Decides whether the multiplied offer appears at all. The plain coins are paid whatever the
  // result.
  _showBonusParent =
      currency != nullptr &&
      IntExtensions::IsInIntervalSequence(LevelService::CompletedLevels(), currency->CurrencyMultiplierLevelStart() - 1,
                                          currency->CurrencyMultiplierLevelInterval());
  // A level without its coins earns none; a pooled view never carries the last level's.
  _currency = game.hasLevelEndCurrency() ? std::max(0, game.levelEndCurrency().Value) : 0;
  const int multiplier = Multiplier();
  // ClaimBonus switches the button's object off, so a reused view has to switch it on again.
  if (_bonusButton != nullptr) _bonusButton->sceneObject().setActive(true);
  SetButtonUsable(true);
  // Formatted, not "+" + std::to_string(...): inlined here, GCC 12 at -O3 sees a path of that
  // insert's copy with a length past any string's limit, which the insert's length check
  // rules out, and warns of an overflow.
  if (_bonusCurrency != nullptr) _bonusCurrency->setText(fmt::format("+{}", _currency));
  if (_multiplierLabel != nullptr) {
    AppContext& app = contexts.app();
    _multiplierLabel->setText(app.hasLocalization() && app.localization().value
                                  ? app.localization().value->CurrencyMultiplier(std::to_string(multiplier))
                                  : fmt::format("x{}", multiplier));
  }
  if (_bonusCurrencyWithRewarded != nullptr)
    _bonusCurrencyWithRewarded->setText(std::to_string(Times(_currency, multiplier)));
  // Stays hidden until ShowAnimation, which the win popup calls after a delay.
  if (_bonusCurrencyParent != nullptr) _bonusCurrencyParent->setActive(false);
}

void BonusCurrencyView::ShowAnimation() {
  // Does nothing on levels where Setup found no offer due.
  if (!_showBonusParent || _bonusCurrencyParent == nullptr) return;
  _bonusCurrencyParent->setActive(true);
  if (bonusCurrencyParentGroup_ != nullptr) {
    bonusCurrencyParentGroup_->setAlpha(0.f);
    ui::tweenAlpha(*bonusCurrencyParentGroup_, 1.f, 0.2f);
  }
  if (auto* rect = _bonusCurrencyParent->getComponent<ui::RectTransform>())
    tween::defaultManager().punch<math::Vec3>([rect] { return rect->localScale(); },
                                              [rect](math::Vec3 v) { rect->setLocalScale(v); },
                                              math::Vec3(0.1f, 0.1f, 0.f), 0.5f, 7, 1.f);
}

void BonusCurrencyView::SetButtonUsable(bool usable) {
  if (_bonusButton != nullptr) _bonusButton->setInteractable(usable);
}

void BonusCurrencyView::GetBonusRewardedCurrency() {
  // Disabled before the request, so a second press cannot ask for another advert while one is
  // pending. Cancelling, failing or having no facade frees it again.
  SetButtonUsable(false);
  if (AdService::Instance == nullptr) {
    SetButtonUsable(true);
    return;
  }
  const std::weak_ptr<int> alive = alive_;
  AdService::Instance->ShowRewardedVideo(
      "bonus_currency_level_complete",
      [this, alive](bool success) {
        if (!alive.expired()) OnBonusRewarded(success);
      },
      [this, alive] {
        if (!alive.expired()) SetButtonUsable(true);
      });
}

void BonusCurrencyView::OnBonusRewarded(bool success) {
  if (success) ClaimBonus();
  SetButtonUsable(true);
}

// Only while set up and not yet paid out: an answer that comes after the popup closed (its
// coins already added) pays nothing twice.
void BonusCurrencyView::ClaimBonus() {
  if (!setUp_ || _claimed || _contexts == nullptr) return;
  GameContext& game = _contexts->game();
  // The multiplied amount replaces the plain coins and is not added to them: 50 coins at factor 3
  // pay 150, and onDisable then adds nothing. With 200 in hand, the balance reported is 350.
  const int amount = Times(Multiplier(), _currency);
  TrackReceived(amount, Balance(game) + amount);
  // The button's place on screen is handed over with the coins; without a button or its rect the
  // origin is used.
  const math::Vec2 at = _bonusButton != nullptr && ui::rectOf(_bonusButton->sceneObject()) != nullptr
                            ? ui::rectOf(_bonusButton->sceneObject())->screenPosition()
                            : math::Vec2{0.f, 0.f};
  GameContextCurrencyExtensions::CollectCurrencyAt(game, at, amount);
  if (_bonusButton != nullptr) _bonusButton->sceneObject().setActive(false);
  _claimed = true;
  // Disarms both payouts, so neither another reward answer nor onDisable pays for this win again.
  setUp_ = false;
}

void BonusCurrencyView::onEnable() {
  // Stops a pulse left from before, so two loops cannot scale the same label.
  _multiplierTween.kill();
  if (_multiplierLabel == nullptr) return;
  auto* rect = _multiplierLabel->sceneObject().getComponent<ui::RectTransform>();
  if (rect == nullptr) return;
  _multiplierTween = tween::defaultManager().sequence();
  _multiplierTween.append(ui::tweenLocalScale(*rect, {1.1f, 1.1f, 1.f}, 0.5f));
  _multiplierTween.append(ui::tweenLocalScale(*rect, {1.f, 1.f, 1.f}, 0.5f));
  // The cycle ends at the scale it began with, so restarting it shows no jump.
  _multiplierTween.setLoops(-1, tween::LoopType::Restart);
}

// The coins of an unclaimed win are added once, when the popup goes (a suspended popup that
// comes back does not pay again).
void BonusCurrencyView::onDisable() {
  if (setUp_ && !_claimed && _contexts != nullptr) {
    GameContext& game = _contexts->game();
    GameContextCurrencyExtensions::CollectCurrency(game, _currency);
    TrackReceived(_currency, _currency + Balance(game));
    // Stays false until the next Setup, which is what keeps a second disable from paying.
    setUp_ = false;
  }
  _multiplierTween.kill();
  if (_multiplierLabel != nullptr)
    if (auto* rect = _multiplierLabel->sceneObject().getComponent<ui::RectTransform>())
      rect->setLocalScale({1.f, 1.f, 1.f});
}

// --- FailEmojiView -------------------------------------------------------------------------

void FailEmojiView::onEnable() {
  if (_image == nullptr) return;
  if (!_emojis.empty()) {
    // Relies on Int returning an index below the count it was given. With an empty list this block
    // is skipped and the image keeps its sprite.
    const int index = RandomService::View ? RandomService::View->Int(static_cast<int>(_emojis.size())) : 0;
    _image->setSprite(_emojis[static_cast<std::size_t>(index)]);
    // Follows setSprite, because the size is taken from the sprite now in place.
    _image->setNativeSize();
  }
  auto* rect = _image->sceneObject().getComponent<ui::RectTransform>();
  if (rect == nullptr) return;
  // onDisable stops the squeeze at any point, so each start has to restore the plain scale first.
  rect->setLocalScale({1.f, 1.f, 1.f});
  if (_emojiSequence) _emojiSequence.kill();
  _emojiSequence = tween::defaultManager().sequence();
  // Widens by a twentieth while flattening by the same share, then returns to 1, in an endless
  // loop.
  _emojiSequence.append(ui::tweenLocalScale(*rect, {1.05f, 0.95f, 1.f}, _squeezeInDuration));
  _emojiSequence.append(ui::tweenLocalScale(*rect, {1.f, 1.f, 1.f}, _squeezeOutDuration));
  _emojiSequence.setLoops(-1, tween::LoopType::Restart);
}

void FailEmojiView::onDisable() {
  if (_emojiSequence) _emojiSequence.kill();
}

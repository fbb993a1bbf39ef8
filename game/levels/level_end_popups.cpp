#include "game/levels/level_end_popups.h"

#include <algorithm>

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/facades/ad_service.h"
#include "frame/localization/localization.h"
#include "frame/util/int_extensions.h"
#include "frame/util/random_service.h"
#include "frame/view/view_game_context_extension.h"
#include "game/levels/level_service.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

namespace {

constexpr float kDrop = 50.f;  // how far below its place a part starts

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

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
void AfterInterstitial(const std::string& trigger, std::function<void()> then) {
  if (AdService::Instance)
    AdService::Instance->ShowInterstitial(trigger, std::move(then));
  else
    then();
}

}  // namespace

// --- LevelEndPopupView --------------------------------------------------------------------

std::string LevelEndPopupView::PickTitle(const std::string& list, const std::function<int(int)>& pick) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) {
      std::string entry = Trim(list.substr(start, comma - start));
      if (!entry.empty()) entries.push_back(std::move(entry));
    }
    start = comma + 1;
  }
  if (entries.empty()) return {};
  const int index = std::clamp(pick(static_cast<int>(entries.size())), 0, static_cast<int>(entries.size()) - 1);
  return entries[static_cast<std::size_t>(index)];
}

void LevelEndPopupView::Link(Contexts& contexts, GameEntity* entity) {
  ModalEntityView::Link(contexts, entity);
  const std::string_view key = TitleKey();
  if (TitleLabel == nullptr || key.empty()) return;
  AppContext& app = contexts.app();
  const std::string list = app.hasLocalization() && app.localization().value ? app.localization().value->Item(key) : "";
  TitleLabel->setText(
      PickTitle(list, [](int count) { return RandomService::View ? RandomService::View->Int(count) : 0; }));
}

void LevelEndPopupView::Hidden(PopupPart& part, bool move) {
  SetAlpha(part, 0.f);
  if (move && part.Rect != nullptr) {
    auto it = _initialPositions.find(&part);
    if (it == _initialPositions.end()) it = _initialPositions.emplace(&part, part.Rect->anchoredPosition()).first;
    part.Rect->setAnchoredPosition(it->second + math::Vec2(0.f, -kDrop));
  }
}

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
}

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
  ModalEntityView::Show([this, onComplete = std::move(onComplete)](ModalEntityView* view) {
    AddListeners();
    if (onComplete) onComplete(view);
  });
  if (showTween_) showTween_.kill();
  showTween_ = tween::defaultManager().sequence();
  BuildEntrance(showTween_);
}

void LevelEndPopupView::Resume(Completion onComplete) {
  ModalEntityView::Resume([this, onComplete = std::move(onComplete)](ModalEntityView* view) {
    AddListeners();
    if (onComplete) onComplete(view);
  });
}

void LevelEndPopupView::Hide(Completion onComplete) {
  RemoveListeners();
  ModalEntityView::Hide(std::move(onComplete));
}

void LevelEndPopupView::Suspend(Completion onComplete) {
  RemoveListeners();
  ModalEntityView::Suspend(std::move(onComplete));
}

void LevelEndPopupView::OnDestroyed(GameEntity* entity) {
  ModalEntityView::OnDestroyed(entity);
  if (showTween_) showTween_.kill();
}

engine::CallbackId LevelEndPopupView::Bind(ui::Button* button, std::function<void()> action) {
  return button != nullptr ? button->onClick().add(std::move(action)) : 0;
}

void LevelEndPopupView::Unbind(ui::Button* button, engine::CallbackId& id) {
  if (button != nullptr && id != 0) button->onClick().remove(id);
  id = 0;
}

void LevelEndPopupView::AddListeners() {
  if (continueClick_ == 0) continueClick_ = Bind(Continue, [this] { OnContinue(); });
}

void LevelEndPopupView::RemoveListeners() { Unbind(Continue, continueClick_); }

void LevelEndPopupView::Close() {
  if (linkedEntity_ != nullptr && linkedEntity_->isEnabled()) linkedEntity_->isDestroyed(true);
}

bool LevelEndPopupView::ContinueUsable() const { return Continue != nullptr && Continue->interactable(); }

// A continuation that arrives after the popup was closed (or its view went away) still
// starts the level, but leaves the popup alone.
std::function<void()> LevelEndPopupView::Closer() {
  return [this, entity = linkedEntity_, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired() && linkedEntity_ == entity && entity != nullptr) Close();
  };
}

// --- complete ------------------------------------------------------------------------------

std::string_view LevelCompletePopupView::TitleKey() const { return Localization::KeyLevelCompleteTitle; }

void LevelCompletePopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  const float at = ContinueAt();
  Enter(sequence, ContinueButton, at);
  sequence.insertCallback(at, [this] { SetUsable(Continue, true); });
}

bool LevelCompletePopupView::ShowsRating(Contexts& contexts, int completed) {
  if (contexts.app().isAppRated()) return false;
  ConfigContext& config = contexts.config();
  if (!config.hasLevelConfig() || !config.levelConfig().value) return false;
  const ILevelConfig& level = *config.levelConfig().value;
  return IntExtensions::IsInIntervalSequence(completed, level.RatePopupLevelStart() - 1,
                                             level.RatePopupLevelInterval());
}

void LevelCompletePopupView::OnContinue() {
  Contexts* contexts = contexts_ ? contexts_ : &Contexts::sharedInstance();
  auto close = Closer();
  if (ShowsRating(*contexts, LevelService::CompletedLevels())) {
    ViewGameContextExtension::CreateGamePopup(contexts->game(), "AppRatingPopup", false);
    LevelService::StartNextLevel();
    close();
    return;
  }
  AfterInterstitial("level_complete", [close] {
    LevelService::StartNextLevel();
    close();
  });
}

void LevelCompleteCurrencyPopupView::OnContinue() {
  // The button waits while the interstitial is pending.
  ui::Button* button = Continue;
  SetUsable(button, false);
  Contexts* contexts = contexts_ ? contexts_ : &Contexts::sharedInstance();
  auto close = Closer();
  if (ShowsRating(*contexts, LevelService::CompletedLevels())) {
    ViewGameContextExtension::CreateGamePopup(contexts->game(), "AppRatingPopup", false);
    LevelService::StartNextLevel();
    SetUsable(button, true);
    close();
    return;
  }
  AfterInterstitial("level_complete", [this, button, close, alive = std::weak_ptr<int>(alive_)] {
    if (!alive.expired()) SetUsable(button, true);
    LevelService::StartNextLevel();
    close();
  });
}

// --- complete with the progress skin -------------------------------------------------------

void LevelCompleteSkinPopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  Hidden(SkinProgress, false);
  Enter(sequence, SkinProgress, 0.6f, 0.25f, false);
  if (SkinProgress.Rect != nullptr) {
    ui::RectTransform* rect = SkinProgress.Rect;
    sequence.insert(0.7f, tween::defaultManager().punch<math::Vec3>([rect] { return rect->localScale(); },
                                                                    [rect](math::Vec3 v) { rect->setLocalScale(v); },
                                                                    math::Vec3(0.01f, 0.01f, 0.f), 0.5f, 7, 1.f));
  }
  sequence.insertCallback(0.6f, [this, alive = std::weak_ptr<int>(alive_)] {
    if (SkinProgressShow)
      SkinProgressShow(0.2f, [this, alive] {
        if (!alive.expired()) AfterSkinAnimation();
      });
    else
      AfterSkinAnimation();
  });
}

void LevelCompleteSkinPopupView::AfterSkinAnimation() {
  if (showTween_) showTween_.kill();
  showTween_ = tween::defaultManager().sequence();
  Enter(showTween_, ContinueButton, 0.3f);
  showTween_.insertCallback(0.3f, [this] { SetUsable(Continue, true); });
}

// --- fail ----------------------------------------------------------------------------------

std::string_view LevelFailPopupView::TitleKey() const { return Localization::KeyLevelFailTitle; }

void LevelFailPopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  Enter(sequence, ContinueButton, 1.5f);
  sequence.onComplete([this] { SetUsable(Continue, true); });
}

void LevelFailPopupView::OnContinue() {
  auto close = Closer();
  AfterInterstitial("level_fail", [close] {
    LevelService::StartCurrentLevel();
    close();
  });
}

void CustomLevelFailPopupView::BuildEntrance(tween::Sequence& sequence) {
  LevelEndPopupView::BuildEntrance(sequence);
  Hidden(ReviveButton);
  SetUsable(Revive, false);
  Enter(sequence, ReviveButton, 1.5f);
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
  auto close = Closer();
  auto revive = [close](bool success) {
    if (!success) return;
    GameContext& game = Contexts::sharedInstance().game();
    game.isLevelFailed(false);
    game.isReviveActivate(true);
    close();
  };
  // Without an advert nothing is revived; the advertising facade then offers its no-adverts
  // popup and this popup stays.
  if (AdService::Instance) AdService::Instance->ShowRewardedVideo("level_revive", revive, nullptr);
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
  Enter(sequence, ContinueButton, 1.6f);
  sequence.onComplete([this] { SetUsable(Continue, true); });
}

void AllLevelsCompletePopupView::OnContinue() {
  auto close = Closer();
  AfterInterstitial("level_all_complete", [close] {
    LevelService::StartNextLevel();
    close();
  });
}

void AllLevelsCompletePopupView::RemoveListeners() {
  if (Continue != nullptr) Continue->onClick().clear();
  continueClick_ = 0;
}

// --- FailEmojiView -------------------------------------------------------------------------

void FailEmojiView::onEnable() {
  if (_image == nullptr) return;
  if (!_emojis.empty()) {
    const int index = RandomService::View ? RandomService::View->Int(static_cast<int>(_emojis.size())) : 0;
    _image->setSprite(_emojis[static_cast<std::size_t>(index)]);
    _image->setNativeSize();
  }
  auto* rect = _image->sceneObject().getComponent<ui::RectTransform>();
  if (rect == nullptr) return;
  rect->setLocalScale({1.f, 1.f, 1.f});
  if (_emojiSequence) _emojiSequence.kill();
  _emojiSequence = tween::defaultManager().sequence();
  _emojiSequence.append(ui::tweenLocalScale(*rect, {1.05f, 0.95f, 1.f}, _squeezeInDuration));
  _emojiSequence.append(ui::tweenLocalScale(*rect, {1.f, 1.f, 1.f}, _squeezeOutDuration));
  _emojiSequence.setLoops(-1, tween::LoopType::Restart);
}

void FailEmojiView::onDisable() {
  if (_emojiSequence) _emojiSequence.kill();
}

/*
 * Keeps the in-level display in step with the game context and turns its button presses into level
 * restarts, hints and skips. The level bar and the bottom bar listen through the entity they are
 * linked to, while the level label, the hint and the skip each listen through an entity made for
 * them alone. Listeners report only changes, so the views also read the current state once when
 * they are set up. A press runs the other way: it updates the shared level record and the end
 * result first, and only then restarts the level or flags it as won, so that whatever reacts finds
 * both in place.
 */
#include "game/levels/level_hud_views.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/util/int_extensions.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_service.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <cstdint>
#include <string>

namespace {

// Length of the bottom bar's fade, the same in and out.
constexpr float kFade = 0.5f;

// Writes the record back so that it is stored.
void StoreMetaData(GameContext& game) {
  // Taken by value, so that the arguments of the replace below don't refer into the component
  // being replaced.
  const CurrentLevelMetaData meta = game.currentLevelMetaData();
  game.ReplaceCurrentLevelMetaData(meta.Level, meta.Type, meta.Data);
}

// The record is shared, not copied: callers change it in place and then call StoreMetaData. Null
// when no level record exists, which callers must check before writing.
std::shared_ptr<LevelMetaData> MetaData(GameContext& game) {
  return game.hasCurrentLevelMetaData() ? game.currentLevelMetaData().Data : nullptr;
}

// An id of 0 means "not bound". It is reset even without a button, so that a later enable can bind
// again.
void Unbind(ui::Button* button, engine::CallbackId& id) {
  if (button != nullptr && id != 0) button->onClick().remove(id);
  id = 0;
}

}  // namespace

// --- LevelView ------------------------------------------------------------------------------

void LevelView::start() {
  EntityView::start();
  // Two texels are enough for the gradient: bilinear filtering blends the left colour into the
  // right one across the bar, and clamping keeps the ends from wrapping into each other.
  _texture = ui::Texture::make("LevelBarGradient", 2, 1);
  _texture->bilinear = true;
  _texture->clampEdges = true;
  if (foreground != nullptr) {
    auto sprite = std::make_shared<ui::Sprite>();
    sprite->name = "LevelBarGradient";
    sprite->size = {2.f, 1.f};
    sprite->pivot = {1.f, 0.5f};
    sprite->textureRect = math::Rect{0.f, 0.f, 2.f, 1.f};
    sprite->sourceTexture = _texture;
    foreground->setSprite(sprite);
  }
  // Nothing has linked the bar yet, so it makes an entity of its own to listen through; onDestroy
  // flags the linked entity as destroyed.
  if (linkedEntity_ == nullptr) {
    Contexts& contexts = Contexts::sharedInstance();
    Link(contexts, contexts.game().CreateEntity());
  }
}

void LevelView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddAnyCompletedLevelsListener(static_cast<IAnyCompletedLevelsListener*>(this));
  entity->AddAnyLevelProgressListener(static_cast<IAnyLevelProgressListener*>(this));
  GameContext& game = contexts.game();
  if (game.hasCompletedLevels()) ShowLevel(game.completedLevels().Value);
  // Must follow ShowLevel, which empties the bar: with a progress of 0.5 the fill then runs from 0
  // to 0.5.
  ShowProgress();
}

// Undoes Link. The checks let it run on an entity that has already lost one of the listener
// components.
void LevelView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  if (entity->hasAnyCompletedLevelsListener())
    entity->RemoveAnyCompletedLevelsListener(static_cast<IAnyCompletedLevelsListener*>(this), true);
  if (entity->hasAnyLevelProgressListener())
    entity->RemoveAnyLevelProgressListener(static_cast<IAnyLevelProgressListener*>(this), true);
}

// Takes the number of completed levels, not the shown number: 4 completed gives "5" on the left
// and "6" on the right.
void LevelView::ShowLevel(int level) {
  // Shown numbers are counted wide: the largest progress still shows its next level.
  if (levelLeftLabel != nullptr) levelLeftLabel->setText(std::to_string(std::int64_t{level} + 1));
  if (levelRightLabel != nullptr) levelRightLabel->setText(std::to_string(std::int64_t{level} + 2));
  if (_texture) {
    // Each texel takes the colour of the image at its end, or white where that image is not set.
    _texture->setPixel(0, 0, LeftImage != nullptr ? LeftImage->color() : math::Color{1, 1, 1, 1});
    _texture->setPixel(1, 0, RightImage != nullptr ? RightImage->color() : math::Color{1, 1, 1, 1});
  }
  if (foreground != nullptr) foreground->setFillAmount(0.f);
}

void LevelView::ShowProgress() {
  if (foreground == nullptr || contexts_ == nullptr) return;
  GameContext& game = contexts_->game();
  // The fill tween is tagged with the foreground as its target, so this finds the previous one;
  // otherwise two tweens would drive the same fill when progress changes quickly.
  tween::defaultManager().kill(foreground);
  if (game.hasLevelProgress())
    ui::tweenFillAmount(*foreground, game.levelProgress().Value, 0.15f).setTarget(foreground);
  else
    foreground->setFillAmount(0.f);
}

void LevelView::onDestroy() {
  if (foreground != nullptr) tween::defaultManager().kill(foreground);
  // Read before the base's clean-up, so that the entity can still be flagged afterwards whatever
  // the base does to the link.
  GameEntity* entity = linkedEntity_;
  EntityView::onDestroy();
  if (entity != nullptr && entity->isEnabled()) entity->isDestroyed(true);
  _texture.reset();
}

// --- CurrentLevelView -----------------------------------------------------------------------

void CurrentLevelView::start() {
  contexts_ = &Contexts::sharedInstance();
  _gameListener = ListenerContextExtension::CreateListenerEntity(contexts_->game(), this);
  _gameListener->AddAnyCompletedLevelsListener(static_cast<IAnyCompletedLevelsListener*>(this));
  // An onEnable that came before start found no contexts and showed nothing, so the label is
  // filled here.
  onEnable();
}

void CurrentLevelView::onEnable() {
  if (contexts_ != nullptr && contexts_->game().hasCompletedLevels())
    ShowLevel(contexts_->game().completedLevels().Value);
}

// The index counts from 0, so index 0 reads as level 1. Without a localization the English text is
// used.
void CurrentLevelView::ShowLevel(int level) {
  if (_levelText == nullptr || contexts_ == nullptr) return;
  AppContext& app = contexts_->app();
  const std::string shown = std::to_string(std::int64_t{level} + 1);
  _levelText->setText(app.hasLocalization() && app.localization().value ? app.localization().value->GameMenuLevel(shown)
                                                                        : "Level " + shown);
}

void CurrentLevelView::onDestroy() {
  // The listener is taken off first, while its entity is still enabled, and the entity is given up
  // after that.
  if (_gameListener != nullptr && _gameListener->isEnabled() && _gameListener->hasAnyCompletedLevelsListener())
    _gameListener->RemoveAnyCompletedLevelsListener(static_cast<IAnyCompletedLevelsListener*>(this), true);
  ListenerContextExtension::DestroyListenerEntity(_gameListener, this);
  _gameListener = nullptr;
}

// --- bottom-bar buttons ---------------------------------------------------------------------

void BottomUiButton::SetEnabled(bool enabled) {
  if (_button != nullptr) _button->setInteractable(enabled);
}

// False as well when no button is assigned.
bool BottomUiButton::Enabled() const { return _button != nullptr && _button->interactable(); }

// Creates a listener entity on each call, so it must run once per view; BottomUiView guards this
// with setUp_. The closing UpdateState binds the click, since no event has arrived yet.
void LevelHintView::Setup(Contexts& contexts) {
  BottomUiButton::Setup(contexts);
  _gameListener = ListenerContextExtension::CreateListenerEntity(contexts.game(), this);
  _gameListener->AddAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  _gameListener->AddAnyLevelFailedListener(static_cast<IAnyLevelFailedListener*>(this));
  _gameListener->AddAnyLevelFailedRemovedListener(static_cast<IAnyLevelFailedRemovedListener*>(this));
  _gameListener->AddAnyLevelHintListener(static_cast<IAnyLevelHintListener*>(this));
  _gameListener->AddAnyLevelHintRemovedListener(static_cast<IAnyLevelHintRemovedListener*>(this));
  UpdateState();
}

void LevelHintView::SetEnabled(bool enabled) {
  BottomUiButton::SetEnabled(enabled);
  // The id check keeps repeated enabling from adding a second handler, which would ask for two
  // adverts on one press.
  if (enabled && click_ == 0 && _button != nullptr) click_ = _button->onClick().add([this] { OnHint(); });
  if (!enabled) Unbind(_button, click_);
}

void LevelHintView::UpdateState() {
  if (_contexts == nullptr) return;
  GameContext& game = _contexts->game();
  // A held hint keeps the button off until the hint is removed, whose listener calls this again.
  SetEnabled(!game.isLevelFailed() && !game.hasLevelHint());
}

void LevelHintView::OnHint() {
  // Switched off before the advert is requested, so that a second press can't request another.
  // UpdateState brings the button back when the advert is not available or not rewarded; without
  // an advert service that happens at once and no hint is given.
  SetEnabled(false);
  if (AdService::Instance)
    AdService::Instance->ShowRewardedVideo(
        "level_hint", [this](bool success) { OnHintRewarded(success); }, [this] { UpdateState(); });
  else
    UpdateState();
}

void LevelHintView::OnHintRewarded(bool success) {
  if (!success || _contexts == nullptr) {
    UpdateState();
    return;
  }
  GameContext& game = _contexts->game();
  if (auto data = MetaData(game)) {
    data->Hint = true;
    StoreMetaData(game);
  }
  // Set before the restart below, because the next level start reports it as the previous result.
  game.ReplaceLevelEndResult(LevelEndResult::Hint);
  // The hint has to be held before the level restarts: BottomUiView reads it at the level start to
  // decide whether the bar is active.
  game.ReplaceLevelHint(LevelService::CompletedLevels());
  if (TrackingService::Instance)
    TrackingService::Instance->TrackLevelHint(LevelService::CurrentLevel(), LevelService::CompletedLevels(),
                                              game.isLevelReused());
  LevelService::StartCurrentLevel();
}

void LevelHintView::onDestroy() {
  ListenerContextExtension::DestroyListenerEntity(_gameListener, this);
  _gameListener = nullptr;
}

// Listens to no hint events, since a held hint does not affect the skip.
void LevelSkipView::Setup(Contexts& contexts) {
  BottomUiButton::Setup(contexts);
  _gameListener = ListenerContextExtension::CreateListenerEntity(contexts.game(), this);
  _gameListener->AddAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  _gameListener->AddAnyLevelFailedListener(static_cast<IAnyLevelFailedListener*>(this));
  _gameListener->AddAnyLevelFailedRemovedListener(static_cast<IAnyLevelFailedRemovedListener*>(this));
  UpdateState();
}

void LevelSkipView::SetEnabled(bool enabled) {
  BottomUiButton::SetEnabled(enabled);
  if (enabled && click_ == 0 && _button != nullptr) click_ = _button->onClick().add([this] { OnSkip(); });
  if (!enabled) Unbind(_button, click_);
}

void LevelSkipView::UpdateState() {
  if (_contexts != nullptr) SetEnabled(!_contexts->game().isLevelFailed());
}

void LevelSkipView::OnSkip() {
  // Off while the advert is pending, as in OnHint. After a successful skip nothing here switches
  // it on again; the next level start does, through UpdateState.
  SetEnabled(false);
  if (AdService::Instance)
    AdService::Instance->ShowRewardedVideo(
        "level_skip", [this](bool success) { OnSkipRewarded(success); }, [this] { UpdateState(); });
  else
    UpdateState();
}

void LevelSkipView::OnSkipRewarded(bool success) {
  if (!success || _contexts == nullptr) {
    UpdateState();
    return;
  }
  GameContext& game = _contexts->game();
  // Kept beyond the update because tracking receives it too; it may be null there.
  auto data = MetaData(game);
  if (data) {
    data->Skipped = true;
    StoreMetaData(game);
  }
  game.ReplaceLevelEndResult(LevelEndResult::Skip);
  if (TrackingService::Instance)
    TrackingService::Instance->TrackLevelSkip(LevelService::CurrentLevel(), LevelService::CompletedLevels(),
                                              game.isLevelReused(), data);
  // Raised last, so that the reactions to a won level already find the record marked as skipped
  // and the result "skip".
  game.isLevelComplete(true);
}

void LevelSkipView::onDestroy() {
  ListenerContextExtension::DestroyListenerEntity(_gameListener, this);
  _gameListener = nullptr;
}

// --- BottomUiView ---------------------------------------------------------------------------

void BottomUiView::start() {
  DefaultGameUiView::start();
  // Either start or Link may come first; the flag makes whichever does set the buttons up, and
  // only once.
  if (!setUp_) {
    setUp_ = true;
    for (BottomUiButton* button : _bottomUiButtons) button->Setup(Contexts::sharedInstance());
  }
  // The HUD's request links the template's root; the bar links itself to an entity of its own,
  // as the level bar does, so that it hears the level starts and ends.
  if (linkedEntity_ == nullptr) {
    Contexts& contexts = Contexts::sharedInstance();
    ownEntity_ = contexts.game().CreateEntity();
    // Link resets _lastLevel to -1, so the index below has to be stored after this call.
    Link(contexts, ownEntity_);
    // A level built before the bar woke counts as its first attempt, so that starting it again
    // is seen as a replay.
    if (contexts.game().hasCurrentLevel()) _lastLevel = LevelService::CompletedLevels();
  }
}

void BottomUiView::onDestroy() {
  // The fade's end would touch this view.
  if (_canvasGroup != nullptr) tween::defaultManager().kill(_canvasGroup);
  // Only an entity the bar made itself is flagged below; one linked from outside is left to its
  // owner. It is worked out before the base's clean-up, while the link can still be compared.
  GameEntity* own = linkedEntity_ == ownEntity_ ? ownEntity_ : nullptr;
  ownEntity_ = nullptr;
  DefaultGameUiView::onDestroy();
  if (own != nullptr && own->isEnabled()) own->isDestroyed(true);
}

void BottomUiView::Link(Contexts& contexts, GameEntity* entity) {
  if (!setUp_) {
    setUp_ = true;
    for (BottomUiButton* button : _bottomUiButtons) button->Setup(contexts);
  }
  DefaultGameUiView::Link(contexts, entity);
  entity->AddAnyLevelCompleteListener(static_cast<IAnyLevelCompleteListener*>(this));
  entity->AddAnyLevelCompleteRemovedListener(static_cast<IAnyLevelCompleteRemovedListener*>(this));
  entity->AddAnyLevelFailedListener(static_cast<IAnyLevelFailedListener*>(this));
  entity->AddAnyLevelFailedRemovedListener(static_cast<IAnyLevelFailedRemovedListener*>(this));
  sceneObject()->setSiblingIndex(0);
  // No progress index equals -1, so the first level start after linking does not count as a
  // replay. The bar begins transparent with its buttons off to match.
  _lastLevel = -1;
  _active = false;
  if (_canvasGroup != nullptr) _canvasGroup->setAlpha(0.f);
  SetButtonsActive(false);
}

void BottomUiView::RemoveListeners(GameEntity* entity) {
  DefaultGameUiView::RemoveListeners(entity);
  if (entity->hasAnyLevelCompleteListener())
    entity->RemoveAnyLevelCompleteListener(static_cast<IAnyLevelCompleteListener*>(this), true);
  if (entity->hasAnyLevelCompleteRemovedListener())
    entity->RemoveAnyLevelCompleteRemovedListener(static_cast<IAnyLevelCompleteRemovedListener*>(this), true);
  if (entity->hasAnyLevelFailedListener())
    entity->RemoveAnyLevelFailedListener(static_cast<IAnyLevelFailedListener*>(this), true);
  if (entity->hasAnyLevelFailedRemovedListener())
    entity->RemoveAnyLevelFailedRemovedListener(static_cast<IAnyLevelFailedRemovedListener*>(this), true);
}

bool BottomUiView::IsVisible() {
  if (!DefaultGameUiView::IsVisible() || contexts_ == nullptr || !_active) return false;
  GameContext& game = contexts_->game();
  if (game.isLevelComplete() || game.isLevelFailed() || !game.hasCompletedLevels()) return false;
  ConfigContext& config = contexts_->config();
  // Without a level configuration the minimum is 0 and progress hides nothing. With a minimum of
  // 3, the bar stays hidden at 2 completed levels and may show at 3.
  const int minimum =
      config.hasLevelConfig() && config.levelConfig().value ? config.levelConfig().value->MinLevelForBottomUi() : 0;
  return game.completedLevels().Value >= minimum;
}

void BottomUiView::OnAnyCurrentLevel(GameEntity*, std::int32_t) {
  if (contexts_ == nullptr) return;
  GameContext& game = contexts_->game();
  const int completed = LevelService::CompletedLevels();
  // Example without a hint: the first start at index 4 finds 3 stored and leaves the bar inactive;
  // starting again finds 4 and activates it; after a win, index 5 makes it inactive again.
  _active = _lastLevel == completed ? true : game.hasLevelHint();
  _lastLevel = completed;
  UpdateVisible();
}

void BottomUiView::UpdateVisible() {
  if (IsVisible())
    Show();
  else
    Hide(kFade);
}

void BottomUiView::Show() {
  // The objects must be active before the fade, or there would be nothing to see while the alpha
  // rises.
  SetButtonsActive(true);
  if (_canvasGroup == nullptr) return;
  // Also drops a fade-out still running, whose completion would switch the buttons off again under
  // the visible bar.
  tween::defaultManager().kill(_canvasGroup);
  ui::tweenAlpha(*_canvasGroup, 1.f, kFade).setTarget(_canvasGroup);
}

// The buttons stay active until the fade has finished, and go off at once when there is no canvas
// group to fade.
void BottomUiView::Hide(float time) {
  if (_canvasGroup == nullptr) {
    SetButtonsActive(false);
    return;
  }
  tween::defaultManager().kill(_canvasGroup);
  ui::tweenAlpha(*_canvasGroup, 0.f, time).setTarget(_canvasGroup).onComplete([this] { SetButtonsActive(false); });
}

// Switches whole scene objects on or off; whether a button can be pressed is decided separately by
// its SetEnabled.
void BottomUiView::SetButtonsActive(bool active) {
  for (BottomUiButton* button : _bottomUiButtons) button->sceneObject().setActive(active);
}

void BottomUiView::OnDestroyed(GameEntity* entity) {
  // Stopped before the base reacts, so that the end of a fade-out can't call back into the bar
  // afterwards.
  if (_canvasGroup != nullptr) tween::defaultManager().kill(_canvasGroup);
  DefaultGameUiView::OnDestroyed(entity);
}

// --- RestartButton --------------------------------------------------------------------------

void RestartButton::onEnable() {
  // Bound while enabled and unbound in onDisable; the id check prevents a double binding.
  if (Button != nullptr && click_ == 0) click_ = Button->onClick().add([this] { Restart(); });
}

void RestartButton::onDisable() { Unbind(Button, click_); }

void RestartButton::Restart() {
  GameContext& game = Contexts::sharedInstance().game();
  if (game.isLevelComplete() || game.isLevelFailed()) return;
  auto data = MetaData(game);
  if (data) {
    // Stays at the largest value instead of overflowing.
    data->Retries = IntExtensions::SaturatingAdd(data->Retries, 1);
    StoreMetaData(game);
  }
  game.ReplaceLevelEndResult(LevelEndResult::Retry);
  if (TrackingService::Instance)
    TrackingService::Instance->TrackLevelRetry(LevelService::CurrentLevel(), LevelService::CompletedLevels(),
                                               game.isLevelReused(), data);
  // The level restarts from the advert's callback, not before it. The callback captures nothing,
  // so it does not depend on this button still existing.
  if (AdService::Instance)
    AdService::Instance->ShowInterstitial("level_retry", [] { LevelService::StartCurrentLevel(); });
  else
    LevelService::StartCurrentLevel();
}

/*
 * Keeps each skin cell in step with its Game entity and turns taps into unlocks. Link registers
 * the cell as a listener, sets the icon and calls the virtual RefreshView; later events reach the
 * same Update methods, which read the entity afresh. Taps go through OnClicked, where the base
 * handles an unlocked skin and a subclass may then deal with a locked one by writing flags to the
 * entity. RemoveListeners has to undo each registration made by Link. Delayed work captures raw
 * pointers, so the onDestroy overrides complete or kill it before the base teardown.
 */
#include "meta/skins/skin_tiles.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/time_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "meta/skins/skin_ads.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_data.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

ecs::Logger& SkinTilesLog() {
  static ecs::Logger& logger = ecs::GetLogger("SkinSelection");
  return logger;
}

void Show(engine::SceneObject* object, bool shown) {
  if (object) object->setActive(shown);
}

// Null when the contexts, the component or its value is absent; callers then leave the icon's tint
// as it is.
const ISkinConfig* SkinTilesConfig(Contexts* contexts) {
  if (!contexts || !contexts->config().hasSkinConfig()) return nullptr;
  return contexts->config().skinConfig().value.get();
}

const Localization* Texts(Contexts* contexts) {
  if (!contexts || !contexts->app().hasLocalization()) return nullptr;
  return contexts->app().localization().value.get();
}

}  // namespace

// Takes the longer side and rounds up, so the sprite asked for is not smaller than the area it
// fills: 50.5 by 40 units at scale 1.5 is 75.75 by 60 pixels and gives 76. Without a rect the
// answer is 64, whatever the scale.
int IconPixels(const ui::Image& icon) {
  const ui::RectTransform* rect = icon.rectTransform();
  const auto* canvas = icon.sceneObject().getComponentInParent<ui::Canvas>();
  const float scale = canvas ? canvas->scaleFactor() : 1.f;
  const math::Vec2 size = rect ? rect->size() * scale : math::Vec2(64.f, 64.f);
  return static_cast<int>(std::ceil(std::max(size.x, size.y)));
}

// --- SkinSelectionBase -----------------------------------------------------------------------

void SkinSelectionBase::awake() {
  if (Button) Button->onClick().add([this] { OnClicked(); });
}

// The base Link runs first because the steps below read linkedEntity_ and contexts_. RefreshView
// is virtual, so a subclass's override already runs here, before the rest of that subclass's own
// Link; an override must not rely on anything set up later there. The icon is chosen only at this
// point, so a later change of canvas scale does not pick another sprite.
void SkinSelectionBase::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddSkinUnlockedListener(static_cast<ISkinUnlockedListener*>(this));
  entity->AddSkinUnlockedRemovedListener(static_cast<ISkinUnlockedRemovedListener*>(this));
  entity->AddSkinSeenListener(static_cast<ISkinSeenListener*>(this));
  entity->AddSkinSeenRemovedListener(static_cast<ISkinSeenRemovedListener*>(this));
  entity->AddAnySkinSelectedListener(static_cast<IAnySkinSelectedListener*>(this));
  if (_view.Icon && entity->hasSkinData() && entity->skinData().Value)
    _view.Icon->setSprite(entity->skinData().Value->IconAt(IconPixels(*_view.Icon)));
  RefreshView();
}

void SkinSelectionBase::Unlink() { EntityView::Unlink(); }

// Mirrors the registrations in Link, one removal for each. A listener added in Link but not
// removed here would leave the entity holding a pointer to this tile. Subclasses remove their own
// listeners first and then call this.
void SkinSelectionBase::RemoveListeners(GameEntity* entity) {
  entity->RemoveSkinUnlockedListener(static_cast<ISkinUnlockedListener*>(this));
  entity->RemoveSkinUnlockedRemovedListener(static_cast<ISkinUnlockedRemovedListener*>(this));
  entity->RemoveSkinSeenListener(static_cast<ISkinSeenListener*>(this));
  entity->RemoveSkinSeenRemovedListener(static_cast<ISkinSeenRemovedListener*>(this));
  entity->RemoveAnySkinSelectedListener(static_cast<IAnySkinSelectedListener*>(this));
  EntityView::RemoveListeners(entity);
}

bool SkinSelectionBase::IsUnlocked() const { return linkedEntity_ && linkedEntity_->isSkinUnlocked(); }
bool SkinSelectionBase::IsUnlockable() const { return linkedEntity_ && linkedEntity_->isSkinUnlockable(); }
bool SkinSelectionBase::HasCoins() const { return contexts_ && contexts_->game().hasCurrency(); }

void SkinSelectionBase::RefreshView() {
  UpdateUnlocked();
  UpdateSeen();
  UpdateSelected();
}

// A locked skin is left alone here; subclasses call this first and then handle the locked case
// themselves.
void SkinSelectionBase::OnClicked() {
  if (IsUnlocked()) ApplySkin();
}

// Does not test the lock, so callers must make sure the skin is unlocked or unlock it first. The
// selection lives on a separate entity, found by skin type, which holds the selected id for that
// type. If there is no such entity nothing gets selected, but the skin is still marked seen.
void SkinSelectionBase::ApplySkin() {
  if (!linkedEntity_ || !contexts_ || !linkedEntity_->hasSkinType()) return;
  const std::string type = linkedEntity_->skinType().Value;
  if (GameEntity* selection = ContextsExtensions::GetEntityWithSkinSelected(contexts_->game(), type))
    selection->ReplaceSkinSelected(type, linkedEntity_->skinId().Value);
  linkedEntity_->isSkinSeen(true);
}

void SkinSelectionBase::UpdateSelected() {
  bool selected = false;
  if (linkedEntity_ && contexts_ && linkedEntity_->hasSkinType()) {
    GameEntity* selection =
        ContextsExtensions::GetEntityWithSkinSelected(contexts_->game(), linkedEntity_->skinType().Value);
    selected = selection && selection->skinSelected().Id == linkedEntity_->skinId().Value;
  }
  Show(_view.Selected, selected);
}

// The event arrives for a selection of any type, so tiles of other types drop out at once. A tile
// of the same type refreshes even when it is not the one selected, because the previously selected
// tile has to lose its marker.
void SkinSelectionBase::OnAnySkinSelected(GameEntity*, const std::string& type, const std::string&) {
  if (!linkedEntity_ || !linkedEntity_->hasSkinType() || linkedEntity_->skinType().Value != type) return;
  UpdateSelected();
  UpdateSeen();
}

void SkinSelectionBase::UpdateUnlocked() {
  Show(_view.Lock, !IsUnlocked());
  Show(_view.Outline, IsUnlocked());
  bool coinSkin = false;
  if (linkedEntity_ && linkedEntity_->hasSkinUnlockType()) {
    const SkinUnlockType type = linkedEntity_->skinUnlockType().Value;
    coinSkin = type == SkinUnlockType::Money || type == SkinUnlockType::Buy;
  }
  // HasCoins tests for the presence of a balance, not its size: a player with 0 coins still sees a
  // skin that is for sale.
  const bool notForSale = coinSkin && !IsUnlocked() && !HasCoins();
  Show(_view.NotForSale, notForSale);
  if (notForSale && _view.NotForSaleText) {
    const Localization* texts = Texts(contexts_);
    _view.NotForSaleText->setText(texts ? texts->Item(NotForSaleKey) : std::string(NotForSaleKey));
  }
}

void SkinSelectionBase::UpdateSeen() {
  // IsUnlocked is false without a linked entity, so the dereference after it, and the one below
  // that needs attention to be true, cannot meet null.
  bool attention = IsUnlocked() && !linkedEntity_->isSkinSeen();
  if (attention && contexts_ && contexts_->config().hasThemeConfig() && contexts_->config().themeConfig().value)
    attention = contexts_->config().themeConfig().value->Id() != linkedEntity_->skinId().Value;
  for (UiAnimation* animation : _view.Animations) {
    if (!animation) continue;
    if (attention)
      animation->Play();
    else
      animation->Stop();
  }
}

void SkinSelectionBase::UnlockBorderActive(bool active) { Show(_view.UnlockBorder, active); }

void SkinSelectionBase::SetIconMaterial(const std::shared_ptr<const SkinIconMaterial>& material) {
  // No material means no tint: white leaves the sprite's own colours.
  if (_view.Icon) _view.Icon->setColor(material ? material->tint : math::Color::white());
}

// Finishes a running flourish instead of abandoning it. Its tweens hold raw pointers to the
// rotator and its rect, so they must not outlive the tile; a new flourish also calls this first so
// that two never drive the same rotator.
void SkinSelectionBase::CompleteUnlockFlourish() {
  if (_unlock) _unlock.complete();
}

// The rotator fades in over 0.3 s while it turns 180 degrees in 2 s, and the fade-out inserted at
// 1.7 s lasts 0.3 s, so both end at 2.0 s. The icon's material changes at once, even when there is
// no rotator to animate.
void SkinSelectionBase::RunUnlockFlourish(ui::CanvasGroup* rotator) {
  CompleteUnlockFlourish();
  if (const ISkinConfig* config = SkinTilesConfig(contexts_)) SetIconMaterial(config->SkinProgressUnlockedIcon());
  if (!rotator) return;
  rotator->sceneObject().setActive(true);
  auto* rect = ui::rectOf(rotator->sceneObject());
  _unlock = tween::defaultManager().sequence();
  _unlock.append(ui::tweenAlpha(*rotator, 1.f, 0.3f));
  if (rect) {
    // The full half turn, not the shortest path: a float angle drives the rotation.
    auto angle = std::make_shared<float>(0.f);
    // The identity rotation (glm takes w, x, y, z) matches the angle's start at 0, so a turn left
    // over from an earlier flourish is not seen. The angle is shared because both lambdas outlive
    // this call.
    rect->setLocalRotation(math::Quat(1.f, 0.f, 0.f, 0.f));
    _unlock.join(tween::defaultManager()
                     .to<float>([angle] { return *angle; },
                                [angle, rect](const float& a) {
                                  *angle = a;
                                  rect->setLocalRotation(glm::angleAxis(glm::radians(a), math::Vec3(0.f, 0.f, 1.f)));
                                },
                                180.f, 2.f)
                     .setEase(tween::Ease::Linear));
  }
  _unlock.insert(1.7f, ui::tweenAlpha(*rotator, 0.f, 0.3f));
  _unlock.onComplete([rotator] { rotator->sceneObject().setActive(false); });
}

// Runs from an advert's answer, by which time the tile may have been unlinked, hence the test. The
// skin is unlocked before ApplySkin, which selects without checking the lock.
void SkinSelectionBase::GrantSkin(ui::CanvasGroup* rotator) {
  if (!linkedEntity_) return;
  linkedEntity_->isSkinUnlocked(true);
  linkedEntity_->isSkinUnlockable(false);
  ApplySkin();
  RunUnlockFlourish(rotator);
}

// --- Buy -------------------------------------------------------------------------------------

void SkinSelectionBuyUnlockView::awake() {
  SkinSelectionBase::awake();
  // Both the tile's own button and BuyButton lead to OnClicked, so the purchase conditions are
  // tested there and not left to the state of one button.
  if (BuyButton) BuyButton->onClick().add([this] { OnClicked(); });
}

void SkinSelectionBuyUnlockView::Link(Contexts& contexts, GameEntity* entity) {
  SkinSelectionBase::Link(contexts, entity);
  entity->AddAnyCurrencyListener(static_cast<IAnyCurrencyListener*>(this));
  if (CostLabel) CostLabel->setText(std::to_string(Price()));
  UpdateCurrency();
}

void SkinSelectionBuyUnlockView::RemoveListeners(GameEntity* entity) {
  entity->RemoveAnyCurrencyListener(static_cast<IAnyCurrencyListener*>(this));
  SkinSelectionBase::RemoveListeners(entity);
}

// The flourish has to end while the rotator can still be reached, so it is completed before the
// base teardown.
void SkinSelectionBuyUnlockView::onDestroy() {
  CompleteUnlockFlourish();
  SkinSelectionBase::onDestroy();
}

// For a Buy skin the unlock order doubles as the price in coins; without the component the price
// is 0, which any balance from 0 up covers.
int SkinSelectionBuyUnlockView::Price() const {
  return linkedEntity_ && linkedEntity_->hasSkinUnlockOrder() ? linkedEntity_->skinUnlockOrder().Value : 0;
}

void SkinSelectionBuyUnlockView::RefreshView() {
  SkinSelectionBase::RefreshView();
  UpdateCurrency();
}

void SkinSelectionBuyUnlockView::UpdateCurrency() {
  if (!BuyButton || !contexts_) return;
  GameContext& game = contexts_->game();
  // Without the currency feature there is no balance, and nothing can be bought: the price
  // gives way to the tile's "not sold here".
  BuyButton->sceneObject().setActive(game.hasCurrency());
  // With a balance of 120 and a price of 150 the button is visible but disabled; at exactly 150 it
  // is enabled.
  BuyButton->setInteractable(!IsUnlocked() && game.hasCurrency() && game.currency().Value >= Price());
}

// Overrides the tint by lock state. The base Link reaches this through RefreshView, so the tint is
// right before the first event.
void SkinSelectionBuyUnlockView::UpdateUnlocked() {
  SkinSelectionBase::UpdateUnlocked();
  if (const ISkinConfig* config = SkinTilesConfig(contexts_))
    SetIconMaterial(IsUnlocked() ? config->SkinProgressUnlockedIcon() : config->SkinProgressUnlockableIcon());
}

void SkinSelectionBuyUnlockView::OnClicked() {
  SkinSelectionBase::OnClicked();
  // An unlocked skin was already selected by the base call above, so it must not go on to be paid
  // for again.
  if (!linkedEntity_ || !contexts_ || IsUnlocked()) return;
  GameContext& game = contexts_->game();
  // The tile's own button stays live when the balance is short, so the price is checked again here
  // rather than trusting BuyButton's state.
  if (!game.hasCurrency() || game.currency().Value < Price()) return;
  // The balance was compared with the price just above, so a price of 0 or more cannot take it
  // below zero.
  game.ReplaceCurrency(game.currency().Value - Price());
  linkedEntity_->isSkinUnlocked(true);
  ApplySkin();
  RunUnlockFlourish(RotatorImage);
}

// --- Instagram -------------------------------------------------------------------------------

void SkinSelectionInstagramUnlockView::OnClicked() {
  SkinSelectionBase::OnClicked();
  // While the delayed unlock is waiting, further taps are ignored, so the page is not opened twice
  // and a second unlock is not queued.
  if (!linkedEntity_ || IsUnlocked() || pendingUnlock_) return;
  // Counts the tap itself, so it is recorded even when the link below is refused.
  if (TrackingService::Instance) TrackingService::Instance->TrackInstagramSkinButton();
  const Localization* texts = Texts(contexts_);
  const std::string url = texts ? texts->Item(LinkKey) : std::string();
  // Only a web page is opened: the text resource must not be able to start other handlers.
  if (url.rfind("https://", 0) != 0) {
    SkinTilesLog().Error("The link \"" + std::string(LinkKey) + "\" is not an https address; it is not opened");
    return;
  }
  if (engine::Engine* engine = engine::Engine::current()) engine->device().openUrl(url);
  // The real clock keeps the half second independent of game time. The handle is kept because the
  // callback captures this tile, and onDestroy needs it to cancel the call.
  pendingUnlock_ = tween::defaultManager().delayedCall(
      0.5f,
      [this] {
        // The tile can be unlinked during the delay; then there is no skin left to unlock.
        if (!linkedEntity_) return;
        linkedEntity_->isSkinUnlocked(true);
        ApplySkin();
      },
      tween::Clock::Real);
}

void SkinSelectionInstagramUnlockView::onDestroy() {
  // Killed rather than completed: the callback would otherwise run on a destroyed tile.
  if (pendingUnlock_) pendingUnlock_.kill();
  SkinSelectionBase::onDestroy();
}

// --- Level -----------------------------------------------------------------------------------

void SkinSelectionLevelUnlockView::Link(Contexts& contexts, GameEntity* entity) {
  SkinSelectionBase::Link(contexts, entity);
  entity->AddAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  UpdateLevel();
}

void SkinSelectionLevelUnlockView::RemoveListeners(GameEntity* entity) {
  entity->RemoveAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  SkinSelectionBase::RemoveListeners(entity);
}

void SkinSelectionLevelUnlockView::RefreshView() {
  SkinSelectionBase::RefreshView();
  UpdateLevel();
}

// The current-level event only prompts the refresh; the first number comes from the completed
// levels and the second from the skin's unlock order. With 3 levels completed, an order of 10 and
// no localization the text is "3/10". A missing component counts as 0.
void SkinSelectionLevelUnlockView::UpdateLevel() {
  if (!_levelText || !contexts_ || !linkedEntity_) return;
  GameContext& game = contexts_->game();
  const std::string current = std::to_string(game.hasCompletedLevels() ? game.completedLevels().Value : 0);
  const std::string total =
      std::to_string(linkedEntity_->hasSkinUnlockOrder() ? linkedEntity_->skinUnlockOrder().Value : 0);
  const Localization* texts = Texts(contexts_);
  _levelText->setText(texts ? texts->SkinSelectorSkinButtonLevelLock(current, total) : current + "/" + total);
}

void SkinSelectionLevelUnlockView::UpdateUnlocked() {
  SkinSelectionBase::UpdateUnlocked();
  if (_levelText) _levelText->sceneObject().setActive(!IsUnlocked());
}

// --- Progress and Rewarded -------------------------------------------------------------------

void SkinSelectionAdUnlockBase::awake() {
  SkinSelectionBase::awake();
  if (BuyButton) BuyButton->onClick().add([this] { OnClicked(); });
}

void SkinSelectionAdUnlockBase::onDestroy() {
  CompleteUnlockFlourish();
  SkinSelectionBase::onDestroy();
}

// Unlocking changes the tint and the waiting objects as well as the lock, so the shared state is
// derived again each time.
void SkinSelectionAdUnlockBase::UpdateUnlocked() {
  SkinSelectionBase::UpdateUnlocked();
  UpdateState();
}

// Unlocked wins over unlockable, so a skin with both flags gets the unlocked look. ShowObjects
// appear only when neither flag is set, and they are updated even when there is no configuration.
void SkinSelectionAdUnlockBase::UpdateState() {
  if (const ISkinConfig* config = SkinTilesConfig(contexts_)) {
    SetIconMaterial(IsUnlocked()     ? config->SkinProgressUnlockedIcon()
                    : IsUnlockable() ? config->SkinProgressUnlockableIcon()
                                     : config->SkinProgressLockedIcon());
  }
  const bool waiting = !IsUnlockable() && !IsUnlocked();
  for (engine::SceneObject* object : ShowObjects) Show(object, waiting);
}

// The callback captures this tile, which may be destroyed while the advert plays, so Alive() goes
// along as a weak token that expires with it.
void SkinSelectionAdUnlockBase::UnlockAfterAdvert(const char* trigger) {
  ShowRewarded(Alive(), trigger, [this] { GrantSkin(RotatorImage); });
}

void SkinSelectionProgressUnlockView::Link(Contexts& contexts, GameEntity* entity) {
  SkinSelectionAdUnlockBase::Link(contexts, entity);
  entity->AddSkinUnlockableListener(static_cast<ISkinUnlockableListener*>(this));
  entity->AddSkinUnlockableRemovedListener(static_cast<ISkinUnlockableRemovedListener*>(this));
  UpdateUnlockable();
}

void SkinSelectionProgressUnlockView::RemoveListeners(GameEntity* entity) {
  entity->RemoveSkinUnlockableListener(static_cast<ISkinUnlockableListener*>(this));
  entity->RemoveSkinUnlockableRemovedListener(static_cast<ISkinUnlockableRemovedListener*>(this));
  SkinSelectionAdUnlockBase::RemoveListeners(entity);
}

void SkinSelectionProgressUnlockView::RefreshView() {
  SkinSelectionAdUnlockBase::RefreshView();
  UpdateUnlockable();
}

// Ends with UpdateState because the tint and ShowObjects depend on the unlockable flag too, and
// the base refreshes them only through UpdateUnlocked.
void SkinSelectionProgressUnlockView::UpdateUnlockable() {
  if (BuyButton) {
    BuyButton->sceneObject().setActive(IsUnlockable() && !IsUnlocked());
    BuyButton->setInteractable(IsUnlockable());
  }
  UpdateState();
}

void SkinSelectionProgressUnlockView::OnClicked() {
  SkinSelectionAdUnlockBase::OnClicked();
  // Being locked is not enough here: the skin must have been made unlockable first, whereas the
  // Rewarded tile offers its advert for any locked skin.
  if (linkedEntity_ && !IsUnlocked() && IsUnlockable()) UnlockAfterAdvert(Placement);
}

void SkinSelectionRewardedUnlockView::OnClicked() {
  SkinSelectionAdUnlockBase::OnClicked();
  if (linkedEntity_ && !IsUnlocked()) UnlockAfterAdvert(Placement);
}

// --- Time ------------------------------------------------------------------------------------

float SkinSelectionTimeUnlockView::SecondsToNextStep(DateTime now) {
  // At 250 ms past a second the wait is 0.75 s. On an exact second it is a full 1 s, so the result
  // is never 0 and Step cannot re-arm itself without a pause.
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  long long millisecond = sinceEpoch % 1000;
  // The remainder keeps the sign of a time before the epoch: -250 becomes 750, which gives 0.25 s
  // to the next second.
  if (millisecond < 0) millisecond += 1000;
  return std::clamp(static_cast<float>(1000 - millisecond) / 1000.f, 0.f, 1.f);
}

void SkinSelectionTimeUnlockView::Link(Contexts& contexts, GameEntity* entity) {
  SkinSelectionBase::Link(contexts, entity);
  // An inactive tile does not count; onEnable starts the countdown once it is shown. In the
  // reverse order, enabled before being linked, onEnable finds no entity and this line does the
  // start.
  if (sceneObject()->activeInHierarchy()) RestartCountdown();
}

void SkinSelectionTimeUnlockView::onEnable() {
  if (linkedEntity_) RestartCountdown();
}

void SkinSelectionTimeUnlockView::onDisable() {
  if (countdown_) countdown_.kill();
}

void SkinSelectionTimeUnlockView::onDestroy() {
  if (countdown_) countdown_.kill();
  SkinSelectionBase::onDestroy();
}

// Step re-arms itself, so a countdown still waiting must be killed first or two chains would run
// side by side.
void SkinSelectionTimeUnlockView::RestartCountdown() {
  if (countdown_) countdown_.kill();
  Step();
}

// Each step reads the time service anew instead of counting ticks, so a late or skipped step
// causes no drift. Waiting until the next whole second keeps the text changing with the clock.
void SkinSelectionTimeUnlockView::Step() {
  // The handle that led here is spent; clearing it makes CountingDown false on the early returns
  // below.
  countdown_ = {};
  if (!linkedEntity_ || !linkedEntity_->hasSkinUnlockTime() || !TimeService::Instance) return;
  const DateTime target = linkedEntity_->skinUnlockTime().Value;
  const DateTime now = TimeService::Instance->UtcNow();
  // Written before the end test, so the tile also shows the text for the moment the target is
  // reached or passed.
  if (_remainingTime) _remainingTime->setText(TimeService::Instance->GetReadableTimeSpan(now, target));
  if (target - now <= DateTime::duration::zero()) return;  // the last text stays
  countdown_ = tween::defaultManager().delayedCall(
      SecondsToNextStep(now), [this] { Step(); }, tween::Clock::Real);
}

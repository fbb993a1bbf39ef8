/*
 * Runs the popup in which the player opens one chest by a tap and the others through rewarded
 * adverts. The template at the end builds three pairs of ChestView (the box) and ChestContentView
 * (taps, advert button and reward), held at equal indices in two lists. Link resets the pairs and
 * draws the index of the chest with the skin; AddListeners then ties each content view to
 * OpenChest. A tap and a finished advert both arrive there through Click, and it grants the
 * reward, plays the opening and turns the remaining chests over to adverts. Continue brings up the
 * level-complete popup and ends this one.
 */
#include "meta/chests/chests_popup_view.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/ad_service_ui_button_extension.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_palette.h"
#include "frame/util/random_service.h"
#include "frame/view/view_game_context_extension.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_data.h"
#include "meta/skins/skin_service.h"
#include "meta/skins/skin_ui_parts.h"
#include "meta/skins/skin_views.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"

#include <algorithm>
#include <random>

namespace {

using UiPalette::kGold;
using UiPalette::kInk;

ecs::Logger& Log() {
  static ecs::Logger& logger = ecs::GetLogger("ChestsPopupView");
  return logger;
}

math::Quat RotationZ(float degrees) { return glm::angleAxis(glm::radians(degrees), math::Vec3(0.f, 0.f, 1.f)); }
math::Quat RotationX(float degrees) { return glm::angleAxis(glm::radians(degrees), math::Vec3(1.f, 0.f, 0.f)); }

// The first locked Chest skin in unlock order, or null.
std::shared_ptr<SkinData> FirstLockedChestSkin() {
  // A null result is a normal case, which callers take as "no skin left to win".
  auto locked = SkinService::GetLockedSkins(SkinUnlockType::Chest);
  return locked.empty() ? nullptr : locked.front();
}

}  // namespace

// --- ChestView -------------------------------------------------------------------------------

ui::RectTransform& ChestView::Body() { return *ui::rectOf(sceneObject()); }

// Puts the chest back to closed and full size and starts its endless wiggle, so it also undoes
// what Open left behind.
void ChestView::Setup() {
  // The phase comes from an unseeded source, not from the seeded streams.
  static std::mt19937 source{std::random_device{}()};
  const float phase = std::uniform_real_distribution<float>(0.f, 0.5f)(source);
  // The identity rotation, with w first as glm's constructor takes it: the lid lies shut.
  if (ChestLid) ChestLid->setLocalRotation(math::Quat(1.f, 0.f, 0.f, 0.f));
  ui::RectTransform& body = Body();
  body.setLocalScale({1.f, 1.f, 1.f});
  if (_wiggleTween) _wiggleTween.kill();
  _wiggleTween = tween::defaultManager().sequence();
  // The phase is split between the pause before and the pause after, so each loop lasts 1.3 s
  // whatever the phase: 0.5 s of pauses and 0.8 s of movement. With phase 0.2 the chest waits 0.3
  // s, wiggles, then rests 0.2 s. Equal loop lengths keep the chests' offsets from drifting.
  _wiggleTween.appendInterval(0.5f - phase)
      .append(ui::tweenLocalRotation(body, RotationZ(0.f), 0.1f))
      .append(ui::tweenLocalRotation(body, RotationZ(5.f), 0.2f))
      .append(ui::tweenLocalRotation(body, RotationZ(-5.f), 0.2f))
      .append(ui::tweenLocalRotation(body, RotationZ(5.f), 0.2f))
      .append(ui::tweenLocalRotation(body, RotationZ(0.f), 0.1f))
      .appendInterval(phase);
  _wiggleTween.setLoops(-1, tween::LoopType::Restart);
}

void ChestView::Open() {
  // The wiggle and the opening both write the body's rotation, so the wiggle has to end first.
  if (_wiggleTween) _wiggleTween.kill();
  if (_openTween) _openTween.kill();
  ui::RectTransform& body = Body();
  _openTween = tween::defaultManager().sequence();
  // The wiggle may have stopped at up to 5 degrees either way; this brings the body upright from
  // wherever it is. The whole opening takes 0.8 s: 0.2 s upright, 0.3 s punch, 0.3 s shrinking
  // away.
  _openTween.append(ui::tweenLocalRotation(body, RotationZ(0.f), 0.2f));
  _openTween.append(tween::defaultManager().punch<math::Vec3>([&body] { return body.localScale(); },
                                                              [&body](const math::Vec3& s) { body.setLocalScale(s); },
                                                              math::Vec3(0.1f, 0.1f, 0.1f), 0.3f, 10, 1.f));
  // Joined to the punch, so the lid swings up while the body bounces. It has to come before the
  // next append, or it would run with the shrinking instead.
  if (ChestLid) _openTween.join(ui::tweenLocalRotation(*ChestLid, RotationX(40.f), 0.3f));
  _openTween.append(ui::tweenLocalScale(body, {0.f, 0.f, 0.f}, 0.3f));
}

// Both tweens write to this object's transform, and the wiggle loops without end, so they must not
// outlive it.
void ChestView::onDestroy() {
  if (_wiggleTween) _wiggleTween.kill();
  if (_openTween) _openTween.kill();
}

// --- small reward views ----------------------------------------------------------------------

void CoinRewardView::SetCoins(int coins) {
  if (CoinLabel) CoinLabel->setText(std::to_string(coins));
}

void BestRewardView::SetIcon(std::shared_ptr<const ui::Sprite> icon) {
  if (Icon) Icon->setSprite(std::move(icon));
}

// --- ChestContentView ------------------------------------------------------------------------

void ChestContentView::Setup() {
  // The reward is hidden by zero scale rather than by deactivating it; Open scales it up again.
  if (Inside) Inside->setLocalScale({0.f, 0.f, 0.f});
  if (Flare) {
    Flare->sceneObject().setActive(false);
    // The flare is larger than the chest, so it must not catch the pointer in place of the tap
    // surface.
    Flare->setRaycastTarget(false);
  }
  if (SkinReward) SkinReward->SetActive(false);
  if (CoinReward) CoinReward->SetActive(false);
  if (RewardedButton) {
    RewardedButton->sceneObject().setActive(false);
    RewardedButton->setInteractable(true);
    // Clearing first leaves one handler however often Setup runs; two would start two videos for
    // one press.
    RewardedButton->onClick().clear();
    ui::Button* button = RewardedButton;
    RewardedButton->onClick().add([this, button] { TriggerRewardedOpen(button); });
  }
  // At the start a plain tap opens the chest; EnableRewarded ends that for the whole popup once
  // one chest is open.
  _isClickable = true;
  _isOpen = false;
}

void ChestContentView::AddClickListener(std::function<void()> action) { _onClick.push_back(std::move(action)); }

void ChestContentView::Click() {
  // An action may change the list while it runs: OpenChest removes this view's listeners from
  // inside this very loop. Walking a copy keeps the loop valid.
  auto actions = _onClick;
  for (auto& action : actions)
    if (action) action();
}

void ChestContentView::onPointerClick(ui::PointerEventData&) {
  // Only the tap looks at _isClickable. The advert's callback calls Click directly, which is how a
  // chest still opens after free taps have ended.
  if (_isClickable && !_onClick.empty()) Click();
}

void ChestContentView::TriggerRewardedOpen(ui::Button* button) {
  if (!button) return;
  // The callback uses this view, and a video can last longer than the view does, so alive_ is
  // passed along as a weak handle on the view's lifetime.
  AdServiceUiButtonExtension::ShowRewardedVideo(
      *button, Placement, [this] { Click(); }, nullptr, std::weak_ptr<const void>(alive_));
}

// Ends free taps and offers the advert on chests still closed. Open must already have run for the
// chest just opened, as _isOpen decides whether its button shows.
void ChestContentView::EnableRewarded() {
  if (RewardedButton) RewardedButton->sceneObject().setActive(!_isOpen);
  _isClickable = false;
}

void ChestContentView::Open() {
  // Set before the check on Inside, so that a view without that part still counts as open and gets
  // no advert button.
  _isOpen = true;
  if (!Inside) return;
  if (openSequence_) openSequence_.kill();
  openSequence_ = tween::defaultManager().sequence();
  // Everything starts at 0.2 s, when ChestView has finished righting the box. The reward grows
  // until 0.7 s and meanwhile hops: up to 80 by 0.4 s, slowing, and back to 0 by 0.6 s, speeding
  // up, like something thrown.
  openSequence_.insert(0.2f, ui::tweenLocalScale(*Inside, {1.f, 1.f, 1.f}, 0.5f));
  openSequence_.insert(0.2f, ui::tweenAnchoredPositionY(*Inside, 80.f, 0.2f).setEase(tween::Ease::OutQuad));
  openSequence_.insert(0.4f, ui::tweenAnchoredPositionY(*Inside, 0.f, 0.2f).setEase(tween::Ease::InQuad));
}

void ChestContentView::SetSkinReward(std::shared_ptr<const ui::Sprite> icon) {
  if (Flare) {
    Flare->sceneObject().setActive(true);
    // Only alpha goes to zero, keeping the flare's tint, so that the fade below starts from
    // invisible.
    Flare->setColor({Flare->color().r, Flare->color().g, Flare->color().b, 0.f});
    ui::tweenAlpha(*Flare, 1.f, 0.3f).setDelay(0.2f);
    if (_flareLoop) _flareLoop.kill();
    ui::RectTransform* flare = Flare->rectTransform();
    // The angle lives on the heap because the tween's getter and setter share it long after this
    // method has returned.
    auto angle = std::make_shared<float>(0.f);
    // One turn takes 5 s, or 72 degrees a second. As 360 degrees looks the same as 0 and the speed
    // is constant, the restart shows no jump. The loop has no end of its own; onDestroy kills it.
    _flareLoop = tween::defaultManager()
                     .to<float>([angle] { return *angle; },
                                [angle, flare](const float& a) {
                                  *angle = a;
                                  flare->setLocalRotation(RotationZ(a));
                                },
                                360.f, 5.f)
                     .setEase(tween::Ease::Linear)
                     .setLoops(-1, tween::LoopType::Restart);
  }
  if (SkinReward) {
    SkinReward->SetActive(true);
    SkinReward->SetIcon(std::move(icon));
  }
}

// Shows the amount, then reports it and pays it out. The display comes first and does not depend
// on the balance.
void ChestContentView::SetCoins(int coins) {
  if (CoinReward) {
    CoinReward->SetActive(true);
    CoinReward->SetCoins(coins);
  }
  Contexts& contexts = Contexts::sharedInstance();
  GameContext& game = contexts.game();
  if (!game.hasCurrency()) {
    Log().Error("Chest coins found no balance (the currency feature is not running); they are not added");
    return;
  }
  // Tracked before the coins are collected, so the sum is the new balance: 30 coins on a balance
  // of 100 report 130. After the payout, the same sum could count the coins twice.
  if (TrackingService::Instance)
    TrackingService::Instance->TrackCurrencyReceived("chest", coins, coins + game.currency().Value);
  const math::Vec2 at = ui::rectOf(sceneObject())->screenPosition();
  GameContextCurrencyExtensions::CollectCurrencyAt(game, at, coins);
}

void ChestContentView::onDestroy() {
  if (_flareLoop) _flareLoop.kill();
  if (openSequence_) openSequence_.kill();
}

// --- ChestsPopupView -------------------------------------------------------------------------

void ChestsPopupView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiPopup::Link(contexts, entity);
  // The two lists are walked by one index but may differ in length, hence the separate bound for
  // the second.
  for (std::size_t i = 0; i < Chests.size(); ++i) {
    if (Chests[i]) Chests[i]->Setup();
    if (i < ChestUiViews.size() && ChestUiViews[i]) ChestUiViews[i]->Setup();
  }
  SetBestReward();
  const Localization* texts = contexts.app().hasLocalization() ? contexts.app().localization().value.get() : nullptr;
  // Without a localization the labels keep the text from the template, which is the key itself.
  for (auto& [label, key] : TextLabels)
    if (label && texts) label->setText(texts->Item(key));
  // Continue starts both disabled and transparent, since a chest has to be opened first. OpenChest
  // reverses this and fades out the info line.
  if (ContinueButton) ContinueButton->setInteractable(false);
  if (ContinueButtonCanvasGroup) ContinueButtonCanvasGroup->setAlpha(0.f);
  if (InfoLabelCanvasGroup) InfoLabelCanvasGroup->setAlpha(1.f);
}

// Fixes at link time which chest holds the skin, before any tap. With no locked skin, or no
// chests, the index stays empty and every chest pays coins.
void ChestsPopupView::SetBestReward() {
  std::shared_ptr<SkinData> best = FirstLockedChestSkin();
  if (BestReward) BestReward->SetActive(best != nullptr);
  if (!best || Chests.empty()) {
    _bestRewardIdx.reset();
    _bestRewardIcon.reset();
    return;
  }
  _bestRewardIcon = best->Icon;
  if (BestReward) BestReward->SetIcon(_bestRewardIcon);
  RandomService* random = RandomService::View.get();
  // Drawn from the View random service, while the coin amounts come from the Game one. With no
  // service the first chest is the best.
  _bestRewardIdx = random ? random->Int(static_cast<int>(Chests.size())) : 0;
}

void ChestsPopupView::AddListeners() {
  // Makes a repeated call harmless: a second listener on a chest would run OpenChest twice for one
  // tap.
  RemoveListeners();
  for (std::size_t i = 0; i < ChestUiViews.size(); ++i) {
    if (!ChestUiViews[i]) continue;
    // Each listener captures its own copy of the index, so it keeps pointing at its chest after
    // the loop has moved on.
    const int idx = static_cast<int>(i);
    ChestUiViews[i]->AddClickListener([this, idx] { OpenChest(idx); });
  }
  if (ContinueButton) {
    ui::Button* button = ContinueButton;
    continueClick_ = ContinueButton->onClick().add([this, button] { Continue(button); });
  }
}

void ChestsPopupView::RemoveListeners() {
  for (ChestContentView* content : ChestUiViews)
    if (content) content->RemoveAllListeners();
  // Takes off only the handler added here, by its handle, and leaves others on the button; 0
  // stands for "none added".
  if (ContinueButton && continueClick_ != 0) ContinueButton->onClick().remove(continueClick_);
  continueClick_ = 0;
}

void ChestsPopupView::OpenChest(int idx) {
  // The index must fit both lists, since both are read by it below.
  if (idx < 0 || idx >= static_cast<int>(Chests.size()) || idx >= static_cast<int>(ChestUiViews.size())) return;
  // The disabled Continue button doubles as the mark that no chest is open yet, so the two fades
  // run for the first chest only.
  if (ContinueButton && !ContinueButton->interactable()) {
    if (ContinueButtonCanvasGroup) ui::tweenAlpha(*ContinueButtonCanvasGroup, 1.f, 0.3f);
    if (InfoLabelCanvasGroup) ui::tweenAlpha(*InfoLabelCanvasGroup, 0.f, 0.3f);
    ContinueButton->setInteractable(true);
  }
  ChestContentView* content = ChestUiViews[static_cast<std::size_t>(idx)];
  if (Chests[static_cast<std::size_t>(idx)]) Chests[static_cast<std::size_t>(idx)]->Open();
  bool grantedSkin = false;
  if (_bestRewardIdx && *_bestRewardIdx == idx) {
    // The skin may have been unlocked elsewhere while the popup was open; then the best
    // chest gives coins like the others rather than nothing.
    if (std::shared_ptr<SkinData> skin = FirstLockedChestSkin()) {
      if (content) content->SetSkinReward(_bestRewardIcon);
      GameContext& game = contexts_->game();
      if (GameEntity* entity = ContextsExtensions::GetEntityWithSkinId(game, skin->Id)) {
        // The skin is marked as seen together with being unlocked, as this popup has just shown
        // it.
        entity->isSkinUnlocked(true);
        entity->isSkinSeen(true);
        // The entity's own type wins over the one in the skin data. It picks which selection to
        // replace, so the new skin is put on at once, and only where a selection for that type
        // exists.
        const std::string type = entity->hasSkinType() ? entity->skinType().Value : skin->Type();
        if (GameEntity* selection = ContextsExtensions::GetEntityWithSkinSelected(game, type))
          selection->ReplaceSkinSelected(type, skin->Id);
      }
      grantedSkin = true;
    }
  }
  if (!grantedSkin && content) {
    const ISkinConfig* config =
        contexts_->config().hasSkinConfig() ? contexts_->config().skinConfig().value.get() : nullptr;
    const int min = config ? config->ChestMinCurrency() : 0;
    const int max = config ? config->ChestMaxCurrency() : 0;
    RandomService* random = RandomService::Game.get();
    // A range is drawn only if max lies above min; with both at 50 the chest pays 50. Without a
    // random service it pays min, and without a config 0.
    content->SetCoins(random && max > min ? random->Int(min, max) : min);
  }
  if (content) {
    // Open has to come before the EnableRewarded loop below, or this chest would get an advert
    // button too.
    content->Open();
    // From here a further Click finds no action, so one chest cannot pay twice.
    content->RemoveAllListeners();
  }
  for (ChestContentView* view : ChestUiViews)
    if (view) view->EnableRewarded();
}

void ChestsPopupView::Continue(ui::Button*) {
  if (!contexts_) return;
  AppContext& app = contexts_->app();
  AppEntity* active = app.activeGameEntity();
  // The popup's name is the active game's name, a space and the suffix: GameName "Abc" gives "Abc
  // LevelCompletePopup".
  const std::string game = active && active->hasGame() ? active->game().GameName : std::string();
  ViewGameContextExtension::CreateGamePopup(contexts_->game(), game + " LevelCompletePopup", true);
  // Closing means flagging the entity as destroyed, and only while it is still enabled, as it may
  // already have gone by another way.
  if (linkedEntity_ && linkedEntity_->isEnabled()) linkedEntity_->isDestroyed(true);
}

// --- template --------------------------------------------------------------------------------

namespace {

using namespace SkinUiParts;

constexpr math::Color kWood{0.62f, 0.38f, 0.2f, 1.f};
constexpr math::Color kWoodDark{0.48f, 0.28f, 0.14f, 1.f};

// Builds one chest at x and adds its two views to the popup's lists. Both are pushed in the same
// call, which keeps their indices paired. The advert label goes back to the caller for
// translation.
void BuildChest(engine::SceneObject& panel, float x, ChestsPopupView& popup, std::vector<ui::Label*>& adLabels) {
  // The chest: body with a gold band and a lid hinged at its back edge.
  ui::RectTransform& chest = Child(panel, "Chest", {0.5f, 0.5f}, {x, -40.f}, {240.f, 200.f});
  Picture(chest, "UI/RoundedRect", kWood, true);
  ui::RectTransform& band = Child(chest.sceneObject(), "Band", {0.5f, 0.5f}, {0.f, 10.f}, {240.f, 30.f});
  Picture(band, "UI/White", kGold);
  ui::RectTransform& lid = Child(chest.sceneObject(), "Lid", {0.5f, 1.f}, {0.f, 0.f}, {260.f, 90.f});
  // Anchored to the chest's top edge with the pivot on its own bottom edge, the lid turns about
  // the line where they meet. As a child of the chest it also wiggles and shrinks with it.
  lid.setPivot({0.5f, 0.f});
  Picture(lid, "UI/RoundedRect", kWoodDark, true);
  ui::RectTransform& lock = Child(chest.sceneObject(), "Lock", {0.5f, 0.5f}, {0.f, 10.f}, {54.f, 64.f});
  Picture(lock, "UI/RoundedRect", kGold, true);
  auto& view = chest.sceneObject().addComponent<ChestView>();
  view.ChestLid = &lid;
  popup.Chests.push_back(&view);

  // The content over it: what the chest held, and the advert button below.
  ui::RectTransform& content = Child(panel, "ChestContent", {0.5f, 0.5f}, {x, -40.f}, {280.f, 420.f});
  // Fully transparent but a raycast target: this is the surface that receives the taps for
  // onPointerClick.
  Picture(content, "UI/White", {1.f, 1.f, 1.f, 0.f}).setRaycastTarget(true);
  // Built before Inside, so the flare lies behind the reward.
  ui::RectTransform& flare = Child(content.sceneObject(), "Flare", {0.5f, 0.5f}, {0.f, 20.f}, {300.f, 300.f});
  auto& flareImage = Picture(flare, "FX/SoftDot", {1.f, 0.92f, 0.55f, 1.f});
  ui::RectTransform& inside = Child(content.sceneObject(), "Inside", {0.5f, 0.5f}, {0.f, 0.f}, {240.f, 240.f});
  auto& skin = SkinRewardView::Build(inside.sceneObject());
  ui::RectTransform& coins = Child(inside.sceneObject(), "CoinReward", {0.5f, 0.5f}, {0.f, 0.f}, {240.f, 120.f});
  ui::RectTransform& coin = Child(coins.sceneObject(), "Coin", {0.5f, 0.5f}, {-60.f, 0.f}, {90.f, 90.f});
  Picture(coin, "UI/Circle", kGold);
  ui::RectTransform& amount = Child(coins.sceneObject(), "CoinLabel", {0.5f, 0.5f}, {50.f, 0.f}, {140.f, 100.f});
  auto& coinView = coins.sceneObject().addComponent<CoinRewardView>();
  coinView.CoinLabel = &Text(amount, 64.f, kInk);
  ui::Label* adLabel = nullptr;
  // Centred 260 below the content's middle, which has a half height of 210, so the button sits at
  // the lower edge, almost wholly outside the tap surface.
  ui::Button& rewarded = PillButton(content.sceneObject(), "RewardedButton", {0.5f, 0.5f}, {0.f, -260.f},
                                    {270.f, 110.f}, {0.6f, 0.42f, 0.93f, 1.f}, &adLabel, 32.f);
  adLabels.push_back(adLabel);
  auto& contentView = content.sceneObject().addComponent<ChestContentView>();
  contentView.Flare = &flareImage;
  contentView.SkinReward = &skin;
  contentView.CoinReward = &coinView;
  contentView.RewardedButton = &rewarded;
  contentView.Inside = &inside;
  popup.ChestUiViews.push_back(&contentView);
}

}  // namespace

void RegisterChestsPopupTemplate(engine::Resources& resources) {
  resources.registerTemplate(ChestsPopupView::TemplateName, [](engine::SceneObject& root) {
    UiBuild::PopupRoot(root);
    // The dimming layer is a raycast target, so taps beside the panel stop here and do not reach
    // what lies beneath.
    Picture(ui::requireRect(root), "UI/White", {0.05f, 0.06f, 0.12f, 0.6f}).setRaycastTarget(true);

    ui::RectTransform& panel = Child(root, "Panel", {0.5f, 0.5f}, {0.f, 0.f}, {1000.f, 1300.f});
    Picture(panel, "UI/RoundedRect", math::Color::white(), true);
    ui::RectTransform& best = Child(panel.sceneObject(), "BestReward", {0.5f, 1.f}, {0.f, -200.f}, {600.f, 260.f});
    ui::RectTransform& bestIcon = Child(best.sceneObject(), "Icon", {0.5f, 0.5f}, {0.f, 30.f}, {170.f, 170.f});
    auto& bestImage = Picture(bestIcon, "UI/White", math::Color::white());
    bestImage.setPreserveAspect(true);
    ui::RectTransform& bestText = Child(best.sceneObject(), "Label", {0.5f, 0.f}, {0.f, 10.f}, {600.f, 70.f});
    ui::Label& bestLabel = Text(bestText, 52.f, kInk, "Chests.BestReward");
    auto& bestView = best.sceneObject().addComponent<BestRewardView>();
    bestView.Icon = &bestImage;

    // Must exist before the chests are built, because BuildChest pushes into its lists.
    auto& view = root.addComponent<ChestsPopupView>();
    std::vector<ui::Label*> adLabels;
    // Each content area is 280 wide, so at a spacing of 310 there is a gap of 30, and the row
    // spans -450 to 450 inside a panel reaching from -500 to 500.
    for (float x : {-310.f, 0.f, 310.f}) BuildChest(panel.sceneObject(), x, view, adLabels);

    ui::RectTransform& info = Child(panel.sceneObject(), "InfoLabel", {0.5f, 0.f}, {0.f, 220.f}, {900.f, 100.f});
    ui::Label& infoLabel = Text(info, 52.f, kInk, "Chests.InfoLabel");
    // Both lines of text keep to one line, shrinking for a long translation.
    for (ui::Label* label : {&bestLabel, &infoLabel}) {
      label->setAutoSize(true);
      label->setFontSizeMax(52.f);
      label->setFontSizeMin(26.f);
      label->setWordWrap(false);
    }
    auto& infoGroup = info.sceneObject().addComponent<ui::CanvasGroup>();
    ui::Label* continueLabel = nullptr;
    ui::RectTransform& holder = Child(panel.sceneObject(), "Continue", {0.5f, 0.f}, {0.f, 120.f}, {480.f, 140.f});
    // The group sits on a holder around the button, so one alpha fades the button and its label
    // together. Alpha is only the look; whether it can be pressed is set on the button itself.
    auto& continueGroup = holder.sceneObject().addComponent<ui::CanvasGroup>();
    ui::Button& continueButton = PillButton(holder.sceneObject(), "ContinueButton", {0.5f, 0.5f}, {0.f, 0.f},
                                            {480.f, 140.f}, {0.2f, 0.72f, 0.38f, 1.f}, &continueLabel, 52.f);
    continueLabel->setText("Chests.ContinueLabel");
    view.BestReward = &bestView;
    view.InfoLabelCanvasGroup = &infoGroup;
    view.ContinueButtonCanvasGroup = &continueGroup;
    view.ContinueButton = &continueButton;
    // Pairs each label with its key for Link to translate. A label left out of this list would go
    // on showing its key.
    view.TextLabels = {
        {&bestLabel, "Chests.BestReward"}, {&infoLabel, "Chests.InfoLabel"}, {continueLabel, "Chests.ContinueLabel"}};
    for (ui::Label* label : adLabels) view.TextLabels.emplace_back(label, "Chests.OpenWithAdLabel");
  });
}

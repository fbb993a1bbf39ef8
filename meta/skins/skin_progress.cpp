/*
 * Runs the progress-skin popup: it picks a skin to work towards, raises a stored percentage and,
 * at 100, offers the skin in return for a rewarded advert. Setup must come before Show: it fixes
 * the skin and both ends of the bar and stores the new value, while Show only plays the change. A
 * full bar leads to OnFull, after which GetSkin or LoseSkin settles the offer. The percentage and
 * the current and previous skin ids live in the Game context, so the next popup carries on from
 * them. Drawing goes through the Look callbacks, each of which may be unset.
 */
#include "meta/skins/skin_progress.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/ad_service.h"
#include "frame/localization/localization.h"
#include "frame/util/random_service.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_data.h"
#include "meta/skins/skin_service.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

namespace {

// Calling an empty std::function would throw, and the callbacks passed here are optional.
void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

SkinProgressController::SkinProgressController(Contexts& contexts, Look look, RewardedVideo rewardedVideo,
                                               PickIndex pick)
    : contexts_(contexts), look_(std::move(look)), rewardedVideo_(std::move(rewardedVideo)), pick_(std::move(pick)) {
  if (!rewardedVideo_) {
    // The facade is looked up at each request, so it may be installed after this controller is
    // built. Without one the request fails at once through onFailed.
    rewardedVideo_ = [](const std::string& trigger, std::function<void(bool)> onResult,
                        std::function<void()> onFailed) {
      if (AdService::Instance)
        return AdService::Instance->ShowRewardedVideo(trigger, std::move(onResult), std::move(onFailed));
      if (onFailed) onFailed();
    };
  }
  if (!pick_) {
    pick_ = [](int count) {
      engine::Engine* engine = engine::Engine::current();
      return engine ? engine->random().range(0, count) : 0;
    };
  }
}

// Candidates in order of preference: the skin already in progress, the first locked progress skin
// not yet marked unlockable, a picked one among all locked progress skins, and last the previous
// skin again. The result is empty when there is none of these.
std::string SkinProgressController::ChooseSkin(Contexts& contexts, const PickIndex& pick) {
  GameContext& game = contexts.game();
  if (game.hasSkinProgressCurrentSkin() && !game.skinProgressCurrentSkin().Value.empty())
    return game.skinProgressCurrentSkin().Value;
  auto a = SkinService::GetLockedSkins(SkinUnlockType::Progress);
  // GetSkin and LoseSkin mark a skin unlockable once its bar has been full, so `b` holds the skins
  // still to be earned and `a` also those earned but not claimed.
  auto b = SkinService::GetLockedSkins(SkinUnlockType::Progress, [](GameEntity* e) { return !e->isSkinUnlockable(); });
  std::string previous;
  if (game.hasSkinProgressPreviousSkin()) {
    previous = game.skinProgressPreviousSkin().Value;
    GameEntity* e = ContextsExtensions::GetEntityWithSkinId(game, previous);
    if (e && e->hasSkinData()) {
      // The predicate is true for the previous skin itself, which remove_if then drops from both
      // lists, so a skin is not offered twice running while another candidate remains.
      const auto notPrevious = [&](const std::shared_ptr<SkinData>& s) { return s->Id == previous; };
      a.erase(std::remove_if(a.begin(), a.end(), notPrevious), a.end());
      b.erase(std::remove_if(b.begin(), b.end(), notPrevious), b.end());
    }
  }
  if (!b.empty()) return b.front()->Id;
  if (!a.empty()) {
    // The picked index is forced into the list: with 3 candidates a pick of 5 takes index 2, and a
    // negative one takes index 0.
    const int i = std::clamp(pick ? pick(static_cast<int>(a.size())) : 0, 0, static_cast<int>(a.size()) - 1);
    return a[static_cast<std::size_t>(i)]->Id;
  }
  return previous;
}

void SkinProgressController::Setup() {
  GameContext& game = contexts_.game();
  // Cleared first, so that after the early return below Show completes at once and GetSkin and
  // LoseSkin do nothing.
  currentSkin_.reset();
  const std::string id = ChooseSkin(contexts_, pick_);
  GameEntity* skin = id.empty() ? nullptr : ContextsExtensions::GetEntityWithSkinId(game, id);
  if (!id.empty()) game.ReplaceSkinProgressCurrentSkin(id);
  if (!skin || !skin->hasSkinData() || !skin->skinData().Value) {
    // No candidate, or a chosen id that names no skin: nothing to show, and the view of a
    // pooled popup must not keep the numbers of its previous use.
    if (look_.setVisible) look_.setVisible(false);
    return;
  }
  currentSkin_ = skin->skinData().Value;
  if (look_.setVisible) look_.setVisible(true);
  ConfigContext& config = contexts_.config();
  const std::shared_ptr<ISkinConfig> settings = config.hasSkinConfig() ? config.skinConfig().value : nullptr;
  if (look_.setIcon)
    look_.setIcon(currentSkin_->ProgressIconOverride ? currentSkin_->ProgressIconOverride
                  : look_.iconPixels                 ? currentSkin_->IconAt(look_.iconPixels())
                                                     : currentSkin_->Icon,
                  settings ? settings->SkinProgressLockedIcon() : nullptr);
  if (look_.stopBar) look_.stopBar(false);
  // Both a percentage, whatever the stored value and the configured range say.
  oldProgress_ = std::clamp(game.hasSkinProgress() ? game.skinProgress().Value : 0, 0, 100);
  // MinProgress is the fallback gain when there is no random service or when the range is
  // inverted; without settings the bar does not move.
  int gain = settings ? settings->MinProgress() : 0;
  if (settings && RandomService::Game && settings->MinProgress() <= settings->MaxProgress())
    gain = RandomService::Game->Int(settings->MinProgress(), settings->MaxProgress());
  // The gain is limited before it is added, so a negative one counts as 0 and the bar never runs
  // backwards. A stored 85 with a gain of 30 makes 115, which is cut to 100.
  newProgress_ = std::clamp(oldProgress_ + std::clamp(gain, 0, 100), 0, 100);
  // Stored before the animation starts, so closing the popup early does not lose the gain.
  game.ReplaceSkinProgress(newProgress_);
}

void SkinProgressController::Show(float delay, std::function<void()> onComplete) {
  onComplete_ = std::move(onComplete);
  if (!currentSkin_) {
    Call(onComplete_);
    return;
  }
  Call(look_.resetLook);
  if (look_.stopBar) look_.stopBar(true);
  if (look_.showProgress) look_.showProgress(oldProgress_);
  // This callback and the next one hold `this`, so the controller has to outlive the bar
  // animation.
  const auto update = [this](float value) {
    // Rounded to the nearest whole number: 99.4 still shows 99, while 99.6 already shows 100.
    if (look_.showProgress) look_.showProgress(static_cast<int>(std::lround(value)));
  };
  const auto done = [this] {
    // Below 100 the popup is finished here. At 100 onComplete_ is held back until the player has
    // taken or refused the skin.
    if (newProgress_ != 100) {
      Call(onComplete_);
      return;
    }
    OnFull();
  };
  // Without an animator the end step runs inside this call, so onComplete may fire before Show
  // returns.
  if (look_.animateBar)
    look_.animateBar(oldProgress_, newProgress_, delay, update, done);
  else
    done();
}

void SkinProgressController::OnFull() {
  GameContext& game = contexts_.game();
  ConfigContext& config = contexts_.config();
  const std::shared_ptr<ISkinConfig> settings = config.hasSkinConfig() ? config.skinConfig().value : nullptr;
  Call(look_.playFull);
  // ProgressIconOverride is left out on purpose of the reveal: a full bar shows the skin's own
  // icon even if Setup drew the override.
  if (look_.setIcon)
    look_.setIcon(look_.iconPixels ? currentSkin_->IconAt(look_.iconPixels()) : currentSkin_->Icon,
                  settings ? settings->SkinProgressUnlockedIcon() : nullptr);
  if (look_.setButtonsInteractable) look_.setButtonsInteractable(true);
  if (look_.showChoice) {
    const Localization* texts = Texts();
    // Without a localization the text key itself is shown.
    look_.showChoice(texts ? texts->SkinProgressGetSkinButton(texts->Item(currentSkin_->LocalizedName))
                           : std::string("SkinProgress.GetSkinButton"));
  }
  // Recorded as the previous skin so that the next ChooseSkin passes it over. currentSkin_ stays
  // set, because GetSkin and LoseSkin still need it.
  game.ReplaceSkinProgressPreviousSkin(currentSkin_->Id);
  if (game.hasSkinProgressCurrentSkin()) game.RemoveSkinProgressCurrentSkin();
}

const Localization* SkinProgressController::Texts() const {
  AppContext& app = contexts_.app();
  return app.hasLocalization() ? app.localization().value.get() : nullptr;
}

void SkinProgressController::GetSkin() {
  if (!currentSkin_) return;
  if (look_.setButtonsInteractable) look_.setButtonsInteractable(false);
  GameContext& game = contexts_.game();
  // The reward callback keeps this copy, so a Setup that changes currentSkin_ while the advert
  // plays cannot redirect the reward to another skin.
  const std::shared_ptr<SkinData> skin = currentSkin_;
  // The earned skin stays claimable from its tile until the advert has paid out: a failed or
  // interrupted advert (or leaving the app meanwhile) never loses it.
  if (GameEntity* e = ContextsExtensions::GetEntityWithSkinId(game, skin->Id)) e->isSkinUnlockable(true);
  // ChooseSkin treats an empty id as no skin in progress, so the next Setup chooses anew and
  // starts from 0.
  game.ReplaceSkinProgressCurrentSkin("");
  game.ReplaceSkinProgress(0);
  rewardedVideo_(
      RewardedTrigger,
      [this, skin](bool earned) {
        // An advert closed without a reward leaves the offer open: the buttons work again and
        // onComplete_ is not called, so the player can retry or refuse.
        if (!earned) {
          if (look_.setButtonsInteractable) look_.setButtonsInteractable(true);
          return;
        }
        GameContext& g = contexts_.game();
        // Looked up again by id, because the entity found before the advert may no longer exist
        // when it ends.
        if (GameEntity* e = ContextsExtensions::GetEntityWithSkinId(g, skin->Id)) {
          e->isSkinUnlockable(false);
          e->isSkinUnlocked(true);
          // The new skin is put on at once, provided its type already has a selection entity.
          if (GameEntity* selection = ContextsExtensions::GetEntityWithSkinSelected(g, e->skinType().Value))
            selection->ReplaceSkinSelected(e->skinType().Value, skin->Id);
        }
        // hideChoice takes over the duty of calling onComplete_; it is called directly only when
        // there is nothing to hide.
        if (look_.hideChoice)
          look_.hideChoice(onComplete_);
        else
          Call(onComplete_);
        if (look_.showUnlocked)
          look_.showUnlocked(Texts() ? Texts()->SkinProgressUnlockedLabel()
                                     : std::string(Localization::KeySkinProgressUnlockedLabel));
      },
      [this] {
        if (look_.setButtonsInteractable) look_.setButtonsInteractable(true);
      });
}

void SkinProgressController::LoseSkin() {
  if (!currentSkin_) return;
  if (look_.setButtonsInteractable) look_.setButtonsInteractable(false);
  if (look_.showLost)
    look_.showLost(Texts() ? Texts()->SkinProgressLostLabel() : std::string(Localization::KeySkinProgressLostLabel));
  if (look_.hideChoice)
    look_.hideChoice(onComplete_);
  else
    Call(onComplete_);
  GameContext& game = contexts_.game();
  // A refused skin is not gone: it becomes claimable, and ChooseSkin then ranks it behind the
  // skins still to be earned.
  if (GameEntity* e = ContextsExtensions::GetEntityWithSkinId(game, currentSkin_->Id)) e->isSkinUnlockable(true);
  game.ReplaceSkinProgressCurrentSkin("");
  game.ReplaceSkinProgress(0);
}

// Leaves the stored progress and the current skin as they are, and does not itself call
// onComplete_.
void SkinProgressController::Stop() {
  if (look_.stopBar) look_.stopBar(false);
}

#include "meta/skins/skin_ads.h"

#include "frame/facades/ad_service.h"
#include "platform/ui/button.h"

void ShowRewardedFromButton(ui::Button* button, std::weak_ptr<void> alive, const std::string& trigger,
                            std::function<void()> onReward) {
  if (button) button->setInteractable(false);
  const auto release = [button, alive] {
    if (button && !alive.expired()) button->setInteractable(true);
  };
  if (!AdService::Instance) {
    release();
    return;
  }
  AdService::Instance->ShowRewardedVideo(
      trigger,
      [release, alive, onReward = std::move(onReward)](bool earned) {
        release();
        if (earned && onReward && !alive.expired()) onReward();
      },
      release);
}

void ShowRewarded(std::weak_ptr<void> alive, const std::string& trigger, std::function<void()> onReward) {
  ShowRewardedFromButton(nullptr, std::move(alive), trigger, std::move(onReward));
}

/*
 * Hands the request to the advert facade with an empty failure callback, and tests the asker's
 * token only when the result arrives.
 */
#include "meta/skins/skin_ads.h"

#include "frame/facades/ad_service.h"

void ShowRewarded(std::weak_ptr<void> alive, const std::string& trigger, std::function<void()> onReward) {
  if (!AdService::Instance) return;
  AdService::Instance->ShowRewardedVideo(
      trigger,
      [alive, onReward = std::move(onReward)](bool earned) {
        if (earned && onReward && !alive.expired()) onReward();
      },
      [] {});
}

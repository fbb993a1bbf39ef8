#pragma once
// Adverts started from a UI button: the button is not interactable from the request until
// the answer, so a second tap cannot ask again.
//
// Button is any button type with the read-write property IsInteractable (the UI kit's
// UiButtonBase). The caller keeps the button alive until the answer, as a screen or popup
// does while the loading overlay covers it.
#include "frame/facades/ad_service.h"

#include <functional>
#include <string>

struct AdServiceUiButtonExtension {
  AdServiceUiButtonExtension() = delete;

  // IsInteractable false, then an interstitial; when it completes, IsInteractable true and
  // then onComplete, when given.
  template <class Button>
  static void ShowInterstitial(AdService& service, Button& button, const std::string& trigger,
                               std::function<void()> onComplete) {
    button.IsInteractable(false);
    service.ShowInterstitial(trigger, [&button, onComplete = std::move(onComplete)] {
      button.IsInteractable(true);
      if (onComplete) onComplete();
    });
  }

  // IsInteractable false until the answer. A closed video makes the button interactable and
  // runs onReward only when the reward was earned; a failure makes it interactable and runs
  // onRewardedVideoFailed, when given.
  template <class Button>
  static void ShowRewardedVideo(AdService& service, Button& button, const std::string& trigger,
                                std::function<void()> onReward, std::function<void()> onRewardedVideoFailed) {
    button.IsInteractable(false);
    service.ShowRewardedVideo(
        trigger,
        [&button, onReward = std::move(onReward)](bool earned) {
          button.IsInteractable(true);
          if (earned && onReward) onReward();
        },
        [&button, onRewardedVideoFailed = std::move(onRewardedVideoFailed)] {
          button.IsInteractable(true);
          if (onRewardedVideoFailed) onRewardedVideoFailed();
        });
  }

  // The same on the facade of the run; without one, the request completes (or fails) at once.
  template <class Button>
  static void ShowInterstitial(Button& button, const std::string& trigger, std::function<void()> onComplete) {
    if (AdService::Instance) return ShowInterstitial(*AdService::Instance, button, trigger, std::move(onComplete));
    if (onComplete) onComplete();
  }
  template <class Button>
  static void ShowRewardedVideo(Button& button, const std::string& trigger, std::function<void()> onReward,
                                std::function<void()> onRewardedVideoFailed) {
    if (AdService::Instance)
      return ShowRewardedVideo(*AdService::Instance, button, trigger, std::move(onReward),
                               std::move(onRewardedVideoFailed));
    if (onRewardedVideoFailed) onRewardedVideoFailed();
  }
};

#pragma once
// Adverts started from a UI button: the button is not interactable from the request until
// the answer, so a second tap cannot ask again.
//
// Button is any button with an interactable state: the UI kit's buttons (UiButtonBase and the
// other pressables, whose IsInteractable is a field), the engine's ui::Button
// (setInteractable) or a type with an IsInteractable(bool) setter. The caller keeps the button
// alive until the answer, as a screen or popup does while the loading overlay covers it, or
// passes an `alive` token: once it has expired the answer leaves the button alone and runs no
// continuation.
#include "frame/facades/ad_service.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct AdServiceUiButtonExtension {
  AdServiceUiButtonExtension() = delete;

  template <class Button>
  static void SetInteractable(Button& button, bool interactable) {
    if constexpr (requires { button.IsInteractable(interactable); })
      button.IsInteractable(interactable);
    else if constexpr (requires { button.setInteractable(interactable); })
      button.setInteractable(interactable);
    else
      button.IsInteractable = interactable;
  }

  // IsInteractable false, then an interstitial; when it completes, IsInteractable true and
  // then onComplete, when given.
  template <class Button>
  static void ShowInterstitial(AdService& service, Button& button, const std::string& trigger,
                               std::function<void()> onComplete) {
    SetInteractable(button, false);
    service.ShowInterstitial(trigger, [&button, onComplete = std::move(onComplete)] {
      SetInteractable(button, true);
      if (onComplete) onComplete();
    });
  }

  // IsInteractable false until the answer. A closed video makes the button interactable and
  // runs onReward only when the reward was earned; a failure makes it interactable and runs
  // onRewardedVideoFailed, when given.
  template <class Button>
  static void ShowRewardedVideo(AdService& service, Button& button, const std::string& trigger,
                                std::function<void()> onReward, std::function<void()> onRewardedVideoFailed,
                                std::optional<std::weak_ptr<const void>> alive = std::nullopt) {
    SetInteractable(button, false);
    // Without a token the caller vouches for the button; with one, the answer checks it.
    const auto live = [alive] { return !alive || !alive->expired(); };
    service.ShowRewardedVideo(
        trigger,
        [&button, live, onReward = std::move(onReward)](bool earned) {
          if (!live()) return;
          SetInteractable(button, true);
          if (earned && onReward) onReward();
        },
        [&button, live, onRewardedVideoFailed = std::move(onRewardedVideoFailed)] {
          if (!live()) return;
          SetInteractable(button, true);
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
                                std::function<void()> onRewardedVideoFailed,
                                std::optional<std::weak_ptr<const void>> alive = std::nullopt) {
    if (AdService::Instance)
      return ShowRewardedVideo(*AdService::Instance, button, trigger, std::move(onReward),
                               std::move(onRewardedVideoFailed), std::move(alive));
    if (onRewardedVideoFailed) onRewardedVideoFailed();
  }
};

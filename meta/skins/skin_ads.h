#pragma once
// A rewarded advert asked for by a button of the skin views: the button is not interactable
// until the answer; onReward runs only for an earned reward. The answer is dropped when the
// view that asked (its `alive` token) has gone meanwhile. Without an advert facade the
// request fails at once.
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
}

void ShowRewardedFromButton(ui::Button* button, std::weak_ptr<void> alive, const std::string& trigger,
                            std::function<void()> onReward);
// The same without a button to block (the progress and rewarded tiles keep theirs enabled).
void ShowRewarded(std::weak_ptr<void> alive, const std::string& trigger, std::function<void()> onReward);

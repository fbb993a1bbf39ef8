#pragma once
// A rewarded advert asked for by a skin tile that keeps its button enabled (the progress and
// rewarded tiles; buttons that wait for the answer use AdServiceUiButtonExtension): onReward
// runs only for an earned reward, and is dropped when the view that asked (its `alive` token)
// has gone meanwhile. Without an advert facade the request fails at once.
#include <functional>
#include <memory>
#include <string>

void ShowRewarded(std::weak_ptr<void> alive, const std::string& trigger, std::function<void()> onReward);

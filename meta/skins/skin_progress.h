#pragma once
// The progress skin's rules, apart from its look: which locked Progress skin is being filled,
// the gain committed after a won level, the bar from the old to the new percentage, and the
// choice at 100 (get the skin with a rewarded advert, or lose it to the skin screen).
//
// SkinProgressView drives it and supplies the look; tests supply a recording look. Main
// thread only.
#include <functional>
#include <memory>
#include <string>

class Contexts;
class Localization;
class SkinData;
struct SkinIconMaterial;
namespace ui {
struct Sprite;
}

class SkinProgressController {
 public:
  static constexpr const char* RewardedTrigger = "get_extra_skin";
  static constexpr float BarDuration = 1.5f;

  // What the controller asks of its look; every member may be empty.
  struct Look {
    std::function<void(bool visible)> setVisible;
    std::function<void(const std::shared_ptr<const ui::Sprite>&, const std::shared_ptr<const SkinIconMaterial>&)>
        setIcon;
    // The pixels per side the icon covers, for a sharp icon; unset: the skin's own icon.
    std::function<int()> iconPixels;
    // The bar, choice and flare at their starting state (choice hidden at opacity 0).
    std::function<void()> resetLook;
    // The label and the fill for a percentage.
    std::function<void(int progress)> showProgress;
    // Runs the bar from `from` to `to` over BarDuration after `delay`, calling `update` with
    // each value and `done` at the end; `stop` ends a running bar (completing it or not).
    std::function<void(int from, int to, float delay, std::function<void(float)> update, std::function<void()> done)>
        animateBar;
    std::function<void(bool complete)> stopBar;
    std::function<void()> playFull;                                     // the SkinFull sound
    std::function<void(const std::string& getButtonLabel)> showChoice;  // fades the choice in
    std::function<void(bool interactable)> setButtonsInteractable;
    std::function<void(std::function<void()> hidden)> hideChoice;  // fades the choice out
    std::function<void(const std::string& label)> showUnlocked;
    std::function<void(const std::string& label)> showLost;
  };
  // Asks for a rewarded advert; exactly one of the two answers comes (AdService's contract).
  using RewardedVideo = std::function<void(const std::string& trigger, std::function<void(bool earned)> onResult,
                                           std::function<void()> onFailed)>;
  // Picks an index in [0, count): the platform's general random source by default.
  using PickIndex = std::function<int(int count)>;

  SkinProgressController(Contexts& contexts, Look look, RewardedVideo rewardedVideo = {}, PickIndex pick = {});

  // Chooses the skin and commits the gain. Without a candidate (or when the chosen id names
  // no skin) the view is hidden and Show completes at once.
  void Setup();
  // Animates the bar; onComplete runs once the view is done (after the bar below 100, after
  // the player's choice at 100, at once when Setup found nothing).
  void Show(float delay, std::function<void()> onComplete);
  void GetSkin();
  void LoseSkin();
  // The view goes away: a running bar stops without completing.
  void Stop();

  // The skin that the current choice would pick (no state changed but none): the current
  // skin, else the first locked Progress skin that is not Unlockable, else a random locked
  // one, else the previous one; the previous skin is skipped while others exist. Empty: none.
  static std::string ChooseSkin(Contexts& contexts, const PickIndex& pick);

  const std::shared_ptr<SkinData>& CurrentSkin() const { return currentSkin_; }
  int OldProgress() const { return oldProgress_; }
  int NewProgress() const { return newProgress_; }

 private:
  void OnFull();
  const Localization* Texts() const;  // null before the texts are loaded

  Contexts& contexts_;
  Look look_;
  RewardedVideo rewardedVideo_;
  PickIndex pick_;
  std::shared_ptr<SkinData> currentSkin_;
  std::function<void()> onComplete_;
  int oldProgress_ = 0;
  int newProgress_ = 0;
};

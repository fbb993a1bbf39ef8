#pragma once
// The chests popup "ChestsPopup": several closed chests, the first opened for free, every
// further one after a rewarded advert ("chest_open"). One random chest holds the best reward,
// the first locked Chest skin; the others hold coins. Continue opens the active game's
// level-complete popup and closes this one.
//
// The chests are drawn in the UI (ChestView turns its lid and body); each chest has its
// content view at the same index. Main thread only.
#include "frame/modal/modal_ui_views.h"
#include "frame/ui/ui_transitions.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/callbacks.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SkinRewardView;
namespace engine {
class Resources;
}
namespace ui {
class Button;
class CanvasGroup;
class Image;
class Label;
class RectTransform;
struct Sprite;
}  // namespace ui

class ChestView final : public engine::Behaviour {
 public:
  ui::RectTransform* ChestLid = nullptr;
  void Setup();
  void Open();
  bool Wiggling() const { return static_cast<bool>(_wiggleTween); }

 protected:
  void onDestroy() override;

 private:
  ui::RectTransform& Body();
  tween::Sequence _wiggleTween;
  tween::Sequence _openTween;
};

class CoinRewardView final : public engine::Behaviour {
 public:
  ui::Label* CoinLabel = nullptr;
  void SetActive(bool active) { sceneObject().setActive(active); }
  void SetCoins(int coins);
};

class BestRewardView final : public engine::Behaviour {
 public:
  ui::Image* Icon = nullptr;
  void SetActive(bool active) { sceneObject().setActive(active); }
  void SetIcon(std::shared_ptr<const ui::Sprite> icon);
};

class ChestContentView final : public engine::Behaviour, public ui::IPointerClickHandler {
 public:
  static constexpr const char* Placement = "chest_open";
  ui::Image* Flare = nullptr;
  SkinRewardView* SkinReward = nullptr;
  CoinRewardView* CoinReward = nullptr;
  ui::Button* RewardedButton = nullptr;
  ui::RectTransform* Inside = nullptr;

  void Setup();
  void TriggerRewardedOpen(ui::Button* button);
  void EnableRewarded();
  void Open();
  void AddClickListener(std::function<void()> action);
  void RemoveAllListeners() { _onClick.clear(); }
  void SetSkinReward(std::shared_ptr<const ui::Sprite> icon);
  void SetCoins(int coins);
  void onPointerClick(ui::PointerEventData& e) override;
  void Click();

  bool IsClickable() const { return _isClickable; }
  bool IsOpen() const { return _isOpen; }
  bool HasClickAction() const { return !_onClick.empty(); }

 protected:
  void onDestroy() override;

 private:
  std::vector<std::function<void()>> _onClick;
  tween::Tween _flareLoop;
  tween::Sequence openSequence_;
  bool _isClickable = false;
  bool _isOpen = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class ChestsPopupView final : public ModalUiPopup, public IModalDelegate {
 public:
  static constexpr const char* TemplateName = "ChestsPopup";
  ui::CanvasGroup* ContinueButtonCanvasGroup = nullptr;
  ui::CanvasGroup* InfoLabelCanvasGroup = nullptr;
  ui::Button* ContinueButton = nullptr;
  std::vector<ChestView*> Chests;
  std::vector<ChestContentView*> ChestUiViews;
  BestRewardView* BestReward = nullptr;
  // Labels whose text is a text key, filled in at every link.
  std::vector<std::pair<ui::Label*, std::string>> TextLabels;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiPopup::RemoveListeners;
  void SetBestReward();
  void OpenChest(int idx);
  void Continue(ui::Button* button);

  std::optional<int> BestRewardIndex() const { return _bestRewardIdx; }

 private:
  std::optional<int> _bestRewardIdx;
  std::shared_ptr<const ui::Sprite> _bestRewardIcon;
  engine::CallbackId continueClick_ = 0;
};

// Registers "ChestsPopup" with three chests.
void RegisterChestsPopupTemplate(engine::Resources& resources);

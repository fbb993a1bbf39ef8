#pragma once
// The skin tiles of the skin screen: one cell per skin, linked to the skin's Game entity.
// SkinSelectionBase shows the lock, the selected marker, the outline and the "new" attention
// animations, and selects an unlocked skin on a tap (ApplySkin). The six subclasses add the
// unlock of their unlock type: Buy (money), Instagram (a link), Level (text only; the level
// rule unlocks), Progress and Rewarded (rewarded adverts) and Time (a countdown).
// Money, Chest and RewardedRandom skins use the base tile.
//
// Everything derives again from the skin entity on each of its events. Main thread only.
#include "frame/core/date_time.h"
#include "frame/view/entity_view.h"
#include "platform/tween/tween.h"

#include <memory>
#include <string>
#include <vector>

class UiAnimation;
struct SkinIconMaterial;
namespace engine {
class Resources;
}
namespace ui {
class Button;
class CanvasGroup;
class Image;
class Label;
}  // namespace ui

// The visual parts of a tile, set on its template; each may be absent.
struct SkinSelectionView {
  engine::SceneObject* Lock = nullptr;          // shown while locked
  engine::SceneObject* Selected = nullptr;      // the selected skin of the type
  engine::SceneObject* Outline = nullptr;       // shown while unlocked
  engine::SceneObject* UnlockBorder = nullptr;  // the random unlock's highlight
  std::vector<UiAnimation*> Animations;         // the "new" attention animation
  ui::Image* Icon = nullptr;
  // A locked Money or Buy skin in a game without coins: it cannot be bought here.
  engine::SceneObject* NotForSale = nullptr;
  ui::Label* NotForSaleText = nullptr;
};

class SkinSelectionBase : public EntityView,
                          public ISkinUnlockedListener,
                          public ISkinUnlockedRemovedListener,
                          public ISkinSeenListener,
                          public ISkinSeenRemovedListener,
                          public IAnySkinSelectedListener {
 public:
  static constexpr const char* NotForSaleKey = "SkinSelector.NotForSale";
  ui::Button* Button = nullptr;
  SkinSelectionView _view;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void Unlink() override;

  void OnSkinUnlocked(GameEntity*) override { UpdateUnlocked(); }
  void OnSkinUnlockedRemoved(GameEntity*) override { UpdateUnlocked(); }
  void OnSkinSeen(GameEntity*) override { UpdateSeen(); }
  void OnSkinSeenRemoved(GameEntity*) override { UpdateSeen(); }
  void OnAnySkinSelected(GameEntity* entity, const std::string& type, const std::string& id) override;

  virtual void RefreshView();
  virtual void OnClicked();
  virtual void UpdateSelected();
  virtual void UpdateUnlocked();
  virtual void UpdateSeen();

  // Selects the skin for its type and marks it seen.
  void ApplySkin();
  void UnlockBorderActive(bool active);
  GameEntity* Skin() const { return linkedEntity_; }

 protected:
  // The creation hook: wires the tile's button.
  void awake() override;
  void RemoveListeners(GameEntity* entity) override;
  bool IsUnlocked() const;
  bool IsUnlockable() const;
  // Whether the game keeps a coin balance (the currency feature runs).
  bool HasCoins() const;
  void SetIconMaterial(const std::shared_ptr<const SkinIconMaterial>& material);
  // The unlock flourish of the Buy, Progress and Rewarded tiles on their RotatorImage.
  void RunUnlockFlourish(ui::CanvasGroup* rotator);
  void CompleteUnlockFlourish();
  // Unlocks the skin, selects it and plays the flourish (the paid and rewarded unlocks).
  void GrantSkin(ui::CanvasGroup* rotator);
  // Whether this view still exists when an asynchronous answer arrives.
  std::weak_ptr<void> Alive() const { return alive_; }

 private:
  tween::Sequence _unlock;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class SkinSelectionBuyUnlockView final : public SkinSelectionBase, public IAnyCurrencyListener {
 public:
  ui::Button* BuyButton = nullptr;
  ui::Label* CostLabel = nullptr;
  ui::CanvasGroup* RotatorImage = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void RefreshView() override;
  void UpdateUnlocked() override;
  void OnClicked() override;
  void OnAnyCurrency(GameEntity*, std::int32_t) override { UpdateCurrency(); }
  int Price() const;

 protected:
  void awake() override;
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  void UpdateCurrency();
};

class SkinSelectionInstagramUnlockView final : public SkinSelectionBase {
 public:
  static constexpr const char* LinkKey = "Links.Instagram";
  void OnClicked() override;

 protected:
  void onDestroy() override;

 private:
  tween::Tween pendingUnlock_;
};

class SkinSelectionLevelUnlockView final : public SkinSelectionBase, public IAnyCurrentLevelListener {
 public:
  ui::Label* _levelText = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void RefreshView() override;
  void UpdateUnlocked() override;
  void OnAnyCurrentLevel(GameEntity*, std::int32_t) override { UpdateLevel(); }

 protected:
  void RemoveListeners(GameEntity* entity) override;

 private:
  void UpdateLevel();
};

// The Progress and Rewarded tiles' shared look: the icon material and the objects shown
// while the skin is neither Unlockable nor unlocked.
class SkinSelectionAdUnlockBase : public SkinSelectionBase {
 public:
  ui::Button* BuyButton = nullptr;
  ui::CanvasGroup* RotatorImage = nullptr;
  std::vector<engine::SceneObject*> ShowObjects;

  void UpdateUnlocked() override;

 protected:
  void awake() override;
  void onDestroy() override;
  void UpdateState();
  // Shows the rewarded advert `trigger`; on success unlocks, clears Unlockable, applies and
  // plays the flourish.
  void UnlockAfterAdvert(const char* trigger);
};

class SkinSelectionProgressUnlockView final : public SkinSelectionAdUnlockBase,
                                              public ISkinUnlockableListener,
                                              public ISkinUnlockableRemovedListener {
 public:
  static constexpr const char* Placement = "unlock_progress_skin";
  void Link(Contexts& contexts, GameEntity* entity) override;
  void RefreshView() override;
  void OnClicked() override;
  void OnSkinUnlockable(GameEntity*) override { UpdateUnlockable(); }
  void OnSkinUnlockableRemoved(GameEntity*) override { UpdateUnlockable(); }

 protected:
  void RemoveListeners(GameEntity* entity) override;

 private:
  void UpdateUnlockable();
};

class SkinSelectionRewardedUnlockView final : public SkinSelectionAdUnlockBase {
 public:
  static constexpr const char* Placement = "skin_unlock_rewarded";
  void OnClicked() override;
};

class SkinSelectionTimeUnlockView final : public SkinSelectionBase {
 public:
  ui::Label* _remainingTime = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  // Seconds to the next step of a countdown at `now`: to the next whole second, in [0, 1].
  static float SecondsToNextStep(DateTime now);
  bool CountingDown() const { return static_cast<bool>(countdown_); }

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void RestartCountdown();
  void Step();
  tween::Tween countdown_;
};

// The pixels per side that `icon` covers on the screen (its size times its canvas's scale).
int IconPixels(const ui::Image& icon);

// Registers the tile templates named in the skin configuration's selection templates:
// "SkinSelectionMoney", "SkinSelectionLevel", "SkinSelectionInstagram", "SkinSelectionProgress",
// "SkinSelectionBuy", "SkinSelectionChest", "SkinSelectionRewarded",
// "SkinSelectionRewardedRandom", "SkinSelectionTime".
void RegisterSkinTileTemplates(engine::Resources& resources);

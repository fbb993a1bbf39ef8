#pragma once
// The skin screen "SkinScreen": a paged shop of every catalogue skin. Each page of the skin
// configuration's page list becomes a page of rows of tiles (skin_tiles.h), a tab in the
// pager, and up to three page buttons (a random unlock for money, a random unlock for a
// rewarded advert, money for a rewarded advert). Pages change with a slide, by next and
// previous or by a horizontal swipe (PageScrollView). SkinButton opens the screen.
//
// Main thread only: view, event and tween callbacks.
#include "frame/modal/modal_ui_views.h"
#include "frame/ui/ui_transitions.h"
#include "platform/engine/callbacks.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SkinSelectionBase;
class UiAnimation;
struct SkinPage;
namespace engine {
class Resources;
}
namespace ui {
class Button;
class CanvasGroup;
class Image;
class Label;
class RectTransform;
class ScrollRect;
}  // namespace ui

// Which page buttons a page carries.
enum class SkinPageButtons : std::uint8_t {
  None = 0,
  RewardedMoney = 1,
  UnlockRandomMoney = 2,
  UnlockRandomRewarded = 4,
};
constexpr SkinPageButtons operator|(SkinPageButtons a, SkinPageButtons b) {
  return static_cast<SkinPageButtons>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasBits(SkinPageButtons set, SkinPageButtons bits) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(bits)) != 0;
}

// One page: the rows live in Viewport; a swipe raises OnScroll(forward).
class SkinScreenPageView final : public engine::Behaviour {
 public:
  engine::SceneObject* Viewport = nullptr;
  ui::ScrollRect* Scroll = nullptr;  // the page's vertical scroll, when it has one

  engine::CallbackId AddOnScroll(std::function<void(bool)> listener);
  void RemoveOnScroll(engine::CallbackId id);
  void Scroll_(bool forward);

 private:
  std::vector<std::pair<engine::CallbackId, std::function<void(bool)>>> onScroll_;
  engine::CallbackId next_ = 1;
};

// The swipe on a page: one page per drag, the axis chosen once at the drag's first move.
class PageScrollView final : public engine::Behaviour,
                             public ui::IBeginDragHandler,
                             public ui::IDragHandler,
                             public ui::IEndDragHandler {
 public:
  static constexpr float Threshold = 20.f;  // pixels between two drag events
  SkinScreenPageView* Page = nullptr;
  ui::ScrollRect* Scroll = nullptr;

  void onBeginDrag(ui::PointerEventData& e) override;
  void onDrag(ui::PointerEventData& e) override;
  void onEndDrag(ui::PointerEventData& e) override;

  bool IsDragging() const { return _isDragging; }
  bool HorizontalDisabled() const { return _horizontalDisabled; }

 private:
  void SetVerticalScroll(bool on);
  bool _isDragging = false;
  math::Vec2 _currentDrag{0.f, 0.f};
  bool _horizontalDisabled = false;
  bool _didJustStart = false;
};

class SkinScreenView final : public ModalUiScreen,
                             public IModalDelegate,
                             public IAnySkinCostListener,
                             public IAnyCurrencyListener {
 public:
  static constexpr const char* TemplateName = "SkinScreen";
  static constexpr const char* RandomRewardedPlacement = "skin_unlock_rewarded_random";
  static constexpr const char* MoneyPlacement = "skin_get_money";
  static constexpr float RouletteEnd = 10.9f;
  static constexpr float RouletteSeconds = 3.f;

  // --- template fields ---
  std::string PageTemplate = "SkinScreenPage";
  std::string RowTemplate = "SkinScreenRow";
  std::string TabTemplate = "SkinScreenTab";
  int Columns = 3;
  ui::Button* UnlockRandomMoneyButton = nullptr;
  ui::Button* GetMoneyThroughAdsButton = nullptr;
  ui::Button* UnlockRandomRewardedButton = nullptr;
  ui::Label* SkinCostText = nullptr;
  ui::Label* AdRewardText = nullptr;
  ui::Label* Title = nullptr;
  ui::CanvasGroup* MoneyPool = nullptr;
  ui::Label* BalanceText = nullptr;  // the money display's amount
  // Labels whose text is a text key, filled in at every link.
  std::vector<std::pair<ui::Label*, std::string>> TextLabels;
  ui::Button* NextPageButton = nullptr;
  ui::Button* LastPageButton = nullptr;
  ui::RectTransform* PageContainer = nullptr;
  ui::RectTransform* BottomContainer = nullptr;
  engine::SceneObject* Pager = nullptr;
  math::Color ActiveTabColor{1.f, 1.f, 1.f, 1.f};
  math::Color InactiveTabColor{1.f, 1.f, 1.f, 0.4f};

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiScreen::RemoveListeners;
  void OnAnySkinCost(GameEntity* entity, const std::string& type, std::int32_t value) override;
  void OnAnyCurrency(GameEntity* entity, std::int32_t value) override;

  int GetPage() const { return _page; }
  int PageCount() const { return static_cast<int>(_pages.size()); }
  void SetPage(int page, bool initial = false);
  void NextPage() { SetPage(_page + 1); }
  void LastPage() { SetPage(_page - 1); }
  // A swipe: the next or the previous page, only inside the page range.
  void OnScroll(bool forward);
  void CheckButtonState();
  void UnlockRandomSkin(SkinUnlockType unlockType);
  void OnUnlockRandomRewarded();
  void OnGetMoneyThroughAds();

  // --- what a page holds, for the tiles' owners and tests ---
  SkinPageButtons PageButtons(int page) const { return _skinButtonsOnPage.at(static_cast<std::size_t>(page)); }
  bool ShowsCurrency(int page) const { return _showCurrencyOnPage.at(static_cast<std::size_t>(page)); }
  ui::RectTransform* PageRect(int page) const { return _pages.at(static_cast<std::size_t>(page)); }
  ui::Image* Tab(int page) const { return _pageTabs.at(static_cast<std::size_t>(page)); }
  SkinSelectionBase* Tile(int page, const std::string& id) const;
  // The row spacing a page gets: 10 with page buttons and exactly five full rows' worth of
  // ids (count / columns == 5), else the row template's own.
  static float RowSpacing(SkinPageButtons bits, int idCount, int columns, float templateSpacing);
  // Without coins (`coins` false) Money and Buy skins add neither coin buttons nor the balance.
  static void AddPageBits(SkinUnlockType type, SkinPageButtons& bits, bool& showCurrency, bool coins = true);
  // Whether the game keeps a coin balance (the currency feature runs).
  bool HasCoins() const;
  bool PageChanging() const { return static_cast<bool>(_changePageSequence); }
  bool RouletteRunning() const { return static_cast<bool>(_unlockTween); }

 protected:
  void onDestroy() override;

 private:
  void Reset();
  void BuildPage(const SkinPage& page, int index);
  const SkinPage* CurrentPage() const;
  void RefreshSkinCost();
  void UpdateContainerSize();
  void PlacePageButtons();
  void FinishPageChange();
  void SetTouch(bool on);
  std::vector<std::string> CurrentIds() const;
  void ListenTo(ui::Button* button, std::function<void()> action);

  int _page = 0;
  std::vector<std::map<std::string, SkinSelectionBase*>> _skinSelections;
  std::vector<SkinPageButtons> _skinButtonsOnPage;
  std::vector<bool> _showCurrencyOnPage;
  std::vector<ui::RectTransform*> _pages;
  std::vector<ui::Image*> _pageTabs;
  std::vector<std::pair<SkinScreenPageView*, engine::CallbackId>> scrollSubscriptions_;
  tween::Sequence _changePageSequence;
  std::function<void()> changePageDone_;
  tween::Tween _unlockTween;
  SkinSelectionBase* litTile_ = nullptr;  // the roulette's highlighted tile
  float rouletteValue_ = 0.f;
  std::vector<std::pair<ui::Button*, engine::CallbackId>> clicks_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The menu button that opens the skin screen: shown from the configured level on, pulsing
// while a skin is new or affordable.
class SkinButton final : public engine::Behaviour,
                         public IAnyCanPurchaseThemeListener,
                         public IAnyCanPurchaseThemeRemovedListener,
                         public IAnyUnseenThemesListener,
                         public IAnyUnseenThemesRemovedListener,
                         public IAnyCurrentLevelListener {
 public:
  static constexpr const char* TemplateName = "SkinButton";
  ui::Button* _button = nullptr;
  std::vector<UiAnimation*> _animations;

  void OnAnyCanPurchaseTheme(GameEntity*, const std::string&) override { UpdateAttention(); }
  void OnAnyCanPurchaseThemeRemoved(GameEntity*) override { UpdateAttention(); }
  void OnAnyUnseenThemes(GameEntity*, const std::string&) override { UpdateAttention(); }
  void OnAnyUnseenThemesRemoved(GameEntity*) override { UpdateAttention(); }
  void OnAnyCurrentLevel(GameEntity*, std::int32_t) override { UpdateVisibility(); }

  void OnClick();
  bool Shown() const;

 protected:
  void awake() override;
  void onEnable() override { UpdateAttention(); }
  void onDestroy() override;

 private:
  void UpdateVisibility();
  void UpdateAttention();
  Contexts* contexts_ = nullptr;
  GameEntity* listener_ = nullptr;
  ecs::Group<GameEntity>* unseen_ = nullptr;
  ecs::Group<GameEntity>* purchasable_ = nullptr;
  engine::SceneObject* visual_ = nullptr;  // what the visibility rule shows or hides
};

// Registers "SkinScreen", its page, row and tab templates, the tile templates and "SkinButton".
void RegisterSkinScreenTemplates(engine::Resources& resources);

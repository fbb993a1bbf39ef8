/*
 * Builds a paged skin shop inside a modal screen and runs its swipes, page slides, random unlocks
 * and advert rewards, along with the menu button that opens it. Link clears what an earlier link
 * left, turns each catalogue page into tiles through BuildPage, then shows the first page through
 * SetPage. Swipes travel from PageScrollView through SkinScreenPageView's listeners to OnScroll,
 * which ends in SetPage just as the next and previous buttons do. _page is the shared index into
 * the catalogue list and the per-page vectors, so those vectors have to grow together. Page slides
 * and the unlock roulette are tweens whose callbacks capture the view, so teardown kills them
 * before the base class cleans up.
 */
#include "meta/skins/skin_screen_view.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/ad_service_ui_button_extension.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/util/collection_extensions.h"
#include "frame/util/random_service.h"
#include "frame/view/assets.h"
#include "frame/view/view_game_context_extension.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_service.h"
#include "meta/skins/skin_tiles.h"
#include "meta/skins/skins_config.h"
#include "platform/ecs/logging.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tweens.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

ecs::Logger& SkinScreenViewLog() {
  static ecs::Logger& logger = ecs::GetLogger("SkinScreenView");
  return logger;
}

// Bottom inset of the page container, used by UpdateContainerSize while the button bar is hidden;
// a visible bar's own height replaces it.
constexpr float kDefaultContainerBottom = 100.f;
constexpr float kCrowdedRowSpacing = 10.f;

// Tolerates a null button, so a template may leave out any of the page or arrow buttons.
void ShowButton(ui::Button* button, bool shown) {
  if (button) button->sceneObject().setActive(shown);
}

// Moves a rect sideways in units of its parent's width and keeps its vertical anchors. With 0 to 1
// it spans the parent, 1 to 2 puts it one full width to the right, and -1 to 0 one full width to
// the left; the page slide is built from these three places.
void SetHorizontalAnchors(ui::RectTransform& rt, float min, float max) {
  rt.setAnchorMin({min, rt.anchorMin().y});
  rt.setAnchorMax({max, rt.anchorMax().y});
}

// Null contexts, an absent component and an empty value all come back as null, so callers need a
// single check.
const ISkinConfig* SkinConfig(Contexts* contexts) {
  if (!contexts || !contexts->config().hasSkinConfig()) return nullptr;
  return contexts->config().skinConfig().value.get();
}

// The pointer leads into the configuration's own list. Callers fetch it again on each use instead
// of storing it.
const SkinPageList* Pages(Contexts* contexts) {
  if (!contexts || !contexts->config().hasSkinsConfig() || !contexts->config().skinsConfig().value) return nullptr;
  return &contexts->config().skinsConfig().value->SkinPages();
}

}  // namespace

// --- SkinScreenPageView ----------------------------------------------------------------------

engine::CallbackId SkinScreenPageView::AddOnScroll(std::function<void(bool)> listener) {
  // Ids count upwards and are not reused within a page view, so removing an old id cannot hit a
  // newer listener.
  const engine::CallbackId id = next_++;
  onScroll_.emplace_back(id, std::move(listener));
  return id;
}

void SkinScreenPageView::RemoveOnScroll(engine::CallbackId id) {
  onScroll_.erase(std::remove_if(onScroll_.begin(), onScroll_.end(), [id](const auto& l) { return l.first == id; }),
                  onScroll_.end());
}

void SkinScreenPageView::Scroll_(bool forward) {
  // Iterates over a copy, because a listener may add or remove listeners while it runs, which
  // would invalidate iterators into onScroll_. A listener removed during the round is still called
  // in that round.
  auto listeners = onScroll_;
  for (auto& [id, listener] : listeners)
    if (listener) listener(forward);
}

// --- PageScrollView --------------------------------------------------------------------------

void PageScrollView::SetVerticalScroll(bool on) {
  if (Scroll) Scroll->setVertical(on);
}

// Only records the start. The axis stays open until onDrag sees the pointer really move.
void PageScrollView::onBeginDrag(ui::PointerEventData& e) {
  _isDragging = true;
  _didJustStart = true;
  _currentDrag = e.position;
}

// The first real movement picks the axis for the whole drag; after that, each event is compared
// with the one before it, not with the start of the drag. A quick flick therefore turns the page,
// while a slow drag of 15 pixels per event never passes the threshold of 20.
void PageScrollView::onDrag(ui::PointerEventData& e) {
  if (!_isDragging) return;
  // An event at the unchanged position has no direction, so the choice waits for the next one.
  if (_didJustStart && e.position != _currentDrag) {
    const math::Vec2 delta = e.position - _currentDrag;
    // A move of (3, 8) is vertical and rules out page turns for this drag. A move of (8, 8) is a
    // tie and counts as horizontal, which stops the page's vertical scroll instead.
    if (std::fabs(delta.x) < std::fabs(delta.y))
      _horizontalDisabled = true;
    else
      SetVerticalScroll(false);
    _didJustStart = false;
  }
  if (_horizontalDisabled) return;
  // Positive when the pointer moves left: from x 300 to 270 gives 30, above the threshold, so the
  // page goes forward. The same distance to the right gives -30 and goes back.
  const float d = _currentDrag.x - e.position.x;
  if (d > Threshold || d < -Threshold) {
    if (Page) Page->Scroll_(d > Threshold);
    // Ends the drag's effect after one page turn; later events return at the top until a new drag
    // begins.
    _isDragging = false;
  }
  _currentDrag = e.position;
}

// The axis choice and the vertical scroll are restored here and not in onBeginDrag, so every drag
// has to end through this method before the next one can choose its axis freely.
void PageScrollView::onEndDrag(ui::PointerEventData&) {
  _isDragging = false;
  _horizontalDisabled = false;
  SetVerticalScroll(true);
}

// --- SkinScreenView --------------------------------------------------------------------------

float SkinScreenView::RowSpacing(SkinPageButtons bits, int idCount, int columns, float templateSpacing) {
  // Integer division makes this a range: with 3 columns, 15, 16 and 17 ids all give 5 and get the
  // tight spacing, while 14 gives 4 and 18 gives 6.
  if (bits != SkinPageButtons::None && columns > 0 && idCount / columns == 5) return kCrowdedRowSpacing;
  return templateSpacing;
}

// Adds one skin's share to the page's totals. Calls accumulate, so a page with Money and
// RewardedRandom skins ends up with all three buttons, while Buy skins bring in the balance
// display but no button.
void SkinScreenView::AddPageBits(SkinUnlockType type, SkinPageButtons& bits, bool& showCurrency, bool coins) {
  if (!coins && (type == SkinUnlockType::Money || type == SkinUnlockType::Buy)) return;
  switch (type) {
    case SkinUnlockType::Money:
      bits = bits | SkinPageButtons::RewardedMoney | SkinPageButtons::UnlockRandomMoney;
      showCurrency = true;
      break;
    case SkinUnlockType::Buy:
      showCurrency = true;
      break;
    case SkinUnlockType::RewardedRandom:
      bits = bits | SkinPageButtons::UnlockRandomRewarded;
      break;
    default:
      break;
  }
}

// Returns null for a page out of range and for an id that got no tile, so callers can pass ids
// straight from the catalogue or the roulette.
SkinSelectionBase* SkinScreenView::Tile(int page, const std::string& id) const {
  if (page < 0 || page >= static_cast<int>(_skinSelections.size())) return nullptr;
  const auto& table = _skinSelections[static_cast<std::size_t>(page)];
  auto it = table.find(id);
  return it == table.end() ? nullptr : it->second;
}

// Looks the page up in the configuration each time, and returns null when the catalogue is absent
// or shorter than _page.
const SkinPage* SkinScreenView::CurrentPage() const {
  const SkinPageList* pages = Pages(contexts_);
  if (!pages || _page < 0 || _page >= static_cast<int>(pages->size())) return nullptr;
  return &(*pages)[static_cast<std::size_t>(_page)];
}

// Ids come in catalogue order and only when a tile was built for them. A random unlock draws from
// this list, so it cannot pick a skin the player does not see on the page.
std::vector<std::string> SkinScreenView::CurrentIds() const {
  std::vector<std::string> ids;
  if (_page < 0 || _page >= static_cast<int>(_skinSelections.size())) return ids;
  if (const SkinPage* page = CurrentPage())
    for (const auto& id : page->Skins.SkinIds)
      if (Tile(_page, id)) ids.push_back(id);
  return ids;
}

void SkinScreenView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiScreen::Link(contexts, entity);
  // Reset leaves _page alone, so it is set here; SetPage below then finds the old and new page
  // equal.
  _page = 0;
  entity->AddAnySkinCostListener(static_cast<IAnySkinCostListener*>(this));
  entity->AddAnyCurrencyListener(static_cast<IAnyCurrencyListener*>(this));
  // Clears pages of an earlier link before new ones are built, otherwise the per-page vectors
  // would keep old entries in front of the new.
  Reset();
  if (contexts.app().hasLocalization() && contexts.app().localization().value)
    for (auto& [label, key] : TextLabels)
      if (label) label->setText(contexts.app().localization().value->Item(key));
  const SkinPageList* pages = Pages(contexts_);
  if (pages) {
    for (std::size_t i = 0; i < pages->size(); ++i) BuildPage((*pages)[i], static_cast<int>(i));
  }
  if (_pages.empty()) {
    // A catalogue without pages shows an empty screen.
    SkinScreenViewLog().Warn("The skin catalogue has no pages; the skin screen is empty");
  } else if (ui::Image* tab = _pageTabs[static_cast<std::size_t>(_page)]) {
    tab->setColor(ActiveTabColor);
  }
  // Has to follow the building of the pages, since it clamps to PageCount and reads each page's
  // buttons. The initial flag makes it set the final state without a slide.
  SetPage(0, true);
  RefreshSkinCost();
  if (BalanceText)
    BalanceText->setText(contexts_->game().hasCurrency() ? std::to_string(contexts_->game().currency().Value) : "0");
  if (AdRewardText) {
    const ISkinConfig* config = SkinConfig(contexts_);
    // A reward of 50 reads "+50"; without a skin configuration the label reads "+0".
    std::string reward = std::to_string(config ? config->AdReward() : 0);
    reward.insert(reward.begin(), '+');
    AdRewardText->setText(reward);
  }
}

// Undoes BuildPage in dependency order: scroll listeners go while their page views still exist,
// tiles are unlinked from their entities before the page objects that hold them are destroyed, and
// the raw pointers are dropped last.
void SkinScreenView::Reset() {
  for (auto& [page, id] : scrollSubscriptions_)
    if (page) page->RemoveOnScroll(id);
  scrollSubscriptions_.clear();
  for (auto& table : _skinSelections)
    for (auto& [id, tile] : table)
      if (tile && tile->LinkedEntity()) tile->Unlink();
  for (ui::RectTransform* page : _pages)
    if (page) page->sceneObject().scene().destroy(&page->sceneObject());
  for (ui::Image* tab : _pageTabs)
    if (tab) tab->sceneObject().scene().destroy(&tab->sceneObject());
  _skinSelections.clear();
  _skinButtonsOnPage.clear();
  _showCurrencyOnPage.clear();
  _pages.clear();
  _pageTabs.clear();
  litTile_ = nullptr;
}

// Creates one page with its tab, rows and tiles, and works out which buttons the page needs from
// the skins that really got a tile. A missing page template returns before any vector has grown;
// from the first push_back on, every path runs to the two at the end, which keeps the per-page
// vectors equally long.
void SkinScreenView::BuildPage(const SkinPage& page, int index) {
  engine::SceneObject* pageObject =
      Assets::Instantiate(true, PageTemplate, PageContainer ? &PageContainer->sceneObject() : sceneObject());
  if (!pageObject) {
    SkinScreenViewLog().Error("The skin screen's page template \"" + PageTemplate + "\" is missing");
    return;
  }
  // Only the first page starts visible; SetPage activates the others when they slide in.
  pageObject->setActive(index == 0);
  auto* pageView = pageObject->getComponent<SkinScreenPageView>();
  engine::SceneObject* tabObject = Pager ? Assets::Instantiate(true, TabTemplate, Pager) : nullptr;
  _pages.push_back(ui::rectOf(*pageObject));
  // A missing tab is stored as null to keep tab and page indices aligned; users of _pageTabs check
  // for it.
  _pageTabs.push_back(tabObject ? tabObject->getComponent<ui::Image>() : nullptr);
  if (pageView) scrollSubscriptions_.emplace_back(pageView, pageView->AddOnScroll([this](bool f) { OnScroll(f); }));
  _skinSelections.emplace_back();
  auto& table = _skinSelections.back();
  SkinPageButtons bits = SkinPageButtons::None;
  bool showCurrency = false;
  const ISkinConfig* config = SkinConfig(contexts_);
  // Rows go straight under the page object when the template names no viewport.
  engine::SceneObject* viewport = pageView && pageView->Viewport ? pageView->Viewport : pageObject;
  const auto& ids = page.Skins.SkinIds;
  std::vector<ui::HorizontalLayoutGroup*> rows;
  // At least 1, because the loop below advances by this number and would never end with 0. With 3
  // columns, 7 ids make rows of 3, 3 and 1.
  const int columns = std::max(1, Columns);
  for (std::size_t start = 0; start < ids.size(); start += static_cast<std::size_t>(columns)) {
    engine::SceneObject* row = Assets::Instantiate(true, RowTemplate, viewport);
    if (!row) {
      SkinScreenViewLog().Error("The skin screen's row template \"" + RowTemplate + "\" is missing");
      break;
    }
    rows.push_back(row->getComponent<ui::HorizontalLayoutGroup>());
    const std::size_t end = std::min(ids.size(), start + static_cast<std::size_t>(columns));
    for (std::size_t i = start; i < end; ++i) {
      GameEntity* skin = ContextsExtensions::GetEntityWithSkinId(contexts_->game(), ids[i]);
      // An id without an entity or unlock type gets no tile, and later ids do not move up: rows
      // are cut by position in the id list.
      if (!skin || !skin->hasSkinUnlockType()) continue;
      const SkinUnlockType type = skin->skinUnlockType().Value;
      std::string tileTemplate;
      // The first configuration entry for the unlock type wins. Without a match the name stays
      // empty, and the branch below logs it and goes on with the next skin.
      if (config)
        for (const auto& entry : config->SelectionTemplates())
          if (entry.Type == type) {
            tileTemplate = entry._base;
            break;
          }
      engine::SceneObject* tileObject = tileTemplate.empty() ? nullptr : Assets::Instantiate(true, tileTemplate, row);
      auto* tile = tileObject ? tileObject->getComponent<SkinSelectionBase>() : nullptr;
      if (!tile) {
        SkinScreenViewLog().Error("No skin tile template for the unlock type of \"" + ids[i] +
                                  "\"; its cell stays empty");
        if (tileObject) tileObject->scene().destroy(tileObject);
        continue;
      }
      // Tested before Link, so the surplus tile can be destroyed without having been tied to the
      // skin's entity.
      if (table.count(ids[i])) {
        SkinScreenViewLog().Error("The skin \"" + ids[i] + "\" is on a page twice; the first tile is kept");
        tileObject->scene().destroy(tileObject);
        continue;
      }
      tile->Link(*contexts_, skin);
      table[ids[i]] = tile;
      AddPageBits(type, bits, showCurrency, HasCoins());
    }
  }
  // Spacing waits until all tiles are in, because the page's button bits are complete only then.
  // Each row passes in its own template spacing as the fallback.
  for (ui::HorizontalLayoutGroup* row : rows)
    if (row) row->spacing = RowSpacing(bits, static_cast<int>(ids.size()), columns, row->spacing);
  _skinButtonsOnPage.push_back(bits);
  _showCurrencyOnPage.push_back(showCurrency);
}

void SkinScreenView::RefreshSkinCost() {
  if (!SkinCostText || !contexts_) return;
  const SkinPage* page = CurrentPage();
  if (!page) return;
  if (GameEntity* cost = ContextsExtensions::GetEntityWithSkinCost(contexts_->game(), page->Type))
    SkinCostText->setText(std::to_string(cost->skinCost().Value));
}

// Prices are kept per page type, so a change for another type leaves the label alone;
// RefreshSkinCost reads that price when its page is shown.
void SkinScreenView::OnAnySkinCost(GameEntity*, const std::string& type, std::int32_t value) {
  const SkinPage* page = CurrentPage();
  if (SkinCostText && page && page->Type == type) SkinCostText->setText(std::to_string(value));
}

// Lifts the container's lower edge to the top of the button bar, so it must run again whenever the
// bar is shown or hidden: a 180 high bar gives an inset of 180.
void SkinScreenView::UpdateContainerSize() {
  if (!PageContainer) return;
  const bool barActive = BottomContainer && BottomContainer->sceneObject().activeSelf();
  const float bottom = barActive ? BottomContainer->rect().height : kDefaultContainerBottom;
  PageContainer->setOffsetMin({PageContainer->offsetMin().x, bottom});
}

// Moves to a page, clamped to the valid range, in two parts: texts, buttons and the bar change at
// once, then the old and new page slide together. An initial call, an empty catalogue or an
// unchanged page stops after the first part.
void SkinScreenView::SetPage(int page, bool initial) {
  if (_changePageSequence) {
    // Completes the interrupted slide's clean-up, hiding the page that was leaving, before the new
    // slide sets its own. The kill that follows calls FinishPageChange again, which then finds
    // nothing to do.
    FinishPageChange();
    _changePageSequence.kill();
  }
  changePageDone_ = nullptr;
  const int count = PageCount();
  const int oldPage = _page;
  _page = count == 0 ? 0 : std::clamp(page, 0, count - 1);
  // With no pages, count - 1 is -1 and _page is 0, so both arrows are hidden.
  ShowButton(NextPageButton, _page < count - 1);
  ShowButton(LastPageButton, _page > 0);
  RefreshSkinCost();
  const auto bitsOf = [this](int p) {
    return p >= 0 && p < static_cast<int>(_skinButtonsOnPage.size()) ? _skinButtonsOnPage[static_cast<std::size_t>(p)]
                                                                     : SkinPageButtons::None;
  };
  const SkinPageButtons oldBits = bitsOf(oldPage);
  const SkinPageButtons newBits = bitsOf(_page);
  const bool showButtons = newBits != SkinPageButtons::None;
  if (BottomContainer) {
    // The bar stays active if either page needs it, so that it can slide out with the old page;
    // the completion step then sets its final state.
    BottomContainer->sceneObject().setActive(oldBits != SkinPageButtons::None || showButtons);
    SetHorizontalAnchors(*BottomContainer, 0.f, 1.f);
  }
  UpdateContainerSize();
  CheckButtonState();
  if (Title) {
    const SkinPage* current = CurrentPage();
    const Localization* texts =
        contexts_ && contexts_->app().hasLocalization() ? contexts_->app().localization().value.get() : nullptr;
    // Without localization the title shows the raw text key, and without a current page it is
    // cleared.
    Title->setText(current ? (texts ? texts->Item(current->LocalizedName) : current->LocalizedName) : std::string());
  }
  ShowButton(GetMoneyThroughAdsButton, HasBits(newBits, SkinPageButtons::RewardedMoney));
  ShowButton(UnlockRandomMoneyButton, HasBits(newBits, SkinPageButtons::UnlockRandomMoney));
  ShowButton(UnlockRandomRewardedButton, HasBits(newBits, SkinPageButtons::UnlockRandomRewarded));
  // Needs the three ShowButton calls above, as it lays out only the buttons that are active.
  PlacePageButtons();
  const bool money = _page < static_cast<int>(_showCurrencyOnPage.size()) && _showCurrencyOnPage[_page];
  if (initial || count == 0 || oldPage == _page) {
    if (MoneyPool) MoneyPool->setAlpha(money ? 1.f : 0.f);
    return;
  }

  const bool forward = oldPage < _page;
  ui::RectTransform* oldRect = _pages[static_cast<std::size_t>(oldPage)];
  ui::RectTransform* newRect = _pages[static_cast<std::size_t>(_page)];
  if (!oldRect || !newRect) return;
  // Puts the old page back in its resting place first, because an interrupted slide may have left
  // it part of the way across.
  SetHorizontalAnchors(*oldRect, 0.f, 1.f);
  newRect->sceneObject().setActive(true);
  // Going forward, the new page starts at 1 to 2 on the right and moves to 0 to 1 while the old
  // one leaves to -1 to 0. Going back mirrors this.
  SetHorizontalAnchors(*newRect, forward ? 1.f : -1.f, forward ? 2.f : 0.f);
  if (ui::Image* tab = _pageTabs[static_cast<std::size_t>(oldPage)]) tab->setColor(InactiveTabColor);
  if (ui::Image* tab = _pageTabs[static_cast<std::size_t>(_page)]) tab->setColor(ActiveTabColor);

  float duration = 0.3f;
  std::optional<tween::Ease> ease;
  if (contexts_ && contexts_->config().hasThemeConfig() && contexts_->config().themeConfig().value) {
    // A negative configured duration becomes 0; without a theme configuration the slide keeps 0.3
    // and sets no ease of its own.
    duration = std::max(0.f, contexts_->config().themeConfig().value->ScreenAnimationDuration());
    ease = contexts_->config().themeConfig().value->ScreenAnimationEase();
  }
  const auto eased = [&ease](tween::Tween t) -> tween::Tween {
    if (ease) t.setEase(*ease);
    return t;
  };
  _changePageSequence = tween::defaultManager().sequence();
  _changePageSequence.append(eased(ui::tweenAnchorMinX(*oldRect, forward ? -1.f : 1.f, duration)));
  _changePageSequence.join(eased(ui::tweenAnchorMaxX(*oldRect, forward ? 0.f : 2.f, duration)));
  _changePageSequence.join(eased(ui::tweenAnchorMinX(*newRect, 0.f, duration)));
  _changePageSequence.join(eased(ui::tweenAnchorMaxX(*newRect, 1.f, duration)));
  if (MoneyPool) ui::tweenAlpha(*MoneyPool, money ? 1.f : 0.f, duration).setEase(tween::Ease::Linear);
  // The bar moves only when exactly one of the two pages has buttons. Between two pages with
  // buttons it stays in place and only its contents change.
  if (BottomContainer && (oldBits == SkinPageButtons::None) != (newBits == SkinPageButtons::None)) {
    if (showButtons) {
      SetHorizontalAnchors(*BottomContainer, forward ? 1.f : -1.f, forward ? 2.f : 0.f);
      _changePageSequence.join(eased(ui::tweenAnchorMinX(*BottomContainer, 0.f, duration)));
      _changePageSequence.join(eased(ui::tweenAnchorMaxX(*BottomContainer, 1.f, duration)));
    } else {
      _changePageSequence.join(eased(ui::tweenAnchorMinX(*BottomContainer, forward ? -1.f : 1.f, duration)));
      _changePageSequence.join(eased(ui::tweenAnchorMaxX(*BottomContainer, forward ? 0.f : 2.f, duration)));
    }
  }
  // The old page must stay active during the slide to be seen leaving, so hiding it, settling the
  // bar and resizing the container wait for this step.
  changePageDone_ = [this, oldRect, showButtons] {
    oldRect->sceneObject().setActive(false);
    if (BottomContainer) BottomContainer->sceneObject().setActive(showButtons);
    UpdateContainerSize();
  };
  _changePageSequence.onComplete([this] { FinishPageChange(); });
  _changePageSequence.onKill([this] { FinishPageChange(); });
}

void SkinScreenView::FinishPageChange() {
  // Taken out first: the step runs once, whether the change completes or is killed.
  auto done = std::move(changePageDone_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly; the next
  // call then sees no pending step.
  changePageDone_ = nullptr;
  if (done) done();
}

void SkinScreenView::OnAnyCurrency(GameEntity*, std::int32_t value) {
  if (BalanceText) BalanceText->setText(std::to_string(value));
  CheckButtonState();
}

// Unlike SetPage, which clamps, a swipe past the first or last page is dropped before it can
// restart anything.
void SkinScreenView::OnScroll(bool forward) {
  const int target = forward ? _page + 1 : _page - 1;
  if (target >= 0 && target < PageCount()) SetPage(target);
}

// Sizes the active buttons by their number and spreads them around the bar's centre. Two buttons
// are 440 wide each: the total is 440 + 440 + 24 = 904, x starts at -452, and the centres land at
// -232 and 232.
void SkinScreenView::PlacePageButtons() {
  // The page's buttons side by side, centred in the bar, each in its own place.
  constexpr float kGap = 24.f;
  std::vector<ui::RectTransform*> shown;
  for (ui::Button* button : {UnlockRandomMoneyButton, UnlockRandomRewardedButton, GetMoneyThroughAdsButton})
    if (button && button->sceneObject().activeSelf())
      if (ui::RectTransform* rect = ui::rectOf(button->sceneObject())) shown.push_back(rect);
  // Fewer buttons take more of the bar each, so a long caption keeps its size.
  constexpr float kWidths[] = {560.f, 440.f, 330.f};
  if (!shown.empty()) {
    const float width = kWidths[std::min<std::size_t>(shown.size(), 3) - 1];
    for (ui::RectTransform* rect : shown) rect->setSizeDelta({width, rect->sizeDelta().y});
  }
  float total = shown.empty() ? 0.f : kGap * static_cast<float>(shown.size() - 1);
  for (ui::RectTransform* rect : shown) total += rect->sizeDelta().x;
  float x = -total * 0.5f;
  for (ui::RectTransform* rect : shown) {
    const float width = rect->sizeDelta().x;
    rect->setAnchoredPosition({x + width * 0.5f, rect->anchoredPosition().y});
    x += width + kGap;
  }
}

bool SkinScreenView::HasCoins() const { return contexts_ && contexts_->game().hasCurrency(); }

// Sets which page buttons can be pressed, from the locked skins on the current page and the
// balance. It has to run after anything that changes the page, the balance or an unlock.
void SkinScreenView::CheckButtonState() {
  if (!contexts_) return;
  if (GetMoneyThroughAdsButton && !HasCoins()) GetMoneyThroughAdsButton->setInteractable(false);
  const std::vector<std::string> ids = CurrentIds();
  if (UnlockRandomMoneyButton) {
    bool enabled = false;
    // The money button needs a locked Money skin on this page, a running balance, a known price
    // for the page's type, and a balance of at least that price; an exact match is enough.
    if (!SkinService::GetLockedSkins(ids, SkinUnlockType::Money).empty()) {
      GameContext& game = contexts_->game();
      const SkinPage* page = CurrentPage();
      GameEntity* cost = page ? ContextsExtensions::GetEntityWithSkinCost(game, page->Type) : nullptr;
      enabled = game.hasCurrency() && cost && game.currency().Value >= cost->skinCost().Value;
    }
    UnlockRandomMoneyButton->setInteractable(enabled);
  }
  if (UnlockRandomRewardedButton)
    UnlockRandomRewardedButton->setInteractable(
        !SkinService::GetLockedSkins(ids, SkinUnlockType::RewardedRandom).empty());
}

void SkinScreenView::SetTouch(bool on) {
  if (auto* canvas = sceneObject()->getComponentInParent<ui::Canvas>()) canvas->setReceivesPointerEvents(on);
}

// Picks the skin first, then plays a highlight running over the locked tiles, and unlocks when the
// tween completes. It refuses to start while a roulette is running. Affordability is decided in
// CheckButtonState, through the money button's interactable state.
void SkinScreenView::UnlockRandomSkin(SkinUnlockType unlockType) {
  if (!contexts_ || RouletteRunning()) return;
  if (unlockType == SkinUnlockType::Money && !contexts_->game().hasCurrency()) {
    SkinScreenViewLog().Error(
        "A random unlock for money found no balance (the currency feature is not running); it is refused");
    CheckButtonState();
    return;
  }
  const auto locked = SkinService::GetLockedSkins(CurrentIds(), unlockType);
  if (locked.empty()) {
    CheckButtonState();
    return;
  }
  // Blocks input on the parent canvas so the page cannot be changed by touch mid-roulette. Both
  // onComplete and onKill turn it back on, so a stopped roulette does not leave the screen dead.
  SetTouch(false);
  std::vector<std::string> idList;
  for (const auto& skin : locked) idList.push_back(skin->Id);
  IListExtensions::Shuffle(idList, RandomService::Game.get());
  const int n = static_cast<int>(idList.size());
  // The result is fixed here, before the animation. The shuffled idList only decides which tiles
  // light up on the way.
  const std::string first = locked.front()->Id;
  // The page is captured by value, so the highlight and the final tile lookup stay on the page
  // where the roulette began.
  const int page = _page;
  litTile_ = nullptr;
  rouletteValue_ = 0.f;
  // The value runs from 0 to 10.9 and is cut to an integer, giving steps 0 to 10. Ending at 10.9
  // instead of 10 gives the last step time to show the winner. With a single locked skin there is
  // nothing to choose between, so the duration is 0.
  _unlockTween = tween::defaultManager()
                     .to<float>([this] { return rouletteValue_; }, [this](const float& v) { rouletteValue_ = v; },
                                RouletteEnd, locked.size() < 2 ? 0.f : RouletteSeconds)
                     .onUpdate([this, idList, n, first, page] {
                       const int i = static_cast<int>(rouletteValue_);
                       // The lit tile is remembered and switched off itself: at a low frame rate i may skip
                       // values, and switching off entry (i - 1) would leave another tile lit.
                       if (litTile_) litTile_->UnlockBorderActive(false);
                       // Step 10 always lights the chosen skin. Earlier steps walk the shuffled
                       // ids, wrapped because a page may have fewer than ten locked skins.
                       litTile_ = Tile(page, i == 10 ? first : IListExtensions::GetAtIndexWrapped(idList, i));
                       if (litTile_) litTile_->UnlockBorderActive(true);
                       (void)n;
                     })
                     .onComplete([this, first, page, unlockType] {
                       SetTouch(true);
                       GameContext& game = contexts_->game();
                       if (GameEntity* skin = ContextsExtensions::GetEntityWithSkinId(game, first)) {
                         // Unlocking, applying and paying all happen in this one completion step,
                         // so a roulette killed halfway neither unlocks a skin nor takes coins.
                         skin->isSkinUnlocked(true);
                         if (SkinSelectionBase* tile = Tile(page, first)) tile->ApplySkin();
                         if (unlockType == SkinUnlockType::Money && game.hasCurrency()) {
                           GameEntity* cost = skin->hasSkinType() ? ContextsExtensions::GetEntityWithSkinCost(
                                                                        game, CurrentPage() ? CurrentPage()->Type : "")
                                                                  : nullptr;
                           if (cost) game.ReplaceCurrency(game.currency().Value - cost->skinCost().Value);
                         }
                       }
                       CheckButtonState();
                     })
                     .onKill([this] { SetTouch(true); });
}

// The roulette starts from the reward callback, not from the click. The weak pointer to alive_
// expires with this view, which lets the advert call tell whether the captured view still exists.
void SkinScreenView::OnUnlockRandomRewarded() {
  if (!UnlockRandomRewardedButton) return;
  AdServiceUiButtonExtension::ShowRewardedVideo(
      *UnlockRandomRewardedButton, RandomRewardedPlacement,
      [this] { UnlockRandomSkin(SkinUnlockType::RewardedRandom); }, nullptr, std::weak_ptr<const void>(alive_));
}

void SkinScreenView::OnGetMoneyThroughAds() {
  ui::Button* button = GetMoneyThroughAdsButton;
  if (!button || !contexts_) return;
  // No advert for coins that could not be paid: without the currency feature there is no
  // balance (the button does not show then).
  if (!HasCoins()) {
    SkinScreenViewLog().Warn("Coins for an advert asked in a game without coins; no advert is shown");
    CheckButtonState();
    return;
  }
  AdServiceUiButtonExtension::ShowRewardedVideo(
      *button, MoneyPlacement,
      [this, button] {
        // The advert ends some time after the click, so contexts and balance are checked again
        // here instead of relying on the checks made before it.
        if (!contexts_) return;
        GameContext& game = contexts_->game();
        ConfigContext& config = contexts_->config();
        const ISkinConfig* skin = SkinConfig(contexts_);
        const int reward = skin ? skin->AdReward() : 0;
        if (!game.hasCurrency()) return;
        const int particles = config.hasCurrencyConfig() && config.currencyConfig().value
                                  ? config.currencyConfig().value->FlyingMoneyParticles()
                                  : 0;
        const math::Vec2 from = button ? ui::rectOf(button->sceneObject())->screenPosition() : math::Vec2(0.f, 0.f);
        game.CreateEntity()->AddStartFlyingParticles(FlyingParticleType::Currency, from, particles);
        // The balance is replaced before tracking, so the tracked total includes the reward: 120
        // coins plus 50 is reported as 50 received and 170 held.
        game.ReplaceCurrency(game.currency().Value + reward);
        CheckButtonState();
        if (TrackingService::Instance)
          TrackingService::Instance->TrackCurrencyReceived("rewarded_ad", reward, game.currency().Value);
      },
      nullptr, std::weak_ptr<const void>(alive_));
}

// Remembers each subscription so RemoveListeners can undo it. Null buttons are never stored, which
// is why the removal loop needs no check.
void SkinScreenView::ListenTo(ui::Button* button, std::function<void()> action) {
  if (!button) return;
  clicks_.emplace_back(button, button->onClick().add(std::move(action)));
}

void SkinScreenView::AddListeners() {
  // Drops earlier subscriptions first, so repeated calls do not make one click act twice.
  RemoveListeners();
  ListenTo(NextPageButton, [this] { NextPage(); });
  ListenTo(LastPageButton, [this] { LastPage(); });
  ListenTo(UnlockRandomMoneyButton, [this] { UnlockRandomSkin(SkinUnlockType::Money); });
  ListenTo(UnlockRandomRewardedButton, [this] { OnUnlockRandomRewarded(); });
  ListenTo(GetMoneyThroughAdsButton, [this] { OnGetMoneyThroughAds(); });
}

void SkinScreenView::RemoveListeners() {
  for (auto& [button, id] : clicks_) button->onClick().remove(id);
  clicks_.clear();
}

// Stops the roulette before the base class lets go of the screen, and requests skin tracking on
// each close, whether or not a skin was changed.
void SkinScreenView::OnDestroyed(GameEntity* entity) {
  if (_unlockTween) _unlockTween.kill();
  if (contexts_) contexts_->game().CreateEntity()->isSkinChangedTrackRequest(true);
  ModalUiScreen::OnDestroyed(entity);
}

// Both tweens and the scroll listeners hold a raw pointer to this view, so they are ended here
// before the base clean-up.
void SkinScreenView::onDestroy() {
  if (_unlockTween) _unlockTween.kill();
  if (_changePageSequence) _changePageSequence.kill();
  for (auto& [page, id] : scrollSubscriptions_)
    if (page) page->RemoveOnScroll(id);
  scrollSubscriptions_.clear();
  ModalUiScreen::onDestroy();
}

// --- SkinButton ------------------------------------------------------------------------------

void SkinButton::awake() {
  contexts_ = &Contexts::sharedInstance();
  GameContext& game = contexts_->game();
  // A separate entity carries the five event subscriptions, so destroying it in onDestroy ends
  // them all together.
  listener_ = game.CreateEntity();
  listener_->AddAnyCanPurchaseThemeListener(static_cast<IAnyCanPurchaseThemeListener*>(this));
  listener_->AddAnyCanPurchaseThemeRemovedListener(static_cast<IAnyCanPurchaseThemeRemovedListener*>(this));
  listener_->AddAnyUnseenThemesListener(static_cast<IAnyUnseenThemesListener*>(this));
  listener_->AddAnyUnseenThemesRemovedListener(static_cast<IAnyUnseenThemesRemovedListener*>(this));
  listener_->AddAnyCurrentLevelListener(static_cast<IAnyCurrentLevelListener*>(this));
  if (_button) {
    _button->onClick().add([this] { OnClick(); });
    // The visibility rule switches the button's object. Without a button there is nothing to
    // switch, and Shown stays false.
    visual_ = &_button->sceneObject();
  }
  // UpdateAttention does nothing until both groups are set, so events arriving earlier have no
  // effect.
  unseen_ = &game.GetGroup(GameMatcher::UnseenThemes());
  purchasable_ = &game.GetGroup(GameMatcher::CanPurchaseTheme());
  UpdateVisibility();
}

void SkinButton::onDestroy() {
  // The entity may already be gone by now, so it is destroyed only while still enabled.
  if (listener_ && listener_->isEnabled()) listener_->Destroy();
  listener_ = nullptr;
}

bool SkinButton::Shown() const { return visual_ && visual_->activeSelf(); }

void SkinButton::UpdateVisibility() {
  if (!contexts_ || !visual_) return;
  GameContext& game = contexts_->game();
  const ISkinConfig* config = SkinConfig(contexts_);
  const int level = game.hasCurrentLevel() ? game.currentLevel().Value : 0;
  // The button appears one below the configured number: with an unlock level of 5 it shows from a
  // current level value of 4. A missing level counts as 0, and a missing skin configuration keeps
  // it hidden.
  visual_->setActive(config && level >= config->SkinUnlockLevel() - 1);
}

// Recounts both groups instead of trusting the event that called it, so the animations stop only
// when no unseen and no purchasable theme is left.
void SkinButton::UpdateAttention() {
  if (!unseen_ || !purchasable_) return;
  const bool attention = unseen_->count() > 0 || purchasable_->count() > 0;
  for (UiAnimation* animation : _animations) {
    if (!animation) continue;
    if (attention)
      animation->Play();
    else
      animation->Stop();
  }
}

void SkinButton::OnClick() {
  if (!contexts_) return;
  if (TrackingService::Instance) TrackingService::Instance->TrackSkinSelectorButton();
  ViewGameContextExtension::CreateGamePopup(contexts_->game(), SkinScreenView::TemplateName, true);
}

/*
 * Filters the configured entries once, in the constructor, then keeps a single index into the
 * copies: OnShown picks it, OnClipEnded steps it on and OnClick reads it. Until OnShown has picked
 * an entry, the other two do nothing.
 */
#include "services/misc/xpromo.h"

#include "frame/facades/tracking_service.h"
#include "frame/util/random_service.h"
#include "services/misc/app_store.h"

XpromoCard::XpromoCard(const std::vector<XpromoEntry>& configured, const std::string& runningAppId,
                       bool userAffectedByGdpr) {
  for (const XpromoEntry& entry : configured) {
    if (entry.GooglePlayAppId == runningAppId) continue;
    if (userAffectedByGdpr && entry.NonEuOnly) continue;
    entries_.push_back(entry);
  }
}

XpromoCard::Show XpromoCard::OnShown(bool adsDisabled, bool firstSession, RandomService& random) {
  Show show;
  // Nothing to pick from an empty list: the card stays hidden.
  if (adsDisabled || entries_.empty()) return show;
  current_ = static_cast<std::size_t>(random.Int(static_cast<int32_t>(entries_.size())));
  show.visible = true;
  show.animate = !firstSession;
  show.entry = current_;
  return show;
}

std::optional<std::size_t> XpromoCard::OnClipEnded() {
  if (entries_.empty() || !current_) return std::nullopt;
  // With three entries, index 2 goes to (2 + 1) % 3 = 0; a lone entry follows itself.
  current_ = (*current_ + 1) % entries_.size();
  return current_;
}

void XpromoCard::OnClick(const std::function<void(const std::string& url)>& openUrl) {
  const XpromoEntry* entry = currentEntry();
  if (entry == nullptr) return;
  const std::string url = AppRating::StoreUrl(entry->GooglePlayAppId);
  // Captures copies, because the ping may end after OnClick has returned.
  auto open = [openUrl, url] {
    if (openUrl) openUrl(url);
  };
  if (TrackingService::Instance) {
    TrackingService::Instance->TrackXpromo(*entry, open);
  } else {
    open();
  }
}

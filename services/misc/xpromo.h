#pragma once
// Cross-promotion: what the card of the maker's other apps shows and does, apart from how it
// looks. The card's view (video player, title label, show tween) drives an XpromoCard:
//  - made: the configured entries minus the running app, and minus the entries marked
//    NonEuOnly for a user under the GDPR, in their configured order;
//  - shown: hidden while adverts are disabled, and hidden when no entry is left; otherwise a
//    random entry (the View generator) is picked and shown, animated in unless this is the
//    first session (then it stays transparent);
//  - the end of a clip shows the next entry, after the last the first;
//  - a click reports the entry and, once its attribution ping has ended, opens the entry's
//    store page.
// Main thread only.
#include "entity/app/config_types.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class AppContext;
class RandomService;

class XpromoCard {
 public:
  // What the view is to do when shown.
  struct Show {
    bool visible = false;
    bool animate = false;  // false in the first session: placed, transparent, still
    std::optional<std::size_t> entry;
  };

  XpromoCard(const std::vector<XpromoEntry>& configured, const std::string& runningAppId, bool userAffectedByGdpr);

  const std::vector<XpromoEntry>& entries() const { return entries_; }
  std::optional<std::size_t> current() const { return current_; }
  const XpromoEntry* currentEntry() const { return current_ ? &entries_[*current_] : nullptr; }

  Show OnShown(bool adsDisabled, bool firstSession, RandomService& random);
  // The entry to play next, none when there is nothing to show.
  std::optional<std::size_t> OnClipEnded();
  // Reports the current entry through TrackingService and opens its store page through
  // openUrl when the report's ping has ended. Nothing without a current entry.
  void OnClick(const std::function<void(const std::string& url)>& openUrl);

 private:
  std::vector<XpromoEntry> entries_;
  std::optional<std::size_t> current_;
};

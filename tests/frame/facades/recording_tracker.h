/*
 * Turns tracker calls into lines of text, so a test can compare both what was reported and in
 * which order. Each override formats its arguments and hands them to Note, which either throws or
 * appends one line to a vector owned by the test. Several trackers may write to the same vector,
 * where the name prefix tells their lines apart. A few structured arguments are reduced to a short
 * form or left out, so a line is not always a full record of the call.
 */
#pragma once
// A tracker that writes every call it receives, with its arguments, into a shared journal
// ("<name>:<Operation>(arg, arg)"), and can be told to throw on one operation.
#include "entity/app/config_types.h"
#include "frame/facades/tracker.h"

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace facade_test {

// Operation names are typed as string literals in each override. They must equal the method's
// name, because both expected journal lines and throwOn are matched against that text.
class RecordingTracker : public ITracker {
 public:
  // Keeps a reference to the journal, so the vector must outlive the tracker. AppHarness meets
  // this by declaring its journal before its tracker, since members are destroyed in reverse
  // order.
  RecordingTracker(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}

  // Throws std::runtime_error("<name> failed") from this operation (by name).
  std::string throwOn;

  // With the name T, a call with "shop", 50 and 120 is recorded as "T:TrackCurrencyReceived(shop,
  // 50, 120)". The amount comes before the balance.
  void TrackCurrencyReceived(const std::string& trigger, int amount, int balance) override {
    Note("TrackCurrencyReceived", fmt::format("{}, {}, {}", trigger, amount, balance));
  }
  // fmt writes a bool as true or false, so expected lines use those words and not 1 or 0.
  void TrackCompleteAllLevels(int level, bool reused) override {
    Note("TrackCompleteAllLevels", fmt::format("{}, {}", level, reused));
  }
  void TrackLevelStart(int level, int shownLevel, bool reused) override {
    Note("TrackLevelStart", fmt::format("{}, {}, {}", level, shownLevel, reused));
  }
  // The metadata is recorded only as present or absent. Level 7 shown as 3, not reused and with
  // metadata, ends in "(7, 3, false, data)"; a test on the metadata's contents needs another way
  // to see them.
  void TrackLevelComplete(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) override {
    Note("TrackLevelComplete", fmt::format("{}, {}, {}, {}", level, shownLevel, reused, Data(data)));
  }
  void TrackLevelRetry(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) override {
    Note("TrackLevelRetry", fmt::format("{}, {}, {}, {}", level, shownLevel, reused, Data(data)));
  }
  void TrackLevelFail(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) override {
    Note("TrackLevelFail", fmt::format("{}, {}, {}, {}", level, shownLevel, reused, Data(data)));
  }
  void TrackLevelHint(int level, int shownLevel, bool reused) override {
    Note("TrackLevelHint", fmt::format("{}, {}, {}", level, shownLevel, reused));
  }
  void TrackLevelSkip(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) override {
    Note("TrackLevelSkip", fmt::format("{}, {}, {}, {}", level, shownLevel, reused, Data(data)));
  }
  void TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) override {
    Note("TrackSkinUnlocked", fmt::format("{}, {}, {}", skinType, skinId, level));
  }
  void TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) override {
    Note("TrackSkinSelected", fmt::format("{}, {}, {}", skinType, skinId, level));
  }
  // Operations without arguments still get their parentheses, as in "T:TrackSkinSelectorButton()".
  void TrackSkinSelectorButton() override { Note("TrackSkinSelectorButton", ""); }
  void TrackInstagramSkin() override { Note("TrackInstagramSkin", ""); }
  void TrackInterstitials10() override { Note("TrackInterstitials10", ""); }
  void TrackInterstitial25() override { Note("TrackInterstitial25", ""); }
  void TrackInterstitial50() override { Note("TrackInterstitial50", ""); }
  void TrackInterstitial75() override { Note("TrackInterstitial75", ""); }
  void TrackInterstitials100() override { Note("TrackInterstitials100", ""); }
  // Revenue is printed by fmt in its shortest exact form, so 0.25 appears as 0.25 without padding
  // zeros. An empty string leaves nothing between its commas, but the position of the other values
  // stays the same.
  void TrackInterstitialShow(const std::string& trigger, int total, const std::string& funnel, double revenue,
                             const std::string& country, const std::string& network,
                             const std::string& adUnitId) override {
    Note("TrackInterstitialShow",
         fmt::format("{}, {}, {}, {}, {}, {}, {}", trigger, total, funnel, revenue, country, network, adUnitId));
  }
  void TrackInterstitialClick(const std::string& trigger, const std::string& funnel) override {
    Note("TrackInterstitialClick", fmt::format("{}, {}", trigger, funnel));
  }
  // Arguments follow the signature, with the error code between trigger and funnel. Values are not
  // quoted or escaped, so a comma inside one looks like a separator.
  void TrackInterstitialFail(const std::string& trigger, const std::string& errorCode,
                             const std::string& funnel) override {
    Note("TrackInterstitialFail", fmt::format("{}, {}, {}", trigger, errorCode, funnel));
  }
  void TrackBannerClick(const std::string& trigger, const std::string& funnel) override {
    Note("TrackBannerClick", fmt::format("{}, {}", trigger, funnel));
  }
  void TrackRewardedVideoShow(const std::string& trigger, const std::string& funnel) override {
    Note("TrackRewardedVideoShow", fmt::format("{}, {}", trigger, funnel));
  }
  // Unlike TrackRewardedVideoShow, which records only trigger and funnel, completion also carries
  // the total and the revenue details.
  void TrackRewardedVideoComplete(const std::string& trigger, int total, const std::string& funnel, double revenue,
                                  const std::string& country, const std::string& network,
                                  const std::string& adUnitId) override {
    Note("TrackRewardedVideoComplete",
         fmt::format("{}, {}, {}, {}, {}, {}, {}", trigger, total, funnel, revenue, country, network, adUnitId));
  }
  void TrackRewardedVideoClick(const std::string& trigger, const std::string& funnel) override {
    Note("TrackRewardedVideoClick", fmt::format("{}, {}", trigger, funnel));
  }
  void TrackRewardedVideoFail(const std::string& trigger, const std::string& errorCode,
                              const std::string& funnel) override {
    Note("TrackRewardedVideoFail", fmt::format("{}, {}, {}", trigger, errorCode, funnel));
  }
  void TrackRate() override { Note("TrackRate", ""); }
  void TrackConsentAlertConfig() override { Note("TrackConsentAlertConfig", ""); }
  // A lone string is passed on as it is, with no formatting step.
  void TrackPreConsentAlertShow(const std::string& trigger) override { Note("TrackPreConsentAlertShow", trigger); }
  void TrackPreConsentAlertOk(const std::string& trigger) override { Note("TrackPreConsentAlertOk", trigger); }
  void TrackPreConsentAlertCancel(const std::string& trigger) override { Note("TrackPreConsentAlertCancel", trigger); }
  void TrackPreConsentAlertLater(const std::string& trigger) override { Note("TrackPreConsentAlertLater", trigger); }
  void TrackConsentAlertShow(const std::string& trigger) override { Note("TrackConsentAlertShow", trigger); }
  void TrackConsentAlertOk(const std::string& trigger) override { Note("TrackConsentAlertOk", trigger); }
  void TrackConsentAlertCancel(const std::string& trigger) override { Note("TrackConsentAlertCancel", trigger); }
  void TrackDeeplinkOpen(const std::string& linkId) override { Note("TrackDeeplinkOpen", linkId); }
  void TrackNotificationOpen(const std::string& messageId) override { Note("TrackNotificationOpen", messageId); }
  // Advertising comes first: opting out of advertising alone gives "(true, false)".
  void TrackGdprOptOut(bool advertising, bool analytics) override {
    Note("TrackGdprOptOut", fmt::format("{}, {}", advertising, analytics));
  }
  void TrackScreen(const std::string& game, const std::string& screen) override {
    Note("TrackScreen", fmt::format("{}, {}", game, screen));
  }
  void TrackNotificationPermission(bool granted) override {
    Note("TrackNotificationPermission", fmt::format("{}", granted));
  }
  // The enum is written as its number, so reordering its enumerators changes the recorded text.
  void TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status) override {
    Note("TrackTrackingAuthorizationStatus", fmt::format("{}", static_cast<int>(status)));
  }
  void TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue, int timeSinceInstall,
                            const std::string& countryCode, const std::string& apiVersion) override {
    // The prediction is not recorded; the cast marks the parameter as deliberately unused, which
    // avoids a compiler warning. The line starts with updateConversionValue instead.
    static_cast<void>(prediction);
    Note("TrackConversionValue",
         fmt::format("{}, {}, {}, {}", updateConversionValue, timeSinceInstall, countryCode, apiVersion));
  }
  void TrackLtv(double ltv) override { Note("TrackLtv", fmt::format("{}", ltv)); }
  void TrackNetworkStatus(NetworkReachability status) override {
    Note("TrackNetworkStatus", fmt::format("{}", static_cast<int>(status)));
  }
  // The text is written unchanged, so line breaks in it would end up inside one journal entry.
  void TrackSafeArea(const std::string& debugString) override { Note("TrackSafeArea", debugString); }
  // AppHarness::SessionEvents picks out entries containing ":TrackSession", so this operation and
  // TrackSessionEnd must keep that prefix.
  void TrackSessionStart() override { Note("TrackSessionStart", ""); }
  void TrackSessionEnd(int duration) override { Note("TrackSessionEnd", fmt::format("{}", duration)); }
  void TrackButtonClicked(const std::string& button, const std::string& value) override {
    Note("TrackButtonClicked", fmt::format("{}, {}", button, value));
  }
  // One field stands for the whole entry; two entries with the same AndroidTracker give equal
  // lines.
  void TrackXpromo(const XpromoEntry& entry) override { Note("TrackXpromo", entry.AndroidTracker); }
  void TrackBoosterUse(const std::string& boostType, int balance, int level) override {
    Note("TrackBoosterUse", fmt::format("{}, {}, {}", boostType, balance, level));
  }
  // Here the balance precedes the amount, the reverse of TrackCurrencyReceived. Both are ints, so
  // a mix-up compiles and shows only in the journal.
  void TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance,
                           int amount) override {
    Note("TrackBoosterCollect", fmt::format("{}, {}, {}, {}", boostType, unlockType, balance, amount));
  }
  void TrackTutorialComplete(int level) override { Note("TrackTutorialComplete", fmt::format("{}", level)); }

 private:
  // Tests the pointer without dereferencing it, so a null is recorded and does not crash.
  static std::string Data(const std::shared_ptr<LevelMetaData>& data) { return data ? "data" : "null"; }
  // Checks throwOn before writing, so a call that throws leaves no journal line. The match is on
  // the full name and repeats on each such call until throwOn is changed; when empty it matches no
  // operation.
  void Note(const char* operation, const std::string& args) {
    if (throwOn == operation) throw std::runtime_error(name_ + " failed");
    journal_.push_back(name_ + ":" + operation + "(" + args + ")");
  }

  // Prefixes each journal line and also appears in the exception text, which shows which tracker
  // threw.
  std::string name_;
  // Not owned, and never cleared here: lines accumulate until the owner empties the vector, so in
  // AppHarness a second run adds to those of the first.
  std::vector<std::string>& journal_;
};

// A second tracker type, for GetTracker.
class OtherTracker final : public RecordingTracker {
 public:
  using RecordingTracker::RecordingTracker;
};

}  // namespace facade_test

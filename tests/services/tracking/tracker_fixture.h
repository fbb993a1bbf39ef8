/*
 * Gives each test its own contexts and SDK sandboxes, and turns what trackers send into strings
 * that a table can compare. A call on a tracker leaves JSON lines in the sandboxes' recorder;
 * Lines() picks those of one stream and has Describe() shorten them. A Row pairs such a call with
 * the strings it must leave, and Calls() builds the call from operation names that it looks up in
 * the list held by Operations(). The sandboxes serve as the current SDKs only between the
 * fixture's constructor and destructor, so trackers have to be used within that span.
 */
#pragma once
// The trackers over a set of SDK sandboxes kept in memory, with fresh shared contexts, and a
// compact text of each recorded line: name(key:type=value, ...), types t(ext), i(nteger),
// d(ouble), b(oolean).
#include "entity/app/config_types.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/Game.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/ltv_prediction_response.h"
#include "frame/facades/tracker.h"
#include "platform/sdk/record.h"
#include "platform/sdk/sandboxes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tracking_test {

// A string is taken bare, because dump() would put quotes round it; other values print as JSON.
// The text "4" and the number 4 therefore look the same here, and only the type letter added by
// Describe() tells them apart.
inline std::string Value(const nlohmann::ordered_json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// "name(key:t=value, key:i=4)"; a line without params gives "name()".
inline std::string Describe(const nlohmann::ordered_json& line) {
  // Indexing a const JSON object inserts nothing and requires the key to exist, so a line must
  // carry "name" and "params", and each param its "key", "type" and "value".
  std::string text = line["name"].get<std::string>() + "(";
  bool first = true;
  for (const auto& param : line["params"]) {
    if (!first) text += ", ";
    first = false;
    // Only the first letter of the type survives, so two types with the same initial could not be
    // told apart in the text.
    text += param["key"].get<std::string>() + ":" + param["type"].get<std::string>().substr(0, 1) + "=" +
            Value(param["value"]);
  }
  return text + ")";
}

// The arguments convert into each other silently: swapping skipped with hint, or fails with
// retries, still compiles and just yields other data.
inline std::shared_ptr<LevelMetaData> Meta(int fails, float duration, int retries, bool skipped, bool hint) {
  auto data = std::make_shared<LevelMetaData>();
  data->Fails = fails;
  data->Duration = duration;
  data->Retries = retries;
  data->Skipped = skipped;
  data->Hint = hint;
  return data;
}

inline XpromoEntry Entry(std::string name) {
  XpromoEntry entry;
  entry.Name = std::move(name);
  return entry;
}

// 0.25 is exact in binary, so it reads 0.25 even after widening from float to double; 0.1f would
// widen to about 0.100000001.
inline LtvPredictionResponse Prediction() {
  LtvPredictionResponse prediction;
  prediction.predictedLtv = 0.25f;
  prediction.conversionValue = 7;
  prediction.segment = "whale";
  prediction.modelVersion = "m3";
  return prediction;
}

// Every ITracker operation by name, called with sample arguments: the trackers' tables name
// the operations that must send nothing.
struct Operation {
  std::string name;
  std::function<void(ITracker&)> call;
};

// The list is built on the first call and shared from then on; callers get a const reference and
// cannot change it.
inline const std::vector<Operation>& Operations() {
  static const std::vector<Operation> all = [] {
    // The complete, retry, fail and skip entries share this one object through their captured
    // pointer, so a change made to it during one call would show in all later ones.
    auto meta = Meta(1, 2.f, 0, false, false);
    return std::vector<Operation>{
        {"TrackCurrencyReceived", [](ITracker& t) { t.TrackCurrencyReceived("chest", 1, 2); }},
        {"TrackCompleteAllLevels", [](ITracker& t) { t.TrackCompleteAllLevels(1, false); }},
        {"TrackLevelStart", [](ITracker& t) { t.TrackLevelStart(1, 1, false); }},
        {"TrackLevelComplete", [meta](ITracker& t) { t.TrackLevelComplete(1, 1, false, meta); }},
        {"TrackLevelRetry", [meta](ITracker& t) { t.TrackLevelRetry(1, 1, false, meta); }},
        {"TrackLevelFail", [meta](ITracker& t) { t.TrackLevelFail(1, 1, false, meta); }},
        {"TrackLevelHint", [](ITracker& t) { t.TrackLevelHint(1, 1, false); }},
        {"TrackLevelSkip", [meta](ITracker& t) { t.TrackLevelSkip(1, 1, false, meta); }},
        {"TrackSkinUnlocked", [](ITracker& t) { t.TrackSkinUnlocked("Block", "b", 1); }},
        {"TrackSkinSelected", [](ITracker& t) { t.TrackSkinSelected("Block", "b", 1); }},
        {"TrackSkinSelectorButton", [](ITracker& t) { t.TrackSkinSelectorButton(); }},
        {"TrackInstagramSkin", [](ITracker& t) { t.TrackInstagramSkin(); }},
        {"TrackInterstitials10", [](ITracker& t) { t.TrackInterstitials10(); }},
        {"TrackInterstitial25", [](ITracker& t) { t.TrackInterstitial25(); }},
        {"TrackInterstitial50", [](ITracker& t) { t.TrackInterstitial50(); }},
        {"TrackInterstitial75", [](ITracker& t) { t.TrackInterstitial75(); }},
        {"TrackInterstitials100", [](ITracker& t) { t.TrackInterstitials100(); }},
        {"TrackInterstitialShow", [](ITracker& t) { t.TrackInterstitialShow("t", 1, "F", 0.1, "US", "N", "u"); }},
        {"TrackInterstitialClick", [](ITracker& t) { t.TrackInterstitialClick("t", "F"); }},
        {"TrackInterstitialFail", [](ITracker& t) { t.TrackInterstitialFail("t", "1", "F"); }},
        {"TrackBannerClick", [](ITracker& t) { t.TrackBannerClick("t", "F"); }},
        {"TrackRewardedVideoShow", [](ITracker& t) { t.TrackRewardedVideoShow("t", "F"); }},
        {"TrackRewardedVideoComplete",
         [](ITracker& t) { t.TrackRewardedVideoComplete("t", 1, "F", 0.1, "US", "N", "u"); }},
        {"TrackRewardedVideoClick", [](ITracker& t) { t.TrackRewardedVideoClick("t", "F"); }},
        {"TrackRewardedVideoFail", [](ITracker& t) { t.TrackRewardedVideoFail("t", "1", "F"); }},
        {"TrackRate", [](ITracker& t) { t.TrackRate(); }},
        {"TrackConsentAlertConfig", [](ITracker& t) { t.TrackConsentAlertConfig(); }},
        {"TrackPreConsentAlertShow", [](ITracker& t) { t.TrackPreConsentAlertShow("a"); }},
        {"TrackPreConsentAlertOk", [](ITracker& t) { t.TrackPreConsentAlertOk("a"); }},
        {"TrackPreConsentAlertCancel", [](ITracker& t) { t.TrackPreConsentAlertCancel("a"); }},
        {"TrackPreConsentAlertLater", [](ITracker& t) { t.TrackPreConsentAlertLater("a"); }},
        {"TrackConsentAlertShow", [](ITracker& t) { t.TrackConsentAlertShow("a"); }},
        {"TrackConsentAlertOk", [](ITracker& t) { t.TrackConsentAlertOk("a"); }},
        {"TrackConsentAlertCancel", [](ITracker& t) { t.TrackConsentAlertCancel("a"); }},
        {"TrackDeeplinkOpen", [](ITracker& t) { t.TrackDeeplinkOpen("l"); }},
        {"TrackNotificationOpen", [](ITracker& t) { t.TrackNotificationOpen("m"); }},
        {"TrackGdprOptOut", [](ITracker& t) { t.TrackGdprOptOut(true, true); }},
        {"TrackScreen", [](ITracker& t) { t.TrackScreen("g", "s"); }},
        {"TrackNotificationPermission", [](ITracker& t) { t.TrackNotificationPermission(true); }},
        {"TrackTrackingAuthorizationStatus",
         [](ITracker& t) { t.TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus::Denied); }},
        {"TrackConversionValue", [](ITracker& t) { t.TrackConversionValue(Prediction(), true, 1, "DE", "v"); }},
        {"TrackLtv", [](ITracker& t) { t.TrackLtv(1.0); }},
        {"TrackNetworkStatus", [](ITracker& t) { t.TrackNetworkStatus(NetworkReachability::NotReachable); }},
        {"TrackSafeArea", [](ITracker& t) { t.TrackSafeArea("s"); }},
        {"TrackSessionStart", [](ITracker& t) { t.TrackSessionStart(); }},
        {"TrackSessionEnd", [](ITracker& t) { t.TrackSessionEnd(1); }},
        {"TrackButtonClicked", [](ITracker& t) { t.TrackButtonClicked("b", "v"); }},
        {"TrackXpromo", [](ITracker& t) { t.TrackXpromo(Entry("x")); }},
        {"TrackBoosterUse", [](ITracker& t) { t.TrackBoosterUse("Match", 1, 1); }},
        {"TrackBoosterCollect", [](ITracker& t) { t.TrackBoosterCollect("Match", "Level", 1, 1); }},
        {"TrackTutorialComplete", [](ITracker& t) { t.TrackTutorialComplete(1); }},
    };
  }();
  return all;
}

// A row that calls the named operations, one after the other; a name that is not an
// operation fails the test.
inline std::function<void(ITracker&)> Calls(std::vector<std::string> names) {
  // The names are captured by copy because the parameter is gone by the time the row runs. The
  // lookup happens on each run, not while the table is built.
  return [names](ITracker& tracker) {
    for (const std::string& name : names) {
      bool found = false;
      for (const Operation& op : Operations()) {
        if (op.name != name) continue;
        op.call(tracker);
        found = true;
      }
      // Without this check a misspelt name would call nothing and so pass in a row that expects no
      // lines. EXPECT lets the remaining names run as well.
      EXPECT_TRUE(found) << name << " is not an operation";
    }
  };
}

// The contexts and the current SDKs are process-wide, so both are reset around every test;
// otherwise entities and recorded lines would carry over into the next one.
class TrackerFixture : public ::testing::Test {
 protected:
  TrackerFixture() {
    Contexts::sharedInstance(nullptr);
    sdk::SandboxOptions options;
    sandboxes = std::make_unique<sdk::Sandboxes>(std::move(options));
    sandboxes->MakeCurrent();
  }
  ~TrackerFixture() override {
    // The order matters: the SDK layer lets go of the sandboxes before they are deleted, so
    // nothing can reach a dead object through it.
    sdk::Sdks::Use(nullptr);
    sandboxes.reset();
    Contexts::sharedInstance(nullptr);
  }

  // Systems under test are given this same shared instance, so they see the entities that a test
  // creates through app() and game().
  Contexts& contexts() { return Contexts::sharedInstance(); }
  AppContext& app() { return contexts().app(); }
  GameContext& game() { return contexts().game(); }

  // The described lines of a stream of the given kinds (all kinds when empty), in order.
  std::vector<std::string> Lines(std::string_view stream, const std::vector<std::string>& kinds = {"event"}) const {
    std::vector<std::string> out;
    for (const auto& line : sandboxes->recorder().Lines(stream)) {
      const std::string kind = line["kind"].get<std::string>();
      // An empty list of kinds counts as a match from the start, and the loop below then has
      // nothing to add.
      bool wanted = kinds.empty();
      for (const auto& k : kinds) wanted = wanted || k == kind;
      // Events stay bare and other kinds get a prefix: an event x without params gives "x()", a
      // line of kind k gives "k:x()".
      if (wanted) out.push_back(kind == "event" ? Describe(line) : kind + ":" + Describe(line));
    }
    return out;
  }

  // Unfiltered by kind and with the full type names, for checks that the compact text cannot
  // express.
  std::vector<nlohmann::ordered_json> Raw(std::string_view stream) const { return sandboxes->recorder().Lines(stream); }

  std::unique_ptr<sdk::Sandboxes> sandboxes;
};

// One row of a tracker table: what to call and the lines it must leave.
struct Row {
  std::string name;
  std::function<void(ITracker&)> call;
  // Compared in recorded order; an empty list means that the call must leave nothing.
  std::vector<std::string> lines;
};

// GoogleTest finds this through the namespace of Row, so the two must stay together; without it a
// failing row would print as raw bytes.
inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

}  // namespace tracking_test

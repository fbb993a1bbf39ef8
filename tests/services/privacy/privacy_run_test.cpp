// The consent step in a whole app run (the executable's wiring, its SDK sandboxes and their
// recordings): a user the region server places in Germany waits at the consent popup, and
// once analytics is refused nothing of theirs reaches an analytics SDK.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"
#include "privacy_harness.h"
#include "services/privacy/gdpr_popups.h"
#include "services/privacy/privacy_service.h"
#include "support/loopback_server.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads a recording with one JSON value per line. A file that doesn't exist gives an empty list,
// and the check that no SDK has started relies on that. A line that isn't JSON, even a blank one,
// throws and fails the test.
std::vector<nlohmann::json> RunLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

using privacy_test::PrivacyHarness;
void Click(UiButtonBase* button) { PrivacyHarness::Click(button); }

// Looks once and runs no frames, so callers poll it between frames. It gives null until the modal
// service exists, the modal's entity holds a view of type T and that view is listening; a click
// sent earlier could be lost.
template <class T>
T* OpenView() {
  if (!ModalService::Instance) return nullptr;
  GameEntity* e = ModalService::Instance->GetModalEntity<T>();
  auto* view = e != nullptr ? dynamic_cast<T*>(e->view().Value.get()) : nullptr;
  return view != nullptr && view->listening() ? view : nullptr;
}

class PrivacyRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-privacy-run-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs the string's own buffer, and dir may be
    // set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    test_support::ScriptedResponse region;
    region.headers = {{"x-client-region", "DE"}};
    server.route("GET", "/b.txt", region);
  }
  void TearDown() override {
    tween::resetDefaultManager();
    std::filesystem::remove_all(dir);
  }

  std::filesystem::path dir;
  test_support::LoopbackServer server;
};

// Both passes drive the same start-up and differ only in the analytics switch. The accepted pass
// is the control: it proves that such a session does produce analytics events, so silence in the
// refused pass means something. Each pass has its own data directory, which keeps the first
// recordings out of the second count.
TEST_F(PrivacyRunTest, TheStartWaitsForTheConsentAndARefusalKeepsAnalyticsSilent) {
  for (bool analytics : {true, false}) {
    SCOPED_TRACE(analytics ? "analytics accepted" : "analytics refused");
    const std::filesystem::path data = dir / (analytics ? "accepted" : "refused");
    std::vector<std::string> log;
    {
      // Declared before the run and so destroyed after it, the listener also catches what is
      // logged while the app shuts down. The log itself sits outside the block because it is
      // searched after the run has ended.
      const test_support::ScopedLogListener listener(
          [&log](engine::LogLevel, std::string_view m) { log.emplace_back(m); });
      AppOptions options;
      options.dataDir = data;
      auto clock = std::make_shared<engine::ManualClock>();
      options.clock = clock;
      options.regionLookupUrl = server.url("");
      AppRun run(options);
      auto frames = [&](int count, double seconds = 1.0 / 60) {
        for (int i = 0; i < count; ++i) {
          clock->advance(seconds);
          run.engine().frame();
        }
      };
      GdprPopup* popup = nullptr;
      for (int i = 0; i < 120 && popup == nullptr; ++i) {
        frames(1);
        popup = OpenView<GdprPopup>();
      }
      ASSERT_NE(popup, nullptr) << "a German user is asked";
      ASSERT_NE(popup->Title, nullptr);
      EXPECT_NE(popup->Title->Text().find("Twinspot"), std::string::npos) << popup->Title->Text();
      // Two more seconds of game time with the popup left open tell a start-up that is held from
      // one that is merely slow.
      frames(120);
      AppContext& app = run.contexts().app();
      EXPECT_FALSE(app.areAllPreServicesInitialized()) << "the start-up is held at the popup";
      EXPECT_FALSE(app.doInitializeServices());
      EXPECT_TRUE(RunLines(data / "adjust.jsonl").empty()) << "no SDK has started";

      popup->AdvertisingSwitch->SetIsToggled(true, false);
      popup->AnalyticsSwitch->SetIsToggled(analytics, false);
      popup->AgeSwitch->SetIsToggled(true, false);
      Click(popup->StartButton);
      // A refusal isn't final at the first popup: it leads to the settings popup, whose Save leads
      // to a confirmation, and only that click completes the answer.
      if (!analytics) {
        GdprOptOutPopup* settings = nullptr;
        // The frame runs in the loop's step, after the look, so one more frame passes once the
        // popup has been found.
        for (int i = 0; i < 120 && settings == nullptr; ++i, frames(1)) settings = OpenView<GdprOptOutPopup>();
        ASSERT_NE(settings, nullptr);
        Click(settings->SaveButton);
        GdprOptOutConfirmationScreenView* confirm = nullptr;
        for (int i = 0; i < 120 && confirm == nullptr; ++i, frames(1))
          confirm = OpenView<GdprOptOutConfirmationScreenView>();
        ASSERT_NE(confirm, nullptr);
        Click(confirm->ConfirmButton);
      }
      // 900 frames of 0.1 s make 90 seconds of game time.
      frames(60 * 15, 0.1);  // the services start and the session runs
      EXPECT_TRUE(app.areAllServicesInitialized());
      // As the ad service does at the first successful interstitial: a prediction is due.
      app.ReplaceInterstitial(std::chrono::system_clock::now());
      app.ReplaceTotalInterstitials(1);
      frames(5);
    }

    std::size_t events = 0;
    for (const char* stream : {"firebase-analytics", "facebook", "adjust", "engine-analytics"}) {
      for (const auto& line : RunLines(data / (std::string(stream) + ".jsonl"))) {
        // A call the SDK records while its collection is off sends nothing.
        const bool collected = !line.contains("collected") || line["collected"] != false;
        // Events, user properties and the two calls named here count as analytics data. Other
        // recorded lines are ignored, so an SDK may start and be configured in the refused pass
        // without failing it.
        const bool analyticsData = collected && (line["kind"] == "event" || line["kind"] == "user_property" ||
                                                 line["name"] == "SetUserId" || line["name"] == "TrackEvent");
        if (analyticsData) ++events;
        if (!analytics) {
          EXPECT_FALSE(analyticsData) << stream << ": " << line.dump();
        }
      }
    }
    if (analytics) {
      // Without this lower bound, empty recordings would pass both rounds.
      EXPECT_GT(events, 0u) << "with consent the session is reported";
    }
    bool refusedPrediction = false;
    for (const auto& line : log)
      refusedPrediction |= line.find("Lifetime-value prediction not requested") != std::string::npos;
    // The log line must appear when analytics is refused and be absent when it is accepted, so the
    // equality checks both directions.
    EXPECT_EQ(refusedPrediction, !analytics);
    // This holds in both passes: refusing analytics silences the events but doesn't keep the
    // attribution SDK from starting. The same file was empty while the popup was open.
    EXPECT_EQ(RunLines(data / "adjust.jsonl").empty(), false) << "the SDKs started after the answer";
  }
}

}  // namespace

/*
 * Drives the ad provider frame by frame against scripted SDK answers. Make builds the sandbox and
 * the provider, and Start also gives consent and runs the first frame. After that a test calls
 * Frame or Frames to let answers, queued work and tweens move on. Results are read from the
 * journal, which the tracker fills, and from the sandbox's recorder through SdkLines and Count.
 * The random streams, the tracking service and the tween manager are process-wide, so the
 * constructor sets them up and the destructor clears them for the next test.
 */
#pragma once
// The adverts tests' fixture: the ad provider over the ad-mediation sandbox with a manual
// clock, a recording tracker behind TrackingService and the frame's random streams.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/service_config_asset.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "frame/facades/tracking_service.h"
#include "frame/ui/theme_systems.h"
#include "frame/ui/ui_transitions.h"
#include "frame/util/random_service.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "services/ads/ads_feature.h"
#include "services/ads/debug_ad_provider.h"
#include "services/ads/max_ad_provider.h"
#include "services/ads/no_ads_available_popup_view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ads_test {

using facade_test::FacadeLog;
using facade_test::RecordingTracker;

// Each call builds a new object, so a test can pass another banner position without changing what
// other tests hold.
inline std::shared_ptr<IServiceConfig> MakeServiceConfig(int bannerPosition = 1) {
  auto config = std::make_shared<ServiceConfigAsset>();
  from_json(nlohmann::json{{"maxSdkKey", "sdk-key-123"},
                           {"bannerPosition", bannerPosition},
                           {"androidBannerAdUnitId", "banner-unit"},
                           {"androidInterstitialAdUnitId", "inter-unit"},
                           {"androidRewardedAdUnitId", "rewarded-unit"}},
            *config);
  return config;
}

// The provider on the sandbox, with a recording tracker behind TrackingService and the
// frame's random streams. Frame() is one app frame: the sandbox's answers, the main-thread
// queue, the tween clock.
class AdsTest : public ::testing::Test {
 protected:
  AdsTest() {
    // Frame ticks this shared manager, so tweens left by an earlier test would otherwise run on in
    // this one.
    tween::resetDefaultManager();
    contexts.app().ReplaceMainThreadDispatcher(dispatcher);
    contexts.config().ReplaceServiceConfig(MakeServiceConfig());
    // Fixed seeds make draws repeat from run to run, and different seeds keep the two streams from
    // giving the same sequence.
    RandomService::App = std::make_shared<RandomService>(1);
    RandomService::Game = std::make_shared<RandomService>(2);
    TrackingService::Instance = std::make_shared<TrackingService>(
        contexts, std::vector<std::shared_ptr<ITracker>>{std::make_shared<RecordingTracker>("t", journal)}, device);
    TrackingService::Instance->SetGdprConsent(true);
  }
  ~AdsTest() override {
    // The provider works on the ads object owned by the sandboxes, so it goes first; the current
    // SDK set is cleared before the sandboxes are destroyed.
    provider.reset();
    TrackingService::Instance.reset();
    RandomService::App.reset();
    RandomService::Game.reset();
    sdk::Sdks::Use(nullptr);
    sandboxes.reset();
    tween::resetDefaultManager();
  }

  void Make(const std::string& adsScript) {
    sdk::SandboxOptions options;
    // The argument is spliced in as a JSON value: "{}" becomes {"ads": {}}, while an empty string
    // would leave no value to parse.
    options.script = sdk::Script::Parse(R"({"ads": )" + adsScript + "}");
    sandboxes = std::make_unique<sdk::Sandboxes>(std::move(options));
    provider = std::make_shared<MaxAdProvider>(contexts, sandboxes->ads());
    provider->AddOnInitialized(Action(this, "Initialized", [this] { ++initialized; }));
  }
  // Started and initialised, the ad SDK's start-up lines and the journal cleared.
  void Start(const std::string& adsScript, bool consent = true) {
    Make(adsScript);
    provider->SetConsent(consent);
    Frame();
    // A failed ASSERT returns from Start only, so the calling test still runs on. The recorder is
    // not emptied below; take SdkLineCount() after Start and pass it to SdkLines to skip the
    // start-up lines.
    ASSERT_EQ(initialized, 1);
    journal.clear();
  }

  void Frame(double seconds = 1.0 / 60) {
    // The order matters: an answer that posts to the queue is handled in the same frame, and a
    // tween started by that handler gets its first step at once.
    sandboxes->BeginFrame(seconds);
    dispatcher->Run();
    tween::defaultManager().update(static_cast<float>(seconds), static_cast<float>(seconds));
  }
  void Frames(int n, double seconds = 1.0 / 60) {
    for (int i = 0; i < n; ++i) Frame(seconds);
  }

  // The ad SDK's recorded lines as "kind name", optionally from a given line on.
  std::vector<std::string> SdkLines(std::size_t from = 0) {
    std::vector<std::string> out;
    const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
    for (std::size_t i = from; i < lines.size(); ++i) {
      const auto name = lines[i]["name"].get<std::string>();
      // Readiness queries are left out so that the expected lists don't depend on how often
      // readiness is polled. The start index still counts them, as SdkLineCount does.
      if (name == "IsInterstitialReady" || name == "IsRewardedAdReady") continue;
      out.push_back(lines[i]["kind"].get<std::string>() + " " + name);
    }
    return out;
  }
  std::size_t SdkLineCount() { return sandboxes->recorder().Lines(sdk::streams::kAds).size(); }
  // Counts lines of every kind with this name, including the readiness queries that SdkLines
  // drops.
  int Count(const std::string& name) {
    int n = 0;
    for (const auto& line : sandboxes->recorder().Lines(sdk::streams::kAds)) n += line["name"] == name;
    return n;
  }
  // A missing value reads as 0.0, so a test that must tell it from a stored zero has to check
  // hasLtv itself.
  double Ltv() { return contexts.app().hasLtv() ? contexts.app().ltv().Value : 0.0; }

  Contexts contexts;
  engine::Device device;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = std::make_shared<ecs::MainThreadDispatcher>();
  std::vector<std::string> journal;
  std::unique_ptr<sdk::Sandboxes> sandboxes;
  std::shared_ptr<MaxAdProvider> provider;
  int initialized = 0;
};

}  // namespace ads_test

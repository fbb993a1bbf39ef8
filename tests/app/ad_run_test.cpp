// Adverts through the app's own wiring (AppRun) on a manual clock: the ad SDK's start-up and
// loads in its JSON lines, a rewarded video asked for through the advertising facade that
// grants its reward, and the offscreen picture of the advert overlay while it shows.
#include "app/run_support.h"
#include "app/wiring.h"
#include "frame/facades/ad_service.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class AdRunTest : public apptest::ExecutableTest {
 protected:
  AppOptions Options(bool screenshot) {
    const auto script = dir / "script.json";
    std::ofstream(script) << R"({"ads": {"countryCode": "US", "initialize": {"answer": "frames", "frames": 1},
      "rewarded": {"revenue": 0.02, "seconds": 5, "network": "AppLovin",
                   "load": {"result": "loaded", "frames": 2}, "show": {"result": "displayed", "frames": 1}}}})";
    AppOptions options;
    options.dataDir = dir / "data";
    options.clock = clock;
    options.sdk.scriptFile = script.string();
    if (screenshot) options.screen.screenshot = dir / "advert.png";
    return options;
  }
  void Frames(AppRun& run, int n) {
    for (int i = 0; i < n; ++i) {
      clock->advance(1.0 / 60);
      run.engine().frame();
    }
  }
  // Frames until a rewarded video is loaded; false when none is within 10 s.
  bool UntilRewardedReady(AppRun& run) {
    for (int i = 0; i < 600; ++i) {
      if (AdService::Instance && run.contexts().app().isRewardedVideoAvailable()) return true;
      Frames(run, 1);
    }
    return false;
  }
  std::vector<std::string> AdCallbacks(AppRun& run) {
    std::vector<std::string> names;
    for (const auto& line : run.sdks().recorder().Lines(sdk::streams::kAds))
      if (const auto name = line["name"].get<std::string>();
          name.find("Rewarded") != std::string::npos && name != "IsRewardedAdReady")
        names.push_back(name);
    return names;
  }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
};

TEST_F(AdRunTest, ARewardedVideoAskedForInTheAppGrantsItsReward) {
  {
    AppRun run(Options(false));
    ASSERT_TRUE(UntilRewardedReady(run));
    int answers = 0;
    bool earned = false;
    AdService::Instance->ShowRewardedVideo(
        "level_revive",
        [&](bool ok) {
          ++answers;
          earned = ok;
        },
        [&] { ++answers; });
    Frames(run, 400);
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(earned);
    EXPECT_EQ(run.contexts().app().totalRewardedVideos().Value, 1);
    EXPECT_DOUBLE_EQ(run.contexts().app().ltv().Value, 0.02);
    const auto names = AdCallbacks(run);
    const std::vector<std::string> show(std::find(names.begin(), names.end(), "ShowRewardedAd"), names.end());
    ASSERT_GE(show.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(show.begin(), show.begin() + 5),
        (std::vector<std::string>{"ShowRewardedAd", "OnRewardedAdDisplayedEvent", "OnRewardedAdReceivedRewardEvent",
                                  "OnRewardedAdHiddenEvent", "LoadRewardedAd"}));
  }
  tween::resetDefaultManager();
  // The JSON lines in the data directory hold the SDK's start-up in order.
  std::vector<std::string> calls;
  std::ifstream in(dir / "data" / "ads.jsonl");
  for (std::string line; std::getline(in, line);) {
    const auto json = nlohmann::json::parse(line);
    if (json["kind"] == "call") calls.push_back(json["name"].get<std::string>());
  }
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
            (std::vector<std::string>{"SetSdkInitializedHandler", "SetSdkKey", "InitializeSdk"}));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "LoadInterstitial"), calls.end());
}

TEST_F(AdRunTest, TheOffscreenPictureShowsTheAdvertOverlayWhileItShows) {
  const auto png = dir / "advert.png";
  {
    AppRun run(Options(true));
    ASSERT_TRUE(UntilRewardedReady(run));
    AdService::Instance->ShowRewardedVideo("level_revive", {}, {});
    Frames(run, 90);  // 1.5 s
    const sdk::AdOverlay overlay = run.sdks().overlays().ad;
    ASSERT_TRUE(overlay.visible);
    // The loading overlay's fade-in comes first, then the countdown of 5 s runs.
    EXPECT_GT(overlay.secondsLeft, 3.0);
    EXPECT_LT(overlay.secondsLeft, 4.9);
    EXPECT_EQ(overlay.format, sdk::AdFormat::Rewarded);
    run.Finish();
  }
  tween::resetDefaultManager();
  // TWINSPOT_SAVE_PICTURE_DIR keeps a copy for a person to look at.
  if (const char* keep = std::getenv("TWINSPOT_SAVE_PICTURE_DIR"))
    std::filesystem::copy_file(png, std::filesystem::path(keep) / "advert-overlay.png",
                               std::filesystem::copy_options::overwrite_existing);
  render::Image image;
  ASSERT_TRUE(render::readPng(png, image));
  ASSERT_EQ(image.width, 1080);
  ASSERT_EQ(image.height, 1920);
  auto pixel = [&](int x, int yFromTop) { return &image.pixels[(static_cast<size_t>(yFromTop) * 1080 + x) * 4]; };
  // The advert covers the app's picture: its dark backdrop at the edge, its card inside.
  const std::uint8_t* edge = pixel(30, 1000);
  EXPECT_NEAR(edge[0], 23, 3);
  EXPECT_NEAR(edge[1], 28, 3);
  EXPECT_NEAR(edge[2], 51, 3);
  const std::uint8_t* card = pixel(150, 1000);
  EXPECT_NEAR(card[0], 41, 3);
  EXPECT_NEAR(card[1], 51, 3);
  EXPECT_NEAR(card[2], 92, 3);
}

}  // namespace

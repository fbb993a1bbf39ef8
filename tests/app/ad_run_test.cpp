// Adverts through the app's own wiring (AppRun) on a manual clock: the ad SDK's start-up and
// loads in its JSON lines, a rewarded video asked for through the advertising facade that
// grants its reward, the offscreen picture of the advert overlay while it shows, and the
// advert taking the taps of input scripts and the bot as it takes the window's.
#include "app/bot.h"
#include "app/input_script.h"
#include "app/modal_buttons.h"
#include "app/run_support.h"
#include "app/wiring.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/view.h"
#include "frame/facades/ad_service.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/tray.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

  // Plays an input script (its frames counted from the next frame) over `n` frames.
  void PlayScript(AppRun& run, const std::string& lines, int n) {
    std::istringstream in(lines);
    std::string error;
    auto script = InputScript::Parse(in, &error);
    ASSERT_TRUE(script) << error;
    InputScriptPlayer player(std::move(*script), run.engine(), {},
                             [&run](const std::string& name) -> std::optional<math::Vec2> {
                               const auto found = modal_buttons::FindButton(run.contexts(), {name});
                               return found ? std::optional<math::Vec2>(found->screenPoint) : std::nullopt;
                             });
    for (int frame = 1; frame <= n; ++frame) {
      player.BeforeFrame(frame, 0.0);
      Frames(run, 1);
    }
  }
  // A point (from the top left, as a script gives it) where a tap takes a block on the board.
  std::optional<math::Vec2> BlockPoint(AppRun& run) {
    GameContext& game = run.contexts().game();
    if (!game.hasCamera() || !game.camera().Value) return std::nullopt;
    Twinspot::GetUserInputSystem input(run.contexts());
    for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()).GetEntities()) {
      if (e->isPicked() || !e->hasView() || !e->view().Value || !e->view().Value->sceneObject()) continue;
      const math::Vec3 p = game.camera().Value->WorldToScreenPoint(e->view().Value->sceneObject()->position());
      if (input.HitEntity({p.x, p.y}) == e)
        return math::Vec2{p.x, static_cast<float>(run.engine().screen().height()) - p.y};
    }
    return std::nullopt;
  }
  // Blocks in the tray, and blocks left on the board that no tap has picked.
  int InTray(AppRun& run) {
    int n = 0;
    for (GameEntity* slot : Twinspot::Tray::Slots(run.contexts().game().GetGroup(GameMatcher::Tile())))
      n += Twinspot::Tray::IsOccupied(slot) ? 1 : 0;
    return n;
  }
  int OnBoard(AppRun& run) {
    int n = 0;
    for (GameEntity* e : run.contexts().game().GetGroup(GameMatcher::BlockTypeId()).GetEntities())
      n += !e->isPicked() && !e->isDestroyed() ? 1 : 0;
    return n;
  }
  int Recorded(AppRun& run, const std::string& callback) {
    int n = 0;
    for (const auto& line : run.sdks().recorder().Lines(sdk::streams::kAds))
      n += line["name"].get<std::string>() == callback ? 1 : 0;
    return n;
  }
  // Asks for a rewarded video and runs frames (stepping the bot, when given) until it shows.
  bool ShowAdvert(AppRun& run, Bot* bot = nullptr) {
    AdService::Instance->ShowRewardedVideo("level_revive", {}, {});
    for (int i = 0; i < 120 && !run.AdvertShowing(); ++i) {
      if (bot != nullptr) bot->BeforeFrame();
      Frames(run, 1);
    }
    return run.AdvertShowing();
  }
  static std::string Tap(math::Vec2 at) {
    return "{\"frame\": 1, \"tap\": [" + std::to_string(at.x) + ", " + std::to_string(at.y) + "]}\n";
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

// A headless run draws no overlay, yet the advert takes a script's taps as the window's: a tap
// on a block is the advert's click, one on its close button closes it, and none reaches the
// board; once it has closed, the same tap takes the block.
TEST_F(AdRunTest, AScriptsTapsWhileAnAdvertShowsAreTheAdvertsNotTheBoards) {
  {
    AppRun run(Options(false));
    ASSERT_TRUE(UntilRewardedReady(run));
    PlayScript(run, "{\"frame\": 1, \"tap\": \"play\"}\n", 120);
    const std::optional<math::Vec2> block = BlockPoint(run);
    ASSERT_TRUE(block) << "a level is in play";
    ASSERT_TRUE(ShowAdvert(run));

    const int board = OnBoard(run);
    PlayScript(run, Tap(*block) + "{\"frame\": 8, \"drag\": [300, 600], \"to\": [700, 600], \"frames\": 4}\n", 30);
    EXPECT_EQ(InTray(run), 0);
    EXPECT_EQ(OnBoard(run), board);
    EXPECT_EQ(Recorded(run, "OnRewardedAdClickedEvent"), 2) << "the tap and the drag's press";
    EXPECT_TRUE(run.AdvertShowing());

    const auto& close = sdk::AdOverlay::closeButton;
    PlayScript(run, Tap({(close.x + close.width / 2) * 1080.f, (close.y + close.height / 2) * 1920.f}), 10);
    EXPECT_FALSE(run.AdvertShowing()) << "the close button closed it";
    EXPECT_EQ(Recorded(run, "OnRewardedAdHiddenEvent"), 1);
    EXPECT_EQ(InTray(run), 0);

    PlayScript(run, Tap(*block), 30);
    EXPECT_EQ(InTray(run), 1) << "with the advert gone the tap takes the block";
    EXPECT_EQ(Recorded(run, "OnRewardedAdClickedEvent"), 2);
    run.Finish();
  }
  tween::resetDefaultManager();
}

// The bot taps nothing while an advert shows, not even the won popup's button behind it
// (each tap would be an advert click), and goes on once the advert has closed by itself.
TEST_F(AdRunTest, TheBotWaitsWhileAnAdvertShows) {
  {
    AppRun run(Options(false));
    Bot::Options options;
    options.advertShowing = [&run] { return run.AdvertShowing(); };
    Bot bot(run.engine(), run.contexts(), options);
    ASSERT_TRUE(UntilRewardedReady(run));
    GameContext& game = run.contexts().game();
    for (int i = 0; i < 900 && !game.isLevelComplete(); ++i) {
      bot.BeforeFrame();
      Frames(run, 1);
    }
    ASSERT_TRUE(game.isLevelComplete()) << "the bot wins the first level";
    ASSERT_TRUE(ShowAdvert(run, &bot)) << "the advert shows over the won popup";

    int frames = 0;
    for (; frames < 900 && run.AdvertShowing(); ++frames) {
      bot.BeforeFrame();
      Frames(run, 1);
    }
    EXPECT_GT(frames, 200) << "the advert's countdown ran";
    EXPECT_FALSE(run.AdvertShowing()) << "a headless advert closes by itself";
    EXPECT_EQ(Recorded(run, "OnRewardedAdClickedEvent"), 0);
    EXPECT_TRUE(game.isLevelComplete()) << "nothing was pressed behind the advert";

    for (int i = 0; i < 600 && InTray(run) == 0; ++i) {
      bot.BeforeFrame();
      Frames(run, 1);
    }
    EXPECT_FALSE(game.isLevelComplete());
    EXPECT_GT(InTray(run), 0) << "the bot pressed on and plays the next level";
    EXPECT_EQ(bot.results().size(), 1u);
    run.Finish();
  }
  tween::resetDefaultManager();
}

}  // namespace

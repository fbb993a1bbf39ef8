// Remote configuration and deep links through the app's own wiring: a fetched value changes
// the advert pacing of a headless run of the executable, and a "level" link handed in from
// the command line starts that level once the game is ready, while a negative or huge level
// is refused.
#include "app/run_support.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/Game.h"
#include "frame/config/app_config_asset.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using apptest::ReadFile;

class FirebaseRunTest : public apptest::ExecutableTest {
 protected:
  int Run(const std::string& args) {
    return RunShell(std::string("'") + TWINSPOT_EXE + "' --headless --data-dir '" + (dir / "data").string() + "' " +
                    args);
  }
  std::string Log() const { return ReadFile(dir / "data" / "twinspot.log"); }
};

TEST_F(FirebaseRunTest, AFetchedRemoteConfigurationChangesTheAdvertPacing) {
  ASSERT_EQ(Run("--frames 20"), 0) << Output();
  EXPECT_NE(Log().find("Interstitial pacing: at most one every 40 s or after 3 skipped, the first 60 s after start"),
            std::string::npos)
      << Log();
  // Without a source the fetch brings nothing new: no warning, and start-up goes on.
  EXPECT_EQ(Log().find("Could not fetch remote config"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Firebase Remote Config initialized (Fetched: True)"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Fetched remote config: False"), std::string::npos) << Log();

  std::filesystem::remove_all(dir / "data");
  const auto remote = dir / "remote.json";
  std::ofstream(remote)
      << R"({"config": {"App.AdFreeSeconds": 90, "App.FirstAdFreeSeconds": 120, "App.AdFreeSkips": 5}})";
  ASSERT_EQ(Run("--frames 20 --remote-config '" + remote.string() + "'"), 0) << Output();
  const std::string log = Log();
  EXPECT_NE(log.find("Interstitial pacing: at most one every 90 s or after 5 skipped, the first 120 s after start"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Firebase Remote Config initialized (Fetched: True)"), std::string::npos) << log;
  // The configuration objects are named by their types only.
  EXPECT_NE(log.find("Found remote config: Entity_"), std::string::npos) << log;
  EXPECT_LT(log.find("Firebase Remote Config initialized"), log.find("Start-up gate open: AllPreServicesInitialized"))
      << "the pre-service gate waits for the fetch";

  // Values at the ends of an int, on a clock near its last day: the negative one is refused
  // (the shipped value stays), and the first advert's delay neither overflows nor runs past
  // the latest time.
  std::filesystem::remove_all(dir / "data");
  std::ofstream(remote) << R"({"config": {"App.AdFreeSeconds": -2147483648, "App.FirstAdFreeSeconds": 2147483647}})";
  ASSERT_EQ(Run("--frames 20 --fixed-dt 0.0166667 --start-time 2261-12-31T00:00:00Z --remote-config '" +
                remote.string() + "'"),
            0)
      << Output();
  EXPECT_EQ(Output().find("runtime error"), std::string::npos) << Output();
  EXPECT_NE(
      Log().find("Interstitial pacing: at most one every 40 s or after 3 skipped, the first 2147483647 s after start"),
      std::string::npos)
      << Log();
  EXPECT_NE(Log().find(AppConfigAsset::RemoteError("adFreeSeconds")), std::string::npos) << Log();
}

struct LinkCase {
  const char* name;
  const char* link;
  std::optional<int> shownLevel;  // none: the level stays where it was
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name << " " << c.link; }

class DeepLinkRunTest : public ::testing::TestWithParam<LinkCase> {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-link-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    tween::resetDefaultManager();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_P(DeepLinkRunTest, ALevelLinkStartsThatLevelOnceTheGameIsReady) {
  AppOptions options;
  options.dataDir = dir / "data";
  options.clock = std::make_shared<engine::ManualClock>();
  options.sdk.deepLinks = {GetParam().link};
  AppRun run(options);
  auto frames = [&run](int n) {
    for (int i = 0; i < n; ++i) {
      static_cast<engine::ManualClock&>(run.engine().clock()).advance(1.0 / 60);
      run.engine().frame();
    }
  };
  GameContext& game = run.contexts().game();
  // Progress that was never moved counts as none.
  const auto completed = [&game] { return game.hasCompletedLevels() ? game.completedLevels().Value : 0; };
  // The link waits until the game's main menu shows and sets GameReady.
  int frame = 0;
  for (; frame < 600 && !run.contexts().app().isGameReady(); ++frame) {
    EXPECT_EQ(completed(), 0) << "no link is heard before the game is ready (frame " << frame << ")";
    frames(1);
  }
  ASSERT_TRUE(run.contexts().app().isGameReady()) << "the main menu shows";
  ASSERT_TRUE(game.hasLevelProvider()) << "the game is hosted";
  frames(5);
  EXPECT_FALSE(run.contexts().app().hasDynamicLink()) << "the level processor took the link";
  EXPECT_EQ(completed() + 1, GetParam().shownLevel.value_or(1));
  run.Finish();
}

INSTANTIATE_TEST_SUITE_P(Links, DeepLinkRunTest,
                         ::testing::Values(LinkCase{"Three", "twinspot://open?level=3&id=campaign", 4},
                                           LinkCase{"Negative", "twinspot://open?level=-2", std::nullopt},
                                           LinkCase{"Huge", "twinspot://open?level=900000000", std::nullopt}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

// What a run leaves behind in the process: every static of ours it or its systems set is back
// at its default after it, a second run in the same process starts as a fresh process does,
// and every row of the app's main list has a builder.
#include "app/modal_buttons.h"
#include "app/play_options.h"
#include "app/run_statics.h"
#include "app/run_support.h"
#include "app/screens/main_menu_view.h"
#include "app/settings_dump.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "frame/core/app_systems_rows.h"
#include "meta/currency/currency_feature.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "support/app_run_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apptest::DumpSettings;
using ::testing::IsEmpty;

constexpr int kSeed = 7;
constexpr const char* kDt = "0.0166667";  // the frame time, as the command line gives it
constexpr const char* kStart = "2026-12-18T09:00:00Z";
// Long enough for the splash to go and the first main menu to show.
constexpr int kToMenu = 240;

// The names of the entries that do not hold their defaults.
std::vector<std::string> NotClear(const std::vector<RunStatics::Entry>& entries) {
  std::vector<std::string> out;
  for (const RunStatics::Entry& e : entries)
    if (!e.isClear()) out.push_back(e.name);
  return out;
}

class RunStateTest : public test_support::AppRunFixture {
 protected:
  RunStateTest() { options = Options("a"); }

  AppOptions Options(const char* data) const {
    AppOptions out;
    out.dataDir = dir / data;
    out.assetsRoot = std::filesystem::path(TWINSPOT_SOURCE_DIR) / "assets";
    out.seed = kSeed;
    out.fixedDt = std::stod(kDt);
    out.startTime = ParseIsoTime(kStart);
    out.offline = true;
    return out;
  }

  // Taps the named button of the top modal once it answers; false when it never did.
  static bool Tap(AppRun& run, const std::string& name) {
    for (int i = 0; i < 300; ++i) {
      if (const auto found = modal_buttons::FindButton(run.contexts(), {name}); found && found->responds) {
        run.engine().input().feedClick(found->screenPoint);
        run.Run(1);
        return true;
      }
      run.Run(1);
    }
    return false;
  }
};

// A run to the main menu and into a level sets the service locators, the random streams and
// the hooks; once it has finished (and once it is gone) every one is back at its default.
TEST_F(RunStateTest, EveryStaticTheRunSetIsClearAfterIt) {
  options.regionLookupUrl = "http://127.0.0.1:9/region";
  options.reachabilityUrl = "http://127.0.0.1:9/ping";
  std::vector<RunStatics::Entry> entries;
  {
    AppRun run(options);
    run.Run(kToMenu);
    ASSERT_TRUE(Tap(run, "play")) << "the main menu's play button";
    run.Run(120);
    ASSERT_TRUE(run.contexts().game().hasCamera()) << "a level is on";
    entries = run.statics().entries();
    // While the run lives, these are set (else the check after it proves nothing).
    const std::vector<std::string> set = NotClear(entries);
    for (const char* name :
         {"RandomService::App", "RandomService::Game", "TimeService::Instance", "ModalService::Instance",
          "AdService::Instance", "TrackingService::Instance", "UserSettings store", "InitRandomSystem seed override",
          "LocalizationSystem region-lookup override", "ReachabilityService host override",
          "LevelTemplates::PauseButtonMaker", "LevelUserData::UserPropertySink", "SkinFeatureRows::Installed",
          "CurrencyAnalytics::SetUserProperty", "WebRequestHelper client", "sdk::Sdks::Current"})
      EXPECT_THAT(set, ::testing::Contains(name)) << "set during the run";
    run.Finish();
    EXPECT_THAT(NotClear(entries), IsEmpty()) << "after Finish";
  }
  EXPECT_THAT(NotClear(entries), IsEmpty()) << "after the run is gone";
}

// Every service locator of ours (a static shared_ptr member) is in the run's registry, so a
// new one cannot be forgotten at the run's end.
TEST_F(RunStateTest, EveryServiceLocatorIsRegistered) {
  std::set<std::string> registered;
  {
    AppRun run(options);
    for (const RunStatics::Entry& e : run.statics().entries()) registered.insert(e.name);
  }
  const std::regex classLine(R"(^(class|struct) (\w+)\b[^;]*$)");
  const std::regex locator(R"(^\s*static inline std::shared_ptr<[^>]+> (\w+);)");
  std::vector<std::string> missing;
  int found = 0;
  for (const char* layer : {"app", "frame", "game", "meta", "services"}) {
    for (const auto& file :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(TWINSPOT_SOURCE_DIR) / layer)) {
      if (file.path().extension() != ".h") continue;
      std::ifstream in(file.path());
      std::string owner;
      for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, classLine)) owner = m[2];
        if (!std::regex_search(line, m, locator)) continue;
        ++found;
        const std::string name = owner + "::" + m[1].str();
        if (registered.count(name) == 0) missing.push_back(name + " (" + file.path().filename().string() + ")");
      }
    }
  }
  EXPECT_GE(found, 16) << "the scan finds the locators";
  EXPECT_THAT(missing, IsEmpty());
}

// Run A (to the menu, into a level, with a hook and a late tween of its own) and then run B in
// the same process on a fresh data folder: B stores what a fresh twinspot process stores on
// the same seed and clock, shows the same first screen, and nothing of A is called.
TEST_F(RunStateTest, ASecondRunInTheProcessStartsAsAFreshProcess) {
  int hooksOfA = 0;
  {
    AppRun a(options);
    a.Run(kToMenu);
    ASSERT_TRUE(Tap(a, "play"));
    a.Run(60);
    CollectCurrencySystem::WorldToScreen = [&hooksOfA](math::Vec3) -> std::optional<math::Vec2> {
      ++hooksOfA;
      return std::nullopt;
    };
    tween::defaultManager().delayedCall(
        2.f, [&hooksOfA] { ++hooksOfA; }, tween::Clock::Scaled);
    a.Finish();
  }
  std::string firstScreen;
  {
    AppRun b(Options("b"));
    b.Run(kToMenu);
    GameEntity* top = modal_buttons::TopModal(b.contexts());
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->hasAsset());
    firstScreen = top->asset().Value;
    EXPECT_EQ(firstScreen, MainMenuView::TemplateName(b.contexts().app()));
    b.Run(600);  // past the moment A's tween was due
    EXPECT_EQ(hooksOfA, 0) << "run B called a hook or tween of run A";
    b.Finish();
  }
  EXPECT_EQ(firstScreen, "Twinspot MainMenu") << "the first screen of a fresh start";

  // A fresh process on the same seed and clock, for as many frames as B ran.
  const std::string command = std::string("'") + TWINSPOT_EXE + "' --headless --offline --seed " +
                              std::to_string(kSeed) + " --fixed-dt " + kDt + " --start-time " + kStart + " --frames " +
                              std::to_string(kToMenu + 600) + " --assets '" + options.assetsRoot.string() +
                              "' --data-dir '" + (dir / "fresh").string() + "' > '" + (dir / "fresh.txt").string() +
                              "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << apptest::ReadFile(dir / "fresh.txt");
  EXPECT_EQ(DumpSettings(dir / "b" / "settings.sqlite3"), DumpSettings(dir / "fresh" / "settings.sqlite3"));
}

// Every row of the main list has a builder in the app's list: a row added without one fails
// here rather than running as an empty placeholder. The barriers are the list's own: it
// builds them empty and the hosted game adds its systems to them.
TEST(AppRowsTest, EveryRowHasABuilder) {
  const AppSystemsRows rows = AppRows(AppServices{});
  std::vector<std::string> without;
  for (const AppRowInfo& info : AppSystemsRows::Rows())
    if (info.kind != RowKind::Barrier && !rows.HasBuilder(info.row)) without.emplace_back(info.name);
  EXPECT_EQ(AppSystemsRows::Rows().size(), kAppRowCount);
  EXPECT_THAT(without, IsEmpty());
}

}  // namespace

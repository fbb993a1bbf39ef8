// The developer options, invoked by name: against the app's own wiring on a manual clock (the
// hosted game running), and against bare contexts where the components they need are missing.
#include "app/debug/debug_options.h"

#include "app/debug/crashlytics_tester.h"
#include "app/debug/debug_panel.h"
#include "app/wiring.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/localization/language_util.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/render/renderer.h"
#include "platform/sdk/record.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every warning and error logged while it lives.
struct LogCapture : test_support::LogLines {
  // The default threshold leaves out informational lines; a test that looks for one passes
  // LogLevel::Info.
  explicit LogCapture(engine::LogLevel least = engine::LogLevel::Warning) : LogLines(least) {}
};

// --- the registry -----------------------------------------------------------------------------

TEST(DebugOptionsRegistry, DeclaresEveryOptionOnceInItsCategory) {
  Contexts contexts;
  engine::Engine engine;
  DebugOptions options(engine, contexts);
  const std::vector<std::string_view> categories = {"Currency",      "Levels",   "Skins",        "Ads", "Firebase",
                                                    "Game Switcher", "Gdpr",     "Localization", "Max", "Notifications",
                                                    "Recording",     "UserData", "Booster"};
  EXPECT_EQ(options.Categories(), categories);
  // The number is exact, so adding or removing an option means changing it here, along with the
  // two indices checked below.
  ASSERT_EQ(options.Options().size(), 35u);
  std::set<std::string_view> names;
  // The kind decides which callbacks an option carries: a property has get and set but no press, a
  // button has press alone. insert().second turns false at the first repeated name.
  for (const DebugOption& option : options.Options()) {
    EXPECT_TRUE(names.insert(option.name).second) << option.name << " is declared twice";
    if (option.kind == DebugOptionKind::Property)
      EXPECT_TRUE(option.get && option.set && !option.press) << option.name;
    else
      EXPECT_TRUE(option.press && !option.get && !option.set) << option.name;
  }
  // Options of one category sit together, both "Game Switcher" buttons included.
  const auto& all = options.Options();
  EXPECT_EQ(all[18].name, "Unload");
  EXPECT_EQ(all[19].name, "Twinspot");
  EXPECT_EQ(options.Find("Level")->kind, DebugOptionKind::Property);
  EXPECT_EQ(options.Find("Currency")->kind, DebugOptionKind::Property);
  EXPECT_EQ(options.Find("NoSuchOption"), nullptr);
  EXPECT_FALSE(options.Press("NoSuchOption"));
  // A known name is not enough: Press, Get and Set also refuse an option of the other kind, with
  // the same false result as for an unknown name.
  EXPECT_FALSE(options.Press("Level")) << "a property is no button";
  EXPECT_FALSE(options.Get("AddCurrency")) << "a button is no property";
  EXPECT_FALSE(options.Set("AddCurrency", 5));
}

TEST(DebugOptionsRegistry, LanguageSteppingGoesOverDistinctNames) {
  // "English" stands at both ends, so five entries hold four distinct names. A step that went by
  // list position could land on the second copy.
  const std::vector<std::string> implemented = {"English", "French", "German", "Spanish", "English"};
  struct Case {
    std::string current;
    bool next;
    std::optional<std::string> expected;
  };
  // Stepping back from "English" wraps to "Spanish", passing over the repeated copy. A current
  // name that is not in the list, the empty one included, leads to "base" in either direction.
  const Case cases[] = {
      {"English", true, "French"}, {"Spanish", true, "English"}, {"English", false, "Spanish"},
      {"German", false, "French"}, {"Klingon", true, "base"},    {"", false, "base"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DebugOptions::StepLanguage(implemented, c.current, c.next), c.expected)
        << c.current << (c.next ? " next" : " previous");
  // Next from the last distinct name comes back to the first, not to the repeated copy.
  std::string language = "English";
  std::set<std::string> seen;
  // Eight steps make two full rounds of the four distinct names, so getting stuck anywhere would
  // leave seen short of four.
  for (int i = 0; i < 8; ++i) {
    language = *DebugOptions::StepLanguage(implemented, language, true);
    seen.insert(language);
  }
  EXPECT_EQ(seen.size(), 4u);
  // With fewer than two distinct names there is nowhere to step and the result is empty. The empty
  // list gives no "base" either, although "English" is not in it.
  EXPECT_FALSE(DebugOptions::StepLanguage({"English", "English"}, "English", true)) << "one distinct name";
  EXPECT_FALSE(DebugOptions::StepLanguage({}, "English", false));
}

TEST(DebugOptionsRegistry, AdditionsSaturateAtTheIntRange) {
  struct Case {
    int a, b, sum;
  };
  // INT_MAX - 10 + 5000 does not fit an int, and signed overflow is undefined in C++, so the sum
  // has to be held at the limit without ever being computed as a plain int addition. INT_MIN + -1
  // checks the lower end.
  const Case cases[] = {{100, 5000, 5100},
                        {INT_MAX - 10, 5000, INT_MAX},
                        {INT_MAX, 100, INT_MAX},
                        {INT_MIN, -1, INT_MIN},
                        {-50, 100, 50}};
  for (const Case& c : cases) EXPECT_EQ(DebugOptions::SaturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

// --- missing components and services ------------------------------------------------------------

TEST(DebugOptionsWithoutTheGame, AnOptionWhoseTargetIsMissingDoesNothingAndSaysSo) {
  Contexts contexts;
  engine::Engine engine;
  DebugOptions options(engine, contexts);
  engine::MemorySettingsStore store;
  UserSettings::Use(&store);
  const char* logged[] = {"AddCurrency",
                          "AddMatchBooster",
                          "AddShuffleBooster",
                          "AddSameBooster",
                          "PrintFirebaseMessagingToken",
                          "ShowInterstitial",
                          "ShowRewardedVideo",
                          "PrintAdId",
                          "ScheduleNotification",
                          "Twinspot"};
  for (const char* name : logged) {
    // A fresh capture for each button keeps the count of 1 to the line that this press logged.
    LogCapture log;
    // Press answers whether a button of that name was invoked, not whether it had an effect, so it
    // is true even here.
    EXPECT_TRUE(options.Press(name));
    EXPECT_EQ(log.Count(std::string("Debug option ") + name + " did nothing"), 1) << name;
  }
  // The checked ones stay quiet; none of them made a component.
  for (const char* name : {"FillProgressionSkin", "StopCrashlyticsTester", "UnlockBoosters"}) {
    LogCapture log;
    EXPECT_TRUE(options.Press(name));
    EXPECT_TRUE(log.lines.empty()) << name;
  }
  EXPECT_FALSE(contexts.game().hasCurrency());
  EXPECT_FALSE(contexts.game().hasSkinProgress());
  // Reading a property whose component is missing gives 0. For "Level" that cannot be mistaken for
  // a real level, as those are numbered from 1.
  EXPECT_EQ(options.Get("Currency"), 0);
  EXPECT_EQ(options.Get("Level"), 0);
  // The store is a local of this test, so the shared pointer to it is cleared before it goes out
  // of scope. The checks above are EXPECTs, which do not return early and so always lead here.
  UserSettings::Use(nullptr);
}

// --- the crash tester -------------------------------------------------------------------------

TEST(CrashlyticsTesterTest, ThrowsInItsFirstFrameThenEvery121FramesUntilStopped) {
  // Time moves only through advance(), so the frames below do not depend on how fast the machine
  // runs.
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock, "assets"}};
  Contexts contexts;
  DebugOptions options(engine, contexts);
  ASSERT_TRUE(options.Press("StartCrashlyticsTester"));
  engine::SceneObject* object = options.CrashTesterObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->name(), "CrashlyticsTester");

  LogCapture log;
  std::vector<int> throwingFrames;
  for (int frame = 1; frame <= 300; ++frame) {
    // Comparing the count before and after a single frame pins each throw to its frame number. The
    // exception has to end up in the log and not leave frame(), or the loop would stop at the
    // first one.
    const int before = log.Count(CrashlyticsTester::Message);
    clock->advance(1.0 / 60);
    engine.frame();
    if (log.Count(CrashlyticsTester::Message) > before) throwingFrames.push_back(frame);
  }
  // The period of 121 gives 1, 1 + 121 = 122 and 122 + 121 = 243; the next would be 364, past the
  // 300 frames run here.
  EXPECT_EQ(throwingFrames, (std::vector<int>{1, 122, 243}));

  ASSERT_TRUE(options.Press("StopCrashlyticsTester"));
  const int thrown = log.Count(CrashlyticsTester::Message);
  // 200 frames are more than one period of 121, so a tester that was still alive would throw at
  // least once in them.
  for (int frame = 0; frame < 200; ++frame) {
    clock->advance(1.0 / 60);
    engine.frame();
  }
  EXPECT_EQ(log.Count(CrashlyticsTester::Message), thrown);
  EXPECT_EQ(options.CrashTesterObject(), nullptr);
  EXPECT_TRUE(options.Press("StopCrashlyticsTester")) << "stopping twice does nothing";
}

// --- against the running app ------------------------------------------------------------------

class FakePanel final : public IDebugPanel {
 public:
  // The answer selects how the panel is closed: false must lead to Hide, true to Destroy. The two
  // counters tell which of them was called.
  bool UnloadOnClose() const override { return unload; }
  void Hide() override { ++hidden; }
  void Destroy() override { ++destroyed; }
  bool unload = false;
  int hidden = 0;
  int destroyed = 0;
};

// Runs the whole app in a temporary directory on a manual clock, and hands a test its options once
// the hosted game has its entities. A test changes something through Options(), runs frames where
// the game has to react, then reads the contexts or the settings store.
class DebugOptionsRunTest : public ::testing::Test {
 protected:
  // SetUp asks this, not the constructor, so the override of a derived fixture takes effect before
  // the app is made.
  virtual bool Offscreen() const { return false; }
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-debug-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    AppOptions options;
    options.dataDir = dir / "data";
    // The app and the fixture share this clock, which is how Frames() sets the time that the app
    // sees.
    options.clock = clock;
    options.offline = true;
    options.country = "US";
    options.language = "English";
    options.seed = 7;
    options.screen.offscreen = Offscreen();
    run = std::make_unique<AppRun>(options);
    // Until the hosted game is up: its level counters, skins and boosts are there (the
    // puzzle keeps no currency of its own; the Currency option makes it).
    for (int i = 0; i < 900 && !GameReady(); ++i) Frames(1);
    // The wait above gives up after 900 frames, 15 seconds of the manual clock. The message then
    // lists the state of each condition, which shows the one that never came.
    GameContext& game = run->contexts().game();
    ASSERT_TRUE(GameReady()) << "completed levels " << game.hasCompletedLevels() << ", current level "
                             << game.hasCurrentLevel() << ", Match boost "
                             << (ContextsExtensions::GetEntityWithBoostType(game, BoostType::Match) != nullptr)
                             << ", skins " << game.GetGroup(GameMatcher::SkinId()).GetEntities().size();
  }
  void TearDown() override {
    // The app goes first, while its data directory still exists. The default tween manager
    // outlives a run, so it is reset before the next test starts another app.
    run.reset();
    tween::resetDefaultManager();
    // With an error code remove_all reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Tests read these components and entities without checking for them, so all have to be there
  // before SetUp lets a test start.
  bool GameReady() {
    GameContext& game = run->contexts().game();
    return game.hasCompletedLevels() && game.hasCurrentLevel() &&
           ContextsExtensions::GetEntityWithBoostType(game, BoostType::Match) != nullptr &&
           !game.GetGroup(GameMatcher::SkinId()).GetEntities().empty();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the frame, so each frame sees a step of a sixtieth of a second.
      clock->advance(1.0 / 60);
      run->engine().frame();
    }
  }
  GameContext& Game() { return run->contexts().game(); }
  DebugOptions& Options() { return run->debugOptions(); }
  // The entity is dereferenced unchecked: a boost of this type must already exist.
  int Available(BoostType type) {
    return ContextsExtensions::GetEntityWithBoostType(Game(), type)->boostAvailable().Value;
  }

  std::filesystem::path dir;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<AppRun> run;
};

TEST_F(DebugOptionsRunTest, CurrencyIsSetResetAndRaisedWithoutWrapping) {
  struct Step {
    const char* action;  // a button, or "=" to set the property
    long long value;     // for "=": the value entered
    int expected;
  };
  // The steps build on each other: 1234 + 5000 gives 6234, and so on down the table. 3000000000
  // does not fit an int, which is why value is a long long. It is held at INT_MAX - 1, so the next
  // addition has to saturate, and the one after it starts from INT_MAX itself.
  const Step steps[] = {
      {"=", 1234, 1234},
      {"AddCurrency", 0, 6234},
      {"ResetCurrency", 0, 0},
      {"=", 0, 1},                      // held at the smallest value
      {"=", 3000000000LL, 2147483646},  // held at the largest value
      {"AddCurrency", 0, INT_MAX},      // saturates, never wraps negative
      {"AddCurrency", 0, INT_MAX},
  };
  for (const Step& step : steps) {
    if (std::string(step.action) == "=")
      ASSERT_TRUE(Options().Set("Currency", step.value));
    else
      ASSERT_TRUE(Options().Press(step.action));
    Frames(1);
    EXPECT_EQ(Game().currency().Value, step.expected) << step.action << " " << step.value;
    EXPECT_EQ(Options().Get("Currency"), step.expected);
  }
}

TEST_F(DebugOptionsRunTest, LevelsAreStartedByNumberAndStepped) {
  ASSERT_TRUE(Options().Set("Level", 1));
  EXPECT_EQ(Options().Get("Level"), 1) << "level 1 is progress index 0";
  Frames(2);
  EXPECT_EQ(Game().currentLevel().Value, 0);

  // The option counts levels from 1 and the components from 0, so level 5 means four completed
  // levels.
  ASSERT_TRUE(Options().Set("Level", 5));
  Frames(2);
  EXPECT_EQ(Options().Get("Level"), 5);
  EXPECT_EQ(Game().completedLevels().Value, 4);

  ASSERT_TRUE(Options().Press("NextLevel"));
  Frames(2);
  EXPECT_EQ(Options().Get("Level"), 6);

  ASSERT_TRUE(Options().Press("PreviousLevel"));
  Frames(2);
  EXPECT_EQ(Options().Get("Level"), 5);

  ASSERT_TRUE(Options().Set("Level", -20));  // held at level 1
  Frames(2);
  EXPECT_EQ(Options().Get("Level"), 1);
  ASSERT_TRUE(Options().Press("PreviousLevel"));  // never below the first level
  Frames(2);
  EXPECT_EQ(Options().Get("Level"), 1);
}

TEST_F(DebugOptionsRunTest, LevelCompleteAndFailSetTheirFlags) {
  ASSERT_TRUE(Options().Press("LevelComplete"));
  // The flag is read before another frame runs, since the game's own systems may react to it in
  // that frame.
  EXPECT_TRUE(Game().isLevelComplete());
  Frames(1);
  // Level 1 is started afresh so that the failure is pressed in a new level, not on top of the
  // completed one.
  ASSERT_TRUE(Options().Set("Level", 1));
  Frames(2);
  ASSERT_TRUE(Options().Press("LevelFail"));
  EXPECT_TRUE(Game().isLevelFailed());
}

TEST_F(DebugOptionsRunTest, SkinsAreLockedAndUnlockedTogether) {
  const auto skins = Game().GetGroup(GameMatcher::SkinId()).GetEntities();
  ASSERT_GT(skins.size(), 1u);
  // The first press brings all skins to one known state, whatever they started with. The lock and
  // the second unlock then each have to change every skin.
  for (const char* action : {"UnlockAllSkins", "LockAllSkins", "UnlockAllSkins"}) {
    ASSERT_TRUE(Options().Press(action));
    Frames(1);
    const bool unlocked = std::string(action) == "UnlockAllSkins";
    for (GameEntity* skin : Game().GetGroup(GameMatcher::SkinId()).GetEntities())
      EXPECT_EQ(skin->isSkinUnlocked(), unlocked) << action << " " << skin->skinId().Value;
  }
  // Without this component FillProgressionSkin quietly does nothing and Press still returns true,
  // so its presence is asserted first.
  ASSERT_TRUE(Game().hasSkinProgress());
  ASSERT_TRUE(Options().Press("FillProgressionSkin"));
  EXPECT_EQ(Game().skinProgress().Value, DebugOptions::kFilledSkinProgress);
}

TEST_F(DebugOptionsRunTest, TheGdprForceKeyIsStoredAndDeleted) {
  engine::SettingsStore& store = UserSettings::Store();
  ASSERT_FALSE(store.hasKey("Cheats.Gdpr.ForceGdprPopup"));
  ASSERT_TRUE(Options().Press("ForceGdprPopup"));
  EXPECT_EQ(store.getInt("Cheats.Gdpr.ForceGdprPopup"), 1);
  ASSERT_TRUE(Options().Press("RemoveForceGdprPopup"));
  // Removing must delete the key, not store 0, and only hasKey can tell the two apart.
  EXPECT_FALSE(store.hasKey("Cheats.Gdpr.ForceGdprPopup"));
}

TEST_F(DebugOptionsRunTest, LanguagesAreChosenAndSteppedWithoutGettingStuck) {
  AppContext& app = run->contexts().app();
  struct Case {
    const char* button;
    const char* language;
  };
  for (const Case& c :
       {Case{"KeysLang", "keys"}, Case{"DoubleLengthLang", "double-length"}, Case{"BaseLang", "base"}}) {
    ASSERT_TRUE(Options().Press(c.button));
    Frames(1);
    EXPECT_EQ(app.language().Value, c.language);
  }
  // "base" is no implemented language: the next step selects "base" again.
  ASSERT_TRUE(Options().Press("NextLang"));
  // No frame has run since the press: the language changes inside Press itself.
  EXPECT_EQ(app.language().Value, "base");
  // Back from the first language goes to another one, not to the list's second "English".
  app.ReplaceLanguage("English");
  ASSERT_TRUE(Options().Press("PreviousLang"));
  EXPECT_NE(app.language().Value, "English");
  // From a language, stepping forward visits every implemented language once per cycle (two
  // cycles' worth of steps, however many languages ship).
  app.ReplaceLanguage("English");
  std::vector<std::string> visited;
  // The list's size counts repeated names too, so twice that size covers at least two cycles of
  // the distinct ones.
  const std::size_t steps = 2 * LanguageUtil::GetImplementedLanguages().size();
  for (std::size_t i = 0; i < steps; ++i) {
    ASSERT_TRUE(Options().Press("NextLang"));
    Frames(1);
    visited.push_back(app.language().Value);
  }
  const std::set<std::string> distinct(visited.begin(), visited.end());
  ASSERT_GE(distinct.size(), 2u);
  // The starting language is not recorded before the loop, so "English" is among the visited names
  // only if stepping came back to it.
  EXPECT_TRUE(distinct.contains("English")) << "the cycle comes back to the start";
  // With four distinct names in a list of five, ten steps are recorded and visited[4] must equal
  // visited[0], visited[5] must equal visited[1], and so on. A language visited twice within a
  // cycle would break this.
  for (std::size_t i = distinct.size(); i < visited.size(); ++i)
    EXPECT_EQ(visited[i], visited[i - distinct.size()]) << "the cycle repeats with the period of the distinct names";
  // Previous undoes next.
  const std::string before = app.language().Value;
  ASSERT_TRUE(Options().Press("NextLang"));
  ASSERT_TRUE(Options().Press("PreviousLang"));
  EXPECT_EQ(app.language().Value, before);
}

TEST_F(DebugOptionsRunTest, DeleteUserDataEmptiesTheStore) {
  engine::SettingsStore& store = UserSettings::Store();
  ASSERT_TRUE(Options().Press("ForceGdprPopup"));
  Frames(5);
  const char* keys[] = {"Cheats.Gdpr.ForceGdprPopup", "Velmar.App.Install", "Velmar.Localization.Language"};
  // Each key has to be present first, or the check after the deletion would prove nothing. One
  // comes from the press above, and the frames in between let the running app store its own.
  for (const char* key : keys) ASSERT_TRUE(store.hasKey(key)) << key;
  ASSERT_TRUE(Options().Press("DeleteUserData"));
  // The store is checked with no frame in between, as the running app could write to it again.
  for (const char* key : keys) EXPECT_FALSE(store.hasKey(key)) << key;
}

TEST_F(DebugOptionsRunTest, BoostsAreRaisedWithoutWrappingAndUnlocked) {
  struct Case {
    const char* button;
    BoostType type;
  };
  const Case cases[] = {{"AddMatchBooster", BoostType::Match},
                        {"AddShuffleBooster", BoostType::Shuffle},
                        {"AddSameBooster", BoostType::Same}};
  for (const Case& c : cases) {
    const int before = Available(c.type);
    ASSERT_TRUE(Options().Press(c.button));
    EXPECT_EQ(Available(c.type), before + DebugOptions::kBoostStep) << c.button;
    // One below the limit, any step of at least 1 must end at exactly INT_MAX.
    ContextsExtensions::GetEntityWithBoostType(Game(), c.type)->ReplaceBoostAvailable(INT_MAX - 1);
    ASSERT_TRUE(Options().Press(c.button));
    EXPECT_EQ(Available(c.type), INT_MAX) << c.button << " saturates";
  }
  ASSERT_TRUE(Options().Press("UnlockBoosters"));
  engine::SettingsStore& store = UserSettings::Store();
  int boosts = 0;
  for (GameEntity* boost : Game().GetGroup(GameMatcher::BoostData()).GetEntities()) {
    ++boosts;
    EXPECT_TRUE(boost->isBoostUnlocked());
  }
  // An empty group would pass the loop without checking a single boost, so at least the three
  // known ones are required.
  EXPECT_GE(boosts, 3);
  // Unlocking also has to reach the settings store, under one key for each boost such as
  // Game.Boost.Match.Unlocked, and not just set the flag on the entity.
  for (const char* name : {"Match", "Shuffle", "Same"})
    EXPECT_EQ(store.getInt(std::string("Game.Boost.") + name + ".Unlocked"), 1) << name;
}

TEST_F(DebugOptionsRunTest, RecordOpensThePopupAndClosesThePanel) {
  FakePanel panel;
  Options().SetPanel(&panel);
  ASSERT_TRUE(Options().Press("Record"));
  Frames(2);
  int popups = 0;
  // Only a modal entity with this asset counts, each adding 1 to the sum, so a second popup from
  // the same press would show up as 2.
  for (GameEntity* e : Game().GetGroup(GameMatcher::Asset()).GetEntities())
    popups += e->asset().Value == "RecordingPopup" && e->isModal();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(panel.hidden, 1);
  EXPECT_EQ(panel.destroyed, 0);
  // The same button now has to destroy the panel. hidden staying at 1 shows that it does one or
  // the other, not both.
  panel.unload = true;
  ASSERT_TRUE(Options().Press("Record"));
  EXPECT_EQ(panel.destroyed, 1);
  EXPECT_EQ(panel.hidden, 1);
  // The fake is a local and is gone before TearDown ends the app, so the app's own panel is put
  // back while the fake still exists.
  Options().SetPanel(run->debugPanel());
}

TEST_F(DebugOptionsRunTest, TheGameIsUnloadedAndSwitchedBackIn) {
  AppContext& app = run->contexts().app();
  // The game has to be active beforehand, or finding none after "Unload" would say nothing.
  ASSERT_NE(app.activeGameEntity(), nullptr);
  ASSERT_TRUE(Options().Press("Unload"));
  Frames(3);
  EXPECT_EQ(app.activeGameEntity(), nullptr);
  ASSERT_TRUE(Options().Press("Twinspot"));
  Frames(3);
  ASSERT_NE(app.activeGameEntity(), nullptr);
  EXPECT_EQ(app.activeGameEntity()->game().GameName, "Twinspot");
}

TEST_F(DebugOptionsRunTest, AdvertsNotificationsAndTheMediationDebuggerGoThroughTheSdks) {
  // Collects the calls of one name from one recorded stream as JSON text. Tests can count them or
  // search their arguments without knowing the layout.
  const auto calls = [this](std::string_view stream, std::string_view name) {
    std::vector<std::string> found;
    for (const auto& line : run->sdks().recorder().Lines(stream))
      if (line["name"] == name) found.push_back(line.dump());
    return found;
  };
  ASSERT_TRUE(Options().Press("ScheduleNotification"));
  const auto scheduled = calls(sdk::streams::kNotifications, "ScheduleNotification");
  ASSERT_EQ(scheduled.size(), 1u);
  // The quotes belong to the search, so each text must appear as a whole JSON string and not as
  // part of a longer one.
  for (const char* text : {"\"Title\"", "\"Subtitle\"", "\"Body\""})
    EXPECT_NE(scheduled[0].find(text), std::string::npos) << scheduled[0];

  ASSERT_TRUE(Options().Press("ShowMediationDebugger"));
  EXPECT_EQ(calls(sdk::streams::kAds, "ShowMediationDebugger").size(), 1u);

  {
    // The token is printed as information, below the default threshold of the capture.
    LogCapture info(engine::LogLevel::Info);
    run->contexts().app().ReplaceFirebaseMessagingToken("token-123");
    ASSERT_TRUE(Options().Press("PrintFirebaseMessagingToken"));
    EXPECT_EQ(info.Count("Firebase Messaging Token token-123"), 1);
  }
  LogCapture log;
  ASSERT_TRUE(Options().Press("ShowInterstitial"));
  ASSERT_TRUE(Options().Press("ShowRewardedVideo"));
  // In bare contexts the same two buttons log that they did nothing, so silence here shows that
  // they found their target.
  EXPECT_EQ(log.Count("did nothing"), 0) << "the advertising facade is up";
}

// The panel drawn offscreen over the running game, opened and closed with F1.
class DebugPanelRunTest : public DebugOptionsRunTest {
 protected:
  bool Offscreen() const override { return true; }
  // Taking the screenshot also draws the frame offscreen, so a call can matter for that alone. The
  // checks are EXPECTs because an ASSERT cannot be used in a function that returns a value; after
  // a failure the image may be empty.
  render::Image Picture(const std::string& name) {
    render::Image image;
    const auto file = dir / name;
    EXPECT_TRUE(run->WriteScreenshot(file));
    EXPECT_TRUE(render::readPng(file, image));
    return image;
  }
  void PressF1() {
    run->engine().input().feedKeyPress(engine::Key::F1);
    Frames(2);
  }
  // The share of pixels in [x0, x1) x [y0, y1) (from the top left) that differ between a and b.
  static double Changed(const render::Image& a, const render::Image& b, int x0, int y0, int x1, int y1) {
    // A pixel counts once, by its largest difference in red, green or blue, and only above 24;
    // alpha is left out. Going from (100, 100, 100) to (110, 130, 100) gives 30 and counts, while
    // a change of 20 in all three does not. Both images must have the same size, since the offset
    // comes from the width of a alone.
    int changed = 0, total = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.pixels[i + c] - b.pixels[i + c]));
        changed += d > 24;
        ++total;
      }
    // A rectangle without pixels gives 0 instead of dividing by zero.
    return total > 0 ? static_cast<double>(changed) / total : 0.0;
  }
};

TEST_F(DebugPanelRunTest, F1OpensAndClosesThePanelOverTheGame) {
  DebugPanel* panel = run->debugPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->visible());
  EXPECT_FALSE(panel->loaded()) << "nothing is made before the panel first opens";
  Frames(1);
  const render::Image closed = Picture("closed.png");
  // This also stops the test if the picture could not be read, before fractions of its size are
  // used below.
  ASSERT_GT(closed.width, 1000);

  PressF1();
  EXPECT_TRUE(panel->visible());
  // Offscreen a frame is drawn when a picture is taken, and the panel is made when first drawn.
  const render::Image open = Picture("open.png");
  EXPECT_TRUE(panel->loaded());
  // Changed() indexes both pictures with one width, so equal sizes are required before the
  // comparison.
  ASSERT_EQ(open.width, closed.width);
  ASSERT_EQ(open.height, closed.height);
  // The panel covers the top left of the picture; the right edge still shows the game.
  const int w = open.width, h = open.height;
  // The first area runs from 5% to 50% of the width and must change in more than half of its
  // pixels. The strip at the right edge may still differ by up to a tenth, since the game moves on
  // between the two pictures.
  EXPECT_GT(Changed(closed, open, w / 20, h / 40, w / 2, h / 2), 0.5);
  EXPECT_LT(Changed(closed, open, w * 9 / 10, h / 4, w, h * 3 / 4), 0.1);

  PressF1();
  EXPECT_FALSE(panel->visible());
  EXPECT_TRUE(panel->loaded()) << "closing hides the panel";
  EXPECT_GT(Changed(open, Picture("closed-again.png"), w / 20, h / 40, w / 2, h / 2), 0.5) << "the panel is gone";

  // Record closes it for good when the panel unloads on close; F1 brings it back.
  PressF1();
  // The setting is changed while the panel is open, so it must be looked up when the panel closes.
  // Record then takes the destroying path, and loaded() turns false where F1 alone had left it
  // true.
  panel->SetUnloadOnClose(true);
  ASSERT_TRUE(Options().Press("Record"));
  EXPECT_FALSE(panel->visible());
  EXPECT_FALSE(panel->loaded());
  PressF1();
  EXPECT_TRUE(panel->visible());
  // The image is not used; taking it draws the frame in which the panel is made again.
  Picture("open-again.png");
  EXPECT_TRUE(panel->loaded());
}

}  // namespace

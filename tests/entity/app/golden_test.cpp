// Fixed facts of the five application contexts: numbering, names tables, class names, and
// the order of the event and cleanup lists.

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Compares the component tables and system lists of the App, Config, GameState, Audio and Input
// contexts with values written out by hand. The name lists below feed one parameterised test,
// which holds a context's total, names table and class names against the same expected list, so
// the three cannot drift apart. Further tests pin single indices and the app-scoped components.
// The list-order tests build a context, construct its event or cleanup systems on it, and hand one
// phase's members to ExpectOrder, which checks their types position by position. A position in
// these lists is the component's index, so inserting a name shifts those after it.
const std::vector<std::string> kAppNames = {
    "ActiveGame",
    "AdId",
    "AdsBlocked",
    "AdsDisabled",
    "AllPreServicesInitialized",
    "AllScenesPreloaded",
    "AllServicesInitialized",
    "AnyActiveGameListener",
    "AnyActiveGameRemovedListener",
    "AnyAdsDisabledListener",
    "AnyAdsDisabledRemovedListener",
    "AnyAllPreServicesInitializedListener",
    "AnyAllScenesPreloadedListener",
    "AnyAllServicesInitializedListener",
    "AnyAppInitializedListener",
    "AnyAppPausedListener",
    "AnyAppPausedRemovedListener",
    "AnyAsyncLoadingListener",
    "AnyAsyncLoadingRemovedListener",
    "AnyContinueWithGdprConsentListener",
    "AnyGameInitializedListener",
    "AnyGameReadyListener",
    "AnyGdprAgeListener",
    "AnyGdprConsentUpdatedListener",
    "AnyInitializeServicesListener",
    "AnyLanguageListener",
    "AnyLocalizationListener",
    "AnyModalStackListener",
    "AnyProgressListener",
    "AnyReachabilityListener",
    "AnyRewardedVideoAvailableListener",
    "AnyRewardedVideoAvailableRemovedListener",
    "AnySafeAreaListener",
    "AnyTotalInterstitialsListener",
    "AnyVibrationEnabledListener",
    "AnyVibrationEnabledRemovedListener",
    "AppCamera",
    "AppDestroyedListener",
    "AppInitialized",
    "AppInstall",
    "AppPaused",
    "AppRated",
    "AppSystemsAfterEventsBarrier",
    "AppSystems",
    "AppSystemsViewBarrier",
    "AsyncLoading",
    "AsyncLoadingFadeIn",
    "AsyncOperation",
    "Cancelable",
    "CanvasEventSystem",
    "ContinueWithGdprConsent",
    "Destroyed",
    "DynamicLink",
    "DynamicLinkSystems",
    "FirebaseMessagingMessage",
    "FirebaseMessagingToken",
    "FirstSession",
    "Game",
    "GameInitialized",
    "GameReady",
    "GdprAdvertising",
    "GdprAge",
    "GdprAnalytics",
    "GdprConsentUpdated",
    "GoBackActions",
    "InitializeFirebase",
    "InitializeServices",
    "Interstitial",
    "Language",
    "LastInterstitial",
    "LastSessionStart",
    "Localization",
    "Ltv",
    "MainThreadDispatcher",
    "ModalStack",
    "NetworkStatus",
    "NotificationPermission",
    "NotificationSystems",
    "PendingInitialization",
    "PendingPreInitialization",
    "PreAttUser",
    "Preloading",
    "Progress",
    "Reachability",
    "RequestGameSwitch",
    "RewardedVideoAvailable",
    "RewardedVideo",
    "SafeArea",
    "SafeAreaFactor",
    "SceneBuildIndex",
    "Scene",
    "SessionStart",
    "ShowConsentAlert",
    "ShowingAd",
    "SkippedInterstitial",
    "TapticImpactFeedback",
    "TapticNotificationFeedback",
    "TapticSelectionFeedback",
    "Theme",
    "TotalInterstitials",
    "TotalInterstitialsFirstSession",
    "TotalRewardedVideos",
    "TotalRewardedVideosFirstSession",
    "TotalSessionLength",
    "TotalSessionLengthFirstSession",
    "TotalSessions",
    "TrackingAuthorizationStatus",
    "UserAffectedByCcpa",
    "UserAffectedByGdpr",
    "UserAffectedByLimitedAdjustTracking",
    "VibrationEnabled",
};

// Seventeen names, indices 0 to 16. GameTag sits at 4 here but at 8 in GameState, 14 in Audio and
// 0 in Input: an index has meaning only within its own context.
const std::vector<std::string> kConfigNames = {
    "AnyThemeConfigListener",
    "AppConfig",
    "CurrencyConfig",
    "GameConfig",
    "GameTag",
    "IRemoteConfig",
    "LevelConfig",
    "LightingConfig",
    "PhysicsConfig",
    "RemoteConfig",
    "SceneConfig",
    "ServiceConfig",
    "SkinConfig",
    "SkinsConfig",
    "ThemeConfig",
    "TwinspotConfig",
    "TwinspotSkinsConfig",
};

// Nineteen names. The listener entries take part in the numbering like ordinary components, so
// giving a component a new event also moves the indices behind its listener's place.
const std::vector<std::string> kGameStateNames = {
    "AnyHighScoreListener",
    "AnyPauseListener",
    "AnyPauseRemovedListener",
    "AnyRoundStartedListener",
    "AnyScoreListener",
    "AnyStartRoundListener",
    "Destroyed",
    "GameStateDestroyedListener",
    "GameTag",
    "HighScore",
    "Pause",
    "RoundStarted",
    "Score",
    "StartRound",
    "TotalLevelCompletes",
    "TotalLevelCompletesFirstSession",
    "TotalLevelRetries",
    "TotalLevelStarts",
    "TotalLevelStartsFirstSession",
};

// Twenty-four names. Audio comes before AudioSourcePool because the ending counts in the order:
// AudioComponent sorts ahead of AudioSourcePoolComponent, C before S.
const std::vector<std::string> kAudioNames = {
    "AnyBeatPatternListener",
    "AnyDownBeatListener",
    "AnyMutedListener",
    "AnyMutedRemovedListener",
    "AnyOffBeatListener",
    "AnyOnBeatListener",
    "AnyUpBeatListener",
    "AppAudioSource",
    "Audio",
    "AudioSourcePool",
    "BeatCounter",
    "BeatPattern",
    "DownBeat",
    "GameAudioSource",
    "GameTag",
    "Music",
    "Muted",
    "OffBeat",
    "OnBeat",
    "PatternCounter",
    "Pitch",
    "PooledAudioSource",
    "UpBeat",
    "Volume",
};

// The shortest table, with two entries and no listeners; the event-order tests below have no Input
// case to match.
const std::vector<std::string> kInputNames = {
    "GameTag",
    "InitializeLevelProvider",
};

// One context's actual tables beside its expected names. The vectors are held by reference, so
// they must outlive the registered cases; the expected lists do, being at namespace scope.
struct NumberingCase {
  const char* context;
  int total;
  const std::vector<std::string>& names;
  const std::vector<std::string>& expected;
  const std::vector<ecs::ComponentType>& types;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the context's name for a
// case. Without it the struct would be shown as raw bytes in test listings and failure messages.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.context; }

class Numbering : public ::testing::TestWithParam<NumberingCase> {};

// Runs once per context. The total, the names and the class names are compared separately, so a
// failure shows which of the three went out of step.
TEST_P(Numbering, NamesTableAndClassesFollowTheIndexOrder) {
  const NumberingCase& c = GetParam();
  // The cast keeps the comparison between two ints; size() is unsigned while the total is an int.
  EXPECT_EQ(c.total, static_cast<int>(c.expected.size()));
  EXPECT_EQ(c.names, c.expected);
  // Fatal on purpose: the loop below runs over types and indexes expected with the same i, so
  // unequal lengths would read past the end of the shorter one.
  ASSERT_EQ(c.types.size(), c.expected.size());
  for (std::size_t i = 0; i < c.types.size(); ++i) {
    // Expects the ending on every class of these five contexts, for example index 1 of App: "AdId"
    // gives "AdIdComponent". A class declared without the ending would fail here.
    EXPECT_EQ(c.types[i].name, c.expected[i] + "Component") << c.context << " index " << i;
  }
}

// The lambda names each case after its context, giving
// Contexts/Numbering.NamesTableAndClassesFollowTheIndexOrder/App and so on. GoogleTest requires
// these suffixes to be unique and free of spaces or punctuation, so a new context string must be a
// plain word.
INSTANTIATE_TEST_SUITE_P(Contexts, Numbering,
                         ::testing::Values(NumberingCase{"App", AppComponentsLookup::TotalComponents,
                                                         AppComponentsLookup::componentNames(), kAppNames,
                                                         AppComponentsLookup::componentTypes()},
                                           NumberingCase{"Config", ConfigComponentsLookup::TotalComponents,
                                                         ConfigComponentsLookup::componentNames(), kConfigNames,
                                                         ConfigComponentsLookup::componentTypes()},
                                           NumberingCase{"GameState", GameStateComponentsLookup::TotalComponents,
                                                         GameStateComponentsLookup::componentNames(), kGameStateNames,
                                                         GameStateComponentsLookup::componentTypes()},
                                           NumberingCase{"Audio", AudioComponentsLookup::TotalComponents,
                                                         AudioComponentsLookup::componentNames(), kAudioNames,
                                                         AudioComponentsLookup::componentTypes()},
                                           NumberingCase{"Input", InputComponentsLookup::TotalComponents,
                                                         InputComponentsLookup::componentNames(), kInputNames,
                                                         InputComponentsLookup::componentTypes()}),
                         [](const auto& testInfo) { return std::string(testInfo.param.context); });

// Literal indices taken from both ends and the middle of the table. They repeat part of the list
// above as plain numbers, so an edit that changes the list and the generated table together is
// still noticed.
TEST(EntityAppGolden, AppSpotChecks) {
  EXPECT_EQ(AppComponentsLookup::TotalComponents, 111);
  const auto& names = AppComponentsLookup::componentNames();
  EXPECT_EQ(names[0], "ActiveGame");
  EXPECT_EQ(names[1], "AdId");
  // Index 42 precedes 43 although its name is longer, because the order is that of the full class
  // names: AppSystemsAfterEventsBarrierComponent sorts before AppSystemsComponent, A before C.
  EXPECT_EQ(names[42], "AppSystemsAfterEventsBarrier");
  EXPECT_EQ(names[43], "AppSystems");
  // The last valid index, one less than the total of 111.
  EXPECT_EQ(names[110], "VibrationEnabled");
  EXPECT_EQ(AppComponentsLookup::AdId, 1);
  // The generated constant is checked apart from the names table, since the two could disagree;
  // counting from 0, AppDestroyedListener is the 38th name.
  EXPECT_EQ(AppComponentsLookup::AppDestroyedListener, 37);
  // The type entry is a pointer to type information, so it is dereferenced to compare the types
  // themselves and not two addresses.
  EXPECT_EQ(*AppComponentsLookup::componentTypes()[43].type, typeid(AppSystemsComponent));
  EXPECT_TRUE(AppComponentsLookup::componentTypes()[0].shared);  // a flag's shared instance
  EXPECT_FALSE(AppComponentsLookup::componentTypes()[1].shared);
}

// The expected value is computed for each index, so the loops check both directions: the named
// component must be app scoped, and a second one that became so would fail too.
TEST(EntityAppGolden, OnlyTheMuteSwitchAndRemoteValuesAreAppScoped) {
  for (int i = 0; i < AudioComponentsLookup::TotalComponents; ++i) {
    // True for one index of the 24, Muted at 16. The index is streamed because the compared values
    // are only true and false and would not tell which component failed.
    EXPECT_EQ(AudioComponentsLookup::isAppScoped(i), i == AudioComponentsLookup::Muted) << i;
  }
  for (int i = 0; i < ConfigComponentsLookup::TotalComponents; ++i) {
    EXPECT_EQ(ConfigComponentsLookup::isAppScoped(i), i == ConfigComponentsLookup::RemoteConfig) << i;
  }
  // No exception in the App context: none of its own components may be marked app scoped.
  for (int i = 0; i < AppComponentsLookup::TotalComponents; ++i) EXPECT_FALSE(AppComponentsLookup::isAppScoped(i));
}

// The members of one phase list are exactly Ts, in this order.
template <class... Ts, class Members>
void ExpectOrder(const Members& members) {
  // Protects the indexing below. A fatal assertion leaves only this helper, not the calling test,
  // so a caller with several lists goes on to check the next one.
  ASSERT_EQ(members.size(), sizeof...(Ts));
  std::size_t i = 0;
  // Called once per type by the comma fold below, which runs left to right. The argument reads
  // members[i] before the body raises i, so the first type meets position 0 and is reported as
  // position 1. The increment must stay last, or the message would name the wrong place.
  auto check = [&](bool isExpected, const char* expected) {
    EXPECT_TRUE(isExpected) << "position " << i + 1 << " should be " << expected;
    ++i;
  };
  (check(dynamic_cast<Ts*>(members[i].get()) != nullptr, typeid(Ts).name()), ...);
}

// Thirty systems, as many as the table has listener components. The list must be built on a live
// context, so app is declared first and destroyed last.
TEST(EntityAppGolden, AppEventListOrder) {
  AppContext app;
  AppEventSystems list(app);
  // Alphabetical up to VibrationEnabled, then five exceptions: the three
  // AllPreServicesInitialized, AllScenesPreloaded and AllServicesInitialized systems,
  // AppInitialized, and finally Destroyed. Sorting this list by name would break the test.
  ExpectOrder<AnyActiveGameEventSystem, AnyActiveGameRemovedEventSystem, AnyAdsDisabledEventSystem,
              AnyAdsDisabledRemovedEventSystem, AnyAppPausedEventSystem, AnyAppPausedRemovedEventSystem,
              AnyAsyncLoadingEventSystem, AnyAsyncLoadingRemovedEventSystem, AnyContinueWithGdprConsentEventSystem,
              AnyGameInitializedEventSystem, AnyGameReadyEventSystem, AnyGdprAgeEventSystem,
              AnyGdprConsentUpdatedEventSystem, AnyInitializeServicesEventSystem, AnyLanguageEventSystem,
              AnyLocalizationEventSystem, AnyModalStackEventSystem, AnyProgressEventSystem, AnyReachabilityEventSystem,
              AnyRewardedVideoAvailableEventSystem, AnyRewardedVideoAvailableRemovedEventSystem, AnySafeAreaEventSystem,
              AnyTotalInterstitialsEventSystem, AnyVibrationEnabledEventSystem, AnyVibrationEnabledRemovedEventSystem,
              AnyAllPreServicesInitializedEventSystem, AnyAllScenesPreloadedEventSystem,
              AnyAllServicesInitializedEventSystem, AnyAppInitializedEventSystem, AppDestroyedEventSystem>(
      list.executeSystems());
}

TEST(EntityAppGolden, GameStateAudioConfigEventListOrder) {
  GameStateContext gameState;
  // The system list is a temporary. It lives until the end of the full expression, so its members
  // are still there while ExpectOrder runs; keeping a reference to them for a later statement
  // would not work.
  ExpectOrder<AnyHighScoreEventSystem, AnyPauseEventSystem, AnyPauseRemovedEventSystem, AnyRoundStartedEventSystem,
              AnyScoreEventSystem, AnyStartRoundEventSystem, GameStateDestroyedEventSystem>(
      GameStateEventSystems(gameState).executeSystems());
  AudioContext audio;
  // A removed event directly follows the added event of the same component, as with Muted here and
  // Pause above.
  ExpectOrder<AnyBeatPatternEventSystem, AnyDownBeatEventSystem, AnyMutedEventSystem, AnyMutedRemovedEventSystem,
              AnyOffBeatEventSystem, AnyOnBeatEventSystem, AnyUpBeatEventSystem>(
      AudioEventSystems(audio).executeSystems());
  ConfigContext config;
  // A single type still checks the count: a second event system in Config fails the size
  // assertion.
  ExpectOrder<AnyThemeConfigEventSystem>(ConfigEventSystems(config).executeSystems());
}

// Reads the cleanup phase, a separate list from the execute phase used for events. Input is
// included here although it has no event systems.
TEST(EntityAppGolden, CleanupListOrder) {
  AppContext app;
  AppCleanupSystems appList(app);
  ExpectOrder<DestroyDestroyedAppSystem, DestroyTapticImpactFeedbackAppSystem,
              DestroyTapticNotificationFeedbackAppSystem, DestroyTapticSelectionFeedbackAppSystem>(
      appList.cleanupSystems());
  // A cleanup list must contribute nothing to the execute and initialize phases, or its members
  // would run outside cleanup.
  EXPECT_TRUE(appList.executeSystems().empty());
  EXPECT_TRUE(appList.initializeSystems().empty());
  AudioContext audio;
  ExpectOrder<DestroyAudioAudioSystem, DestroyBeatPatternAudioSystem, DestroyDownBeatAudioSystem,
              DestroyOffBeatAudioSystem, DestroyOnBeatAudioSystem, DestroyUpBeatAudioSystem>(
      AudioCleanupSystems(audio).cleanupSystems());
  GameStateContext gameState;
  // StartRound is listed before Destroyed, the reverse of alphabetical order, so these two must
  // not be sorted.
  ExpectOrder<DestroyStartRoundGameStateSystem, DestroyDestroyedGameStateSystem>(
      GameStateCleanupSystems(gameState).cleanupSystems());
  InputContext input;
  ExpectOrder<DestroyInitializeLevelProviderInputSystem>(InputCleanupSystems(input).cleanupSystems());
}

}  // namespace

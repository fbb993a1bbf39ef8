// The main list: its row order in every phase, the early-built features and the barriers.
#include "frame/core/app_systems.h"

#include "frame/frame_rows.h"
#include "platform/engine/engine.h"
#include "tests/frame/core/app_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using frame_test::Journal;
using frame_test::Record;
using frame_test::RecordingRow;

// The list in its fixed order.
const std::vector<std::string> kExpectedRows = {
    "TimeFeature",
    "AppInstallUserDataSystem",
    "PrivacyFeature",
    "QueueOnMainThreadSystem",
    "LoggingSystem",
    "InitAppConfigSystem",
    "InitRandomSystem",
    "InitServiceConfigSystem",
    "TargetFrameRateSystem",
    "LocalizationFeature",
    "InitTrackingSystem",
    "InitAudioSystem",
    "SafeAreaSystem",
    "NotificationFeature",
    "InitThemesSystem",
    "ThemeUserDataSystem",
    "InitAppCanvasSystem",
    "InitAppCameraSystem",
    "InitGameCanvasSystem",
    "AppRatingUserDataSystem",
    "AdsFeature",
    "VibrationUserDataSystem",
    "GoBackSystem",
    "GdprFeature",
    "AsyncLoadingSystem",
    "InitAppStoreSystem",
    "InitNativeUiSystem",
    "InitAdjustSystem",
    "InitEngineAnalyticsSystem",
    "InitFacebookSystem",
    "FirebaseFeature",
    "AllPreServicesInitializedSystem",
    "AllServicesInitializedSystem",
    "TrackingConsentSystem",
    "ConsentAlertFeature",
    "AddAdjustSessionCallbackParameterSystem",
    "AddAdjustGameSwitchSessionCallbackParameterSystem",
    "GetAdjustAdIdSystem",
    "SetMaxUserIdSystem",
    "ReachabilityFeature",
    "SessionFeature",
    "PreAttUserDataSystem",
    "AppInitializedSystem",
    "ViewBarrier",
    "ModalFeature",
    "GameUiFeature",
    "AddViewFromResourcesSystem",
    "DynamicLinkSystems",
    "NotificationSystems",
    "UpdateConversionValueSystem",
    "AppEventSystems",
    "ConfigEventSystems",
    "GameStateEventSystems",
    "AudioEventSystems",
    "GameEventSystems",
    "AudioFeature",
    "TapticFeedbackSystem",
    "AppCleanupSystems",
    "GameCleanupSystems",
    "GameStateCleanupSystems",
    "AudioCleanupSystems",
    "InputCleanupSystems",
    "AfterEventsBarrier",
    "GameSwitcherFeature",
};

// Gives a test its own engine and contexts instead of the shared instance. The phases are called
// directly on AppSystems, so the order seen is that of the list, with no controller or engine
// frame in between.
class AppSystemsTest : public ::testing::Test {
 protected:
  engine::Engine engine;
  Contexts contexts;
};

TEST_F(AppSystemsTest, EveryPhaseWalksTheRowsInListOrder) {
  // Guards the fixed positions used below: a row added or removed would shift them, so the test
  // stops here first.
  ASSERT_EQ(kExpectedRows.size(), 64u);
  Journal journal;
  AppSystemsRows rows;
  // Sized up front and never resized, because each builder keeps the address of its slot and a
  // reallocation would leave those pointers dangling.
  std::vector<std::shared_ptr<RecordingRow>> built(kExpectedRows.size());
  for (size_t i = 0; i < kExpectedRows.size(); ++i) Record(rows, kExpectedRows[i], journal, &built[i]);

  AppSystems systems(contexts, std::this_thread::get_id(), engine, rows);

  // Built in list order, except the deep-link and notification features, which are built
  // right after the game canvas.
  std::vector<std::string> constructed = kExpectedRows;
  // Positions 47 and 48 are DynamicLinkSystems and NotificationSystems; the end of the range, 49,
  // is not erased. Both go back in before position 19, directly after InitGameCanvasSystem at 18.
  // Erasing first is harmless to that index, as it lies before the gap.
  constructed.erase(constructed.begin() + 47, constructed.begin() + 49);
  constructed.insert(constructed.begin() + 19, {"DynamicLinkSystems", "NotificationSystems"});
  EXPECT_EQ(journal.Phase("Construct"), constructed);
  for (const auto& row : built) EXPECT_TRUE(row->builtAfterScenesPreloaded) << row->row();

  systems.Initialize();
  systems.Execute();
  systems.Cleanup();
  systems.TearDown();
  // Being built early changes only the Construct order: the two moved features still run at 47 and
  // 48. TearDown also walks the list forwards, not in reverse.
  EXPECT_EQ(journal.Phase("Initialize"), kExpectedRows);
  EXPECT_EQ(journal.Phase("Execute"), kExpectedRows);
  EXPECT_EQ(journal.Phase("Cleanup"), kExpectedRows);
  EXPECT_EQ(journal.Phase("TearDown"), kExpectedRows);
}

TEST_F(AppSystemsTest, BarriersAndEarlyFeaturesAreStoredAsUniques) {
  Journal journal;
  AppSystemsRows rows;
  std::shared_ptr<RecordingRow> viewBarrier, afterEvents, links;
  Record(rows, "ViewBarrier", journal, &viewBarrier);
  Record(rows, "AfterEventsBarrier", journal, &afterEvents);
  Record(rows, "DynamicLinkSystems", journal, &links);

  AppSystems systems(contexts, std::this_thread::get_id(), engine, rows);
  AppContext& app = contexts.app();
  EXPECT_TRUE(app.areAllScenesPreloaded());
  // Compares pointers: the context must hold the very object the list runs, otherwise a feature
  // added through it would never be reached.
  EXPECT_EQ(app.appSystemsViewBarrier().Value, viewBarrier);
  EXPECT_EQ(app.appSystemsAfterEventsBarrier().Value, afterEvents);
  ASSERT_TRUE(app.hasDynamicLinkSystems());
  ASSERT_TRUE(app.hasNotificationSystems());

  // A game's feature added to the stored barrier runs where the barrier stands.
  auto gameFeature = std::make_shared<RecordingRow>("GameFeature", journal, app);
  // The barrier's own probe was added in its constructor, so "ViewBarrier" is written before
  // "GameFeature".
  app.appSystemsViewBarrier().Value->Add(gameFeature);
  // What the stored deep-link feature holds runs at its row.
  auto handler = std::make_shared<RecordingRow>("DeepLinkHandler", journal, app);
  app.dynamicLinkSystems().value->Add(handler);
  journal.lines.clear();
  systems.Execute();
  // Only recording rows write lines. They stand at 43, 47 and 62, and each added feature follows
  // directly behind the row that holds it.
  EXPECT_EQ(journal.Phase("Execute"), (std::vector<std::string>{"ViewBarrier", "GameFeature", "DynamicLinkSystems",
                                                                "DeepLinkHandler", "AfterEventsBarrier"}));
}

TEST_F(AppSystemsTest, UnknownRowNamesAreRefused) {
  AppSystemsRows rows;
  // The builder is empty too, but the name decides: a misspelt row throws at once instead of being
  // silently left out of the list.
  EXPECT_THROW(rows.Set("NoSuchFeature", {}), std::invalid_argument);
  EXPECT_TRUE(AppSystemsRows::IsRow("GameSwitcherFeature"));
  EXPECT_TRUE(FrameRows().HasBuilder("AppInitializedSystem"));
}

TEST_F(AppSystemsTest, DefaultListRunsAFrameWithPlaceholders) {
  AppSystems systems(contexts, std::this_thread::get_id(), engine, FrameRows());
  systems.Initialize();
  systems.Execute();
  systems.Cleanup();
  EXPECT_TRUE(contexts.app().isAppInitialized());
  EXPECT_TRUE(contexts.app().hasMainThreadDispatcher());
  systems.TearDown();
  EXPECT_FALSE(contexts.app().hasMainThreadDispatcher());
}

}  // namespace

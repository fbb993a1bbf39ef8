// Notifications over the SDK sandbox (channel, scheduling) and the permission check over a
// scripted plug-in answer, with the stored key and the tracking of each change.
#include "services/notifications/notifications.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/date_time.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "frame/facades/tracking_service.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings_store.h"
#include "platform/sdk/sandboxes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using facade_test::RecordingTracker;

// Services, contexts and the SDK layer are reached through process-wide instances. The fixture
// therefore installs them for each test and clears them afterwards.
class NotificationsTest : public ::testing::Test {
 protected:
  NotificationsTest() {
    // Must be set before Start, because the channel id is built from it: the identifier followed
    // by ".channel".
    engine.device().info().appIdentifier = "com.quarrybell.twinspot";
    sdk::SandboxOptions options;
    // The sandbox reads the same manual clock as the engine, so both agree on the time and it
    // moves only when a test moves it.
    options.utcNow = [this] { return clock->utcNow(); };
    sandboxes = std::make_unique<sdk::Sandboxes>(std::move(options));
    sandboxes->MakeCurrent();
    // The recording tracker writes each call to the journal with the prefix "T:", which is the
    // form the expectations compare.
    TrackingService::Instance = std::make_shared<TrackingService>(
        contexts, std::vector<std::shared_ptr<ITracker>>{std::make_shared<RecordingTracker>("T", journal)},
        engine.device());
    TrackingService::Instance->SetGdprConsent(true);
  }
  ~NotificationsTest() override {
    // The destructor body runs before the members are destroyed, so the shared services go while
    // the engine, the journal and the sandboxes still exist. Resetting the contexts keeps a stored
    // permission from reaching the next test.
    NotificationService::Instance.reset();
    TrackingService::Instance.reset();
    sdk::Sdks::Use(nullptr);
    Contexts::sharedInstance(nullptr);
  }

  // The answers the plug-in gives, one per question.
  void Answer(std::vector<engine::PluginValue> answers) {
    // The list must not be empty, because the callback reads its front element. The last answer is
    // never removed, so {true, false} answers true, then false to every later question.
    answers_.assign(answers.begin(), answers.end());
    engine.plugins().registerMethod(NotificationService::PluginClass, "areNotificationsEnabled", [this](const auto&) {
      engine::PluginValue v = answers_.front();
      if (answers_.size() > 1) answers_.pop_front();
      return v;
    });
  }
  // Builds the feature on the store and initialises it, as at app start.
  void Start() {
    AppServices services;
    AppSystemsEnvironment env{contexts, std::this_thread::get_id(), engine, services};
    // Start may be called more than once in a test. The new feature is then built before the old
    // one is destroyed.
    feature = std::make_unique<NotificationFeature>(env, store);
    feature->Initialize();
  }
  void SessionStart() {
    // Each call uses a new tick value, so every session start differs from the one before.
    contexts.app().ReplaceSessionStart(DateTimeTicks::FromTicks(++sessions));
    feature->Execute();
  }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock}};
  Contexts& contexts = Contexts::sharedInstance();
  std::unique_ptr<sdk::Sandboxes> sandboxes;
  std::vector<std::string> journal;
  engine::MemorySettingsStore store;
  std::unique_ptr<NotificationFeature> feature;
  std::deque<engine::PluginValue> answers_;
  long sessions = 0;
};

TEST_F(NotificationsTest, TheOneChannelAndAScheduledNotificationCarryTheAppsIconsAndChannel) {
  Answer({true});
  Start();
  ASSERT_TRUE(NotificationService::Instance);
  NotificationService& service = *NotificationService::Instance;
  EXPECT_EQ(service.ChannelId(), "com.quarrybell.twinspot.channel");
  EXPECT_NE(engine.scene().find("NotificationManager"), nullptr);

  // Only the first recorded line is examined, so setting up the channel must be the first thing
  // the notification stream records.
  const auto channelLines = sandboxes->recorder().Lines(sdk::streams::kNotifications);
  ASSERT_FALSE(channelLines.empty());
  const std::string channel = channelLines.front().dump();
  for (const char* part : {"com.quarrybell.twinspot.channel", "Game Channel", "Game Notifications"})
    EXPECT_NE(channel.find(part), std::string::npos) << part << " in " << channel;

  // The service fills in the channel and both icons. The test sets only the texts and the delivery
  // time, so the values checked below come from CreateNotification or from scheduling.
  sdk::LocalNotification n = service.CreateNotification();
  n.title = "Title";
  n.body = "Body";
  // The manual clock does not move in this test, so a delivery five seconds ahead is still pending
  // when the list is read.
  n.deliveryTime = clock->utcNow() + std::chrono::seconds(5);
  service.ScheduleNotification(n);
  const auto scheduled = sandboxes->notifications().scheduled();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].channelId, "com.quarrybell.twinspot.channel");
  EXPECT_EQ(scheduled[0].smallIcon, "small");
  EXPECT_EQ(scheduled[0].largeIcon, "large");
  service.CancelAllNotifications();
  // The sandbox is asked again because the earlier list is a copy, which cancelling does not
  // change.
  EXPECT_TRUE(sandboxes->notifications().scheduled().empty());
}

TEST_F(NotificationsTest, ThePermissionIsStoredAndTrackedOncePerChange) {
  // One answer is meant for each session. A change is tracked in sessions 1, 3 and 5; the first
  // counts because going from unknown to true is a change.
  Answer({true, true, false, false, true});
  Start();
  EXPECT_FALSE(contexts.app().hasNotificationPermission()) << "unknown on a fresh install";
  const std::vector<std::pair<bool, std::vector<std::string>>> sessionsSeen = {
      {true, {"T:TrackNotificationPermission(true)"}},   {true, {}},
      {false, {"T:TrackNotificationPermission(false)"}}, {false, {}},
      {true, {"T:TrackNotificationPermission(true)"}},
  };
  for (const auto& [granted, tracked] : sessionsSeen) {
    journal.clear();
    SessionStart();
    // This second step must not question the plug-in again. If it did, two answers would go per
    // session and the second session would already see false.
    feature->Execute();  // the stored value follows in the next frame's user-data step
    EXPECT_EQ(contexts.app().notificationPermission().Value, granted);
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(store.getInt(NotificationPermissionUserDataSystem::Key, -1), granted ? 1 : 0);
    EXPECT_EQ(journal, tracked);
  }
}

TEST_F(NotificationsTest, AStoredAnswerIsLoadedAndAnythingButOneReadsAsDisabled) {
  for (int stored : {1, 0, 2}) {
    store.setInt(NotificationPermissionUserDataSystem::Key, stored);
    // The plug-in agrees with the value as loaded: true for 1, false for 0 and for 2. Nothing has
    // changed at the session start, so nothing may be tracked.
    Answer({stored == 1});
    Start();
    ASSERT_TRUE(contexts.app().hasNotificationPermission());
    EXPECT_EQ(contexts.app().notificationPermission().Value, stored == 1);
    journal.clear();
    SessionStart();
    EXPECT_EQ(journal, std::vector<std::string>{}) << "an unchanged answer is not tracked again";
    // The contexts outlive the loop pass, so the component is removed to make the next Start load
    // its own stored value.
    contexts.app().RemoveNotificationPermission();
  }
}

TEST_F(NotificationsTest, AFailingPlugInReadsAsNotEnabledWithALogLine) {
  facade_test::FacadeLog log;
  // With the class gone the question cannot be answered. The result is still a permission that is
  // present and false, not one left unknown.
  engine.plugins().unregisterClass(NotificationService::PluginClass);
  Start();
  SessionStart();
  ASSERT_TRUE(contexts.app().hasNotificationPermission());
  EXPECT_FALSE(contexts.app().notificationPermission().Value);
  EXPECT_FALSE(log.Of("NotificationService").empty());

  // Registering the method again makes the plug-in reachable, so this covers a wrong answer type
  // and not a failed call. The service is asked directly, without a new session.
  Answer({std::string("yes")});  // an answer that is not a flag
  EXPECT_FALSE(NotificationService::Instance->GetNotificationStatus());
}

}  // namespace

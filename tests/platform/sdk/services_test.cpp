// The social, attribution, engine-analytics and notification sandboxes and the native
// plug-ins, through their interfaces and the engine's plug-in bridge.
#include "platform/engine/plugins.h"
#include "sdk_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using sdktest::SandboxFixture;
using ::testing::ElementsAre;

TEST_F(SandboxFixture, TheAdvertisingIdComesOnceTheAttributionSdkHasRunItsScriptedFrames) {
  Make(R"({"adjust":{"adid":"adid-42","adidAfterFrames":3}})");
  auto* adjust = sandboxes->sdks().attribution;
  EXPECT_EQ(adjust->GetAdid(), "") << "not started";
  std::vector<std::string> log;
  sdk::AttributionConfig config;
  config.logDelegate = [&](const std::string& line) { log.push_back(line); };
  config.delayStartSeconds = 10;
  adjust->Start(config);
  EXPECT_THAT(log, ElementsAre(::testing::HasSubstr("first packages held up to 10 s")));
  Frames(2);
  EXPECT_EQ(adjust->GetAdid(), "");
  Frames(1);
  EXPECT_EQ(adjust->GetAdid(), "adid-42");
}

// Each of the six calls after Make leaves one line, so index 3 is event a and index 5 is event b.
// A tracked event carries the session parameters as they stand at that moment, which is why
// removing game clears it for b and leaves a's line alone. Both are recorded although the SDK was
// disabled first.
TEST_F(SandboxFixture, AttributionEventsCarryTheSessionParametersInForce) {
  Make();
  auto* adjust = sandboxes->sdks().attribution;
  adjust->SetEnabled(false);
  adjust->Start(sdk::AttributionConfig{});
  adjust->AddSessionCallbackParameter("game", "Twinspot");
  adjust->TrackEvent(sdk::AttributionEvent("a"));
  adjust->RemoveSessionCallbackParameter("game");
  adjust->TrackEvent(sdk::AttributionEvent("b"));
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAttribution);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3]["sessionParameters"], nlohmann::ordered_json::parse(R"([{"key":"game","value":"Twinspot"}])"));
  EXPECT_EQ(lines[3]["enabled"], false);
  EXPECT_TRUE(lines[5]["sessionParameters"].empty());
}

TEST_F(SandboxFixture, EngineAnalyticsAnswersByItsStartAndConsent) {
  Make();
  auto* ea = sandboxes->sdks().engineAnalytics;
  // Must come before the first event, so that rate meets an SDK that isn't running.
  // ResumeInitialization then starts it, and the later SetEnabled(false) brings about the third
  // answer.
  ea->SetInitializeOnStartup(false);
  EXPECT_EQ(ea->CustomEvent("rate"), sdk::AnalyticsResult::NotInitialized);
  ea->ResumeInitialization();
  EXPECT_EQ(ea->LevelQuit(4, {}), sdk::AnalyticsResult::Ok);
  ea->SetEnabled(false);
  EXPECT_EQ(ea->LevelFail(4, {}), sdk::AnalyticsResult::AnalyticsDisabled);
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kEngineAnalytics);
  std::vector<std::string> seen;
  for (const auto& l : lines) {
    if (l["kind"] == "event") seen.push_back(l["name"].get<std::string>() + " " + l["result"].get<std::string>());
  }
  EXPECT_THAT(seen, ElementsAre("rate NotInitialized", "level_quit Ok", "level_fail AnalyticsDisabled"))
      << "what the app sent is recorded whether or not the service would take it";
}

// The scripted answer is immediate, so the callback runs inside Init and done is set without a
// frame being pumped. Two lines are already recorded when the options are set, which puts those at
// index 2 and the event at 3.
TEST_F(SandboxFixture, TheSocialSdkRecordsTheValueToSumAndAMissingParameterMap) {
  Make(R"({"facebook":{"init":{"answer":"immediate"}}})");
  auto* fb = sandboxes->sdks().social;
  bool done = false;
  fb->Init([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(fb->IsInitialized());
  fb->SetDataProcessingOptions({"LDU"});
  // Passing nullopt is not the same as passing an empty map: the line must say hasParameters
  // false, and a missing value to sum is written as null instead of 0.
  fb->LogAppEvent("rate", std::nullopt, std::nullopt);
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kSocial);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2]["params"][0]["value"], "LDU");
  EXPECT_TRUE(lines[3]["valueToSum"].is_null());
  EXPECT_EQ(lines[3]["hasParameters"], false);
}

class NotificationsTest : public SandboxFixture {
 protected:
  // The delivery time is taken from the test's clock when In is called, so a notification made
  // after now has moved falls due later. Make must have run, as the manager supplies the new
  // object.
  sdk::LocalNotification In(int seconds, const std::string& title) {
    sdk::LocalNotification n = sandboxes->sdks().notifications->CreateNotification();
    n.title = title;
    n.body = title + " body";
    n.deliveryTime = now + std::chrono::seconds(seconds);
    return n;
  }
};

TEST_F(NotificationsTest, ScheduledNotificationsAreRecordedAndShownAsAToastWhenDue) {
  Make("{}", true);
  auto* mgr = sandboxes->sdks().notifications;
  sdk::NotificationChannel channel;
  channel.id = "org.example.app.channel";
  channel.name = "Game Channel";
  mgr->Initialize({channel});
  std::vector<std::string> delivered;
  mgr->SetDeliveredHandler([&](const sdk::LocalNotification& n) { delivered.push_back(n.title); });
  const int a = mgr->ScheduleNotification(In(60, "soon"));
  const int b = mgr->ScheduleNotification(In(120, "later"));
  const int c = mgr->ScheduleNotification(In(90, "cancelled"));
  EXPECT_NE(a, b);
  mgr->CancelNotification(c);
  const auto scheduled = sandboxes->recorder().Lines(sdk::streams::kNotifications);
  // The clock starts at midnight, so 60 s ahead reads 00:01:00. Both indexes are positions in the
  // recording: another line before this one, or another parameter before the time, shifts them.
  EXPECT_EQ(scheduled[2]["params"][7]["value"], "2025-01-01T00:01:00Z") << "recorded with its delivery time";
  Frames(1);
  EXPECT_TRUE(delivered.empty());
  // Frames doesn't move now, so the test has two clocks. Due times follow now, while the toast
  // runs down on frame time; after this jump one frame is enough to deliver "soon".
  now += std::chrono::seconds(60);
  Frames(1);
  EXPECT_THAT(delivered, ElementsAre("soon"));
  sdk::NotificationToast toast = sandboxes->overlays().toast;
  EXPECT_TRUE(toast.visible);
  EXPECT_EQ(toast.title, "soon");
  // Enough frames of 1/60 s to cover the toast's whole time, plus one for rounding. The clock
  // stays at 60 s meanwhile, so the notification due at 120 s can't bring up a new toast.
  Frames(static_cast<int>(sdk::NotificationToast::kSeconds * 60) + 1);
  EXPECT_FALSE(sandboxes->overlays().toast.visible);
  now += std::chrono::seconds(3600);
  Frames(1);
  EXPECT_THAT(delivered, ElementsAre("soon", "later")) << "the cancelled one never comes";
  EXPECT_EQ(sandboxes->notifications().shown().size(), 2u);
  mgr->DismissAllNotifications();
  EXPECT_TRUE(sandboxes->notifications().shown().empty());
}

TEST_F(NotificationsTest, ScriptedExpiryReportsInsteadOfShowing) {
  Make(R"({"notifications":{"deliver":"expired"}})");
  auto* mgr = sandboxes->sdks().notifications;
  std::vector<std::string> expired;
  mgr->SetExpiredHandler([&](const sdk::LocalNotification& n) { expired.push_back(n.title); });
  // Zero seconds makes it due at exactly now, and the next frame already handles it.
  mgr->ScheduleNotification(In(0, "now"));
  Frames(1);
  EXPECT_THAT(expired, ElementsAre("now"));
  EXPECT_FALSE(sandboxes->overlays().toast.visible);
}

class NativePluginsTest : public SandboxFixture {
 protected:
  // Members of this class are destroyed before those of its base, so plugins would go while the
  // sandboxes installed on it still lived. Resetting them in the destructor body puts the order
  // right.
  ~NativePluginsTest() override { sandboxes.reset(); }  // before the bridge they are installed on
  engine::Plugins plugins;
  engine::PluginResult Call(const char* cls, const char* method, std::vector<engine::PluginValue> args = {}) {
    return plugins.callStatic(cls, method, args);
  }
};

TEST_F(NativePluginsTest, CountryVibrationStorePageAndNotificationPermission) {
  using P = sdk::NativePluginsSandbox;
  Make(R"({"native":{"country":"DE"},"notifications":{"permission":[true,false]}})");
  sandboxes->InstallNativePlugins(plugins);
  EXPECT_EQ(Call(P::kLocaleClass, "getCountry").as<std::string>(), "DE");
  EXPECT_TRUE(Call(P::kTapticClass, "init").ok);
  EXPECT_TRUE(Call(P::kTapticClass, "vibrate", {std::int64_t{20}}).ok);
  EXPECT_GT(sandboxes->overlays().shake.secondsLeft, 0.0);
  Frames(60);
  EXPECT_EQ(sandboxes->overlays().shake.secondsLeft, 0.0) << "the shake is short";
  EXPECT_TRUE(Call(P::kPlayStoreClass, "openPlayStore", {std::string("org.example.other")}).ok);
  EXPECT_THAT(sandboxes->nativePlugins().openedStorePages(), ElementsAre("org.example.other"));
  // The scripted answers are used in turn and the last one then repeats: true, false, false.
  EXPECT_EQ(Call(P::kNotificationsClass, "areNotificationsEnabled").as<bool>(), true);
  EXPECT_EQ(Call(P::kNotificationsClass, "areNotificationsEnabled").as<bool>(), false);
  EXPECT_EQ(Call(P::kNotificationsClass, "areNotificationsEnabled").as<bool>(), false);
  std::vector<std::string> calls;
  for (const auto& l : sandboxes->recorder().Lines(sdk::streams::kNativePlugins)) calls.push_back(l["name"]);
  EXPECT_THAT(calls, ElementsAre("Locale.getCountry", "TapticFeedback.init", "TapticFeedback.vibrate",
                                 "PlayStore.openPlayStore", "Notifications.areNotificationsEnabled",
                                 "Notifications.areNotificationsEnabled", "Notifications.areNotificationsEnabled"));
}

TEST_F(NativePluginsTest, BadArgumentsAreErrorResultsNotCrashes) {
  using P = sdk::NativePluginsSandbox;
  Make();
  sandboxes->InstallNativePlugins(plugins);
  // The script names no country, so the answer is the deviceCountry that Make puts in the options.
  EXPECT_EQ(Call(P::kLocaleClass, "getCountry").as<std::string>(), "US") << "the device's country by default";
  // A number sent as text, a missing argument and a number in place of a package name each come
  // back with ok false. The shake staying at 0 shows that the bad vibrate calls had no effect.
  EXPECT_FALSE(Call(P::kTapticClass, "vibrate", {std::string("20")}).ok);
  EXPECT_FALSE(Call(P::kTapticClass, "vibrate").ok);
  EXPECT_FALSE(Call(P::kPlayStoreClass, "openPlayStore", {std::int64_t{1}}).ok);
  EXPECT_EQ(sandboxes->overlays().shake.secondsLeft, 0.0);
}

}  // namespace

// The lifetime-value prediction over the app's main list: the request body against a TLS
// loopback server, the retries on the manual clock, the analytics-consent and https gates and
// the odd-interstitial trigger.
#include "frame/core/time_service.h"
#include "privacy_harness.h"
#include "services/privacy/gdpr.h"
#include "services/privacy/privacy_service.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using privacy_test::PrivacyHarness;
using test_support::LoopbackServer;
using test_support::ScriptedResponse;
using test_support::Transport;

// Builds a JSON answer for the prediction route. The body stays empty for failures, where only the
// status counts.
ScriptedResponse LtvAnswer(int status, std::string body = "") {
  ScriptedResponse r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = "application/json";
  return r;
}

// The tests start the app against the server, send through PrivacyService or by counting
// interstitials, and then compare what the server received with what the caller was told.
class LtvTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the app is stopped while the server, the web client
  // and the answers list still exist.
  ~LtvTest() override { h.Stop(); }
  // A US user (no consent popup) whose prediction endpoint is the loopback server.
  void Start(const char* country = "US") {
    h.Start(country, web.get());
    // The tests route "/v2/predict", so a request arrives there only if ${api_version} was
    // replaced by v2.
    h.Config({{"App.LtvPredictionUrlPattern", server.url("/${api_version}/predict")}});
    ASSERT_NE(PrivacyService::Instance, nullptr);
  }
  // Sends one request chain; the answers it got, in order.
  void Send() {
    // The callback stores every answer it is given, so a caller told twice or not at all shows in
    // the size of the list.
    PrivacyService::Instance->SendLtvPredictionRequest([this](const WebResponse& r) { answers.push_back(r); });
  }

  LoopbackServer server{Transport::SelfSignedTls};
  privacy_test::TrustingWebClient web{server};
  PrivacyHarness h;
  std::vector<WebResponse> answers;
};

// The app's state is set to known values, one request is sent, and its body is compared key by
// key.
TEST_F(LtvTest, TheRequestCarriesTheTwentyFourKeysInOrderFromTheCurrentState) {
  server.route("POST", "/v2/predict", LtvAnswer(200, R"({"conversionValue": 3})"));
  Start();
  AppContext& app = h.app();
  // Two hours before the app's own clock. No frame runs between here and Send, so
  // secondsSinceInstall has to come out as exactly 7200.
  const DateTime install = TimeService::Instance->UtcNow() - std::chrono::seconds(7200);
  app.ReplaceAppInstall(install);
  app.ReplaceTotalInterstitials(3);
  app.ReplaceTotalRewardedVideos(2);
  app.ReplaceLtv(0.75);
  app.ReplaceNotificationPermission(true);
  Send();
  ASSERT_TRUE(h.FramesUntil([this] { return !answers.empty(); }));
  ASSERT_TRUE(answers[0].Success);
  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // Plain nlohmann::json sorts keys by name; ordered_json keeps them as they were sent, which the
  // order check below depends on.
  const nlohmann::ordered_json body = nlohmann::ordered_json::parse(request.body);
  std::vector<std::string> keys;
  for (const auto& item : body.items()) keys.push_back(item.key());
  // The lists are compared as a whole, so a missing, extra, renamed or moved key fails.
  EXPECT_EQ(keys, (std::vector<std::string>{"gameBundleId",
                                            "sessions",
                                            "idleCollects",
                                            "idleUpgrades",
                                            "inters",
                                            "intersFirstSession",
                                            "rewards",
                                            "rewardsFirstSession",
                                            "skinsUnlocked",
                                            "retries",
                                            "duration",
                                            "durationFirstSession",
                                            "levelStarts",
                                            "levelStartsFirstSession",
                                            "levelCompletes",
                                            "levelCompletesFirstSession",
                                            "maxLevel",
                                            "platform",
                                            "country",
                                            "notificationPermission",
                                            "trackingLimited",
                                            "firstOpenTime",
                                            "secondsSinceInstall",
                                            "userLtv"}));
  EXPECT_EQ(body["gameBundleId"], h.engine().device().info().appIdentifier);
  EXPECT_EQ(body["inters"], 3);
  EXPECT_EQ(body["rewards"], 2);
  EXPECT_EQ(body["idleCollects"], 0);
  EXPECT_EQ(body["platform"], "android");
  EXPECT_EQ(body["country"], "US");
  EXPECT_EQ(body["notificationPermission"], true);
  EXPECT_EQ(body["trackingLimited"], true) << "NotAffected is not an opt-out";
  // The install time is sent as whole seconds since the clock's epoch, not as text or
  // milliseconds.
  EXPECT_EQ(body["firstOpenTime"],
            std::chrono::duration_cast<std::chrono::seconds>(install.time_since_epoch()).count());
  EXPECT_EQ(body["secondsSinceInstall"], 7200);
  EXPECT_DOUBLE_EQ(body["userLtv"].get<double>(), 0.75);
  EXPECT_TRUE(body["duration"].is_number());
}

TEST_F(LtvTest, FailedAttemptsAreRetriedAfterThreeAndSixSecondsAndTheCallerHearsTwelveSecondsLater) {
  server.route("POST", "/v2/predict", LtvAnswer(500));
  Start();
  Send();
  auto count = [this] { return server.requestCount(); };
  // Lets `seconds` of game time pass once the last answer is in; the attempts made by then.
  auto attemptsAfter = [&](double seconds, std::size_t expected) {
    // The last failure has to be taken in first, because the wait for the next attempt starts
    // there; moving the clock earlier would not count towards it.
    h.Settle();
    h.Frame(seconds);
    h.FramesUntil([&] { return count() >= expected; });
    // Settling once more gives an attempt beyond the expected number the chance to arrive and be
    // counted.
    h.Settle();
    return count();
  };
  ASSERT_TRUE(h.FramesUntil([&] { return count() >= 1; }));
  EXPECT_EQ(attemptsAfter(2.9, 1), 1u) << "no retry before 3 s";
  EXPECT_EQ(attemptsAfter(0.2, 2), 2u) << "the second attempt 3 s after the first failure";
  EXPECT_EQ(attemptsAfter(5.8, 2), 2u);
  EXPECT_EQ(attemptsAfter(0.3, 3), 3u) << "the third 6 s after the second";
  EXPECT_EQ(attemptsAfter(11.8, 3), 3u);
  EXPECT_TRUE(answers.empty()) << "the caller waits 12 s after the third failure";
  EXPECT_EQ(attemptsAfter(0.3, 3), 3u) << "no fourth attempt";
  // Three attempts failed but the caller hears once, with the status of the failure.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].Success);
  EXPECT_EQ(answers[0].ResponseCode, 500);
}

TEST_F(LtvTest, OddInterstitialsStartARequestAndAnAnalyticsOptOutSendsNothing) {
  server.route("POST", "/v2/predict", LtvAnswer(200, R"({"conversionValue": 1})"));
  // The refused pass comes second because the stored opt-out stays in the harness's store after
  // Stop.
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "analytics refused" : "analytics given");
    if (refused) h.store.setInt(GdprKeys::Analytics, static_cast<int>(GdprStatus::OptOut));
    // The server lives through both passes, so each one counts from where it began.
    const std::size_t before = server.requestCount();
    Start();
    for (int total = 1; total <= 3; ++total) {
      // As the ad service does at a successful interstitial.
      h.app().ReplaceInterstitial(TimeService::Instance->UtcNow());
      h.app().ReplaceTotalInterstitials(total);
      // Each total gets its own frame and settling; set all at once, the totals 1 and 2 would
      // never be seen and only 3 would count.
      h.Frame();
      h.Settle();
    }
    // Of the totals 1, 2 and 3 two are odd, which makes two requests, or none once analytics is
    // refused.
    EXPECT_EQ(server.requestCount() - before, refused ? 0u : 2u) << "the 1st and 3rd interstitials";
    h.Stop();
  }
}

TEST_F(LtvTest, OnlyAnHttpsEndpointIsAsked) {
  LoopbackServer plain;
  plain.route("POST", "/v2/predict", LtvAnswer(200, "{}"));
  Start();
  // The asset is the app's own: a plain URL there is refused at the send, too.
  h.Config({{"App.LtvPredictionUrlPattern", nullptr}});
  Send();
  h.Settle();
  // The caller is still told about a refusal, exactly once. No frame moves the clock on here, so
  // it does not go through the 3, 6 and 12 s waits of a failed request.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].Success);
  EXPECT_EQ(plain.requestCount() + server.requestCount(), 0u);
}

}  // namespace

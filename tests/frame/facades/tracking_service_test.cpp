// The tracking facade with recording trackers: the consent gate, the fan-out order, a
// tracker that throws, the level numbers, the interstitial milestones, GetTracker, and the
// cross-promotion link and ping against the loopback server.
#include "frame/facades/tracking_service.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/ad_service.h"
#include "frame/util/web_request_helper.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/frame_time.h"
#include "platform/engine/log.h"
#include "platform/engine/routines.h"
#include "platform/engine/web.h"
#include "recording_tracker.h"
#include "support/loopback_server.h"
#include "test_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using facade_test::FacadeLog;
using facade_test::OtherTracker;
using facade_test::RecordingTracker;
using namespace std::chrono_literals;

// Every recording tracker writes into the one shared journal under its own letter, so a test reads
// what each tracker got and in what order from a single list. Make builds the service; a test then
// sets the consent, calls the service and compares the journal. Members are destroyed in reverse
// order, so the service pointer is released before the trackers, the journal, the device and the
// contexts.
class TrackingServiceTest : public ::testing::Test {
 protected:
  // Five trackers A..E in this order, as the app gives them.
  void Make(int count = 5) {
    // The service takes base pointers, while the trackers member keeps the concrete type so that a
    // test can reach fields such as throwOn.
    std::vector<std::shared_ptr<ITracker>> list;
    for (int i = 0; i < count; ++i) {
      // Index 0 gives "A", index 1 gives "B" and so on; a journal line then reads "B:" followed by
      // the call.
      trackers.push_back(std::make_shared<RecordingTracker>(std::string(1, static_cast<char>('A' + i)), journal));
      list.push_back(trackers.back());
    }
    service = std::make_shared<TrackingService>(contexts, list, device);
  }

  Contexts contexts;
  engine::Device device;
  std::vector<std::string> journal;
  std::vector<std::shared_ptr<RecordingTracker>> trackers;
  std::shared_ptr<TrackingService> service;
};

TEST_F(TrackingServiceTest, WithoutConsentEventsAreDroppedNotQueued) {
  Make();
  service->TrackSessionStart();
  service->TrackLevelStart(0, 0, false);
  EXPECT_TRUE(journal.empty());

  service->SetGdprConsent(true);
  EXPECT_TRUE(journal.empty()) << "nothing dropped comes back once consent is given";
  service->TrackRate();
  // One event times five trackers gives five lines, so the two events sent before the consent left
  // nothing behind.
  EXPECT_EQ(journal.size(), 5u);

  service->SetGdprConsent(false);
  service->TrackRate();
  // The count staying at five shows that the gate is checked again for each event and closes when
  // consent is withdrawn.
  EXPECT_EQ(journal.size(), 5u);
}

TEST_F(TrackingServiceTest, EachEventReachesTheTrackersInTheirOrder) {
  Make();
  service->SetGdprConsent(true);
  service->TrackSessionStart();
  service->TracKSessionEnd(12);
  // Comparing the whole list fixes the order across events too: all five trackers have the first
  // event before any of them gets the second.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"A:TrackSessionStart()", "B:TrackSessionStart()", "C:TrackSessionStart()",
                                      "D:TrackSessionStart()", "E:TrackSessionStart()", "A:TrackSessionEnd(12)",
                                      "B:TrackSessionEnd(12)", "C:TrackSessionEnd(12)", "D:TrackSessionEnd(12)",
                                      "E:TrackSessionEnd(12)"}));
}

TEST_F(TrackingServiceTest, AThrowingTrackerIsLoggedAndTheOthersStillGetTheEvent) {
  // Installed before the service is made, so the single line expected below also rules out
  // messages logged during construction.
  FacadeLog log;
  Make();
  service->SetGdprConsent(true);
  // Index 1 is tracker B. It throws instead of writing its line, which is why the expected journal
  // goes from A straight to C.
  trackers[1]->throwOn = "TrackLevelFail";
  service->TrackLevelFail(3, 7, true, nullptr);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"A:TrackLevelFail(4, 8, true, null)", "C:TrackLevelFail(4, 8, true, null)",
                                      "D:TrackLevelFail(4, 8, true, null)", "E:TrackLevelFail(4, 8, true, null)"}));
  // ASSERT rather than EXPECT, because the lines below read element 0 and must not run on an empty
  // list.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].logger, "TrackingService");
  EXPECT_EQ(log.lines[0].level, ecs::LogLevel::Warn);
  EXPECT_EQ(log.lines[0].message, "B failed");
}

// Which arguments the facade changes on the way: level numbers one-based where the level
// flow counts from zero, everything else as given.
struct PassCase {
  const char* name;
  // The service comes in as an argument, so the table can be built before Make has created one.
  std::function<void(TrackingService&)> call;
  // Written without the tracker's prefix; the loop puts "A:" in front.
  const char* expected;
};

TEST_F(TrackingServiceTest, LevelNumbersArriveOneBasedWhereTheFlowCountsFromZero) {
  const std::vector<PassCase> cases = {
      {"start", [](TrackingService& s) { s.TrackLevelStart(0, 0, false); }, "TrackLevelStart(1, 1, false)"},
      {"complete", [](TrackingService& s) { s.TrackLevelComplete(4, 9, true, nullptr); },
       "TrackLevelComplete(5, 10, true, null)"},
      {"retry", [](TrackingService& s) { s.TrackLevelRetry(1, 2, false, nullptr); },
       "TrackLevelRetry(2, 3, false, null)"},
      {"hint", [](TrackingService& s) { s.TrackLevelHint(2, 5, false); }, "TrackLevelHint(3, 6, false)"},
      {"skip", [](TrackingService& s) { s.TrackLevelSkip(6, 6, true, nullptr); }, "TrackLevelSkip(7, 7, true, null)"},
      {"all levels", [](TrackingService& s) { s.TrackAllLevelsCompleted(29, true); },
       "TrackCompleteAllLevels(30, true)"},
      {"tutorial", [](TrackingService& s) { s.TrackTutorialComplete(0); }, "TrackTutorialComplete(1)"},
      // Completed-level counts pass unchanged.
      {"skin unlocked", [](TrackingService& s) { s.TrackSkinUnlocked("Block", "b2", 5); },
       "TrackSkinUnlocked(Block, b2, 5)"},
      {"skin selected", [](TrackingService& s) { s.TrackSkinSelected("Block", "b3", 0); },
       "TrackSkinSelected(Block, b3, 0)"},
      {"booster use", [](TrackingService& s) { s.TrackBoosterUse("Match", 2, 7); }, "TrackBoosterUse(Match, 2, 7)"},
      // Renamed on the way.
      {"instagram", [](TrackingService& s) { s.TrackInstagramSkinButton(); }, "TrackInstagramSkin()"},
      {"session end", [](TrackingService& s) { s.TracKSessionEnd(9); }, "TrackSessionEnd(9)"},
  };
  // One tracker is enough here, since the subject is the arguments and not the fan-out.
  Make(1);
  service->SetGdprConsent(true);
  for (const auto& c : cases) {
    journal.clear();
    c.call(*service);
    // The journal must hold exactly this one line, so a call that also raised a second event would
    // fail as well.
    EXPECT_EQ(journal, std::vector<std::string>{std::string("A:") + c.expected}) << c.name;
  }
}

TEST_F(TrackingServiceTest, InterstitialMilestonesComeBeforeTheShowEvent) {
  struct Case {
    // The stored total before the show; the event carries this number plus one. With 24 stored the
    // show is number 25, so the 25 milestone comes first and then the show event with 25. The
    // value -1 stands for an absent component, and the show then counts as number 1.
    int totalBefore;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {-1, {"A:TrackInterstitialShow(level_complete, 1, f, 0.5, DE, net, unit)"}},  // no TotalInterstitials yet
      {8, {"A:TrackInterstitialShow(level_complete, 9, f, 0.5, DE, net, unit)"}},
      {9, {"A:TrackInterstitials10()", "A:TrackInterstitialShow(level_complete, 10, f, 0.5, DE, net, unit)"}},
      {24, {"A:TrackInterstitial25()", "A:TrackInterstitialShow(level_complete, 25, f, 0.5, DE, net, unit)"}},
      {49, {"A:TrackInterstitial50()", "A:TrackInterstitialShow(level_complete, 50, f, 0.5, DE, net, unit)"}},
      {74, {"A:TrackInterstitial75()", "A:TrackInterstitialShow(level_complete, 75, f, 0.5, DE, net, unit)"}},
      {99, {"A:TrackInterstitials100()", "A:TrackInterstitialShow(level_complete, 100, f, 0.5, DE, net, unit)"}},
      {100, {"A:TrackInterstitialShow(level_complete, 101, f, 0.5, DE, net, unit)"}},
  };
  Make(1);
  service->SetGdprConsent(true);
  for (const auto& c : cases) {
    if (c.totalBefore < 0) {
      // The first case runs before this test has stored any total, so the component is removed
      // only when it is there.
      if (contexts.app().hasTotalInterstitials()) contexts.app().RemoveTotalInterstitials();
    } else {
      // The total is set anew for each case, so no case depends on what the previous call left in
      // the context.
      contexts.app().ReplaceTotalInterstitials(c.totalBefore);
    }
    journal.clear();
    service->TrackInterstitialShow("level_complete", "f", 0.5, "DE", "net", "unit");
    EXPECT_EQ(journal, c.expected) << "before: " << c.totalBefore;
  }
}

TEST_F(TrackingServiceTest, RewardedVideoCompletionIsNumberedWithoutMilestones) {
  Make(1);
  service->SetGdprConsent(true);
  // A stored 9 makes this the tenth video. The same number raises a milestone for interstitials,
  // but here the completion event must stand alone.
  contexts.app().ReplaceTotalRewardedVideos(9);
  service->TrackRewardedVideoComplete("level_revive", "f", 1.25, "US", "net", "unit");
  EXPECT_EQ(journal,
            std::vector<std::string>{"A:TrackRewardedVideoComplete(level_revive, 10, f, 1.25, US, net, unit)"});
}

TEST_F(TrackingServiceTest, GetTrackerFindsExactlyOneOfAType) {
  auto a = std::make_shared<RecordingTracker>("A", journal);
  auto other = std::make_shared<OtherTracker>("O", journal);
  // Built directly instead of through Make, because the list has to mix two tracker types.
  TrackingService one(contexts, {a, other}, device);
  EXPECT_EQ(one.GetTracker<OtherTracker>(), other);
  // The lookup goes by type and accepts derived types, so two entries match here and the call
  // throws instead of picking the first.
  EXPECT_THROW(one.GetTracker<RecordingTracker>(), std::logic_error);  // OtherTracker is one too
  TrackingService none(contexts, {a}, device);
  // No match at all is the same kind of error as several matches; the caller gets an exception,
  // not a null pointer.
  EXPECT_THROW(none.GetTracker<OtherTracker>(), std::logic_error);
}

// --- the cross-promotion link --------------------------------------------------------------------

class XpromoTest : public TrackingServiceTest {
 protected:
  // These values end up in the link: identifier and version joined by an underscore form the
  // adgroup, and the 17 completed levels become the creative. Device type and operating system
  // appear only in the form without an advertising id.
  XpromoTest() {
    engine::DeviceInfo info;
    info.appIdentifier = "com.example.twinspot";
    info.version = "1.4.2";
    info.deviceType = "Handheld";
    info.operatingSystem = "Android OS 13 / API-33";
    device.setInfo(info);
    contexts.game().ReplaceCompletedLevels(17);
    contexts.app().ReplaceMainThreadDispatcher(std::make_shared<ecs::MainThreadDispatcher>());
  }
  ~XpromoTest() override {
    // The instances are static and would outlive the test. This destructor body runs before the
    // base fixture's members go, so they are released while the contexts and the device they were
    // built from still exist.
    AdService::Instance.reset();
    TrackingService::Instance.reset();
  }

  // An advertising facade whose platform answered with the given id.
  void GiveAdvertisingId(const std::string& id) {
    engine::AdvertisingIdAnswer answer;
    answer.advertisingId = id;
    answer.error.clear();
    // The answer is set before the facade is built, and a device frame is begun before the id is
    // read back.
    device.setAdvertisingIdAnswer(answer);
    // Replaces an earlier instance, so one test can call this several times with different ids.
    AdService::Instance = std::make_shared<AdService>(contexts, std::make_shared<NullAdProvider>(), device);
    device.beginFrame();
    ASSERT_EQ(AdService::Instance->AdvertisingId(), id);
  }
};

TEST_F(XpromoTest, WithAnAdvertisingIdTheLinkCarriesIt) {
  Make(1);
  GiveAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d");
  EXPECT_EQ(service->BuildAttributedXpromoUrl("abc123"),
            "https://app.adjust.com/abc123?campaign=xpromo&adgroup=com.example.twinspot_1.4.2&creative=17"
            "&gps_adid=38400000-8cf0-11bd-b23e-10b96e40000d");
}

TEST_F(XpromoTest, WithoutAnAdvertisingIdOrWithAdvertisingConsentRefusedTheDeviceTypeFormIsUsed) {
  const std::string deviceForm =
      "https://app.adjust.com/abc123?campaign=xpromo&adgroup=com.example.twinspot_1.4.2&creative=17"
      "&device_type=Handheld&os_name=Android OS 13 / API-33";
  Make(1);
  EXPECT_EQ(service->BuildAttributedXpromoUrl("abc123"), deviceForm) << "no advertising facade";
  GiveAdvertisingId("");
  EXPECT_EQ(service->BuildAttributedXpromoUrl("abc123"), deviceForm) << "empty id";
  GiveAdvertisingId("38400000-8cf0-11bd-b23e-10b96e40000d");
  // A valid id is in place at this point, so only the refused consent can explain the device form.
  contexts.app().ReplaceGdprAdvertising(GdprStatus::OptOut);
  EXPECT_EQ(service->BuildAttributedXpromoUrl("abc123"), deviceForm) << "advertising consent refused";
  contexts.app().ReplaceGdprAdvertising(GdprStatus::OptIn);
  // The service is the same one throughout, so the consent and the id are looked up each time a
  // link is built, not once at construction.
  EXPECT_NE(service->BuildAttributedXpromoUrl("abc123").find("&gps_adid="), std::string::npos);
}

// The ping against the loopback server, frame by frame.
class XpromoPingTest : public XpromoTest {
 protected:
  // Make is not used here, because the service needs link settings that point at the loopback
  // server instead of the default address.
  void SetUp() override {
    WebRequestHelper::Use(&client, &routines);
    std::vector<std::shared_ptr<ITracker>> list{std::make_shared<RecordingTracker>("A", journal)};
    TrackingService::Instance =
        std::make_shared<TrackingService>(contexts, list, device, XpromoLinkSettings{server.url("")});
    service = TrackingService::Instance;
    // The text arrives as a view, so it is copied into a string of its own. Other levels are
    // ignored, which lets a test compare the warnings exactly.
    engineLog = engine::Log::addListener([this](engine::LogLevel level, std::string_view m) {
      if (level == engine::LogLevel::Warning) warnings.emplace_back(m);
    });
  }
  void TearDown() override {
    // The listener captures this fixture and the helper holds pointers to its members, so both are
    // detached before the members are destroyed.
    engine::Log::removeListener(engineLog);
    WebRequestHelper::Use(nullptr, nullptr);
  }

  // Clicks the entry and runs frames until its completion came (the real-time bound only
  // keeps a broken facade from hanging the run), then a few more to catch a second one.
  void Click(const XpromoEntry& entry) {
    service->TrackXpromo(entry, [this] { ++completions; });
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (completions == 0 && std::chrono::steady_clock::now() < giveUp) Frame(20ms);
    // With a zero wait these frames cost almost no real time; a completion that ran twice would
    // raise the count to 2.
    for (int i = 0; i < 3; ++i) Frame(0ms);
  }
  void Frame(std::chrono::milliseconds wait) {
    // The order matters: the clock moves first, the frame time then picks it up, the client
    // collects network results, and the routines step last so that they can see what arrived in
    // this same frame. The wait is real time, while the clock moves by a fixed sixtieth of a
    // second.
    clock.advance(1.0 / 60);
    time.beginFrame();
    client.poll(wait);
    routines.step();
  }

  test_support::LoopbackServer server;
  // The frame time refers to the clock and the routines to the frame time, so these three must
  // stay declared in this order.
  engine::ManualClock clock;
  engine::FrameTime time{clock};
  engine::Routines routines{time};
  engine::WebClient client{engine::WebClientSettings{}, [](engine::IoLogLevel, std::string_view) {}};
  engine::Log::ListenerId engineLog{};
  std::vector<std::string> warnings;
  int completions = 0;
};

// The tracker token becomes the path of the link, so each test routes "/" plus its own token on
// the server.
XpromoEntry Entry(const std::string& tracker) {
  XpromoEntry entry;
  entry.Name = "Other game";
  entry.AndroidTracker = tracker;
  return entry;
}

TEST_F(XpromoPingTest, APingThatSucceedsRunsTheCompletionOnceAndSendsEachValueEncoded) {
  server.route("GET", "/tok1", {});
  service->SetGdprConsent(true);
  Click(Entry("tok1"));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(journal, std::vector<std::string>{"A:TrackXpromo(tok1)"});
  ASSERT_EQ(server.requestCount(), 1u);
  const auto sent = server.requests()[0];
  EXPECT_EQ(sent.path, "/tok1");
  // The operating-system text has blanks and a slash; each value travels encoded.
  EXPECT_EQ(sent.query,
            "campaign=xpromo&adgroup=com.example.twinspot_1.4.2&creative=17&device_type=Handheld"
            "&os_name=Android%20OS%2013%20%2F%20API-33");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(XpromoPingTest, AFailedPingIsLoggedWithItsUrlAndStillCompletesOnce) {
  test_support::ScriptedResponse error;
  error.status = 500;
  server.route("GET", "/tok2", error);
  service->SetGdprConsent(true);
  Click(Entry("tok2"));
  EXPECT_EQ(completions, 1);
  // Built again after the ping; it matches the logged address because neither the device data nor
  // the level count has changed since the click.
  const std::string url = service->BuildAttributedXpromoLink("tok2").RequestUrl();
  EXPECT_EQ(warnings, std::vector<std::string>{"Track and Run failed: " + url});
}

TEST_F(XpromoPingTest, WithoutConsentTheCompletionRunsAtOnceAndNothingIsSent) {
  // Called directly and not through Click, because the completion must have run by the time the
  // call returns, before any frame.
  service->TrackXpromo(Entry("tok3"), [this] { ++completions; });
  EXPECT_EQ(completions, 1);
  // Gives a request that was only postponed the chance to go out and be counted by the server.
  for (int i = 0; i < 3; ++i) Frame(0ms);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(XpromoPingTest, ValuesWithSeparatorsCannotChangeTheQuery) {
  // A copy of the current data with one field changed, so the rest of the link stays as in the
  // other tests.
  engine::DeviceInfo info = device.info();
  info.operatingSystem = "Linux&creative=999 #x";
  device.setInfo(info);
  const XpromoLink link = service->BuildAttributedXpromoLink("tok4");
  EXPECT_EQ(link.Text().substr(link.Text().find("&os_name=")), "&os_name=Linux&creative=999 #x")
      << "the link text is kept as written";
  server.route("GET", "/tok4", {});
  service->SetGdprConsent(true);
  Click(Entry("tok4"));
  ASSERT_EQ(server.requestCount(), 1u);
  // The ampersand, equals sign and hash arrive as %26, %3D and %23. Left raw, the ampersand would
  // start a second creative parameter and the hash would cut off the rest as a fragment.
  EXPECT_EQ(server.requests()[0].query,
            "campaign=xpromo&adgroup=com.example.twinspot_1.4.2&creative=17&device_type=Handheld"
            "&os_name=Linux%26creative%3D999%20%23x");
}

}  // namespace

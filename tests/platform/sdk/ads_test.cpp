// The ad-mediation sandbox through its interface: start-up, scripted loads, the overlay's
// callbacks in order, presses in a window, and failures.
#include "sdk_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sdktest::SandboxFixture;
using ::testing::ElementsAre;

// Records every handler call of the SDK as one text, in order.
class AdsTest : public SandboxFixture {
 protected:
  // Every handler set by Start appends here, so one list shows the order across adverts of
  // different kinds as well as within one. Tests compare the whole list, which makes an extra or
  // repeated callback fail as surely as a missing one.
  std::vector<std::string> events;
  // Filled by the interstitial's displayed handler and by the reward handler, but not by the
  // rewarded video's displayed handler, so one rewarded show adds one number.
  std::vector<double> revenues;

  // Builds fresh sandboxes from the script and returns the ad interface with recording handlers in
  // place. The tests make their load and show calls after it returns, so even an immediate answer
  // to those finds its handler.
  sdk::IAdMediationSdk& Start(const std::string& script, bool windowed = false) {
    Make(script, windowed);
    sdk::IAdMediationSdk& ads = *sandboxes->sdks().ads;
    // Set before InitializeSdk, because an initialise answer scripted as immediate arrives inside
    // that call and would otherwise find no handler.
    ads.SetSdkInitializedHandler(
        [this](const sdk::AdSdkConfiguration& c) { events.push_back("initialized " + c.countryCode); });
    ads.SetSdkKey("secret-sdk-key");
    ads.InitializeSdk();
    sdk::InterstitialHandlers inter;
    inter.loaded = [this](const std::string& u, const sdk::AdInfo&) { events.push_back("inter loaded " + u); };
    inter.displayed = [this](const std::string&, const sdk::AdInfo& i) {
      events.push_back("inter displayed " + i.networkName);
      revenues.push_back(i.revenue);
    };
    inter.clicked = [this](const std::string&, const sdk::AdInfo&) { events.push_back("inter clicked"); };
    inter.hidden = [this](const std::string&, const sdk::AdInfo&) { events.push_back("inter hidden"); };
    inter.loadFailed = [this](const std::string&, const sdk::AdError& e) {
      events.push_back("inter load failed " + std::to_string(e.code));
    };
    inter.displayFailed = [this](const std::string&, const sdk::AdError& e, const sdk::AdInfo&) {
      events.push_back("inter display failed " + std::to_string(e.code));
    };
    ads.SetInterstitialHandlers(inter);
    sdk::RewardedHandlers rew;
    rew.loaded = [this](const std::string& u, const sdk::AdInfo&) { events.push_back("rewarded loaded " + u); };
    rew.displayed = [this](const std::string&, const sdk::AdInfo&) { events.push_back("rewarded displayed"); };
    rew.rewardReceived = [this](const std::string&, const sdk::AdReward& r, const sdk::AdInfo& i) {
      events.push_back("reward " + r.ToString());
      revenues.push_back(i.revenue);
    };
    rew.hidden = [this](const std::string&, const sdk::AdInfo&) { events.push_back("rewarded hidden"); };
    rew.loadFailed = [this](const std::string&, const sdk::AdError& e) {
      events.push_back("rewarded load failed " + std::to_string(e.code));
    };
    rew.displayFailed = [this](const std::string&, const sdk::AdError& e, const sdk::AdInfo&) {
      events.push_back("rewarded display failed " + std::to_string(e.code));
    };
    ads.SetRewardedHandlers(rew);
    sdk::BannerHandlers banner;
    banner.clicked = [this](const std::string& u, const sdk::AdInfo&) { events.push_back("banner clicked " + u); };
    ads.SetBannerHandlers(banner);
    return ads;
  }
};

TEST_F(AdsTest, LoadsAnswerPerScriptInTurnWithTheirCodes) {
  // The scripted list is used up one entry per accepted load: the first fails after 2 frames, the
  // second succeeds after 4.
  auto& ads = Start(R"({"ads":{"initialize":{"answer":"immediate"},"countryCode":"DE",
      "interstitial":{"load":[{"result":"failed","code":-5001,"frames":2},{"result":"loaded","frames":4}]}}})");
  ASSERT_THAT(events, ElementsAre("initialized DE"));
  ads.LoadInterstitial("inter-unit");
  // An ignored call must not take a list entry or add an answer. If it did, the final list would
  // hold another load event beside the one failure and the one success.
  ads.LoadInterstitial("inter-unit");  // ignored while loading, as the SDK does
  Frames(2);
  EXPECT_FALSE(ads.IsInterstitialReady("inter-unit"));
  // The failure has ended the first load, so this call is accepted and takes the second entry. Its
  // 4 frames count from here: after 3 the advert is not ready, after one more it is.
  ads.LoadInterstitial("inter-unit");
  Frames(3);
  EXPECT_FALSE(ads.IsInterstitialReady("inter-unit"));
  Frames(1);
  EXPECT_TRUE(ads.IsInterstitialReady("inter-unit"));
  EXPECT_THAT(events, ElementsAre("initialized DE", "inter load failed -5001", "inter loaded inter-unit"));
}

TEST_F(AdsTest, HeadlessRewardedShowGivesDisplayedRewardHiddenInOrderAfterTheCountdown) {
  // Only the load is immediate. The initialise answer keeps its default timing and comes with a
  // later frame, which is why "rewarded loaded rv" stands before "initialized US" in the lists
  // below.
  auto& ads = Start(R"({"ads":{"rewarded":{"revenue":0.25,"network":"Sandbox","seconds":1,
      "rewardLabel":"gems","rewardAmount":3,"load":{"answer":"immediate"}}}})");
  ads.LoadRewardedAd("rv");
  ASSERT_TRUE(ads.IsRewardedAdReady("rv"));
  ads.ShowRewardedAd("rv");
  EXPECT_FALSE(ads.IsRewardedAdReady("rv")) << "the advert is used up";
  Frames(1);  // displayed; the overlay appears
  // This is a copy of the state at the first frame. The check after the countdown has to read
  // overlays() again to see the change.
  const sdk::AdOverlay overlay = sandboxes->overlays().ad;
  EXPECT_TRUE(overlay.visible);
  EXPECT_EQ(overlay.format, sdk::AdFormat::Rewarded);
  EXPECT_EQ(overlay.networkName, "Sandbox");
  EXPECT_TRUE(overlay.closeEnabled) << "a rewarded video may be closed early";
  // With the frame above this makes 59 frames, one short of letting the one-second countdown that
  // began with the display run out, so neither reward nor hidden may be recorded yet.
  Frames(58);
  EXPECT_THAT(events, ElementsAre("rewarded loaded rv", "initialized US", "rewarded displayed"));
  Frames(2);  // the second of countdown is over: reward, then the sandbox closes it
  EXPECT_THAT(events, ElementsAre("rewarded loaded rv", "initialized US", "rewarded displayed", "reward Reward: 3 gems",
                                  "rewarded hidden"));
  // The scripted revenue reaches the reward handler through its AdInfo, once for the single show.
  EXPECT_THAT(revenues, ElementsAre(0.25));
  EXPECT_FALSE(sandboxes->overlays().ad.visible);
}

TEST_F(AdsTest, InAWindowTheAdvertWaitsForThePlayersCloseWhichWorksOnceTheCountdownEnds) {
  // The last argument asks for a window. There the sandbox does not close the advert by itself at
  // the end of the countdown, unlike in the headless case above.
  auto& ads = Start(R"({"ads":{"interstitial":{"seconds":2,"load":{"answer":"immediate"}}}})", true);
  ads.LoadInterstitial("iu");
  ads.ShowInterstitial("iu");
  Frames(1);
  // Presses are given in fractions of the window, and the middle of the button is worked out from
  // its rectangle so that the test still hits it if the button moves.
  const auto& close = sdk::AdOverlay::closeButton;
  const float cx = close.x + close.width / 2, cy = close.y + close.height / 2;
  EXPECT_TRUE(sandboxes->overlays().ad.visible);
  EXPECT_FALSE(sandboxes->overlays().ad.closeEnabled);
  // Taken means that the advert keeps the press from whatever lies under it. It neither closes the
  // advert nor counts as a click, as the final list holds just one "inter clicked".
  EXPECT_TRUE(sandboxes->Press(cx, cy)) << "the press is taken";
  Frames(1);
  EXPECT_TRUE(sandboxes->overlays().ad.visible) << "close does not work during the countdown";
  EXPECT_TRUE(sandboxes->Press(0.5f, 0.5f));  // a click on the advert
  // Far more frames than the two seconds need, so an advert that closed by itself would be gone by
  // now. The time left stops at zero and does not go negative.
  Frames(200);
  EXPECT_TRUE(sandboxes->overlays().ad.visible) << "a window waits for the player";
  EXPECT_DOUBLE_EQ(sandboxes->overlays().ad.secondsLeft, 0.0);
  EXPECT_TRUE(sandboxes->overlays().ad.closeEnabled);
  // The close acts inside Press: the overlay is gone and "inter hidden" recorded without another
  // frame.
  EXPECT_TRUE(sandboxes->Press(cx, cy));
  EXPECT_FALSE(sandboxes->overlays().ad.visible);
  EXPECT_THAT(events, ElementsAre("inter loaded iu", "initialized US", "inter displayed AppLovin", "inter clicked",
                                  "inter hidden"));
}

TEST_F(AdsTest, ARewardedVideoClosedEarlyGivesNoReward) {
  // The advert is displayed at frame 1 and closed 10 frames later, so 11 frames cover the whole
  // show. The default countdown is still running then, hence no reward between displayed and
  // hidden.
  auto& ads = Start(R"({"ads":{"rewarded":{"load":{"answer":"immediate"},"show":{"closeAfterFrames":10}}}})");
  ads.LoadRewardedAd("rv");
  ads.ShowRewardedAd("rv");
  Frames(11);
  EXPECT_THAT(events, ElementsAre("rewarded loaded rv", "initialized US", "rewarded displayed", "rewarded hidden"));
}

TEST_F(AdsTest, ShowFailuresAnswerDisplayFailedWithTheirCodes) {
  // The two show entries belong to the second and third show with an advert loaded, in that order:
  // a failure at once, then a display after one frame.
  auto& ads = Start(R"({"ads":{"interstitial":{"load":{"answer":"immediate"},
      "show":[{"result":"failed","code":-23,"answer":"immediate"},{"result":"displayed","frames":1}]}}})");
  // Answered with -24 and without touching the scripted list, since the next show still gets the
  // first entry.
  ads.ShowInterstitial("iu");  // nothing loaded
  Frames(1);
  ads.LoadInterstitial("iu");
  ads.ShowInterstitial("iu");  // scripted failure
  ads.LoadInterstitial("iu");
  // Takes the second entry, whose display is due one frame later. The calls below are therefore
  // made before the displayed callback has come.
  ads.ShowInterstitial("iu");
  ads.LoadInterstitial("iu");
  // The load before it succeeds even while a show is under way, but this show is refused with -23.
  // That refusal is recorded after "inter displayed", so it does not overtake the show it collided
  // with.
  ads.ShowInterstitial("iu");  // another advert still showing
  Frames(2);
  EXPECT_THAT(events, ElementsAre("initialized US", "inter display failed -24", "inter loaded iu",
                                  "inter display failed -23", "inter loaded iu", "inter loaded iu",
                                  "inter displayed AppLovin", "inter display failed -23"));
}

TEST_F(AdsTest, WorkerScriptedShowDeliversEveryCallbackOfTheShowOnAWorkerInOrder) {
  // A countdown of zero seconds lets the headless sandbox close the advert within the few frames
  // run below, so that both callbacks of the show can be checked.
  auto& ads =
      Start(R"({"ads":{"interstitial":{"seconds":0,"load":{"answer":"immediate"},"show":{"answer":"worker"}}}})");
  std::vector<bool> onMain;
  const auto main = std::this_thread::get_id();
  // A fresh set of handlers takes the place of the recording ones from Start, so the show's
  // callbacks write to onMain and not to events.
  sdk::InterstitialHandlers handlers;
  handlers.displayed = [&](const std::string&, const sdk::AdInfo&) {
    onMain.push_back(std::this_thread::get_id() == main);
  };
  // Both callbacks share one function, so two entries in onMain stand for displayed and hidden,
  // each false when it came from a worker.
  handlers.hidden = handlers.displayed;
  ads.SetInterstitialHandlers(handlers);
  ads.LoadInterstitial("iu");
  ads.ShowInterstitial("iu");
  Frames(3);
  // The workers write to a plain vector, so it may be read only once they have been joined.
  sandboxes->scheduler().JoinWorkers();
  EXPECT_THAT(onMain, ElementsAre(false, false));
}

TEST_F(AdsTest, TheBannerIsStateToDrawAndItsClickIsReported) {
  auto& ads = Start(R"({"ads":{"banner":{"clickAfterFrames":3}}})", true);
  // With no banner there is nothing to take the press, even at the place where the banner will be.
  EXPECT_FALSE(sandboxes->Press(0.5f, 0.98f));
  ads.CreateBanner("bu", sdk::AdViewPosition::BottomCenter);
  ads.SetBannerBackgroundColor("bu", {1, 0, 0, 1});
  // Creating and colouring a banner does not show it, yet the colour is kept for when ShowBanner
  // is called.
  EXPECT_FALSE(sandboxes->overlays().banner.visible);
  ads.ShowBanner("bu");
  EXPECT_TRUE(sandboxes->overlays().banner.visible);
  EXPECT_EQ(sandboxes->overlays().banner.color.r, 1.0f);
  Frames(3);  // the scripted click
  EXPECT_TRUE(sandboxes->Press(0.5f, 0.98f));
  EXPECT_FALSE(sandboxes->Press(0.5f, 0.5f)) << "above the banner";
  // Over a home bar of 5 % of the height the advert stands on it, inside the safe area.
  EXPECT_TRUE(sandboxes->Press(0.5f, 0.89f, 0.f, 0.05f)) << "the advert above the inset";
  // The bottom inset moves the banner up by its own size: 0.89 over an inset of 0.05 is the same
  // spot on the banner as 0.94 without one. At 0.89 without the inset, and at 0.87 with it, the
  // press passes above.
  EXPECT_FALSE(sandboxes->Press(0.5f, 0.89f)) << "without an inset that is above the banner";
  EXPECT_FALSE(sandboxes->Press(0.5f, 0.87f, 0.f, 0.05f)) << "above the banner";
  ads.HideBanner("bu");
  ads.DestroyBanner("bu");
  EXPECT_FALSE(sandboxes->overlays().banner.visible);
  // The three clicks are the scripted one and the two presses that were taken. The presses that
  // returned false report nothing.
  EXPECT_THAT(events, ElementsAre("initialized US", "banner clicked bu", "banner clicked bu", "banner clicked bu"));
}

TEST_F(AdsTest, TheSdkKeyIsRecordedOnlyAsPresent) {
  Start("{}");
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
  // Asserted, not just expected, because the checks below index the second line.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1]["name"], "SetSdkKey");
  EXPECT_EQ(lines[1]["params"][0]["type"], "secret");
  EXPECT_EQ(lines[1]["params"][0]["value"], "present");
  // The file is searched as raw text, so the key must be missing from every field and not only
  // from the parameter checked above. The extra brackets around the first iterator keep the
  // compiler from reading the next line as a function declaration.
  std::ifstream file(sdk::Recorder::FilePath(dataDir, sdk::streams::kAds));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("secret-sdk-key"), std::string::npos);
}

}  // namespace

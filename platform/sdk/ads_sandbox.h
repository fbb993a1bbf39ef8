#pragma once
// The ad-mediation sandbox: answers as the SDK's test mode does, per the "ads" section of
// the script.
//
//   "ads": {
//     "countryCode": "US",
//     "initialize": {"answer": "frames", "frames": 1},
//     "interstitial": {
//       "revenue": 0.01, "network": "AppLovin", "seconds": 5,
//       "load": [{"result": "failed", "code": -5001}, {"result": "loaded", "frames": 30}],
//       "show": {"result": "displayed", "closeAfterFrames": 120, "clickAfterFrames": 10}
//     },
//     "rewarded": {"revenue": 0.02, "seconds": 5, "reward": true, "rewardLabel": "coins",
//                  "rewardAmount": 1, "load": {...}, "show": {...}},
//     "banner": {"clickAfterFrames": 60}
//   }
//
// A shown interstitial or rewarded video is a full-screen overlay (AdOverlay) with a
// countdown of "seconds" and a close button. Displayed comes when the overlay appears; a
// rewarded video grants its reward when the countdown ends (unless "reward" is false); the
// close button works once the countdown has ended (a rewarded video may be closed early,
// without its reward); hidden comes on close. In a window the player presses close; headless
// the sandbox presses it itself when the countdown ends, or after "closeAfterFrames".
// "result": "failed" with a "code" answers a load or a show with its failure.
#include "platform/sdk/ads.h"
#include "platform/sdk/context.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace sdk {

enum class AdFormat { Interstitial, Rewarded };

// What the window draws while an advert shows. Rectangles are fractions of the screen,
// origin top left: the whole screen is the advert; a press inside `closeButton` closes it
// (once `closeEnabled`), a press elsewhere is a click on the advert.
struct AdOverlay {
  bool visible = false;
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  std::string networkName;
  double seconds = 0.0;      // length of the countdown
  double secondsLeft = 0.0;  // shown as a whole number, rounded up
  bool closeEnabled = false;
  bool rewardGranted = false;
  struct Rect {
    float x, y, width, height;
  };
  static constexpr Rect closeButton{0.86f, 0.03f, 0.11f, 0.06f};
};

struct BannerState {
  bool visible = false;
  std::string adUnitId;
  AdViewPosition position = AdViewPosition::BottomCenter;
  AdColor color{0, 0, 0, 0};
  // The advert's strip, as a fraction of the screen height: a phone banner is 50 dp tall, and
  // the sandbox takes the screen for a phone of 360 x 640 dp, scaled to fit (so 150 pixels on
  // 1080 x 1920, the height apps lay their banner slot out for). As on a phone, it sits inside
  // the safe area, next to the unsafe inset on its side (the home bar, the notch); its
  // background reaches over that inset to the screen's edge.
  static float HeightFraction(int screenWidth, int screenHeight);
  // How far the banner reaches from its edge of the screen, over an inset of insetFraction.
  static float ReachFraction(float insetFraction, int screenWidth, int screenHeight) {
    return insetFraction + HeightFraction(screenWidth, screenHeight);
  }
};

class AdsSandbox final : public IAdMediationSdk {
 public:
  explicit AdsSandbox(SandboxContext context);

  void SetSdkInitializedHandler(std::function<void(const AdSdkConfiguration&)> handler) override;
  void SetSdkKey(const std::string& sdkKey) override;
  void InitializeSdk() override;
  void SetIsAgeRestrictedUser(bool ageRestricted) override;
  void SetHasUserConsent(bool consent) override;
  void SetDoNotSell(bool doNotSell) override;
  void SetInterstitialHandlers(InterstitialHandlers handlers) override;
  void SetBannerHandlers(BannerHandlers handlers) override;
  void SetRewardedHandlers(RewardedHandlers handlers) override;
  void SetUserId(const std::string& userId) override;
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) override;
  void ShowInterstitial(const std::string& adUnitId) override;
  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) override;
  void ShowRewardedAd(const std::string& adUnitId) override;
  void CreateBanner(const std::string& adUnitId, AdViewPosition position) override;
  void ShowBanner(const std::string& adUnitId) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
  void HideBanner(const std::string& adUnitId) override;
  void DestroyBanner(const std::string& adUnitId) override;
  // The sandbox's debugger is the call record and one log line per known ad unit.
  bool ShowMediationDebugger() override;

  // --- the window and tests ---
  // Advances the overlay by one frame of `deltaSeconds` (main thread, once per frame).
  void Frame(double deltaSeconds);
  AdOverlay overlay() const;
  BannerState banner() const;
  // The player's presses. False when there is nothing to press (no overlay, close not yet
  // enabled, no banner).
  bool PressClose();
  bool PressAd();
  bool PressBanner();

 private:
  struct Unit {
    bool loading = false;
    bool ready = false;
  };
  struct Format {
    AnswerList load;
    AnswerList show;
    std::map<std::string, Unit> units;
  };
  struct Overlay {
    AdOverlay state;
    AdInfo info;
    Answer answer;       // the show answer: its mode delivers every callback of the show
    bool reward = true;  // the script grants the reward at the countdown's end
    AdReward rewardValue;
    int framesShown = 0;
    std::optional<int> closeAfterFrames;
    std::optional<int> clickAfterFrames;
  };

  const char* FormatKey(AdFormat format) const;
  AdInfo InfoFor(AdFormat format, const std::string& adUnitId, const Answer& answer) const;
  void Load(AdFormat format, const std::string& adUnitId);
  bool IsReady(AdFormat format, const std::string& adUnitId);
  void Show(AdFormat format, const std::string& adUnitId);
  void Close(bool pressedByPlayer);
  // Delivers an overlay callback: on a worker thread when the show was scripted so,
  // otherwise at once (the main thread, inside Frame or a press).
  void Emit(const Answer& showAnswer, std::string what, Scheduler::Action action);
  void RecordCallback(std::string_view name, const Params& params) const;

  SandboxContext ctx_;
  mutable std::mutex mutex_;
  std::function<void(const AdSdkConfiguration&)> initialized_;
  InterstitialHandlers interstitial_;
  RewardedHandlers rewarded_;
  BannerHandlers bannerHandlers_;
  AnswerList initialize_;
  Format formats_[2];
  std::optional<Overlay> overlay_;
  BannerState banner_;
  bool bannerCreated_ = false;
  int bannerFrames_ = 0;
  bool bannerClicked_ = false;
  std::optional<int> bannerClickAfterFrames_;
};

}  // namespace sdk

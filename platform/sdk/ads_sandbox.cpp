/*
 * Answers the ad SDK's calls from scripted answers and keeps a record of the calls and callbacks.
 * A load or a show takes the next answer for its format, then hands the outcome to the scheduler,
 * which runs the callback later. A successful show occupies overlay_; its displayed callback makes
 * it visible, Frame counts it down and Close removes it. The banner is a separate single slot,
 * with at most one scripted click. mutex_ guards handlers, units, overlay and banner, and is
 * released before a handler is called, so a handler may call back into the sandbox.
 */
#include "platform/sdk/ads_sandbox.h"

#include "platform/engine/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace sdk {

std::string AdReward::ToString() const { return fmt::format("Reward: {} {}", amount, label); }

// Takes the smaller of the two scales, so the 360 x 640 phone fits inside the screen. 1080 x 2400
// gives min(3, 3.75) = 3 pixels per dp, hence 150 / 2400 = 0.0625 of the height; landscape 1920 x
// 1080 gives 1.6875, hence 84.375 / 1080 = 0.078. A screen without area gives 0, which avoids the
// division by zero.
float BannerState::HeightFraction(int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return 0.f;
  const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  const float pixelsPerDp = std::min(w / 360.f, h / 640.f);
  return 50.f * pixelsPerDp / h;
}

std::string_view AdViewPositionName(AdViewPosition position) {
  return position == AdViewPosition::TopCenter ? "TopCenter" : "BottomCenter";
}

namespace {

constexpr std::string_view kStream = streams::kAds;

// The fields of an advert that go into a callback's record; the placement is left out.
Params InfoParams(const AdInfo& info) {
  return {{"adUnitIdentifier", info.adUnitIdentifier},
          {"format", info.format},
          {"networkName", info.networkName},
          {"revenue", info.revenue}};
}

Params UnitParam(const std::string& adUnitId) { return {{"adUnitId", adUnitId}}; }

}  // namespace

// ctx_ must stay declared before initialize_ in the class: members are initialised in declaration
// order, and initialize_ is built from ctx_.script.
AdsSandbox::AdsSandbox(SandboxContext context)
    : ctx_(context), initialize_(ctx_.script.Answers({"ads", "initialize"}, Answer::AfterFrames(1))) {
  const Answer loaded = Answer::AfterFrames(30, {{"result", "loaded"}});
  const Answer displayed = Answer::AfterFrames(1, {{"result", "displayed"}});
  for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    Format& f = formats_[static_cast<int>(format)];
    f.load = ctx_.script.Answers({"ads", FormatKey(format), "load"}, loaded);
    f.show = ctx_.script.Answers({"ads", FormatKey(format), "show"}, displayed);
  }
  // An empty bannerClickAfterFrames_ means no scripted banner click, and it stays empty unless the
  // script holds an integer. Values below 1 become 1, the first frame in which the banner is
  // visible.
  if (const auto* click = ctx_.script.Find({"ads", "banner", "clickAfterFrames"});
      click && click->is_number_integer()) {
    if (const std::optional<int> frames = engine::jsonNumber<int>(*click))
      bannerClickAfterFrames_ = std::max(1, *frames);
  }
}

// The result is both a step of the script path ("ads", key, ...) and the format's name in records
// and logs, so changing a word here also changes which script entries are read.
const char* AdsSandbox::FormatKey(AdFormat format) const {
  return format == AdFormat::Interstitial ? "interstitial" : "rewarded";
}

// The thread name is taken at the moment of the call, so this belongs inside the delivered action,
// next to the handler, and not where the delivery is scheduled.
void AdsSandbox::RecordCallback(std::string_view name, const Params& params) const {
  ctx_.recorder.Record(kStream, "callback", name, params, {{"thread", ctx_.ThreadName()}});
}

// Each value is looked up in three steps: the answer's own field, then the format's section of the
// script, then the built-in default. For an interstitial, a revenue of 0.05 in the answer wins
// over 0.03 in the section, which wins over 0.01. A scripted adUnitId changes only the AdInfo;
// handlers still get the requested unit as their first argument.
AdInfo AdsSandbox::InfoFor(AdFormat format, const std::string& adUnitId, const Answer& answer) const {
  const char* key = FormatKey(format);
  AdInfo info;
  info.format = format == AdFormat::Interstitial ? "INTER" : "REWARDED";
  info.adUnitIdentifier =
      answer.Get<std::string>("adUnitId", ctx_.script.Value<std::string>({"ads", key, "adUnitId"}, adUnitId));
  info.networkName =
      answer.Get<std::string>("network", ctx_.script.Value<std::string>({"ads", key, "network"}, "AppLovin"));
  info.revenue = answer.Get<double>(
      "revenue", ctx_.script.Value<double>({"ads", key, "revenue"}, format == AdFormat::Interstitial ? 0.01 : 0.02));
  return info;
}

// --- start-up ------------------------------------------------------------------------------

void AdsSandbox::SetSdkInitializedHandler(std::function<void(const AdSdkConfiguration&)> handler) {
  ctx_.recorder.Record(kStream, "call", "SetSdkInitializedHandler");
  std::lock_guard lock(mutex_);
  // The delivery reads initialized_ when it runs, so a handler replaced before then is not called
  // any more and the new one is.
  initialized_ = std::move(handler);
}

void AdsSandbox::SetSdkKey(const std::string& sdkKey) {
  // The key is only recorded, wrapped by Secret::Of; nothing else here depends on it.
  ctx_.recorder.Record(kStream, "call", "SetSdkKey", {{"sdkKey", Secret::Of(sdkKey)}});
}

// The answer and the country code are settled at the call; only the callback waits for the
// scheduler. The action holds a plain this, so the sandbox must outlive its pending deliveries.
void AdsSandbox::InitializeSdk() {
  ctx_.recorder.Record(kStream, "call", "InitializeSdk");
  const Answer answer = initialize_.Next();
  AdSdkConfiguration config{
      answer.Get<std::string>("countryCode", ctx_.script.Value<std::string>({"ads", "countryCode"}, "US"))};
  ctx_.scheduler.Deliver(answer, "ads initialised", [this, config] {
    RecordCallback("OnSdkInitializedEvent", {{"countryCode", config.countryCode}});
    std::function<void(const AdSdkConfiguration&)> handler;
    {
      // The handler is copied under the lock and called after it. std::mutex is not recursive, so
      // a handler that sets the format handlers, as the order of use asks, would otherwise block
      // on its own thread. The other callbacks follow the same pattern.
      std::lock_guard lock(mutex_);
      handler = initialized_;
    }
    if (handler) handler(config);
  });
}

// The three consent calls leave an entry of kind "consent" and change no state, so loads and shows
// behave the same whatever was passed.
void AdsSandbox::SetIsAgeRestrictedUser(bool ageRestricted) {
  ctx_.recorder.Record(kStream, "consent", "SetIsAgeRestrictedUser", {{"ageRestricted", ageRestricted}});
}

void AdsSandbox::SetHasUserConsent(bool consent) {
  ctx_.recorder.Record(kStream, "consent", "SetHasUserConsent", {{"consent", consent}});
}

void AdsSandbox::SetDoNotSell(bool doNotSell) {
  ctx_.recorder.Record(kStream, "consent", "SetDoNotSell", {{"doNotSell", doNotSell}});
}

// Replaces the whole set at once. A member left empty is allowed: its callback is still recorded,
// and the call is skipped.
void AdsSandbox::SetInterstitialHandlers(InterstitialHandlers handlers) {
  ctx_.recorder.Record(kStream, "call", "SetInterstitialHandlers");
  std::lock_guard lock(mutex_);
  interstitial_ = std::move(handlers);
}

void AdsSandbox::SetBannerHandlers(BannerHandlers handlers) {
  ctx_.recorder.Record(kStream, "call", "SetBannerHandlers");
  std::lock_guard lock(mutex_);
  bannerHandlers_ = std::move(handlers);
}

void AdsSandbox::SetRewardedHandlers(RewardedHandlers handlers) {
  ctx_.recorder.Record(kStream, "call", "SetRewardedHandlers");
  std::lock_guard lock(mutex_);
  rewarded_ = std::move(handlers);
}

void AdsSandbox::SetUserId(const std::string& userId) {
  ctx_.recorder.Record(kStream, "call", "SetUserId", {{"userId", userId}});
}

// --- loading -------------------------------------------------------------------------------

void AdsSandbox::LoadInterstitial(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "LoadInterstitial", UnitParam(adUnitId));
  Load(AdFormat::Interstitial, adUnitId);
}

void AdsSandbox::LoadRewardedAd(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "LoadRewardedAd", UnitParam(adUnitId));
  Load(AdFormat::Rewarded, adUnitId);
}

// Checks the unit, marks it as loading and takes the answer under one lock, so an ignored load
// uses up no scripted answer. With a script of "failed" then "loaded", the first load ends with
// the unit neither loading nor ready, so a second load is accepted and takes "loaded".
void AdsSandbox::Load(AdFormat format, const std::string& adUnitId) {
  Answer answer;
  {
    std::lock_guard lock(mutex_);
    Format& f = formats_[static_cast<int>(format)];
    Unit& unit = f.units[adUnitId];
    // As the SDK does: a unit that is loading or holds an advert ignores another load.
    if (unit.loading || unit.ready) return;
    unit.loading = true;
    answer = f.load.Next();
  }
  const AdInfo info = InfoFor(format, adUnitId, answer);
  // Only the exact word "failed" is a failure; any other result counts as loaded.
  const bool failed = answer.Get<std::string>("result", "loaded") == "failed";
  const AdError error{answer.Get<int>("code", -5001), answer.Get<std::string>("message", "no fill")};
  ctx_.scheduler.Deliver(
      answer, fmt::format("{} load", FormatKey(format)), [this, format, adUnitId, info, failed, error] {
        std::function<void(const std::string&, const AdInfo&)> onLoaded;
        std::function<void(const std::string&, const AdError&)> onFailed;
        {
          std::lock_guard lock(mutex_);
          Unit& unit = formats_[static_cast<int>(format)].units[adUnitId];
          // The unit's state changes before the handler runs, so a loadFailed handler can start
          // the next load at once and a loaded handler already finds the advert ready.
          unit.loading = false;
          unit.ready = !failed;
          if (format == AdFormat::Interstitial) {
            onLoaded = interstitial_.loaded;
            onFailed = interstitial_.loadFailed;
          } else {
            onLoaded = rewarded_.loaded;
            onFailed = rewarded_.loadFailed;
          }
        }
        const bool inter = format == AdFormat::Interstitial;
        if (failed) {
          RecordCallback(inter ? "OnInterstitialLoadFailedEvent" : "OnRewardedAdLoadFailedEvent",
                         {{"adUnitId", adUnitId}, {"errorCode", static_cast<std::int64_t>(error.code)}});
          if (onFailed) onFailed(adUnitId, error);
        } else {
          Params params = InfoParams(info);
          RecordCallback(inter ? "OnInterstitialLoadedEvent" : "OnRewardedAdLoadedEvent", params);
          if (onLoaded) onLoaded(adUnitId, info);
        }
      });
}

// Uses find rather than operator[], so that asking about an unknown unit answers false without
// adding it to the map.
bool AdsSandbox::IsReady(AdFormat format, const std::string& adUnitId) {
  std::lock_guard lock(mutex_);
  auto& units = formats_[static_cast<int>(format)].units;
  auto it = units.find(adUnitId);
  return it != units.end() && it->second.ready;
}

bool AdsSandbox::IsInterstitialReady(const std::string& adUnitId) {
  const bool ready = IsReady(AdFormat::Interstitial, adUnitId);
  // Recorded after the check, because the entry carries the result.
  ctx_.recorder.Record(kStream, "call", "IsInterstitialReady", UnitParam(adUnitId), {{"result", ready}});
  return ready;
}

bool AdsSandbox::IsRewardedAdReady(const std::string& adUnitId) {
  const bool ready = IsReady(AdFormat::Rewarded, adUnitId);
  ctx_.recorder.Record(kStream, "call", "IsRewardedAdReady", UnitParam(adUnitId), {{"result", ready}});
  return ready;
}

// --- showing -------------------------------------------------------------------------------

void AdsSandbox::ShowInterstitial(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "ShowInterstitial", UnitParam(adUnitId));
  Show(AdFormat::Interstitial, adUnitId);
}

bool AdsSandbox::ShowMediationDebugger() {
  ctx_.recorder.Record(kStream, "call", "ShowMediationDebugger");
  for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    for (const auto& [unit, state] : formats_[static_cast<int>(format)].units)
      engine::logInfo("Mediation debugger: {} unit {}: {}", FormatKey(format), unit,
                      state.ready     ? "ready"
                      : state.loading ? "loading"
                                      : "not loaded");
  }
  return true;
}

void AdsSandbox::ShowRewardedAd(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "ShowRewardedAd", UnitParam(adUnitId));
  Show(AdFormat::Rewarded, adUnitId);
}

// Decides under the lock whether the show may go ahead, then schedules either the failure or the
// display. A refused show takes no scripted answer, and one refused because another advert is up
// leaves its own advert loaded. A show that the script fails does use the advert up, since ready
// is cleared before the result is read, so the unit needs a new load.
void AdsSandbox::Show(AdFormat format, const std::string& adUnitId) {
  const char* key = FormatKey(format);
  const bool inter = format == AdFormat::Interstitial;
  Answer answer;
  bool ready = false;
  bool busy = false;
  {
    std::lock_guard lock(mutex_);
    Format& f = formats_[static_cast<int>(format)];
    Unit& unit = f.units[adUnitId];
    ready = unit.ready;
    busy = overlay_.has_value();
    if (ready && !busy) {
      answer = f.show.Next();
      unit.ready = false;  // the advert is used up by this show
    }
  }
  AdInfo info = InfoFor(format, adUnitId, answer);
  std::string result = answer.Get<std::string>("result", "displayed");
  AdError error{answer.Get<int>("code", -23), answer.Get<std::string>("message", "display failed")};
  if (!ready || busy) {
    // Showing without a loaded advert, or over another one, fails as the SDK does.
    result = "failed";
    // The busy case comes first: a unit that is not ready while another advert is up gets -23, not
    // -24.
    error = busy ? AdError{-23, "another advert is showing"} : AdError{-24, "advert not ready"};
    // No scripted answer was taken, so the refusal gets its own delay of one frame.
    answer = Answer::AfterFrames(1);
  }
  if (result == "failed") {
    // This path never sets overlay_, so a failed show does not block the next one.
    ctx_.scheduler.Deliver(answer, fmt::format("{} display failure", key), [this, inter, adUnitId, info, error] {
      std::function<void(const std::string&, const AdError&, const AdInfo&)> onFailed;
      {
        std::lock_guard lock(mutex_);
        onFailed = inter ? interstitial_.displayFailed : rewarded_.displayFailed;
      }
      RecordCallback(inter ? "OnInterstitialAdFailedToDisplayEvent" : "OnRewardedAdFailedToDisplayEvent",
                     {{"adUnitId", adUnitId}, {"errorCode", static_cast<std::int64_t>(error.code)}});
      if (onFailed) onFailed(adUnitId, error, info);
    });
    return;
  }

  Overlay overlay;
  overlay.info = info;
  overlay.answer = answer;
  overlay.state.format = format;
  overlay.state.adUnitId = adUnitId;
  overlay.state.networkName = info.networkName;
  // At most a day: the overlay shows the whole seconds left as an int.
  overlay.state.seconds =
      std::clamp(answer.Get<double>("seconds", ctx_.script.Value<double>({"ads", key, "seconds"}, 5.0)), 0.0, 86'400.0);
  // The countdown starts full and runs only while the overlay is visible; the wait before display
  // takes nothing off it.
  overlay.state.secondsLeft = overlay.state.seconds;
  // An interstitial never grants a reward, whatever the script says. For a rewarded video the
  // answer's "reward" wins over the section's, and the default is true.
  overlay.reward = !inter && answer.Get<bool>("reward", ctx_.script.Value<bool>({"ads", key, "reward"}, true));
  // Label and amount come from the format's section only; a single show answer cannot change them.
  overlay.rewardValue = AdReward{ctx_.script.Value<std::string>({"ads", key, "rewardLabel"}, "coins"),
                                 ctx_.script.Value<int>({"ads", key, "rewardAmount"}, 1)};
  // An absent field leaves the optional empty, which Frame reads as "not scripted". The least
  // value is 1 because Frame raises framesShown before it compares, so 1 means the first visible
  // frame.
  if (answer.fields.contains("closeAfterFrames"))
    overlay.closeAfterFrames = std::max(1, answer.Get<int>("closeAfterFrames", 1));
  if (answer.fields.contains("clickAfterFrames"))
    overlay.clickAfterFrames = std::max(1, answer.Get<int>("clickAfterFrames", 1));
  {
    // The overlay is taken at once, so a second show in the same frame fails as "busy".
    std::lock_guard lock(mutex_);
    overlay_ = overlay;
  }
  // Until this runs the overlay is taken but invisible: overlay() reports none, presses return
  // false and Frame skips it, while another show is already refused.
  ctx_.scheduler.Deliver(answer, fmt::format("{} display", key), [this, inter, adUnitId, info] {
    std::function<void(const std::string&, const AdInfo&)> onDisplayed;
    {
      std::lock_guard lock(mutex_);
      if (!overlay_) return;
      overlay_->state.visible = true;
      // A rewarded video can be closed from the start; an interstitial only if its countdown has
      // zero length, otherwise Frame enables the button later.
      overlay_->state.closeEnabled = !inter || overlay_->state.secondsLeft <= 0.0;
      onDisplayed = inter ? interstitial_.displayed : rewarded_.displayed;
    }
    RecordCallback(inter ? "OnInterstitialDisplayedEvent" : "OnRewardedAdDisplayedEvent", InfoParams(info));
    if (onDisplayed) onDisplayed(adUnitId, info);
  });
}

// The show's delay was already spent before the display, so outside worker mode it is replaced by
// an immediate delivery. With a show scripted 30 frames late, displayed waits 30 frames, but
// click, reward and hidden come in the frame that causes them.
void AdsSandbox::Emit(const Answer& showAnswer, std::string what, Scheduler::Action action) {
  if (showAnswer.mode == AnswerMode::Worker) {
    ctx_.scheduler.Deliver(showAnswer, std::move(what), std::move(action));
  } else {
    ctx_.scheduler.Deliver(Answer::Immediate(), std::move(what), std::move(action));
  }
}

// Works out under the lock what is due and acts after releasing it, because PressAd, Close,
// PressBanner and the callbacks lock mutex_ themselves. The order is reward, click, close, then
// banner click.
void AdsSandbox::Frame(double deltaSeconds) {
  bool grantReward = false;
  bool click = false;
  bool close = false;
  bool bannerClickDue = false;
  // What the reward's callback needs, taken only in the frame that grants it: a frame of a
  // showing advert copies nothing (and allocates nothing).
  std::optional<Overlay> snapshot;
  {
    std::lock_guard lock(mutex_);
    if (overlay_ && overlay_->state.visible) {
      Overlay& o = *overlay_;
      ++o.framesShown;
      // A negative step counts as zero and the result stops at zero, so the time left never rises
      // or goes below 0: with 0.3 s left, a step of 0.5 s gives 0.
      o.state.secondsLeft = std::max(0.0, o.state.secondsLeft - std::max(0.0, deltaSeconds));
      const bool ended = o.state.secondsLeft <= 0.0;
      if (ended && o.state.format == AdFormat::Interstitial) o.state.closeEnabled = true;
      // rewardGranted limits this to one grant, even if the overlay stays open for many frames
      // after the countdown.
      if (ended && o.reward && !o.state.rewardGranted) {
        o.state.rewardGranted = true;
        grantReward = true;
      }
      // Equality gives a single click, since framesShown goes up by one per visible frame.
      if (o.clickAfterFrames && o.framesShown == *o.clickAfterFrames) click = true;
      // A scripted close replaces the countdown rule, in a window as well as headless, and ignores
      // closeEnabled. With 5 seconds, 60 frames a second and closeAfterFrames 120, the advert
      // closes after 2 seconds with 3 left, so a rewarded video gives no reward.
      if (o.closeAfterFrames) {
        close = o.framesShown >= *o.closeAfterFrames;
      } else {
        close = !ctx_.windowed && ended;
      }
      if (grantReward) snapshot = o;
    }
    // The increment stands last in the chain, so only frames with a visible banner and a click
    // still to come are counted. With 60 scripted, 40 visible frames, a hide and 20 more visible
    // frames reach the click.
    if (banner_.visible && bannerClickAfterFrames_ && !bannerClicked_ && ++bannerFrames_ >= *bannerClickAfterFrames_) {
      bannerClicked_ = true;
    }
    // Only this frame step sets the flag, so a click is due only if it is set by now.
    bannerClickDue = bannerClicked_ && bannerClickAfterFrames_;
  }
  if (grantReward && snapshot) {
    const AdReward reward = snapshot->rewardValue;
    const AdInfo info = snapshot->info;
    const std::string unit = snapshot->state.adUnitId;
    Emit(snapshot->answer, "rewarded reward", [this, reward, info, unit] {
      std::function<void(const std::string&, const AdReward&, const AdInfo&)> onReward;
      {
        std::lock_guard lock(mutex_);
        onReward = rewarded_.rewardReceived;
      }
      RecordCallback(
          "OnRewardedAdReceivedRewardEvent",
          {{"adUnitId", unit}, {"label", reward.label}, {"amount", static_cast<std::int64_t>(reward.amount)}});
      if (onReward) onReward(unit, reward, info);
    });
  }
  // The click must come before the close: PressAd needs the overlay that Close removes. If both
  // are scripted for frame 10, both callbacks are still sent.
  if (click) PressAd();
  if (close) Close(false);
  bool bannerClick = false;
  if (bannerClickDue) {
    std::lock_guard lock(mutex_);
    // Tested again because handlers may have run since the lock was released. The reset also stops
    // the count above, and the click is spent even if the banner has been hidden by now.
    if (bannerClicked_ && bannerClickAfterFrames_) {
      bannerClickAfterFrames_.reset();  // one scripted click per run
      bannerClick = true;
    }
  }
  if (bannerClick) PressBanner();
}

// Reports a click and leaves the overlay open, so repeated presses each send a callback. The info
// is copied out first, as the overlay may be gone when a worker delivers the callback.
bool AdsSandbox::PressAd() {
  Overlay snapshot;
  {
    std::lock_guard lock(mutex_);
    if (!overlay_ || !overlay_->state.visible) return false;
    snapshot = *overlay_;
  }
  const bool inter = snapshot.state.format == AdFormat::Interstitial;
  const AdInfo info = snapshot.info;
  const std::string unit = snapshot.state.adUnitId;
  Emit(snapshot.answer, "advert click", [this, inter, info, unit] {
    std::function<void(const std::string&, const AdInfo&)> onClick;
    {
      std::lock_guard lock(mutex_);
      onClick = inter ? interstitial_.clicked : rewarded_.clicked;
    }
    RecordCallback(inter ? "OnInterstitialClickedEvent" : "OnRewardedAdClickedEvent", InfoParams(info));
    if (onClick) onClick(unit, info);
  });
  return true;
}

// The lock's scope ends before Close, which takes the same mutex.
bool AdsSandbox::PressClose() {
  {
    std::lock_guard lock(mutex_);
    if (!overlay_ || !overlay_->state.visible || !overlay_->state.closeEnabled) return false;
  }
  Close(true);
  return true;
}

// Does not look at closeEnabled; PressClose checks it for the player, and a scripted close may
// come earlier. With no overlay it does nothing, so a handler that already closed the advert in
// this frame causes no second hidden callback.
void AdsSandbox::Close(bool pressedByPlayer) {
  Overlay snapshot;
  {
    std::lock_guard lock(mutex_);
    if (!overlay_) return;
    snapshot = *overlay_;
    // Cleared before the hidden callback is sent, so its handler can show the next advert without
    // being refused as busy.
    overlay_.reset();
  }
  ctx_.recorder.Record(kStream, "overlay", "Close",
                       {{"format", std::string(FormatKey(snapshot.state.format))},
                        {"byPlayer", pressedByPlayer},
                        {"secondsLeft", snapshot.state.secondsLeft},
                        {"rewardGranted", snapshot.state.rewardGranted}});
  const bool inter = snapshot.state.format == AdFormat::Interstitial;
  const AdInfo info = snapshot.info;
  const std::string unit = snapshot.state.adUnitId;
  Emit(snapshot.answer, "advert hidden", [this, inter, info, unit] {
    std::function<void(const std::string&, const AdInfo&)> onHidden;
    {
      std::lock_guard lock(mutex_);
      onHidden = inter ? interstitial_.hidden : rewarded_.hidden;
    }
    RecordCallback(inter ? "OnInterstitialHiddenEvent" : "OnRewardedAdHiddenEvent", InfoParams(info));
    if (onHidden) onHidden(unit, info);
  });
}

// Returns a copy, so the caller can draw from it without holding the lock. An overlay still
// waiting for its display gives the default, invisible state.
AdOverlay AdsSandbox::overlay() const {
  std::lock_guard lock(mutex_);
  if (!overlay_ || !overlay_->state.visible) return AdOverlay{};
  return overlay_->state;
}

// --- banner --------------------------------------------------------------------------------

void AdsSandbox::CreateBanner(const std::string& adUnitId, AdViewPosition position) {
  ctx_.recorder.Record(kStream, "call", "CreateBanner",
                       {{"adUnitId", adUnitId}, {"position", std::string(AdViewPositionName(position))}});
  std::lock_guard lock(mutex_);
  // There is one banner slot: creating another unit takes it over and keeps the current visibility
  // and colour.
  bannerCreated_ = true;
  banner_.adUnitId = adUnitId;
  banner_.position = position;
}

void AdsSandbox::ShowBanner(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "ShowBanner", UnitParam(adUnitId));
  std::lock_guard lock(mutex_);
  // Ignored before CreateBanner or for a unit other than the one in the slot, though the call is
  // recorded either way.
  if (bannerCreated_ && banner_.adUnitId == adUnitId) banner_.visible = true;
}

void AdsSandbox::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
  ctx_.recorder.Record(kStream, "call", "SetBannerBackgroundColor",
                       {{"adUnitId", adUnitId},
                        {"r", static_cast<double>(color.r)},
                        {"g", static_cast<double>(color.g)},
                        {"b", static_cast<double>(color.b)},
                        {"a", static_cast<double>(color.a)}});
  std::lock_guard lock(mutex_);
  if (bannerCreated_ && banner_.adUnitId == adUnitId) banner_.color = color;
}

// Only the visible flag changes, so a later ShowBanner brings the banner back with the same
// position and colour.
void AdsSandbox::HideBanner(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "HideBanner", UnitParam(adUnitId));
  std::lock_guard lock(mutex_);
  if (banner_.adUnitId == adUnitId) banner_.visible = false;
}

// Puts the slot back to its defaults; ShowBanner then has no effect until the next CreateBanner.
// The scripted click's frame count lives outside BannerState and carries on with the next banner.
void AdsSandbox::DestroyBanner(const std::string& adUnitId) {
  ctx_.recorder.Record(kStream, "call", "DestroyBanner", UnitParam(adUnitId));
  std::lock_guard lock(mutex_);
  if (banner_.adUnitId == adUnitId) {
    banner_ = BannerState{};
    bannerCreated_ = false;
  }
}

BannerState AdsSandbox::banner() const {
  std::lock_guard lock(mutex_);
  return banner_;
}

// Calls the handler directly on the caller's thread instead of through Emit, as a banner has no
// show answer to choose a delivery. The info's revenue stays 0 and its placement empty.
bool AdsSandbox::PressBanner() {
  std::string unit;
  {
    std::lock_guard lock(mutex_);
    if (!banner_.visible) return false;
    unit = banner_.adUnitId;
  }
  AdInfo info;
  info.adUnitIdentifier = unit;
  info.format = "BANNER";
  info.networkName = ctx_.script.Value<std::string>({"ads", "banner", "network"}, "AppLovin");
  std::function<void(const std::string&, const AdInfo&)> onClick;
  {
    std::lock_guard lock(mutex_);
    onClick = bannerHandlers_.clicked;
  }
  RecordCallback("OnBannerAdClickedEvent", InfoParams(info));
  if (onClick) onClick(unit, info);
  return true;
}

}  // namespace sdk

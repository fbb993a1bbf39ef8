/*
 * Plays the part of the social, attribution, engine-analytics and notification SDKs and of the
 * native plug-ins: calls are recorded on a stream per SDK, and what the app gets back comes from
 * the script or from a little local state. The social start-up goes through the scheduler and may
 * complete on a worker thread, so its flag sits behind a mutex; the other state has no lock.
 * Scheduled notifications wait in a map until Frame finds them due, then reach the handlers and
 * the toast. The plug-in bridge asks the notification sandbox for permission answers, so that
 * object must outlive the plug-ins.
 */
#include "platform/sdk/services_sandbox.h"

#include "platform/engine/log.h"
#include "platform/engine/plugins.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace sdk {

// --- social --------------------------------------------------------------------------------

SocialSandbox::SocialSandbox(SandboxContext context)
    : ctx_(context), init_(ctx_.script.Answers({"facebook", "init"}, Answer::Worker())) {}

// Each call takes the next scripted answer, so a repeated Init completes again with its own
// callback. An answer of "never" leaves IsInitialized false and the callback unrun.
void SocialSandbox::Init(std::function<void()> onInitComplete) {
  ctx_.recorder.Record(streams::kSocial, "call", "Init");
  // The delivery holds `this`, so the sandbox must still exist when the scheduler runs it.
  ctx_.scheduler.Deliver(init_.Next(), "social SDK initialisation", [this, onInitComplete = std::move(onInitComplete)] {
    {
      // The lock covers the flag alone. Held any longer, it would deadlock a callback that asks
      // IsInitialized on the same thread, since std::mutex is not recursive.
      std::lock_guard lock(mutex_);
      initialized_ = true;
    }
    // The thread is read inside the delivery, so the record names the one the callback really runs
    // on.
    ctx_.recorder.Record(streams::kSocial, "callback", "OnInitComplete", {}, {{"thread", ctx_.ThreadName()}});
    if (onInitComplete) onInitComplete();
  });
}

bool SocialSandbox::IsInitialized() {
  std::lock_guard lock(mutex_);
  return initialized_;
}

// This and the other consent setters below only leave a record; LogAppEvent behaves the same
// whatever they were given.
void SocialSandbox::SetAdvertiserIdCollectionEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kSocial, "consent", "SetAdvertiserIdCollectionEnabled", {{"enabled", enabled}});
}

void SocialSandbox::SetAutoLogAppEventsEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kSocial, "consent", "SetAutoLogAppEventsEnabled", {{"enabled", enabled}});
}

void SocialSandbox::SetAdvertiserTrackingEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kSocial, "consent", "SetAdvertiserTrackingEnabled", {{"enabled", enabled}});
}

namespace {
// Every entry becomes a parameter under the same key, so order and duplicates survive: {"a", "b"}
// gives option=a, option=b. An empty list gives no parameters.
Params OptionParams(const std::vector<std::string>& options) {
  Params params;
  for (const std::string& option : options) params.push_back(Param{"option", option});
  return params;
}
}  // namespace

void SocialSandbox::SetDataProcessingOptions(const std::vector<std::string>& options) {
  ctx_.recorder.Record(streams::kSocial, "consent", "SetDataProcessingOptions", OptionParams(options));
}

void SocialSandbox::SetAudienceNetworkDataProcessingOptions(const std::vector<std::string>& options) {
  ctx_.recorder.Record(streams::kSocial, "consent", "SetAudienceNetworkDataProcessingOptions", OptionParams(options));
}

void SocialSandbox::ActivateApp() { ctx_.recorder.Record(streams::kSocial, "call", "ActivateApp"); }

// The event is recorded under its own name, whether or not Init has completed. An absent parameter
// list and an empty one both yield no params; "hasParameters" tells them apart.
void SocialSandbox::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                const std::optional<std::vector<SocialParameter>>& parameters) {
  Params params;
  if (parameters) {
    for (const SocialParameter& p : *parameters) {
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // 32-bit integers are widened to the 64-bit form that whole numbers take in params
            // throughout this code; the other types pass unchanged.
            if constexpr (std::is_same_v<T, std::int32_t>) {
              params.push_back(Param{p.key, static_cast<std::int64_t>(v)});
            } else {
              params.push_back(Param{p.key, v});
            }
          },
          p.value);
    }
  }
  nlohmann::ordered_json extra;
  // An absent sum is written as null, so it can't be mistaken for a sum of 0.
  extra["valueToSum"] = valueToSum ? nlohmann::ordered_json(static_cast<double>(*valueToSum)) : nullptr;
  extra["hasParameters"] = parameters.has_value();
  ctx_.recorder.Record(streams::kSocial, "event", name, params, extra);
}

// --- attribution ---------------------------------------------------------------------------

std::string_view AttributionEnvironmentName(AttributionEnvironment environment) {
  return environment == AttributionEnvironment::Production ? "production" : "sandbox";
}

AttributionSandbox::AttributionSandbox(SandboxContext context) : ctx_(context) {}

// Snapshot that TrackEvent puts into each event's record, showing what was in force when the event
// was sent.
nlohmann::ordered_json AttributionSandbox::State() const {
  nlohmann::ordered_json state;
  state["started"] = started_;
  state["enabled"] = enabled_;
  // Created as an array outright, so that no parameters gives [] and not null. The entries keep
  // the order in which their keys were first added.
  nlohmann::ordered_json session = nlohmann::ordered_json::array();
  for (const auto& [key, value] : sessionParameters_) session.push_back({{"key", key}, {"value", value}});
  state["sessionParameters"] = session;
  return state;
}

// Gates GetAdid and shows in the state of later events. TrackEvent still records while disabled.
void AttributionSandbox::SetEnabled(bool enabled) {
  enabled_ = enabled;
  ctx_.recorder.Record(streams::kAttribution, "consent", "SetEnabled", {{"enabled", enabled}});
}

void AttributionSandbox::DisableThirdPartySharing() {
  ctx_.recorder.Record(streams::kAttribution, "consent", "DisableThirdPartySharing");
}

// The app token and the secret fields go through Secret::Of and are not handed to the recorder as
// plain strings; keep to that when adding such a field.
void AttributionSandbox::Start(const AttributionConfig& config) {
  ctx_.recorder.Record(streams::kAttribution, "call", "Start",
                       {{"appToken", Secret::Of(config.appToken)},
                        {"environment", std::string(AttributionEnvironmentName(config.environment))},
                        {"allowSuppressLogLevel", config.allowSuppressLogLevel},
                        {"delayStartSeconds", config.delayStartSeconds},
                        {"logLevel", static_cast<std::int64_t>(config.logLevel)},
                        {"logDelegate", config.logDelegate != nullptr},
                        {"secretId", Secret::Of(config.secretId)},
                        {"secretInfo1", Secret::Of(config.secretInfo1)},
                        {"secretInfo2", Secret::Of(config.secretInfo2)},
                        {"secretInfo3", Secret::Of(config.secretInfo3)},
                        {"secretInfo4", Secret::Of(config.secretInfo4)}});
  // Checked after recording, so a repeated start still shows in the record. Returning here keeps
  // the first startFrame_, so the wait for the adid does not begin again.
  if (started_) {
    engine::logWarning("The attribution SDK was started twice; the second start is ignored");
    return;
  }
  started_ = true;
  startFrame_ = ctx_.scheduler.frame();
  // The delegate is called directly, before Start returns. The delay is only reported, nothing is
  // held back here: 5.5 adds ", first packages held up to 5.5 s", while 0 adds nothing.
  if (config.logDelegate && config.logLevel <= AttributionLogLevel::Info) {
    config.logDelegate(fmt::format(
        "Sandbox attribution SDK started in the {} environment{}", AttributionEnvironmentName(config.environment),
        config.delayStartSeconds > 0 ? fmt::format(", first packages held up to {} s", config.delayStartSeconds) : ""));
  }
}

// Sets a flag that later events carry as "firstPackagesSent"; it does not depend on Start or on
// the configured delay.
void AttributionSandbox::SendFirstPackages() {
  firstPackagesSent_ = true;
  ctx_.recorder.Record(streams::kAttribution, "call", "SendFirstPackages");
}

// A key already present has its value replaced in place: adding a=1, b=2, a=3 leaves a=3, b=2. The
// record uses the key itself as the parameter's name.
void AttributionSandbox::AddSessionCallbackParameter(const std::string& key, const std::string& value) {
  ctx_.recorder.Record(streams::kAttribution, "call", "AddSessionCallbackParameter", {{key, value}});
  auto it =
      std::find_if(sessionParameters_.begin(), sessionParameters_.end(), [&](const auto& p) { return p.first == key; });
  if (it != sessionParameters_.end())
    it->second = value;
  else
    sessionParameters_.emplace_back(key, value);
}

// An unknown key changes nothing but is still recorded.
void AttributionSandbox::RemoveSessionCallbackParameter(const std::string& key) {
  ctx_.recorder.Record(streams::kAttribution, "call", "RemoveSessionCallbackParameter", {{"key", key}});
  std::erase_if(sessionParameters_, [&](const auto& p) { return p.first == key; });
}

// Gives an empty string until the id is available, and records that empty result too. With the
// default of 30 and a start at frame 100, calls up to frame 129 get "" and from frame 130 on the
// id. A negative setting counts as 0, so the id is there in the frame of the start.
std::string AttributionSandbox::GetAdid() {
  const int after = std::max(0, ctx_.script.Value<int>({"adjust", "adidAfterFrames"}, 30));
  std::string adid;
  // Disabling hides the id at once. Enabling again does not restart the wait, as startFrame_ is
  // set only by Start.
  if (started_ && enabled_ && ctx_.scheduler.frame() - startFrame_ >= after) {
    adid = ctx_.script.Value<std::string>({"adjust", "adid"}, "sandbox-adid-0000");
  }
  ctx_.recorder.Record(streams::kAttribution, "call", "GetAdid", {}, {{"result", adid}});
  return adid;
}

// Recorded even before Start or while disabled; the state in the extra fields tells such events
// apart.
void AttributionSandbox::TrackEvent(const AttributionEvent& event) {
  Params params;
  for (const auto& [key, value] : event.callbackParameters) params.push_back(Param{key, value});
  nlohmann::ordered_json extra = State();
  extra["eventToken"] = event.eventToken;
  extra["firstPackagesSent"] = firstPackagesSent_;
  ctx_.recorder.Record(streams::kAttribution, "event", event.eventToken, params, extra);
}

// --- engine analytics ----------------------------------------------------------------------

std::string_view AnalyticsResultName(AnalyticsResult result) {
  // Indexed by the enum's value with no range check, so the names must follow the enum's order,
  // and a new result needs its name at the same position.
  static constexpr std::string_view names[] = {"Ok",           "NotInitialized",     "AnalyticsDisabled",
                                               "TooManyItems", "SizeLimitReached",   "TooManyRequests",
                                               "InvalidData",  "UnsupportedPlatform"};
  return names[static_cast<int>(result)];
}

// With start-up initialisation off, Send answers NotInitialized until ResumeInitialization is
// called.
void EngineAnalyticsSandbox::SetInitializeOnStartup(bool enabled) {
  initializeOnStartup_ = enabled;
  ctx_.recorder.Record(streams::kEngineAnalytics, "call", "SetInitializeOnStartup", {{"enabled", enabled}});
}

// Nothing here clears this flag, so once resumed, turning start-up initialisation off again no
// longer blocks events.
void EngineAnalyticsSandbox::ResumeInitialization() {
  resumed_ = true;
  ctx_.recorder.Record(streams::kEngineAnalytics, "call", "ResumeInitialization");
}

void EngineAnalyticsSandbox::SetEnabled(bool enabled) {
  enabled_ = enabled;
  ctx_.recorder.Record(streams::kEngineAnalytics, "consent", "SetEnabled", {{"enabled", enabled}});
}

// This setter and the next two are recorded only; unlike SetEnabled, they have no effect on what
// Send answers.
void EngineAnalyticsSandbox::SetDeviceStatsEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kEngineAnalytics, "consent", "SetDeviceStatsEnabled", {{"enabled", enabled}});
}

void EngineAnalyticsSandbox::SetLimitUserTracking(bool limit) {
  ctx_.recorder.Record(streams::kEngineAnalytics, "consent", "SetLimitUserTracking", {{"limit", limit}});
}

void EngineAnalyticsSandbox::SetPerformanceReportingEnabled(bool enabled) {
  ctx_.recorder.Record(streams::kEngineAnalytics, "consent", "SetPerformanceReportingEnabled", {{"enabled", enabled}});
}

// The common end of custom and level events. Missing initialisation is tested first, so it wins
// when analytics is disabled as well. Refused events are recorded too, with the result the app
// received.
AnalyticsResult EngineAnalyticsSandbox::Send(const std::string& name, const AnalyticsData& data) {
  AnalyticsResult result = AnalyticsResult::Ok;
  if (!initializeOnStartup_ && !resumed_)
    result = AnalyticsResult::NotInitialized;
  else if (!enabled_)
    result = AnalyticsResult::AnalyticsDisabled;
  Params params;
  for (const AnalyticsDatum& d : data) std::visit([&](const auto& v) { params.push_back(Param{d.key, v}); }, d.value);
  ctx_.recorder.Record(streams::kEngineAnalytics, "event", name, params,
                       {{"result", std::string(AnalyticsResultName(result))}});
  return result;
}

// Absent data is sent as empty data, and the record does not distinguish the two.
AnalyticsResult EngineAnalyticsSandbox::CustomEvent(const std::string& name, const std::optional<AnalyticsData>& data) {
  return Send(name, data.value_or(AnalyticsData{}));
}

// Puts the level index first, then adds the extra data whose keys are not yet taken. Level 7 with
// extras level_index=9, score=5, score=6 sends level_index=7, score=5.
AnalyticsResult EngineAnalyticsSandbox::Level(const char* name, int levelIndex, const AnalyticsData& extra) {
  AnalyticsData data{{"level_index", static_cast<std::int64_t>(levelIndex)}};
  for (const AnalyticsDatum& d : extra) {
    // Searches all that was gathered so far, not just the index, so a key repeated within the
    // extras keeps its first value.
    const bool present = std::any_of(data.begin(), data.end(), [&](const AnalyticsDatum& e) { return e.key == d.key; });
    if (!present) data.push_back(d);
  }
  return Send(name, data);
}

AnalyticsResult EngineAnalyticsSandbox::LevelStart(int i, const AnalyticsData& e) { return Level("level_start", i, e); }
AnalyticsResult EngineAnalyticsSandbox::LevelComplete(int i, const AnalyticsData& e) {
  return Level("level_complete", i, e);
}
AnalyticsResult EngineAnalyticsSandbox::LevelQuit(int i, const AnalyticsData& e) { return Level("level_quit", i, e); }
AnalyticsResult EngineAnalyticsSandbox::LevelFail(int i, const AnalyticsData& e) { return Level("level_fail", i, e); }
AnalyticsResult EngineAnalyticsSandbox::LevelSkip(int i, const AnalyticsData& e) { return Level("level_skip", i, e); }

// --- local notifications -------------------------------------------------------------------

namespace {

// Cut to whole seconds before formatting, so a time at 12:00:00.9 reads 12:00:00Z.
std::string UtcText(std::chrono::system_clock::time_point time) {
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", std::chrono::time_point_cast<std::chrono::seconds>(time));
}

// Used for both scheduling and delivery, so the two records carry the same fields and can be
// matched by id.
Params NotificationParams(const LocalNotification& n) {
  return {{"id", static_cast<std::int64_t>(n.id)},
          {"channelId", n.channelId},
          {"title", n.title},
          {"subtitle", n.subtitle},
          {"body", n.body},
          {"smallIcon", n.smallIcon},
          {"largeIcon", n.largeIcon},
          {"deliveryTime", UtcText(n.deliveryTime)}};
}

}  // namespace

NotificationsSandbox::NotificationsSandbox(SandboxContext context, UtcNow utcNow)
    : ctx_(context),
      utcNow_(std::move(utcNow)),
      permission_(ctx_.script.Answers({"notifications", "permission"}, Answer::Immediate({{"value", true}}))) {
  // Guarantees a callable clock, so the other methods use utcNow_ without testing it. Passing a
  // clock lets the caller decide when notifications fall due.
  if (!utcNow_) utcNow_ = [] { return std::chrono::system_clock::now(); };
}

// The channels are flattened into one list, ten parameters each, and "channel" marks where the
// next one begins. They are not stored, so scheduling does not check a notification's channelId
// against them.
void NotificationsSandbox::Initialize(const std::vector<NotificationChannel>& channels) {
  Params params;
  for (const NotificationChannel& c : channels) {
    params.push_back(Param{"channel", c.id});
    params.push_back(Param{"name", c.name});
    params.push_back(Param{"description", c.description});
    params.push_back(Param{"showsBadge", c.showsBadge});
    params.push_back(Param{"showsLights", c.showsLights});
    params.push_back(Param{"vibrates", c.vibrates});
    params.push_back(Param{"highPriority", c.highPriority});
    params.push_back(Param{"style", static_cast<std::int64_t>(c.style)});
    params.push_back(Param{"privacy", static_cast<std::int64_t>(c.privacy)});
    params.push_back(Param{"vibrationPatternLength", static_cast<std::int64_t>(c.vibrationPattern.size())});
  }
  initialized_ = true;
  ctx_.recorder.Record(streams::kNotifications, "call", "Initialize", params);
}

// The delivery time starts as the present, so a notification scheduled without changing it is due
// at the next Frame, unless the clock goes back. The real id comes from ScheduleNotification.
LocalNotification NotificationsSandbox::CreateNotification() {
  ctx_.recorder.Record(streams::kNotifications, "call", "CreateNotification");
  LocalNotification n;
  n.deliveryTime = utcNow_();
  return n;
}

// Works on a copy and overrides the caller's id with the next in a count from 1, so scheduling the
// same object twice makes two notifications. A delivery time in the past is accepted and falls due
// at the next Frame.
int NotificationsSandbox::ScheduleNotification(const LocalNotification& notification) {
  LocalNotification n = notification;
  n.id = nextId_++;
  ctx_.recorder.Record(streams::kNotifications, "call", "ScheduleNotification", NotificationParams(n),
                       {{"scheduledAt", UtcText(utcNow_())}, {"initialized", initialized_}});
  // Only a warning: the notification is scheduled and delivered all the same.
  if (!initialized_) engine::logWarning("A notification was scheduled before the notification manager was initialised");
  scheduled_[n.id] = n;
  return n.id;
}

// Acts on delivered notifications only; one still waiting needs CancelNotification.
void NotificationsSandbox::DismissNotification(int id) {
  ctx_.recorder.Record(streams::kNotifications, "call", "DismissNotification", {{"id", static_cast<std::int64_t>(id)}});
  std::erase_if(shown_, [id](const LocalNotification& n) { return n.id == id; });
  // The toast carries no id, so it is taken down once nothing delivered remains.
  if (toast_.visible && shown_.empty()) toast_ = NotificationToast{};
}

// Notifications still scheduled stay and will be delivered when due.
void NotificationsSandbox::DismissAllNotifications() {
  ctx_.recorder.Record(streams::kNotifications, "call", "DismissAllNotifications");
  shown_.clear();
  toast_ = NotificationToast{};
}

// The counterpart for notifications still waiting: delivered ones stay in shown_, and an unknown
// id does nothing.
void NotificationsSandbox::CancelNotification(int id) {
  ctx_.recorder.Record(streams::kNotifications, "call", "CancelNotification", {{"id", static_cast<std::int64_t>(id)}});
  scheduled_.erase(id);
}

void NotificationsSandbox::CancelAllNotifications() {
  ctx_.recorder.Record(streams::kNotifications, "call", "CancelAllNotifications");
  scheduled_.clear();
}

// Replaces the previous handler; an empty function means no callback, which Frame tests for. The
// same holds for the expired handler.
void NotificationsSandbox::SetDeliveredHandler(std::function<void(const LocalNotification&)> handler) {
  delivered_ = std::move(handler);
}

void NotificationsSandbox::SetExpiredHandler(std::function<void(const LocalNotification&)> handler) {
  expired_ = std::move(handler);
}

void NotificationsSandbox::Frame(double deltaSeconds) {
  // The old toast runs down before new deliveries, so a toast raised in this frame keeps its full
  // time. A negative delta counts as 0 and cannot prolong it.
  if (toast_.visible) {
    toast_.secondsLeft -= std::max(0.0, deltaSeconds);
    if (toast_.secondsLeft <= 0.0) toast_ = NotificationToast{};
  }
  if (scheduled_.empty()) return;  // most frames: no clock read, no script lookup
  // One clock reading serves the whole pass, so all notifications are compared with, and recorded
  // at, the same instant.
  const auto now = utcNow_();
  std::vector<LocalNotification> due;
  // Due notifications leave the map before any handler runs, so a handler may schedule or cancel
  // without upsetting this loop. What it schedules waits for a later Frame, and cancelling can't
  // reach those already collected. They are delivered in order of id, not of delivery time.
  for (auto it = scheduled_.begin(); it != scheduled_.end();) {
    if (it->second.deliveryTime <= now) {
      due.push_back(it->second);
      it = scheduled_.erase(it);
    } else {
      ++it;
    }
  }
  if (due.empty()) return;
  // Read once for the whole batch. Only the exact text "expired" expires them; any other text
  // delivers.
  const bool expire = ctx_.script.Value<std::string>({"notifications", "deliver"}, "delivered") == "expired";
  for (const LocalNotification& n : due) {
    ctx_.recorder.Record(streams::kNotifications, "callback", expire ? "NotificationExpired" : "NotificationDelivered",
                         NotificationParams(n), {{"at", UtcText(now)}});
    // Expired notifications are not added to shown_ and raise no toast.
    if (expire) {
      if (expired_) expired_(n);
      continue;
    }
    shown_.push_back(n);
    // There is a single toast, so with several due in one frame the last one stays visible. It is
    // set before the handler runs, so a handler that dismisses the notification finds it in place.
    toast_ = NotificationToast{true, n.title, n.body, NotificationToast::kSeconds};
    if (delivered_) delivered_(n);
  }
}

// Returns copies in order of id, since the map is sorted by it.
std::vector<LocalNotification> NotificationsSandbox::scheduled() const {
  std::vector<LocalNotification> out;
  for (const auto& [id, n] : scheduled_) out.push_back(n);
  return out;
}

// Asking moves the answer list on, so call it once per question. The answer's mode is not looked
// at, the value is returned at once; a missing or non-boolean "value" counts as true.
bool NotificationsSandbox::NextPermission() { return permission_.Next().Get<bool>("value", true); }

// --- native plug-ins -----------------------------------------------------------------------

NativePluginsSandbox::NativePluginsSandbox(SandboxContext context, NotificationsSandbox& notifications,
                                           std::string deviceCountry)
    : ctx_(context),
      notifications_(notifications),
      country_(ctx_.script.Value<std::string>({"native", "country"}, deviceCountry)) {}

// The registered methods hold `this`, so they must leave the bridge before the object goes. A
// class newly registered in Install must be added to this list as well.
NativePluginsSandbox::~NativePluginsSandbox() {
  if (installed_ == nullptr) return;
  for (const char* cls : {kLocaleClass, kTapticClass, kPlayStoreClass, kNotificationsClass})
    installed_->unregisterClass(cls);
}

// Remembers one bridge for the destructor to clean up, so install the object on one only.
void NativePluginsSandbox::Install(engine::Plugins& plugins) {
  installed_ = &plugins;
  using engine::PluginValue;
  using Args = std::vector<PluginValue>;
  // The country was settled at construction, the script's value going before the device's, so
  // later calls all give the same result.
  plugins.registerMethod(kLocaleClass, "getCountry", [this](const Args&) -> PluginValue {
    ctx_.recorder.Record(streams::kNativePlugins, "call", "Locale.getCountry", {}, {{"result", country_}});
    return country_;
  });
  plugins.registerMethod(kTapticClass, "init", [this](const Args&) -> PluginValue {
    ctx_.recorder.Record(streams::kNativePlugins, "call", "TapticFeedback.init");
    return {};
  });
  plugins.registerMethod(kTapticClass, "vibrate", [this](const Args& args) -> PluginValue {
    // std::get_if does not convert, so a duration held as another type is refused just like a
    // wrong number of arguments. The throw comes before recording, so a bad call leaves no record.
    const std::int64_t* ms = args.size() == 1 ? std::get_if<std::int64_t>(&args[0]) : nullptr;
    if (ms == nullptr) throw std::invalid_argument("vibrate takes one 64-bit duration in milliseconds");
    ctx_.recorder.Record(streams::kNativePlugins, "call", "TapticFeedback.vibrate", {{"milliseconds", *ms}});
    // A short shake, longer and stronger for a longer vibration.
    const double seconds = std::clamp(static_cast<double>(*ms) / 1000.0, 0.0, 1.0);
    // 20 ms gives 0.16 s at amplitude 0.008. The amplitude reaches its cap of 0.012 at 40 ms, the
    // length its longest, 2.12 s, at 1000 ms; a negative duration counts as 0 and gives 0.12 s at
    // 0.004. A new vibration replaces a shake still running.
    shake_ = ScreenShake{0.12 + seconds * 2.0, std::min(0.012, 0.004 + seconds * 0.2)};
    return {};
  });
  plugins.registerMethod(kPlayStoreClass, "openPlayStore", [this](const Args& args) -> PluginValue {
    const std::string* appId = args.size() == 1 ? std::get_if<std::string>(&args[0]) : nullptr;
    if (appId == nullptr) throw std::invalid_argument("openPlayStore takes one app id");
    // Recorded only: a desktop has no store to open.
    ctx_.recorder.Record(streams::kNativePlugins, "call", "PlayStore.openPlayStore", {{"appId", *appId}});
    // Kept in call order, repeats included, for openedStorePages.
    storePages_.push_back(*appId);
    return {};
  });
  plugins.registerMethod(kNotificationsClass, "areNotificationsEnabled", [this](const Args&) -> PluginValue {
    // Takes one scripted answer per native question, so the recorded result is exactly the one
    // returned.
    const bool enabled = notifications_.NextPermission();
    ctx_.recorder.Record(streams::kNativePlugins, "call", "Notifications.areNotificationsEnabled", {},
                         {{"result", enabled}});
    return enabled;
  });
}

// Does nothing while no shake is running. At the end the whole shake is reset, so the amplitude
// returns to 0 together with the time.
void NativePluginsSandbox::Frame(double deltaSeconds) {
  if (shake_.secondsLeft <= 0.0) return;
  shake_.secondsLeft -= std::max(0.0, deltaSeconds);
  if (shake_.secondsLeft <= 0.0) shake_ = ScreenShake{};
}

}  // namespace sdk

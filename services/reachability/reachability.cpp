/*
 * Probes a host with GET requests in an endless loop and turns the answers into the app's
 * Reachability state, a pause and a modal popup. ReachabilitySystem creates the service and starts
 * the loop once all services are initialised. ProbeLoop calls IsOnline, which runs one
 * ProbeRoutine, then passes the outcome to TestedOnline or TestedOffline; these change the state
 * and return the seconds until the next probe. NetworkStatusSystem works apart from this, polling
 * a reader and publishing changes. The loop refers to the service, so the service's destructor
 * stops it.
 */
#include "services/reachability/reachability.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/util/web_request_helper.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/frame_time.h"
#include "platform/engine/routines.h"

#include <any>
#include <chrono>
#include <ifaddrs.h>
#include <net/if.h>
#include <utility>

namespace {

const ecs::Logger& Log() { return ecs::GetLogger("ReachabilityService"); }

// One value for the whole process, independent of the service's lifetime. An empty optional means
// no override; an empty string would count as one.
std::optional<std::string>& HostOverride() {
  static std::optional<std::string> host;
  return host;
}

// Shared between a waiting routine and the callback that answers it. done ends the wait, and
// online has meaning only once done is set.
struct ProbeState {
  bool done = false;
  bool online = false;
};

// One probe: the GET as a child routine, abandoned (and its request cancelled) when no
// answer has come after the time-out. Calls result exactly once.
class ProbeRoutine final : public engine::Routine {
 public:
  ProbeRoutine(std::string url, std::set<long> ignore, engine::Routines& routines, const engine::FrameTime& time,
               std::function<void(bool)> result)
      : url_(std::move(url)),
        ignore_(std::move(ignore)),
        routines_(routines),
        time_(time),
        result_(std::move(result)),
        state_(std::make_shared<ProbeState>()) {}

  // Runs twice: the first call sends and starts the wait, the second reports the outcome and ends
  // the routine.
  bool moveNext() override {
    if (stage_++ == 0) {
      Send();
      return true;
    }
    if (!state_->done) {
      routines_.stop(requestId_);  // drops the request; its completion never comes
      Log().Debugf("The connectivity probe had no answer after {} s", ReachabilityService::ProbeTimeoutSeconds);
    }
    requestId_ = 0;
    // Moved out before the call, so the routine no longer holds the callback. After a time-out
    // done is still false, and the answer is offline.
    auto result = std::move(result_);
    if (result) result(state_->done && state_->online);
    return false;
  }

 private:
  void Send() {
    auto request = WebRequestHelper::WebRequestRoutine(url_, "GET", [](OutgoingWebRequest& outgoing) {
      // The request gets the same limit as the wait below, converted from seconds to milliseconds.
      outgoing.Request.timeout =
          std::chrono::milliseconds(static_cast<long>(ReachabilityService::ProbeTimeoutSeconds * 1000));
    });
    // A weak reference lets the completion notice that the probe has been destroyed and drop its
    // answer.
    std::weak_ptr<ProbeState> weak = state_;
    // Copied because the completion may run after this routine and its members are gone.
    const std::set<long> ignore = ignore_;
    requestId_ = routines_.start(std::move(request), [weak, ignore](const std::any& last) {
      auto state = weak.lock();
      if (!state) return;
      // Set whatever the routine returned, so the wait ends even without a WebResponse; online
      // then stays false.
      state->done = true;
      // A failed response still counts as online when its code is in the ignore set: with 403 in
      // the set, a 403 answer proves that the host was reached.
      if (const auto* response = std::any_cast<WebResponse>(&last))
        state->online = response->Success || ignore.count(response->ResponseCode) != 0;
    });
    const double deadline = time_.realtimeSinceStartup() + ReachabilityService::ProbeTimeoutSeconds;
    std::weak_ptr<ProbeState> waitOn = state_;
    const engine::FrameTime* time = &time_;
    // Ends on an answer, at the deadline, or when the state has gone. It captures the clock and
    // the state instead of this, so the predicate does not depend on the routine's lifetime.
    setCurrent(engine::WaitUntil{[waitOn, time, deadline] {
      auto state = waitOn.lock();
      return !state || state->done || time->realtimeSinceStartup() >= deadline;
    }});
  }

  std::string url_;
  std::set<long> ignore_;
  engine::Routines& routines_;
  const engine::FrameTime& time_;
  std::function<void(bool)> result_;
  std::shared_ptr<ProbeState> state_;
  // 0 stands for no request in progress.
  engine::Routines::Id requestId_ = 0;
  int stage_ = 0;
};

// The endless loop: probe, take the state step, wait what it says, again.
class ProbeLoop final : public engine::Routine {
 public:
  explicit ProbeLoop(ReachabilityService& service) : service_(service) {}

  // Alternates between two phases and always returns true, so the loop ends only when it is
  // stopped from outside.
  bool moveNext() override {
    if (!probing_) {
      probing_ = true;
      // A fresh state for each round keeps the result of one probe from being mixed up with the
      // next.
      auto state = std::make_shared<ProbeState>();
      state_ = state;
      service_.IsOnline([state](bool online) {
        state->done = true;
        state->online = online;
      });
      std::weak_ptr<ProbeState> weak = state;
      setCurrent(engine::WaitUntil{[weak] {
        auto s = weak.lock();
        return !s || s->done;
      }});
      return true;
    }
    probing_ = false;
    // Reached only after the probe has reported, so online is final here. The call may change the
    // app's state as well as give the wait.
    const float wait = state_->online ? service_.TestedOnline() : service_.TestedOffline();
    setCurrent(engine::WaitSeconds{wait, /*realtime=*/true});
    return true;
  }

 private:
  ReachabilityService& service_;
  std::shared_ptr<ProbeState> state_;
  bool probing_ = false;
};

}  // namespace

// --- ReachabilityService ---------------------------------------------------------------------

std::optional<std::string> ReachabilityService::OverriddenHost() { return HostOverride(); }

// Takes effect with the next probe, since Host is read each time one starts. An empty optional
// goes back to the configured host.
void ReachabilityService::OverrideHost(std::optional<std::string> host) { HostOverride() = std::move(host); }

ReachabilityService::ReachabilityService(Contexts& contexts, engine::Routines& routines, const engine::FrameTime& time)
    : contexts_(contexts), routines_(routines), time_(time) {
  // None differs from both Online and Offline, so the first settled result counts as a change and
  // is published. The tests also need the component to exist.
  contexts_.app().SetReachability(Reachability::None);
}

ReachabilityService::~ReachabilityService() {
  if (loopId_ != 0) routines_.stop(loopId_);
}

// The override wins over the configuration; with neither, the host is an empty string.
std::string ReachabilityService::Host() const {
  if (HostOverride()) return *HostOverride();
  if (!contexts_.config().hasAppConfig()) return {};
  const auto& host = contexts_.config().app()->ReachabilityHost();
  return host.value_or(std::string());
}

void ReachabilityService::StartCheckingReachability() {
  // A second call while the loop runs does nothing, so two loops cannot count failures side by
  // side. A loop that has ended can be started again.
  if (loopId_ != 0 && routines_.running(loopId_)) return;
  consecutiveOffline_ = 0;
  loopId_ = routines_.start(std::make_shared<ProbeLoop>(*this));
}

// The probe receives copies of the host and the ignored codes and no reference to the service, so
// it can finish after the service has gone. The routines and the clock must outlive it.
void ReachabilityService::IsOnline(std::function<void(bool online)> result) {
  routines_.start(std::make_shared<ProbeRoutine>(Host(), ignoreErrorCodes_, routines_, time_, std::move(result)));
}

// The pointer alone does not prove that this is still the same popup, so its creation index must
// equal the one noted when it was opened.
bool ReachabilityService::PopupOpen() const {
  return popup_ != nullptr && popup_->isEnabled() && popup_->creationIndex() == popupCreationIndex_ &&
         !popup_->isDestroyed();
}

// Counts failures in a row and goes offline when the count reaches OfflineAfterFailures; fewer
// leave the state untouched. Further failures while offline only return the interval, so the popup
// is not opened twice.
float ReachabilityService::TestedOffline() {
  ++consecutiveOffline_;
  AppContext& app = contexts_.app();
  if (consecutiveOffline_ >= OfflineAfterFailures && app.reachability().Value != Reachability::Offline) {
    Log().Info("Offline");
    app.ReplaceReachability(Reachability::Offline);
    GameStateContext& gameState = contexts_.gameState();
    // Must be read before the pause is set, or it would always be false and the game would stay
    // paused after reconnecting. If the game was paused already, this is false and TestedOnline
    // leaves that pause alone.
    pausedWhileOffline_ = !gameState.isPause();
    gameState.isPause(true);
    popup_ = ViewGameContextExtension::CreateModalPopup(contexts_.game(), PopupAsset, /*isPooled=*/false);
    // -1 marks that there is no popup to compare with.
    popupCreationIndex_ = popup_ ? popup_->creationIndex() : -1;
  }
  return contexts_.config().hasAppConfig() ? contexts_.config().app()->ReachabilityOfflineInterval() : 0.0f;
}

// A single success is enough to go online and to restart the failure count. Later successes change
// nothing more until the state has left Online.
float ReachabilityService::TestedOnline() {
  consecutiveOffline_ = 0;
  AppContext& app = contexts_.app();
  if (app.reachability().Value != Reachability::Online) {
    Log().Info("Online");
    app.ReplaceReachability(Reachability::Online);
    // Closes the popup only while it is still the one this service opened.
    if (PopupOpen()) popup_->isDestroyed(true);
    // Forgotten even when the popup had already been closed by other means, so no old pointer is
    // kept.
    popup_ = nullptr;
    popupCreationIndex_ = -1;
    // The pause the offline state set is lifted; a pause that was there before stays.
    if (pausedWhileOffline_) contexts_.gameState().isPause(false);
    pausedWhileOffline_ = false;
  }
  return contexts_.config().hasAppConfig() ? contexts_.config().app()->ReachabilityOnlineInterval() : 0.0f;
}

// --- ReachabilitySystem ----------------------------------------------------------------------

ReachabilitySystem::ReachabilitySystem(Contexts& contexts, engine::Routines& routines, const engine::FrameTime& time)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::AllServicesInitialized().Added())),
      contexts_(contexts),
      routines_(routines),
      time_(time) {}

void ReachabilitySystem::Initialize() {
  ReachabilityService::Instance = std::make_shared<ReachabilityService>(contexts_, routines_, time_);
}

void ReachabilitySystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The configuration is required even with a host override, because UseReachability is read from
  // it below.
  if (!ReachabilityService::Instance || !contexts_.config().hasAppConfig()) return;
  // A host given on the command line asks for the probe loop whatever the configuration says.
  if (contexts_.config().app()->UseReachability() || HostOverride())
    ReachabilityService::Instance->StartCheckingReachability();
}

// Dropping the last reference runs the service's destructor, which stops the loop.
void ReachabilitySystem::TearDown() { ReachabilityService::Instance.reset(); }

// --- NetworkStatusSystem ---------------------------------------------------------------------

NetworkReachability DesktopNetworkReachability() {
  ifaddrs* list = nullptr;
  // On failure there is no list to free, and the network counts as not reachable.
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  NetworkReachability result = NetworkReachability::NotReachable;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    const unsigned flags = entry->ifa_flags;
    // One interface that is up, running, not loopback and has an address is enough, whether wired
    // or wireless. This tells of a link only, not of access to a host.
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && entry->ifa_addr != nullptr) {
      result = NetworkReachability::ReachableViaLocalAreaNetwork;
      break;
    }
  }
  // The break above leads here too, so the list is released on both paths.
  freeifaddrs(list);
  return result;
}

NetworkStatusSystem::NetworkStatusSystem(AppContext& app, const engine::FrameTime& time, NetworkReader reader)
    : app_(app), time_(time), reader_(std::move(reader)) {}

void NetworkStatusSystem::Execute() {
  const double now = time_.realtimeSinceStartup();
  // lastRead_ is empty at first, so the first call reads at once; later calls return until
  // ReadIntervalSeconds have passed in real time.
  if (lastRead_ && now - *lastRead_ < ReadIntervalSeconds) return;
  lastRead_ = now;
  if (!reader_) return;
  const NetworkReachability status = reader_();
  // Replaced only on a difference, so systems that react to NetworkStatus are not woken by each
  // poll. The first reading is always published.
  if (!app_.hasNetworkStatus() || app_.networkStatus().Value != status) app_.ReplaceNetworkStatus(status);
}

// --- ReachabilityFeature ---------------------------------------------------------------------

ReachabilityFeature::ReachabilityFeature(const AppSystemsEnvironment& environment, NetworkReader reader,
                                         std::shared_ptr<ecs::ISystem> trackNetworkStatus)
    : Feature("ReachabilityFeature") {
  engine::Engine& engine = environment.engine;
  Add(std::make_shared<ReachabilitySystem>(environment.contexts, engine.routines(), engine.time()));
  Add(std::make_shared<NetworkStatusSystem>(environment.contexts.app(), engine.time(), std::move(reader)));
  // The tracking system is optional, and null adds nothing.
  if (trackNetworkStatus) Add(std::move(trackNetworkStatus));
}

void SetReachabilityRows(AppSystemsRows& rows) {
  rows.Set(AppRow::ReachabilityFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // Only the environment is passed, so the reader and the tracking system take their declared
    // defaults.
    return std::make_shared<ReachabilityFeature>(env);
  });
}

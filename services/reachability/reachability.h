#pragma once
// Connectivity, watched two ways:
//  - ReachabilityService probes the app configuration's ReachabilityHost with GET requests
//    for the whole run. Three failed probes in a row make the app Offline: the game is paused
//    and the modal popup "ReachabilityPopup" opens. The next successful probe makes it Online
//    again, closes the popup and lifts the pause the offline state set. A 429 answer counts
//    as a success (the host is there, only busy). A probe that has no answer after
//    ProbeTimeoutSeconds counts as a failure and is dropped, so a stalled server cannot stop
//    the loop.
//  - NetworkStatusSystem mirrors the device's own network reading into App NetworkStatus,
//    replacing it only when it changes.
//
// Main thread only: the probe loop is a timed routine stepped once per frame.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class Contexts;
class GameEntity;
namespace engine {
class FrameTime;
class Routines;
}  // namespace engine

class ReachabilityService {
 public:
  static inline std::shared_ptr<ReachabilityService> Instance;

  // Seconds a probe may wait for its answer before it counts as failed.
  static constexpr double ProbeTimeoutSeconds = 10.0;
  // Failed probes in a row that make the app offline.
  static constexpr int OfflineAfterFailures = 3;
  static constexpr const char* PopupAsset = "ReachabilityPopup";

  // A host for this run in place of the app configuration's (the command line's
  // --reachability-host), which also turns the probe loop on; none: the configuration's.
  static void OverrideHost(std::optional<std::string> host);
  static std::optional<std::string> OverriddenHost();

  // Sets App Reachability to None; a second service on the same contexts fails, as setting
  // a unique component twice does.
  ReachabilityService(Contexts& contexts, engine::Routines& routines, const engine::FrameTime& time);
  ~ReachabilityService();  // stops the probe loop
  ReachabilityService(const ReachabilityService&) = delete;
  ReachabilityService& operator=(const ReachabilityService&) = delete;

  // Resets the failure count and starts the endless probe loop (once; a second call is
  // ignored while the loop runs).
  void StartCheckingReachability();
  // One probe of the current host: result(false) on a counted failure or a time-out, else
  // result(true), exactly once, in a later frame. Changes no state.
  void IsOnline(std::function<void(bool online)> result);
  // The two state steps of the loop; each returns the seconds to wait before the next probe.
  float TestedOffline();
  float TestedOnline();

  int consecutiveOffline() const { return consecutiveOffline_; }
  bool running() const { return loopId_ != 0; }

 private:
  std::string Host() const;
  bool PopupOpen() const;

  Contexts& contexts_;
  engine::Routines& routines_;
  const engine::FrameTime& time_;
  std::set<long> ignoreErrorCodes_{429};
  int consecutiveOffline_ = 0;
  GameEntity* popup_ = nullptr;
  int popupCreationIndex_ = -1;
  bool pausedWhileOffline_ = false;
  std::uint64_t loopId_ = 0;
};

// Initialize creates ReachabilityService::Instance; when AllServicesInitialized is added it
// starts the probe loop if the app configuration's UseReachability is on. TearDown drops the
// service.
class ReachabilitySystem final : public ecs::ReactiveSystem<AppEntity>,
                                 public ecs::IInitializeSystem,
                                 public ecs::ITearDownSystem {
 public:
  ReachabilitySystem(Contexts& contexts, engine::Routines& routines, const engine::FrameTime& time);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->areAllServicesInitialized(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;
  void TearDown() override;

 private:
  Contexts& contexts_;
  engine::Routines& routines_;
  const engine::FrameTime& time_;
};

// What the device says about its network link.
using NetworkReader = std::function<NetworkReachability()>;

// This desktop's reading: reachable through a local area network while any interface other
// than loopback is up and running, else not reachable.
NetworkReachability DesktopNetworkReachability();

// Every frame: replaces App NetworkStatus with the reader's value when it is absent or
// differs. The reader is asked at most once per ReadIntervalSeconds of real time (a reading
// costs a system call), and in the first frame.
class NetworkStatusSystem final : public ecs::IExecuteSystem {
 public:
  static constexpr double ReadIntervalSeconds = 1.0;
  NetworkStatusSystem(AppContext& app, const engine::FrameTime& time, NetworkReader reader);
  void Execute() override;

 private:
  AppContext& app_;
  const engine::FrameTime& time_;
  NetworkReader reader_;
  std::optional<double> lastRead_;
};

// "ReachabilityFeature": ReachabilitySystem, NetworkStatusSystem, then the tracking of the
// network status when one is given.
class ReachabilityFeature final : public Feature {
 public:
  ReachabilityFeature(const AppSystemsEnvironment& environment, NetworkReader reader = DesktopNetworkReachability,
                      std::shared_ptr<ecs::ISystem> trackNetworkStatus = nullptr);
};

// Sets the row "ReachabilityFeature".
void SetReachabilityRows(AppSystemsRows& rows);

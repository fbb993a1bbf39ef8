#pragma once
// Reports the start-up gates as they open: AllScenesPreloaded, AllPreServicesInitialized,
// InitializeServices, AllServicesInitialized, AppInitialized and GameReady. A gate that is
// already open when the log starts is reported at once. Each gate is reported once.
#include <array>
#include <functional>
#include <string_view>

#include "platform/ecs/event.h"

class AppContext;

class StartupGateLog {
 public:
  using Report = std::function<void(std::string_view gate)>;

  static constexpr std::array<std::string_view, 6> Gates = {
      "AllScenesPreloaded", "AllPreServicesInitialized", "InitializeServices",
      "AllServicesInitialized", "AppInitialized", "GameReady"};

  // Without a report, each opening is an info line of the logger "StartupGateLog".
  explicit StartupGateLog(AppContext& app, Report report = {});
  ~StartupGateLog();
  StartupGateLog(const StartupGateLog&) = delete;
  StartupGateLog& operator=(const StartupGateLog&) = delete;

 private:
  void Open(std::size_t gate);

  AppContext& app_;
  Report report_;
  std::array<bool, Gates.size()> open_{};
  std::array<ecs::SubscriptionId, Gates.size()> subscriptions_{};
};

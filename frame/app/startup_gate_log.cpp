/*
 * Turns entity additions in the App context into one report per start-up gate. The constructor
 * subscribes to a group for each gate, and a flag per gate drops repeats.
 */
#include "frame/app/startup_gate_log.h"

#include "entity/app/generated/App.h"
#include "platform/ecs/logging.h"

namespace {

// The cases follow the order of Gates, so an index names the same gate in both; reorder them
// together.
const ecs::Matcher& GateMatcher(std::size_t gate) {
  switch (gate) {
    case 0:
      return AppMatcher::AllScenesPreloaded();
    case 1:
      return AppMatcher::AllPreServicesInitialized();
    case 2:
      return AppMatcher::InitializeServices();
    case 3:
      return AppMatcher::AllServicesInitialized();
    case 4:
      return AppMatcher::AppInitialized();
    default:
      return AppMatcher::GameReady();
  }
}

}  // namespace

StartupGateLog::StartupGateLog(AppContext& app, Report report) : app_(app), report_(std::move(report)) {
  if (!report_) {
    report_ = [](std::string_view gate) { ecs::GetLogger("StartupGateLog").Infof("Start-up gate open: {}", gate); };
  }
  for (std::size_t i = 0; i < Gates.size(); ++i) {
    auto& group = app_.GetGroup(GateMatcher(i));
    subscriptions_[i] = group.OnEntityAdded.Add([this, i](auto&, AppEntity*, int, ecs::IComponent*) { Open(i); });
    // Checked after subscribing, because the group raises no addition for an entity it already
    // holds.
    if (group.count() > 0) Open(i);
  }
}

StartupGateLog::~StartupGateLog() {
  // The handlers capture this, so they must not outlive the log.
  for (std::size_t i = 0; i < Gates.size(); ++i) app_.GetGroup(GateMatcher(i)).OnEntityAdded.Remove(subscriptions_[i]);
}

void StartupGateLog::Open(std::size_t gate) {
  if (open_[gate]) return;
  open_[gate] = true;
  report_(Gates[gate]);
}

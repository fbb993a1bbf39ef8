/*
 * Turns "nobody is holding this stage any more" into start-up flags on the App context. Each hold
 * is an entity that carries the holder's pointer; a reactive gate system wakes when such a
 * component is removed and sets its flag through a member pointer once the group is empty. A
 * further system joins the services flag and the scenes flag into AppInitialized, and the log
 * listens for the same flags being added. Holds have to exist before the gate system's Initialize,
 * because an empty group opens the gate at once and nothing here closes it again.
 */
#include "frame/core/startup_gates.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "platform/ecs/logging.h"

namespace StartupGate {

// Creates a new entity on each call without looking for an earlier one, so a holder should hold a
// stage once and release it once.
void HoldPreInitialization(AppContext& app, const void* holder) {
  app.CreateEntity()->AddPendingPreInitialization(holder);
}

void HoldInitialization(AppContext& app, const void* holder) { app.CreateEntity()->AddPendingInitialization(holder); }

void ReleasePreInitialization(AppContext& app, const void* holder) {
  if (AppEntity* entity = ContextsExtensions::GetEntityWithPendingPreInitialization(app, holder)) entity->Destroy();
}

void ReleaseInitialization(AppContext& app, const void* holder) {
  if (AppEntity* entity = ContextsExtensions::GetEntityWithPendingInitialization(app, holder)) entity->Destroy();
}

}  // namespace StartupGate

// --- StartupGateSystem ---------------------------------------------------------------------

StartupGateSystem::StartupGateSystem(Contexts& contexts, const ecs::Matcher& holders,
                                     bool (AppEntity::*isHolder)() const, void (AppContext::*setFlag)(bool))
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(holders.Removed())),
      app_(contexts.app()),
      holders_(contexts.app().GetGroup(holders)),
      isHolder_(isHolder),
      setFlag_(setFlag) {}

// Covers a stage that nobody holds: with no removal to collect, the reactive part would never run
// and the flag would stay unset.
void StartupGateSystem::Initialize() { Check(); }

// Drops an entity that has gained the component again since its removal was collected.
bool StartupGateSystem::Filter(AppEntity* entity) { return !(entity->*isHolder_)(); }

void StartupGateSystem::ExecuteEntities(std::vector<AppEntity*>&) { Check(); }

void StartupGateSystem::Check() {
  // Counts the holders left now, not the removals collected. With two holders, the first release
  // leaves a count of 1 and changes nothing; the second brings it to 0 and sets the flag.
  if (holders_.count() == 0) (app_.*setFlag_)(true);
}

// --- AllPreServicesInitializedSystem -------------------------------------------------------

AllPreServicesInitializedSystem::AllPreServicesInitializedSystem(Contexts& contexts)
    : StartupGateSystem(contexts, AppMatcher::PendingPreInitialization(), &AppEntity::hasPendingPreInitialization,
                        &AppContext::areAllPreServicesInitialized) {}

// --- AllServicesInitializedSystem ----------------------------------------------------------

AllServicesInitializedSystem::AllServicesInitializedSystem(Contexts& contexts)
    : StartupGateSystem(contexts, AppMatcher::PendingInitialization(), &AppEntity::hasPendingInitialization,
                        &AppContext::areAllServicesInitialized) {}

// --- AppInitializedSystem ------------------------------------------------------------------

AppInitializedSystem::AppInitializedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(
          {AppMatcher::AllServicesInitialized().Added(), AppMatcher::AllScenesPreloaded().Added()})),
      app_(contexts.app()) {}

bool AppInitializedSystem::Filter(AppEntity*) {
  return app_.areAllServicesInitialized() && app_.areAllScenesPreloaded();
}

void AppInitializedSystem::ExecuteEntities(std::vector<AppEntity*>&) { app_.isAppInitialized(true); }

namespace {

// The numbering must follow the order of StartupGateLog::Gates, since the same index picks the
// reported name; the default serves index 5, GameReady.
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
    if (group.count() > 0) Open(i);
  }
}

StartupGateLog::~StartupGateLog() {
  // The handlers capture this, so they must not outlive the log.
  for (std::size_t i = 0; i < Gates.size(); ++i) app_.GetGroup(GateMatcher(i)).OnEntityAdded.Remove(subscriptions_[i]);
}

void StartupGateLog::Open(std::size_t gate) {
  // A flag that is removed and set again raises the event again; only its first opening is
  // reported.
  if (open_[gate]) return;
  open_[gate] = true;
  report_(Gates[gate]);
}

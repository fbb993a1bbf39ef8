/*
 * Keeps start-up waiting until the registered holders have let go. Each hold is an entity carrying
 * a pending component, and releasing it destroys that entity, which wakes the matching reactive
 * system through its Removed collector. That system sets its flag once the group of pending
 * entities is empty. The services flag and the preloaded-scenes flag together then raise
 * AppInitialized. Holds must be in place before the matching Initialize runs, or the gate opens at
 * once.
 */
#include "frame/app/startup_gates.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

namespace StartupGate {

void HoldPreInitialization(AppContext& app, const void* holder) {
  app.CreateEntity()->AddPendingPreInitialization(holder);
}

void HoldInitialization(AppContext& app, const void* holder) { app.CreateEntity()->AddPendingInitialization(holder); }

void ReleasePreInitialization(AppContext& app, const void* holder) {
  // Releasing a holder that has no hold does nothing.
  if (AppEntity* entity = ContextsExtensions::GetEntityWithPendingPreInitialization(app, holder)) entity->Destroy();
}

void ReleaseInitialization(AppContext& app, const void* holder) {
  if (AppEntity* entity = ContextsExtensions::GetEntityWithPendingInitialization(app, holder)) entity->Destroy();
}

}  // namespace StartupGate

// --- AllPreServicesInitializedSystem -------------------------------------------------------

AllPreServicesInitializedSystem::AllPreServicesInitializedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::PendingPreInitialization().Removed())),
      app_(contexts.app()),
      holders_(contexts.app().GetGroup(AppMatcher::PendingPreInitialization())) {}

// With no holder at all no removal would ever wake this system, so the empty case is settled here.
void AllPreServicesInitializedSystem::Initialize() { Check(); }

bool AllPreServicesInitializedSystem::Filter(AppEntity* entity) { return !entity->hasPendingPreInitialization(); }

void AllPreServicesInitializedSystem::ExecuteEntities(std::vector<AppEntity*>&) { Check(); }

void AllPreServicesInitializedSystem::Check() {
  // Counts what is still pending rather than what was removed: with three holds, releasing two
  // leaves a count of 1 and the flag untouched.
  if (holders_.count() == 0) app_.areAllPreServicesInitialized(true);
}

// --- AllServicesInitializedSystem ----------------------------------------------------------

AllServicesInitializedSystem::AllServicesInitializedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::PendingInitialization().Removed())),
      app_(contexts.app()),
      holders_(contexts.app().GetGroup(AppMatcher::PendingInitialization())) {}

void AllServicesInitializedSystem::Initialize() { Check(); }

bool AllServicesInitializedSystem::Filter(AppEntity* entity) { return !entity->hasPendingInitialization(); }

void AllServicesInitializedSystem::ExecuteEntities(std::vector<AppEntity*>&) { Check(); }

void AllServicesInitializedSystem::Check() {
  if (holders_.count() == 0) app_.areAllServicesInitialized(true);
}

// --- AppInitializedSystem ------------------------------------------------------------------

AppInitializedSystem::AppInitializedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(
          {AppMatcher::AllServicesInitialized().Added(), AppMatcher::AllScenesPreloaded().Added()})),
      app_(contexts.app()) {}

bool AppInitializedSystem::Filter(AppEntity*) {
  // Either flag can arrive last. The first one wakes the system but is filtered out here; the
  // second finds both set and passes.
  return app_.areAllServicesInitialized() && app_.areAllScenesPreloaded();
}

void AppInitializedSystem::ExecuteEntities(std::vector<AppEntity*>&) { app_.isAppInitialized(true); }

#pragma once
// Start-up gates. Systems that must finish before a start-up stage may end hold it: each
// creates its own App entity with PendingPreInitialization or PendingInitialization whose
// value is the holder itself, and destroys it when done. The gate systems turn "no holder
// left" into the flags AllPreServicesInitialized and AllServicesInitialized; AppInitialized
// follows once AllServicesInitialized and AllScenesPreloaded are both set. Flags are only
// ever set during a run, and no gate has a time-out.
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/event.h"
#include "platform/ecs/systems.h"

#include <array>
#include <functional>
#include <string_view>

namespace StartupGate {

// Registers holder for the pre-service stage (before any SDK starts) or the service stage.
void HoldPreInitialization(AppContext& app, const void* holder);
void HoldInitialization(AppContext& app, const void* holder);
// Destroys the holder's entity; a holder that holds nothing (already released) is ignored.
void ReleasePreInitialization(AppContext& app, const void* holder);
void ReleaseInitialization(AppContext& app, const void* holder);

}  // namespace StartupGate

// Sets a stage's flag once no holder of that stage is left: checked in Initialize and
// whenever a holder went away.
class StartupGateSystem : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 protected:
  StartupGateSystem(Contexts& contexts, const ecs::Matcher& holders, bool (AppEntity::*isHolder)() const,
                    void (AppContext::*setFlag)(bool));

 private:
  void Check();
  AppContext& app_;
  ecs::Group<AppEntity>& holders_;
  bool (AppEntity::*isHolder_)() const;
  void (AppContext::*setFlag_)(bool);
};

// Sets AllPreServicesInitialized once no PendingPreInitialization is left.
class AllPreServicesInitializedSystem final : public StartupGateSystem {
 public:
  explicit AllPreServicesInitializedSystem(Contexts& contexts);
  explicit AllPreServicesInitializedSystem(const AppSystemsEnvironment& environment)
      : AllPreServicesInitializedSystem(environment.contexts) {}
};

// Sets AllServicesInitialized once no PendingInitialization is left.
class AllServicesInitializedSystem final : public StartupGateSystem {
 public:
  explicit AllServicesInitializedSystem(Contexts& contexts);
  explicit AllServicesInitializedSystem(const AppSystemsEnvironment& environment)
      : AllServicesInitializedSystem(environment.contexts) {}
};

// Sets AppInitialized when AllServicesInitialized or AllScenesPreloaded was added and both
// are set. AllScenesPreloaded is set before any collector exists, so in practice this
// follows the addition of AllServicesInitialized, in the same frame.
class AppInitializedSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit AppInitializedSystem(Contexts& contexts);
  explicit AppInitializedSystem(const AppSystemsEnvironment& environment) : AppInitializedSystem(environment.contexts) {}

  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Reports the start-up gates as they open: AllScenesPreloaded, AllPreServicesInitialized,
// InitializeServices, AllServicesInitialized, AppInitialized and GameReady. A gate that is
// already open when the log starts is reported at once. Each gate is reported once.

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

#pragma once
// Row 9: sets the engine's target frame rate from the app configuration.
#include "frame/app/app_systems_rows.h"

#include "platform/ecs/systems.h"

class ConfigContext;

class TargetFrameRateSystem final : public ecs::IInitializeSystem {
 public:
  TargetFrameRateSystem(Contexts& contexts, engine::Engine& engine);
  explicit TargetFrameRateSystem(const AppSystemsEnvironment& environment)
      : TargetFrameRateSystem(environment.contexts, environment.engine) {}

  // Without an app configuration (none loaded) the engine keeps its rate, and the log says so.
  void Initialize() override;

 private:
  ConfigContext& config_;
  engine::Engine& engine_;
};

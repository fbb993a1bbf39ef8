#pragma once
// Row 1 of the main list: creates TimeService over the engine's clocks.
#include "entity/app/feature.h"
#include "frame/app/app_systems_rows.h"
#include "frame/app/time_service.h"

#include "platform/ecs/systems.h"

// Now and UtcNow from the engine's clock; DeltaTime and TimeScale from its frame time.
class EngineTimeProvider final : public ITimeProvider {
 public:
  explicit EngineTimeProvider(engine::Engine& engine) : engine_(engine) {}
  DateTime Now() override;
  DateTime UtcNow() override;
  float DeltaTime() override;
  float TimeScale() override;
  void TimeScale(float value) override;

 private:
  engine::Engine& engine_;
};

// Initialize sets TimeService::Instance to a new service over an EngineTimeProvider.
class TimeSystem final : public ecs::IInitializeSystem {
 public:
  explicit TimeSystem(engine::Engine& engine) : engine_(engine) {}
  void Initialize() override;

 private:
  engine::Engine& engine_;
};

class TimeFeature final : public Feature {
 public:
  explicit TimeFeature(engine::Engine& engine);
  explicit TimeFeature(const AppSystemsEnvironment& environment) : TimeFeature(environment.engine) {}
};

#pragma once
// Row 7: seeds the random streams. A generator seeded from the system's millisecond tick
// count gives, in this order, the seed of the engine's global generator, of
// RandomService::App and of RandomService::View. RandomService::Game is the hosted game's.
#include "frame/app/app_systems_rows.h"

#include "platform/ecs/systems.h"

class InitRandomSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitRandomSystem(engine::Engine& engine) : engine_(engine) {}
  explicit InitRandomSystem(const AppSystemsEnvironment& environment) : InitRandomSystem(environment.engine) {}
  void Initialize() override;

 private:
  engine::Engine& engine_;
};

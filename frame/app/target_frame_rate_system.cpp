/*
 * Copies the configured frame rate to the engine once, at initialization, so later configuration
 * changes are not picked up here.
 */
#include "frame/app/target_frame_rate_system.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

TargetFrameRateSystem::TargetFrameRateSystem(Contexts& contexts, engine::Engine& engine)
    : config_(contexts.config()), engine_(engine) {}

void TargetFrameRateSystem::Initialize() {
  // An entry can exist and still hold a null value, so both are checked before the configuration
  // is dereferenced below.
  if (!config_.hasAppConfig() || !config_.appConfig().value) {
    ecs::GetLogger("TargetFrameRateSystem")
        .Debugf("No app configuration; the target frame rate stays {}", engine_.targetFrameRate());
    return;
  }
  engine_.setTargetFrameRate(config_.app()->TargetFrameRate());
}

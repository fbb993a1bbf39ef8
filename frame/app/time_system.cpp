/*
 * Connects TimeService to the engine: the provider reads the engine afresh on every call and
 * caches nothing. TimeService::Instance is set only when TimeSystem initializes, so code that uses
 * it must run later.
 */
#include "frame/app/time_system.h"

#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

DateTime EngineTimeProvider::Now() { return engine_.clock().localNow(); }
DateTime EngineTimeProvider::UtcNow() { return engine_.clock().utcNow(); }
float EngineTimeProvider::DeltaTime() { return engine_.time().deltaTime(); }
float EngineTimeProvider::TimeScale() { return engine_.time().timeScale(); }
void EngineTimeProvider::TimeScale(float value) {
  // A refused value is only logged, so callers that need certainty must read the scale back.
  if (!engine_.time().setTimeScale(value))
    ecs::GetLogger("EngineTimeProvider").Warnf("Time scale {} refused; it stays {}", value, engine_.time().timeScale());
}

void TimeSystem::Initialize() {
  TimeService::Instance = std::make_shared<TimeService>(std::make_shared<EngineTimeProvider>(engine_));
}

TimeFeature::TimeFeature(engine::Engine& engine) : Feature("TimeFeature") { Add(std::make_shared<TimeSystem>(engine)); }

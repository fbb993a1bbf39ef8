/*
 * Serves time through a replaceable provider and formats spans in at most two units. TimeSystem
 * installs the shared service over the engine's clock and frame time, so code that uses
 * TimeService::Instance has to run after its Initialize, or after something else has set the
 * instance.
 */
#include "frame/core/time_service.h"

#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

TimeService::TimeService(std::shared_ptr<ITimeProvider> timeProvider) : timeProvider_(std::move(timeProvider)) {
  if (!timeProvider_) throw std::invalid_argument("TimeService needs a time provider");
}

std::string TimeService::GetReadableTimeSpan(DateTime startDate, DateTime endDate) const {
  using namespace std::chrono;
  // Whole units truncate towards zero; the rules below only reach a unit once it is >= 1.
  const auto span = endDate - startDate;
  // Each value is the whole span in that unit, not a remainder. A span of 90061 s gives 1 day, 25
  // hours and 1501 minutes; the modulo below turns the hours into 1, so it reads "1d 1h".
  const int64_t days = duration_cast<duration<int64_t, std::ratio<86400>>>(span).count();
  const int64_t hours = duration_cast<std::chrono::hours>(span).count();
  const int64_t minutes = duration_cast<std::chrono::minutes>(span).count();
  const int64_t seconds = duration_cast<std::chrono::seconds>(span).count();
  if (days >= 1) return fmt::format("{}{} {}{}", days, D, hours % 24, H);
  if (hours >= 1) return fmt::format("{}{} {}{}", hours, H, minutes % 60, M);
  if (minutes >= 1) return fmt::format("{}{} {}{}", minutes, M, seconds % 60, S);
  // A span of -5 s fails every test above and arrives here as -5, which the lower bound turns into
  // 0.
  return fmt::format("{}{}", std::max<int64_t>(seconds % 60, 0), S);
}

DateTime EngineTimeProvider::Now() { return engine_.clock().localNow(); }
DateTime EngineTimeProvider::UtcNow() { return engine_.clock().utcNow(); }
float EngineTimeProvider::DeltaTime() { return engine_.time().deltaTime(); }
float EngineTimeProvider::TimeScale() { return engine_.time().timeScale(); }
void EngineTimeProvider::TimeScale(float value) {
  if (!engine_.time().setTimeScale(value))
    ecs::GetLogger("EngineTimeProvider").Warnf("Time scale {} refused; it stays {}", value, engine_.time().timeScale());
}

void TimeSystem::Initialize() {
  TimeService::Instance = std::make_shared<TimeService>(std::make_shared<EngineTimeProvider>(engine_));
}

TimeFeature::TimeFeature(engine::Engine& engine) : Feature("TimeFeature") { Add(std::make_shared<TimeSystem>(engine)); }

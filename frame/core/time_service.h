#pragma once
// The app's one view of time: UTC and local now, the frame delta, the engine's time scale,
// and short readable durations. Code asks TimeService instead of the system clock so that
// tests can drive time through a provider of their own.
#include "entity/app/feature.h"
#include "frame/core/app_systems_rows.h"
#include "frame/core/date_time.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string>

class ITimeProvider {
 public:
  virtual ~ITimeProvider() = default;
  virtual DateTime Now() = 0;     // local date and time
  virtual DateTime UtcNow() = 0;  // UTC date and time
  virtual float DeltaTime() = 0;  // seconds of the last frame, scaled
  virtual float TimeScale() = 0;
  virtual void TimeScale(float value) = 0;
};

class TimeService {
 public:
  // The service of the run, set by the time system at start-up; tests may set or reset it.
  static inline std::shared_ptr<TimeService> Instance;

  // Unit suffixes of readable spans; the texts of the current language set them ("TimeSpan.*").
  std::string D = "d";
  std::string H = "h";
  std::string M = "m";
  std::string S = "s";

  explicit TimeService(std::shared_ptr<ITimeProvider> timeProvider);

  DateTime Now() { return timeProvider_->Now(); }
  DateTime UtcNow() { return timeProvider_->UtcNow(); }
  float DeltaTime() { return timeProvider_->DeltaTime(); }
  float TimeScale() { return timeProvider_->TimeScale(); }
  void TimeScale(float value) { timeProvider_->TimeScale(value); }

  // endDate - startDate as "2d 5h", "5h 30m", "30m 12s" or "12s" (a negative span reads "0s").
  std::string GetReadableTimeSpan(DateTime startDate, DateTime endDate) const;

 private:
  std::shared_ptr<ITimeProvider> timeProvider_;
};

// Row 1 of the main list: creates TimeService over the engine's clocks.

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

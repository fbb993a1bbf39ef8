#pragma once
// The app's one view of time: UTC and local now, the frame delta, the engine's time scale,
// and short readable durations. Code asks TimeService instead of the system clock so that
// tests can drive time through a provider of their own.
#include "frame/app/date_time.h"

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

  // Unit suffixes of readable spans.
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

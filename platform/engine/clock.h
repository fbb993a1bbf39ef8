#pragma once
// Clocks. Everything time-based asks an injected Clock, so tests drive time by hand with a
// ManualClock and never sleep.
#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

using SystemTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock started; never goes backwards.
  virtual double realtime() const = 0;
  // The system's tick count in milliseconds (seeds, coarse timing): time since boot for the
  // system clock, time since its start for a manual one.
  virtual std::int64_t tickCountMs() const = 0;
  virtual SystemTime utcNow() const = 0;
  // Offset of local time from UTC at this moment.
  virtual std::chrono::seconds utcOffset() const = 0;
  // The local wall-clock time, expressed as a time point shifted by the UTC offset.
  SystemTime localNow() const { return utcNow() + utcOffset(); }
};

// Steady clock for elapsed time, the system clock and the time zone for dates.
class SystemClock final : public Clock {
 public:
  SystemClock();
  double realtime() const override;
  std::int64_t tickCountMs() const override;
  SystemTime utcNow() const override;
  std::chrono::seconds utcOffset() const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  // Starts at realtime 0 and the given UTC date (default 2025-01-01 00:00:00 UTC).
  explicit ManualClock(SystemTime utcStart = defaultStart());

  void advance(double seconds);  // negative values are ignored: time never runs back
  void setUtcNow(SystemTime utc) { utc_ = utc; }
  void setUtcOffset(std::chrono::seconds offset) { offset_ = offset; }

  double realtime() const override { return realtime_; }
  std::int64_t tickCountMs() const override;
  SystemTime utcNow() const override { return utc_; }
  std::chrono::seconds utcOffset() const override { return offset_; }

  static SystemTime defaultStart();

 private:
  double realtime_ = 0.0;
  SystemTime utc_;
  std::chrono::seconds offset_{0};
};

}  // namespace engine

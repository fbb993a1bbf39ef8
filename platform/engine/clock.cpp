/*
 * Reads elapsed time, ticks and dates from the system, or from values moved by hand.
 */
#include "platform/engine/clock.h"

#include <cmath>
#include <ctime>

namespace engine {

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

double SystemClock::realtime() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::int64_t SystemClock::tickCountMs() const {
  // The system's tick count: time since boot, so that launches a moment apart differ.
  timespec now{};
  // Where boot time is not available, the monotonic clock is read instead.
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

SystemTime SystemClock::utcNow() const { return std::chrono::system_clock::now(); }

std::chrono::seconds SystemClock::utcOffset() const {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // A local time that cannot be worked out counts as UTC.
  if (!localtime_r(&t, &local)) return std::chrono::seconds(0);
  return std::chrono::seconds(local.tm_gmtoff);
}

ManualClock::ManualClock(SystemTime utcStart) : utc_(utcStart) {}

SystemTime ManualClock::defaultStart() {
  // 2025-01-01T00:00:00Z
  return SystemTime(std::chrono::seconds(1735689600));
}

void ManualClock::advance(double seconds) {
  // Written as a negated test so that NaN is ignored along with zero and negative values.
  if (!(seconds > 0.0)) return;
  realtime_ += seconds;
  utc_ += std::chrono::duration_cast<SystemTime::duration>(std::chrono::duration<double>(seconds));
}

std::int64_t ManualClock::tickCountMs() const {
  // The small addend makes up for rounding in the sum: 15.9999999999 ms gives 16, not 15.
  return static_cast<std::int64_t>(std::floor(realtime_ * 1000.0 + 1e-6));
}

}  // namespace engine

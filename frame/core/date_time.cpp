/*
 * Converts between system-clock time points and stored tick counts by moving the origin between
 * 1970 and the year 1.
 */
#include "frame/core/date_time.h"

#include <limits>

namespace DateTimeTicks {

int64_t ToTicks(DateTime time) {
  // Rounds down, not toward zero, so times before 1970 stay in order: 50 ns before it gives -1
  // tick, not 0.
  return UnixEpochTicks + std::chrono::floor<Ticks>(time.time_since_epoch()).count();
}

DateTime FromTicks(int64_t ticks) {
  using Rep = DateTime::duration::rep;
  constexpr int64_t perTick = DateTime::duration::period::den / TicksPerSecond;  // 100 for nanoseconds
  static_assert(DateTime::duration::period::num == 1 && perTick >= 1);
  constexpr int64_t maxTicks = std::numeric_limits<Rep>::max() / perTick;
  constexpr int64_t minTicks = std::numeric_limits<Rep>::min() / perTick;
  // Ticks since 1970, without overflowing at the ends of the int64 range.
  int64_t sinceEpoch;
  // The offset is positive, so the subtraction can only overflow downwards; the minimum then leads
  // to the lower clamp.
  if (__builtin_sub_overflow(ticks, UnixEpochTicks, &sinceEpoch)) sinceEpoch = std::numeric_limits<int64_t>::min();
  if (sinceEpoch > maxTicks) return DateTime::max();
  if (sinceEpoch < minTicks) return DateTime::min();
  return DateTime(DateTime::duration(sinceEpoch * perTick));
}

}  // namespace DateTimeTicks

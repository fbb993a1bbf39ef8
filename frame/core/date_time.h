#pragma once
// Dates and times are system-clock time points (UTC unless a name says local). Stored points
// in time are tick counts: 100-nanosecond intervals since 00:00 on 1 January of the year 1
// (proleptic Gregorian calendar), as a signed 64-bit integer in decimal text.
#include <chrono>
#include <cstdint>

using DateTime = std::chrono::system_clock::time_point;

namespace DateTimeTicks {

// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;
inline constexpr int64_t TicksPerSecond = 10'000'000;

using Ticks = std::chrono::duration<int64_t, std::ratio<1, TicksPerSecond>>;

int64_t ToTicks(DateTime time);
// A tick count as a time point. Counts outside what a time point holds (about the years
// 1678 to 2261) are clamped to its limits rather than overflowing.
DateTime FromTicks(int64_t ticks);

}  // namespace DateTimeTicks

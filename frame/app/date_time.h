#pragma once
// Points in time and durations as 100-nanosecond ticks.
//
// A DateTime counts ticks since 00:00 on 1 January of the year 1 (proleptic Gregorian
// calendar) and carries no time zone; stored points in time are the decimal text of that
// count. A TimeSpan is a signed tick count.
#include <chrono>
#include <cstdint>

struct TimeSpan {
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

  int64_t Ticks = 0;

  static constexpr TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * TicksPerSecond)}; }

  // Whole components, truncated towards zero (negative for a negative span).
  constexpr int64_t Days() const { return Ticks / TicksPerDay; }
  constexpr int64_t Hours() const { return (Ticks / TicksPerHour) % 24; }
  constexpr int64_t Minutes() const { return (Ticks / TicksPerMinute) % 60; }
  constexpr int64_t Seconds() const { return (Ticks / TicksPerSecond) % 60; }

  constexpr double TotalDays() const { return static_cast<double>(Ticks) / TicksPerDay; }
  constexpr double TotalHours() const { return static_cast<double>(Ticks) / TicksPerHour; }
  constexpr double TotalMinutes() const { return static_cast<double>(Ticks) / TicksPerMinute; }
  constexpr double TotalSeconds() const { return static_cast<double>(Ticks) / TicksPerSecond; }

  friend constexpr bool operator==(TimeSpan, TimeSpan) = default;
  friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;
  friend constexpr TimeSpan operator+(TimeSpan a, TimeSpan b) { return {a.Ticks + b.Ticks}; }
};

struct DateTime {
  // Ticks from 0001-01-01 to 1970-01-01.
  static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

  int64_t Ticks = 0;

  static constexpr DateTime FromUnixMilliseconds(int64_t ms) {
    return {UnixEpochTicks + ms * TimeSpan::TicksPerMillisecond};
  }
  template <class Clock, class Duration>
  static constexpr DateTime FromTimePoint(std::chrono::time_point<Clock, Duration> tp) {
    using Tick = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    return {UnixEpochTicks + std::chrono::duration_cast<Tick>(tp.time_since_epoch()).count()};
  }

  friend constexpr bool operator==(DateTime, DateTime) = default;
  friend constexpr auto operator<=>(DateTime, DateTime) = default;
  friend constexpr TimeSpan operator-(DateTime a, DateTime b) { return {a.Ticks - b.Ticks}; }
  friend constexpr DateTime operator+(DateTime a, TimeSpan b) { return {a.Ticks + b.Ticks}; }
};

/*
 * Tests the time service against a provider whose values the test sets by hand, so no result
 * depends on the real clock. The service formats the difference between two moments as readable
 * text and passes clock, delta and time-scale calls on to the provider. The date-time type beneath
 * it is checked separately for its tick arithmetic.
 */
#include "frame/app/time_service.h"

#include <gtest/gtest.h>

namespace {

class FixedTimeProvider : public ITimeProvider {
 public:
  DateTime now{}, utc{};
  float delta = 0.f, scale = 1.f;
  DateTime Now() override { return now; }
  DateTime UtcNow() override { return utc; }
  float DeltaTime() override { return delta; }
  float TimeScale() override { return scale; }
  void TimeScale(float value) override { scale = value; }
};

constexpr int64_t kSecond = TimeSpan::TicksPerSecond;
constexpr int64_t kMinute = TimeSpan::TicksPerMinute;
constexpr int64_t kHour = TimeSpan::TicksPerHour;
constexpr int64_t kDay = TimeSpan::TicksPerDay;

struct SpanCase {
  int64_t ticks;
  const char* text;
};

TEST(TimeServiceTest, ReadableTimeSpans) {
  // The two largest units are shown and the rest is cut off, never rounded: one tick short of a
  // day gives "23h 59m". Negative spans clamp to "0s".
  const SpanCase cases[] = {
      {2 * kDay + 5 * kHour, "2d 5h"},
      {kDay, "1d 0h"},
      {kDay - 1, "23h 59m"},
      {45 * kDay + 23 * kHour + 59 * kMinute, "45d 23h"},
      {5 * kHour + 30 * kMinute + 59 * kSecond, "5h 30m"},
      {kHour, "1h 0m"},
      {59 * kMinute + 59 * kSecond, "59m 59s"},
      {30 * kMinute + 12 * kSecond + kSecond / 2, "30m 12s"},
      {kMinute, "1m 0s"},
      {12 * kSecond, "12s"},
      {kSecond / 2, "0s"},
      {0, "0s"},
      {-kSecond / 2, "0s"},
      {-30 * kSecond, "0s"},
      {-3 * kDay, "0s"},
  };
  TimeService service(std::make_shared<FixedTimeProvider>());
  const DateTime start{637'000'000'000'000'000};
  for (const auto& c : cases)
    EXPECT_EQ(service.GetReadableTimeSpan(start, start + TimeSpan{c.ticks}), c.text) << c.ticks << " ticks";
}

TEST(TimeServiceTest, UnitSuffixesCanBeChanged) {
  TimeService service(std::make_shared<FixedTimeProvider>());
  // The suffix brings its own leading space, since the service puts nothing between number and
  // unit.
  service.D = " Tage";
  service.H = " Std.";
  const DateTime start{1'000'000'000};
  EXPECT_EQ(service.GetReadableTimeSpan(start, start + TimeSpan{3 * kDay + 4 * kHour}), "3 Tage 4 Std.");
}

TEST(TimeServiceTest, ForwardsToTheProvider) {
  auto provider = std::make_shared<FixedTimeProvider>();
  provider->utc = DateTime::FromUnixMilliseconds(1'700'000'000'000);
  // Local time is two hours ahead of UTC, so forwarding to the wrong clock would show.
  provider->now = provider->utc + TimeSpan{2 * kHour};
  provider->delta = 0.016f;
  TimeService service(provider);
  EXPECT_EQ(service.UtcNow(), provider->utc);
  EXPECT_EQ(service.Now(), provider->now);
  EXPECT_FLOAT_EQ(service.DeltaTime(), 0.016f);
  service.TimeScale(0.5f);
  EXPECT_FLOAT_EQ(provider->scale, 0.5f);
  EXPECT_FLOAT_EQ(service.TimeScale(), 0.5f);
}

TEST(DateTimeTest, UnixEpochInTicks) {
  // 1970-01-01 is 719162 days after 0001-01-01.
  EXPECT_EQ(DateTime::FromUnixMilliseconds(0).Ticks, 719162 * kDay);
  // One millisecond is 10,000 ticks, so 1500 ms make 15,000,000.
  EXPECT_EQ(DateTime::FromUnixMilliseconds(1500).Ticks - DateTime::FromUnixMilliseconds(0).Ticks, 15'000'000);
}

}  // namespace

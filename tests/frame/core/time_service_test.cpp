/*
 * Checks the readable time spans, the forwarding to a time provider and the conversion between
 * time points and ticks. TimeService gets its time from a provider passed to its constructor, here
 * one whose values are plain fields, so the real clock plays no part. The span tests use just the
 * difference between two time points, while the tick tests call static functions and need no
 * service.
 */
#include "frame/core/time_service.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Values change only when a test or the TimeScale setter writes them.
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

struct SpanCase {
  std::chrono::nanoseconds span;
  const char* text;
};

// A span shows its two largest units, cut off and not rounded: one nanosecond short of a day is
// "23h 59m". Under a minute the seconds stand alone, and a negative span reads "0s".
TEST(TimeServiceTest, ReadableTimeSpans) {
  const SpanCase cases[] = {
      {days(2) + hours(5), "2d 5h"},
      {days(1), "1d 0h"},
      {days(1) - 1ns, "23h 59m"},
      {days(45) + hours(23) + minutes(59), "45d 23h"},
      {hours(5) + minutes(30) + seconds(59), "5h 30m"},
      {hours(1), "1h 0m"},
      {minutes(59) + seconds(59), "59m 59s"},
      {minutes(30) + seconds(12) + 500ms, "30m 12s"},
      {minutes(1), "1m 0s"},
      {seconds(12), "12s"},
      {500ms, "0s"},
      {0s, "0s"},
      {-500ms, "0s"},
      {-seconds(30), "0s"},
      {-days(3), "0s"},
  };
  TimeService service(std::make_shared<FixedTimeProvider>());
  const DateTime start = DateTime(std::chrono::sys_days(std::chrono::year(2025) / 3 / 30));
  for (const auto& c : cases)
    EXPECT_EQ(service.GetReadableTimeSpan(start, start + c.span), c.text) << c.span.count() << " ns";
}

TEST(TimeServiceTest, UnitSuffixesCanBeChanged) {
  TimeService service(std::make_shared<FixedTimeProvider>());
  // The suffix follows the number directly, so the blank in "3 Tage" belongs to the suffix.
  service.D = " Tage";
  service.H = " Std.";
  const DateTime start{};
  EXPECT_EQ(service.GetReadableTimeSpan(start, start + days(3) + hours(4)), "3 Tage 4 Std.");
}

TEST(TimeServiceTest, ForwardsToTheProvider) {
  auto provider = std::make_shared<FixedTimeProvider>();
  provider->utc = DateTime(1'700'000'000s);
  // Two hours apart from the UTC value, so mixing up the two calls would show.
  provider->now = provider->utc + hours(2);
  provider->delta = 0.016f;
  TimeService service(provider);
  EXPECT_EQ(service.UtcNow(), provider->utc);
  EXPECT_EQ(service.Now(), provider->now);
  EXPECT_FLOAT_EQ(service.DeltaTime(), 0.016f);
  service.TimeScale(0.5f);
  EXPECT_FLOAT_EQ(provider->scale, 0.5f);
  EXPECT_FLOAT_EQ(service.TimeScale(), 0.5f);
  EXPECT_THROW(TimeService(nullptr), std::invalid_argument);
}

TEST(DateTimeTicksTest, RoundTripAndLimits) {
  // 1970-01-01 is 719162 days after 0001-01-01.
  EXPECT_EQ(DateTimeTicks::ToTicks(DateTime{}), 719162LL * 86400 * 10'000'000);
  // A tick is 100 ns: 1234567 ns hold 12345 whole ticks, which come back as 1234500 ns.
  const DateTime t = DateTime(1'700'000'000s) + 1234567ns;  // below a tick is cut off
  EXPECT_EQ(DateTimeTicks::FromTicks(DateTimeTicks::ToTicks(t)), DateTime(1'700'000'000s) + 1234500ns);
  // 621'355'968'000'000'000 ticks up to 1970 plus 17'000'000'000'000'000 for the 1.7 billion
  // seconds.
  EXPECT_EQ(DateTimeTicks::ToTicks(DateTime(1'700'000'000s)), 638'355'968'000'000'000);
  // Year 1 (tick 0) and the end of the tick range do not fit a time point: clamped.
  EXPECT_EQ(DateTimeTicks::FromTicks(0), DateTime::min());
  EXPECT_EQ(DateTimeTicks::FromTicks(INT64_MIN), DateTime::min());
  EXPECT_EQ(DateTimeTicks::FromTicks(INT64_MAX), DateTime::max());
}

}  // namespace

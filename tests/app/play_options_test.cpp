// The options that drive a run without a person: each bad value is refused with a message
// naming its option; good values arrive as the run uses them.
#include "app/play_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using ::testing::HasSubstr;

// Checks the text-to-value step that stands before a run: option texts go into a PlayOptionsText,
// CheckPlayOptions turns them into a PlayOptionsResult, and the tests read its error or its
// options. An empty error means accepted, so the refusal cases look for the option's name in it.
// The later tests call ParseIsoTime and CheckUrlOption directly with tables of good and bad texts,
// and start a ShiftedClock from a fixed time.
struct BadCase {
  // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
  // underscores, as GoogleTest demands.
  std::string name;
  PlayOptionsText text;
  std::string option;  // the option the message names
};

// Takes a plain function pointer, so the lambdas in the table can't capture anything.
PlayOptionsText With(void (*set)(PlayOptionsText&)) {
  // Starts from the defaults, which pass the check, so a refusal comes from what the case sets.
  PlayOptionsText t;
  set(t);
  return t;
}

class BadPlayOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadPlayOptions, AreRefusedNamingTheOption) {
  const PlayOptionsResult result = CheckPlayOptions(GetParam().text);
  // An accepted value fails here too, as its empty error contains no option name.
  EXPECT_THAT(result.error, HasSubstr(GetParam().option));
}

// 2147483648 is one more than a signed 32-bit integer holds. LevelsZero also sets bot, because
// levels without the bot is refused for that reason alone, with a message naming --bot.
INSTANTIATE_TEST_SUITE_P(
    Values, BadPlayOptions,
    ::testing::Values(
        BadCase{"SeedText", With([](PlayOptionsText& text) { text.seed = "abc"; }), "--seed"},
        BadCase{"SeedTooLarge", With([](PlayOptionsText& text) { text.seed = "2147483648"; }), "--seed"},
        BadCase{"SeedHex", With([](PlayOptionsText& text) { text.seed = "0x10"; }), "--seed"},
        BadCase{"DtZero", With([](PlayOptionsText& text) { text.fixedDt = "0"; }), "--fixed-dt"},
        BadCase{"DtNegative", With([](PlayOptionsText& text) { text.fixedDt = "-0.1"; }), "--fixed-dt"},
        BadCase{"DtTooLong", With([](PlayOptionsText& text) { text.fixedDt = "2"; }), "--fixed-dt"},
        BadCase{"DtNotANumber", With([](PlayOptionsText& text) { text.fixedDt = "nan"; }), "--fixed-dt"},
        BadCase{"DtExponent", With([](PlayOptionsText& text) { text.fixedDt = "1e-2"; }), "--fixed-dt"},
        BadCase{"StartTimeText", With([](PlayOptionsText& text) { text.startTime = "yesterday"; }), "--start-time"},
        BadCase{"InputMissing", With([](PlayOptionsText& text) { text.input = "/nonexistent/script"; }), "--input"},
        BadCase{"InputDirectory", With([](PlayOptionsText& text) { text.input = "/"; }), "--input"},
        BadCase{"LevelsZero", With([](PlayOptionsText& text) { text.levels = "0", text.bot = true; }), "--levels"},
        BadCase{"LevelsWithoutBot", With([](PlayOptionsText& text) { text.levels = "3"; }), "--bot"},
        BadCase{"LanguageUnknown", With([](PlayOptionsText& text) { text.language = "Klingon"; }), "--language"},
        BadCase{"CountryLong", With([](PlayOptionsText& text) { text.country = "DEU"; }), "--country"},
        BadCase{"CountryDigits", With([](PlayOptionsText& text) { text.country = "1A"; }), "--country"}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(PlayOptions, GoodValuesArriveAsTheRunUsesThem) {
  PlayOptionsText text;
  text.seed = "-17";
  text.fixedDt = "0.02";
  text.startTime = "2026-12-18T09:30:00Z";
  text.levels = "4";
  text.bot = true;
  text.language = "german";
  text.country = "de";
  text.offline = true;
  const PlayOptionsResult result = CheckPlayOptions(text);
  // Stops the test on a refusal, since the values below mean something only after an accepted
  // check.
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.options.seed, -17);
  EXPECT_DOUBLE_EQ(result.options.fixedDt, 0.02);
  // Must be an assertion that ends the test: the next check dereferences startTime.
  ASSERT_TRUE(result.options.startTime);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(result.options.startTime->time_since_epoch()).count(),
            1797586200);
  EXPECT_EQ(result.options.levels, 4);
  // Language and country were given in lower case; the check hands on the spelling used from here
  // on.
  EXPECT_EQ(result.options.language, "German");
  EXPECT_EQ(result.options.country, "DE");
  EXPECT_TRUE(result.options.offline);

  const PlayOptionsResult none = CheckPlayOptions({});
  EXPECT_EQ(none.error, "");
  EXPECT_FALSE(none.options.seed);
  // 0.0 and -1 stand for "not given". They can't be mistaken for a user's choice, because
  // --fixed-dt 0 and --levels -1 are refused.
  EXPECT_EQ(none.options.fixedDt, 0.0);
  EXPECT_EQ(none.options.levels, -1);
}

struct TimeCase {
  std::string text;
  long long seconds;       // since 1970; -1: refused
  long long microseconds;  // the fraction
};

TEST(ParseIsoTime, ReadsUtcTimesZonesAndFractionsAndRefusesTheRest) {
  // Offsets are subtracted to reach UTC: 04:00 at -05:30 is 09:30Z. The range is judged after
  // that, so 00:30 at +01:00 falls before 1970, and 2261-12-31T23:59:59-00:01 lands in 2262 and is
  // refused.
  const TimeCase cases[] = {
      {"1970-01-01T00:00:00Z", 0, 0},
      {"2026-12-18T09:30:00Z", 1797586200, 0},
      {"2026-12-18 09:30:00", 1797586200, 0},
      {"2026-12-18T10:30:00+01:00", 1797586200, 0},
      {"2026-12-18T04:00:00-05:30", 1797586200, 0},
      {"2026-12-18T09:30:00.25Z", 1797586200, 250000},
      {"2026-12-18", 1797552000, 0},
      {"2024-02-29T00:00:00Z", 1709164800, 0},
      {"2025-02-29T00:00:00Z", -1, 0},
      {"2026-13-01T00:00:00Z", -1, 0},
      {"2026-12-18T24:00:00Z", -1, 0},
      {"2026-12-18T09:30Z", -1, 0},
      {"2026-12-18T09:30:00+0100", -1, 0},
      {"2026-12-18T09:30:00Zjunk", -1, 0},
      {"2026-12-18T09:30:00.Z", -1, 0},
      {"1969-12-31T23:59:59Z", -1, 0},
      {"1970-01-01T00:30:00+01:00", -1, 0},
      // The clock counts 64-bit nanoseconds; the last start it takes leaves the run room.
      {"2261-12-31T23:59:59Z", 9214646399, 0},
      {"2261-12-31T23:59:59-00:01", -1, 0},
      {"2262-04-11T23:47:17Z", -1, 0},
      {"9999-12-31T23:59:59Z", -1, 0},
      {"", -1, 0},
  };
  for (const TimeCase& c : cases) {
    // Fresh for each case, so an earlier refusal's message can't satisfy the check that a reason
    // was given.
    std::string why;
    const auto parsed = ParseIsoTime(c.text, &why);
    if (c.seconds < 0) {
      EXPECT_FALSE(parsed) << c.text;
      EXPECT_FALSE(why.empty()) << c.text;
      // A refused text has no time to read below.
      continue;
    }
    ASSERT_TRUE(parsed) << c.text << ": " << why;
    const auto since = parsed->time_since_epoch();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(since).count(), c.seconds) << c.text;
    // The remainder drops the whole seconds: 1797586200250000 leaves 250000 for the .25 case.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(since).count() % 1000000, c.microseconds) << c.text;
  }
}

TEST(CheckUrlOption, TakesHttpUrlsWithAHostOnly) {
  // An IPv6 address needs its brackets, which keep its own colons apart from the one before the
  // port.
  for (const char* good : {"http://127.0.0.1:8080", "https://example.org/path", "http://[::1]:9000/x", "http://[::1]",
                           "https://example.org?q=1"})
    EXPECT_EQ(CheckUrlOption("--region-host", good), "") << good;
  // The refused ports are empty, followed by a letter, or above 65535; ":80" has a port but no
  // host.
  for (const char* bad :
       {"ftp://example.org", "example.org", "http://", "http:///x", "http://a b", "http://a\nb", "http://[::1",
        "http://[]", "http://[::1]x", "http://host:", "http://host:80x", "http://host:99999", "http://:80"})
    EXPECT_THAT(CheckUrlOption("--region-host", bad), HasSubstr("--region-host")) << bad;
}

TEST(ShiftedClock, StartsAtTheGivenTimeAndRunsWithTheSystemClock) {
  const engine::SystemTime start(std::chrono::seconds(1797586200));
  ShiftedClock clock(start);
  // The time passed since construction, as the clock began at start.
  const auto offset = clock.utcNow() - start;
  EXPECT_GE(offset, engine::SystemTime::duration::zero());
  // Five seconds leave room for a slow machine between the two calls.
  EXPECT_LT(offset, std::chrono::seconds(5));
}

}  // namespace

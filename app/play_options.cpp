/*
 * Binds the play flags to raw text fields, then turns that text into typed options or a message
 * about the first bad value. CheckPlayOptions reads the fields the parser has written through
 * AddPlayOptions, so it has to run after parsing, and it takes an empty string as a flag that was
 * not given. Start times go through ParseIsoTime, which reduces date, time and zone offset to UTC
 * seconds plus microseconds. CheckUrlOption works on its own and reports success as an empty
 * string, and ShiftedClock holds the distance between a chosen start and the system clock.
 */
#include "app/play_options.h"

#include "frame/localization/language_util.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

namespace {

// Empty text counts as no number, which is how a lone "-" gets rejected in ParseInteger.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A decimal integer (optional leading '-') that fits `T`.
template <class T>
std::optional<T> ParseInteger(const std::string& text) {
  const std::string_view digits = !text.empty() && text[0] == '-' ? std::string_view(text).substr(1) : text;
  if (!AllDigits(digits)) return std::nullopt;
  T value{};
  // The sign is still in the range parsed here. Overflow comes back through ec, so "2147483648"
  // gives nullopt for a 32-bit T instead of wrapping.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds as digits with at most one decimal point ("0.016", "1", ".5").
std::optional<double> ParseSeconds(const std::string& text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  // Counting characters first keeps out forms that from_chars would accept, such as "1e-3", "-1",
  // "inf" and "nan".
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.')
      ++points;
    else if (c >= '0' && c <= '9')
      ++digits;
    else
      return std::nullopt;
  }
  // A lone "." has a point but no digit and fails here.
  if (points > 1 || digits == 0) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2 ? 1 : 0;
  // Rounds towards minus infinity for negative years, which keeps yoe within 0 to 399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February month 11; the unsigned wrap of -3 cancels out in the sum.
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so 4 * 146097 + 135080 -
  // 719468 = 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 2261-12-31T23:59:59Z.
constexpr std::int64_t kLatestStartSeconds = 9214646399;

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Gives -1 for a short or non-digit field, which digits alone can never produce, so callers catch
// it with their lower range checks. substr throws if `at` is past the end, so the text's length
// must be checked first.
int Field(std::string_view text, std::size_t at, std::size_t length) {
  const std::string_view part = text.substr(at, length);
  if (part.size() != length || !AllDigits(part)) return -1;
  int value = 0;
  for (char c : part) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

// The parser keeps references to the fields of `text`, so that object must outlive the parse.
// Numbers and times stay strings here so that CheckPlayOptions can word the errors itself.
void AddPlayOptions(CLI::App& cli, PlayOptionsText& text) {
  cli.add_option("--seed", text.seed,
                 "Seed every random stream of the run from this whole number (default: from the system's tick "
                 "count)")
      ->type_name("N");
  cli.add_option("--fixed-dt", text.fixedDt,
                 "Every frame advances the game, real and UTC clocks by this many seconds (0 < SECONDS <= 1; "
                 "local time is then UTC); headless runs then go as fast as they can")
      ->type_name("SECONDS");
  cli.add_option("--start-time", text.startTime,
                 "UTC time the run's clock starts at, ISO 8601, 1970 to 2261 (e.g. 2026-12-18T09:30:00Z; default: now)")
      ->type_name("ISO8601");
  cli.add_option("--input", text.input, "JSON lines of input events (taps, drags, keys, pause, screenshots, quit)")
      ->type_name("FILE");
  cli.add_flag("--bot", text.bot, "Play the levels with the auto-player; one line per finished level");
  cli.add_option("--levels", text.levels, "With --bot: quit after N finished levels")->type_name("N");
  cli.add_option("--language", text.language,
                 "The device's system language by name (English, German, ChineseSimplified, ...; any case; "
                 "default: the desktop's)")
      ->type_name("NAME");
  cli.add_option("--country", text.country,
                 "The device's two-letter country code, which the region lookup falls back to (default: the "
                 "desktop's)")
      ->type_name("CODE");
  cli.add_flag("--offline", text.offline, "No network: every web request fails at once");
}

PlayOptionsResult CheckPlayOptions(const PlayOptionsText& text) {
  PlayOptionsResult result;
  PlayOptions& out = result.options;
  // Returns a copy of the result as it stands, so options accepted before the failure are still
  // filled in; look at the error before using them.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  if (!text.seed.empty()) {
    out.seed = ParseInteger<std::int32_t>(text.seed);
    if (!out.seed) return fail("--seed takes a whole number from -2147483648 to 2147483647, not '" + text.seed + "'");
  }
  if (!text.fixedDt.empty()) {
    const std::optional<double> dt = ParseSeconds(text.fixedDt);
    // ParseSeconds lets "0" and "0.0" through, so zero is turned away here.
    if (!dt || !(*dt > 0.0) || *dt > 1.0)
      return fail("--fixed-dt takes seconds above 0 and at most 1 (e.g. 0.0166667), not '" + text.fixedDt + "'");
    out.fixedDt = *dt;
  }
  if (!text.startTime.empty()) {
    std::string why;
    out.startTime = ParseIsoTime(text.startTime, &why);
    if (!out.startTime) return fail("--start-time takes an ISO 8601 UTC time such as 2026-12-18T09:30:00Z: " + why);
  }
  if (!text.input.empty()) {
    std::error_code ec;
    // The error_code overload does not throw. A path that does not exist yields false and is
    // reported by the open below.
    if (std::filesystem::is_directory(text.input, ec))
      return fail("--input: '" + text.input + "' is a directory, not a script");
    std::ifstream probe(text.input);
    if (!probe) return fail("--input: cannot read the file '" + text.input + "'");
    // A device such as /dev/zero never ends its first line; a pipe (a shell's <(...)) is read.
    const std::filesystem::file_status status = std::filesystem::status(text.input, ec);
    // status follows symbolic links, so a link to a regular file passes. If the lookup fails, the
    // status matches neither kind and the path is refused.
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_fifo(status))
      return fail("--input: '" + text.input + "' is a device, not a script");
    out.input = std::filesystem::path(text.input);
  }
  out.bot = text.bot;
  if (!text.levels.empty()) {
    const std::optional<long> levels = ParseInteger<long>(text.levels);
    if (!levels || *levels < 1) return fail("--levels takes a whole number of at least 1, not '" + text.levels + "'");
    // Without --bot the count is an error rather than being silently ignored.
    if (!text.bot) return fail("--levels counts the bot's levels and needs --bot");
    out.levels = *levels;
  }
  if (!text.language.empty()) {
    // Stores the table's own spelling, not the user's, so "german" becomes "German". An empty
    // out.language after the loop means that no name matched.
    for (std::string_view name : LanguageUtil::Languages) {
      // Equal lengths keep the index below valid for both strings.
      if (name.size() != text.language.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(name[i])) ==
               std::tolower(static_cast<unsigned char>(text.language[i]));
      if (same) out.language = std::string(name);
    }
    if (out.language.empty())
      return fail("--language takes a language name such as English, German or ChineseSimplified, not '" +
                  text.language + "'");
  }
  if (!text.country.empty()) {
    const bool letters = text.country.size() == 2 && std::isalpha(static_cast<unsigned char>(text.country[0])) &&
                         std::isalpha(static_cast<unsigned char>(text.country[1]));
    if (!letters) return fail("--country takes a two-letter country code such as DE, not '" + text.country + "'");
    // Stored in upper case, so "de" becomes "DE".
    for (char c : text.country) out.country.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  out.offline = text.offline;
  return result;
}

// The date is required. A missing time means midnight and a missing zone means UTC. `error` may be
// null, and is written only on failure.
std::optional<engine::SystemTime> ParseIsoTime(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<engine::SystemTime> {
    if (error) *error = why;
    return std::nullopt;
  };
  const std::string_view s(text);
  // The length test comes first because the indexing and the Field calls below rely on ten
  // characters being there.
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return fail("'" + text + "' does not start with YYYY-MM-DD");
  const int year = Field(s, 0, 4), month = Field(s, 5, 2), day = Field(s, 8, 2);
  if (year < 1970 || month < 1 || month > 12 || day < 1) return fail("'" + text + "' is not a date from 1970 on");
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is already known to be 1 to 12, so the index stays inside the table.
  const int monthDays = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  if (day > monthDays) return fail("'" + text + "' names a day the month does not have");
  std::int64_t seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400;
  std::int64_t micros = 0;
  std::size_t at = 10;
  if (at < s.size()) {
    // Nine characters cover the separator and HH:MM:SS; testing that before the colons keeps those
    // reads in range.
    if ((s[at] != 'T' && s[at] != 't' && s[at] != ' ') || s.size() < at + 9 || s[at + 3] != ':' || s[at + 6] != ':')
      return fail("'" + text + "' has no time of day of the form THH:MM:SS after the date");
    const int hour = Field(s, at + 1, 2), minute = Field(s, at + 4, 2), second = Field(s, at + 7, 2);
    // Second 60 is refused, so a leap second cannot be given.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
      return fail("'" + text + "' has a time of day out of range");
    seconds += hour * 3600 + minute * 60 + second;
    at += 9;
    if (at < s.size() && s[at] == '.') {
      std::size_t digits = 0;
      // The first decimal is worth 100000 microseconds: ".25" gives 200000 + 50000 = 250000. After
      // six digits scale reaches 0, so digits seven to nine are accepted but dropped.
      std::int64_t scale = 100000;
      for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, ++digits) {
        if (scale > 0) micros += (s[at] - '0') * scale;
        scale /= 10;
      }
      if (digits == 0 || digits > 9) return fail("'" + text + "' has a malformed fraction of a second");
    }
    if (at < s.size()) {
      if ((s[at] == 'Z' || s[at] == 'z') && at + 1 == s.size()) {
        at = s.size();
      } else if ((s[at] == '+' || s[at] == '-') && s.size() == at + 6 && s[at + 3] == ':') {
        const int zh = Field(s, at + 1, 2), zm = Field(s, at + 4, 2);
        if (zh < 0 || zh > 23 || zm < 0 || zm > 59) return fail("'" + text + "' has a zone offset out of range");
        const std::int64_t offset = zh * 3600 + zm * 60;
        // For example, 10:00:00+01:00 loses 3600 seconds and becomes 09:00:00 UTC.
        seconds += s[at] == '+' ? -offset : offset;  // local time minus its offset is UTC
        at = s.size();
      } else {
        return fail("'" + text + "' ends in something other than Z or a zone offset such as +01:00");
      }
    }
  }
  // Needed although the year was checked: 1970-01-01T00:30:00+01:00 comes to 1800 - 3600 = -1800.
  if (seconds < 0) return fail("'" + text + "' lies before 1970-01-01T00:00:00Z");
  // The clocks count nanoseconds in 64 bits, which ends at 2262-04-11T23:47:16Z; the last
  // accepted start leaves the run, its local offset and what it schedules room to go on.
  if (seconds > kLatestStartSeconds)
    return fail("'" + text + "' lies after 2261-12-31T23:59:59Z, beyond the clock's range");
  return engine::SystemTime(std::chrono::duration_cast<engine::SystemTime::duration>(
      std::chrono::seconds(seconds) + std::chrono::microseconds(micros)));
}

std::string CheckUrlOption(const std::string& option, const std::string& value) {
  const bool schemeOk = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
  bool clean = true;
  // Refuses spaces, control characters and DEL. The unsigned type lets bytes from 0x80 up pass
  // instead of comparing as negative.
  for (unsigned char c : value) clean = clean && c > 0x20 && c != 0x7f;
  // The authority: a host name or [IPv6 address], then an optional :port of digits.
  bool hostOk = false;
  if (schemeOk && clean) {
    const std::size_t hostAt = value.find("://") + 3;
    const std::string authority = value.substr(hostAt, value.find_first_of("/?#", hostAt) - hostAt);
    std::size_t portAt = std::string::npos;
    // Brackets are handled apart because the colons inside an IPv6 address must not be taken for
    // the start of a port.
    if (!authority.empty() && authority[0] == '[') {
      const std::size_t close = authority.find(']');
      hostOk = close != std::string::npos && close > 1;
      if (hostOk && close + 1 < authority.size()) {
        hostOk = authority[close + 1] == ':';
        portAt = close + 2;
      }
    } else {
      const std::size_t colon = authority.find(':');
      hostOk = colon != 0 && !authority.empty() && authority.find_first_of("[]") == std::string::npos;
      if (colon != std::string::npos) portAt = colon + 1;
    }
    if (hostOk && portAt != std::string::npos) {
      // "host:" leaves portAt at the end of the authority, so the port is empty and is refused
      // below.
      const std::string port = authority.substr(std::min(portAt, authority.size()));
      // The length and digit tests run before stoi, which therefore can neither throw nor
      // overflow; 65536 passes them and fails the last comparison.
      hostOk = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
               std::stoi(port) <= 65535;
    }
  }
  if (hostOk) return {};
  return option + " takes an http:// or https:// URL with a host, not '" + value + "'";
}

// Reads the system clock once, at construction. shift_ is negative for a start in the past.
// system_ has to be declared before shift_ in the class, since members are initialised in
// declaration order.
ShiftedClock::ShiftedClock(engine::SystemTime start) : shift_(start - system_.utcNow()) {}

#pragma once
// The command-line options that drive a run without a person and stand in for the device:
//   --seed N               every random stream of the run follows from N
//   --fixed-dt SECONDS     every frame advances the scaled, the real and the UTC clock by this
//   --start-time ISO8601   the UTC time the run's clock starts at (default: now)
//   --input FILE           JSON lines of input events (input_script.h)
//   --bot, --levels N      the auto-player (bot.h), stopping after N finished levels
//   --language NAME        the device's system language (one of the 43 language names)
//   --country CODE         the device's country, the region lookup's last fallback
//   --offline              every web request fails at once, as with no network
// Checked after the parse; a bad value gives a message naming the option (the app prints it
// and exits with code 2).
#include "platform/engine/clock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct PlayOptionsText {
  std::string seed, fixedDt, startTime, input, levels, language, country;
  bool bot = false;
  bool offline = false;
};

void AddPlayOptions(CLI::App& cli, PlayOptionsText& text);

struct PlayOptions {
  std::optional<std::int32_t> seed;
  double fixedDt = 0.0;  // 0: frames follow the system clock
  std::optional<engine::SystemTime> startTime;
  std::optional<std::filesystem::path> input;
  bool bot = false;
  long levels = -1;      // finished levels after which the bot stops; -1: no limit
  std::string language;  // empty: the desktop's
  std::string country;   // empty: the desktop's
  bool offline = false;
};

struct PlayOptionsResult {
  PlayOptions options;
  std::string error;
};
PlayOptionsResult CheckPlayOptions(const PlayOptionsText& text);

// "2026-12-18T09:30:00Z", "2026-12-18T10:30:00.250+01:00", "2026-12-18 09:30:00" (no zone:
// UTC) or a date alone ("2026-12-18", midnight UTC); from 1970 to the end of 2261 (the clock
// holds times up to 2262-04-11). Nullopt for anything
// else, with the reason in `error` when given.
std::optional<engine::SystemTime> ParseIsoTime(const std::string& text, std::string* error = nullptr);

// Checks a URL option's value (--region-host, --reachability-host): an http:// or https://
// URL with a host and no control characters or blanks. Empty when good, else the message.
std::string CheckUrlOption(const std::string& option, const std::string& value);

// A clock that reads the system clock's time shifted so that it starts at `start` (the
// --start-time of a run that follows the system clock).
class ShiftedClock final : public engine::Clock {
 public:
  explicit ShiftedClock(engine::SystemTime start);
  double realtime() const override { return system_.realtime(); }
  std::int64_t tickCountMs() const override { return system_.tickCountMs(); }
  engine::SystemTime utcNow() const override { return system_.utcNow() + shift_; }
  std::chrono::seconds utcOffset() const override { return system_.utcOffset(); }

 private:
  engine::SystemClock system_;
  engine::SystemTime::duration shift_{};
};

// The small frame systems: logging into the engine log, time, random seeds.
#include "frame/core/frame_systems.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/app_config_asset.h"
#include "frame/core/logging_system.h"
#include "frame/core/time_service.h"
#include "frame/util/random_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/tween/log.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Checks that messages from the ecs loggers, the tween library and the IO sink arrive in the one
// engine log at the matching level, and that the time, random and frame rate systems act on the
// engine they are given. Log handlers, thresholds and the TimeService and RandomService instances
// are process-wide, so a test that changes them puts them back at its end. The systems are run by
// calling Initialize directly, and the results are compared with the engine or with values worked
// out separately.
TEST(LoggingSystemTest, FacadeMessagesReachTheEngineLogWithTheirSeverity) {
  struct Line {
    engine::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
  // Declared after lines, so it is destroyed first and never writes to a dead vector. The text is
  // copied, because a string_view does not own what it shows.
  const test_support::ScopedLogListener listener([&](engine::LogLevel level, std::string_view m) {
    lines.push_back({level, std::string(m)});
  });
  // The system is a temporary and gone after this statement, so the routing it sets up has to last
  // without it.
  LoggingSystem().Initialize();

  struct Case {
    ecs::LogLevel level;
    engine::LogLevel engineLevel;
  };
  // Six facade levels fall onto four engine levels: Trace joins Debug, and Fatal joins Error.
  const Case cases[] = {
      {ecs::LogLevel::Trace, engine::LogLevel::Debug}, {ecs::LogLevel::Debug, engine::LogLevel::Debug},
      {ecs::LogLevel::Info, engine::LogLevel::Info},   {ecs::LogLevel::Warn, engine::LogLevel::Warning},
      {ecs::LogLevel::Error, engine::LogLevel::Error}, {ecs::LogLevel::Fatal, engine::LogLevel::Error},
  };
  const ecs::Logger& logger = ecs::GetLogger("ResourcesAssetCache");
  for (const auto& c : cases) {
    lines.clear();
    logger.Log(c.level, "asset missing");
    // Exactly one line since the clear, so a message that took two routes would fail here.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, c.engineLevel);
    // One level tag per line: the engine log's. The facade's line names the logger only.
    EXPECT_EQ(lines[0].text, "ResourcesAssetCache: asset missing");
  }
  // Takes the routing out again, so later tests do not log through it.
  ecs::ResetLogAppender();
}

TEST(LoggingSystemTest, TweenAndIoReportsReachTheEngineLogOnceUntagged) {
  std::vector<std::pair<engine::LogLevel, std::string>> lines;
  const test_support::ScopedLogListener listener(
      [&](engine::LogLevel level, std::string_view m) { lines.emplace_back(level, std::string(m)); });
  LogRouting::Install();
  // The IO side is a function handed to its user, unlike the tween handler, which Install
  // registers itself.
  const engine::IoLogSink io = LogRouting::IoSink();
  struct Case {
    std::function<void()> report;
    engine::LogLevel level;
    std::string text;
  };
  // Tween messages gain the prefix "Tween: ", while IO messages pass unchanged. Neither text
  // carries a level tag.
  const Case cases[] = {
      {[] { tween::log(tween::LogLevel::Warning, "late target"); }, engine::LogLevel::Warning, "Tween: late target"},
      {[] { tween::log(tween::LogLevel::Error, "callback threw"); }, engine::LogLevel::Error, "Tween: callback threw"},
      {[&] { io(engine::IoLogLevel::Info, "settings opened"); }, engine::LogLevel::Info, "settings opened"},
      {[&] { io(engine::IoLogLevel::Warning, "slow host"); }, engine::LogLevel::Warning, "slow host"},
      {[&] { io(engine::IoLogLevel::Error, "disk full"); }, engine::LogLevel::Error, "disk full"},
  };
  for (const auto& c : cases) {
    lines.clear();
    c.report();
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_EQ(lines[0].first, c.level) << c.text;
    EXPECT_EQ(lines[0].second, c.text);
  }
  ecs::ResetLogAppender();
  tween::setLogHandler({});
}

TEST(LoggingSystemTest, ControlCharactersFromEveryPathStayOnTheirOwnLine) {
  // The process id keeps test runs at the same time from sharing a file, and the removal below
  // clears leftovers that would upset the line count.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("twinspot-log-lines-" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(file);
  ASSERT_TRUE(engine::Log::setFile(file));
  // Keeps the escape sequences in the test text away from the terminal.
  engine::Log::setStderr(false);
  LogRouting::Install();
  // One of the five paths logs at Debug; under "info" its line would be dropped and the count
  // would not match.
  ASSERT_TRUE(LogRouting::SetThreshold("debug"));
  // What a deep link's id or a path from the command line may hold.
  const std::string forged = "abc\n2026-12-19T00:00:00.000Z [Error] Forged\r\x1b[2J\x1b]0;t\x07\xc2\x9b";
  const engine::IoLogSink io = LogRouting::IoSink();
  const std::function<void()> paths[] = {
      [&] { engine::logError("Cannot read {}", forged); },
      [&] { ecs::GetLogger("DebugTracker").Debug("TrackDeepLink " + forged); },
      [&] { ecs::GetLogger("Links").Warn("Unknown link " + forged); },
      [&] { io(engine::IoLogLevel::Error, "Request failed: " + forged); },
      [&] { tween::log(tween::LogLevel::Error, "callback threw: " + forged); },
  };
  for (const auto& path : paths) path();
  // The file is detached before it is read back, and the global log settings are restored before
  // the first assertion that could end the test.
  engine::Log::setFile({});
  engine::Log::setStderr(true);
  LogRouting::SetThreshold("info");
  ecs::ResetLogAppender();
  tween::setLogHandler({});

  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  // getline splits at real newlines, so a line feed that got through would give more lines than
  // the five paths.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::filesystem::remove(file);
  ASSERT_EQ(lines.size(), std::size(paths));
  for (const std::string& line : lines) {
    // Each control byte appears as a backslash, x and two hex digits: the line feed becomes \x0a
    // and the escape byte \x1b. The last character, a control code of two UTF-8 bytes, becomes
    // \xc2\x9b, one escape per byte.
    EXPECT_NE(line.find("abc\\x0a2026-12-19T00:00:00.000Z [Error] Forged\\x0d\\x1b[2J\\x1b]0;t\\x07\\xc2\\x9b"),
              std::string::npos)
        << line;
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative,
    // hence below 0x20, and report ordinary UTF-8 text as control characters.
    for (const char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << line;
  }
}

TEST(LoggingSystemTest, ThresholdNamesSetBothLogs) {
  EXPECT_TRUE(LogRouting::SetThreshold("warn"));
  EXPECT_EQ(engine::Log::minLevel(), engine::LogLevel::Warning);
  EXPECT_EQ(ecs::GlobalLogLevel(), ecs::LogLevel::Warn);
  // The engine log has no level below Debug, so "trace" ends there.
  EXPECT_TRUE(LogRouting::SetThreshold("trace"));
  EXPECT_EQ(engine::Log::minLevel(), engine::LogLevel::Debug);
  // An unknown name returns false and leaves the level as it was, here Debug from the step before.
  EXPECT_FALSE(LogRouting::SetThreshold("loud"));
  EXPECT_EQ(engine::Log::minLevel(), engine::LogLevel::Debug);
  EXPECT_TRUE(LogRouting::SetThreshold("info"));
  EXPECT_EQ(engine::Log::minLevel(), engine::LogLevel::Info);
  EXPECT_EQ(ecs::GlobalLogLevel(), ecs::LogLevel::Info);
}

TEST(TimeSystemTest, TimeServiceReadsTheEngineClocks) {
  auto clock = std::make_shared<engine::ManualClock>();
  // Without an offset UtcNow and Now would agree, and a mix-up of the two would go unnoticed.
  clock->setUtcOffset(std::chrono::hours(2));
  engine::EngineOptions options;
  options.clock = clock;
  engine::Engine engine(options);
  TimeFeature feature(engine);
  feature.Initialize();
  ASSERT_TRUE(TimeService::Instance);
  EXPECT_EQ(TimeService::Instance->UtcNow(), clock->utcNow());
  EXPECT_EQ(TimeService::Instance->Now(), clock->utcNow() + std::chrono::hours(2));
  clock->advance(0.25);
  engine.frame();
  // Compared with the engine's own delta and not with 0.25, so the test holds whatever the engine
  // makes of the step.
  EXPECT_FLOAT_EQ(TimeService::Instance->DeltaTime(), engine.time().deltaTime());
  TimeService::Instance->TimeScale(0.5f);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.5f);
  TimeService::Instance->TimeScale(-1.f);  // refused by the engine
  // The refused value changes nothing: the scale is still 0.5.
  EXPECT_FLOAT_EQ(TimeService::Instance->TimeScale(), 0.5f);
  // Dropped while the engine it reads from still exists.
  TimeService::Instance.reset();
}

TEST(InitRandomSystemTest, SeedsTheStreamsFromOneTickSeededGenerator) {
  auto clock = std::make_shared<engine::ManualClock>();
  // Moves the tick count off its start, so the seed depends on the clock.
  clock->advance(12.345);
  engine::EngineOptions options;
  options.clock = clock;
  engine::Engine engine(options);
  InitRandomSystem(engine).Initialize();

  // The documented order: engine generator, App, View.
  SubtractiveRandom seeds(static_cast<int32_t>(clock->tickCountMs()));
  const int32_t engineSeed = seeds.Next();
  // Declarators are initialised from left to right, so app takes the second seed and view the
  // third. Swapping them would swap the two streams.
  RandomService app(seeds.Next()), view(seeds.Next());
  ASSERT_TRUE(RandomService::App && RandomService::View);
  // The draws alternate between both services, so a stream shared by mistake would drift from the
  // expected values.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(RandomService::App->Int(), app.Int());
    EXPECT_EQ(RandomService::View->Int(), view.Int());
  }
  engine::Random expected;
  expected.initState(engineSeed);
  EXPECT_EQ(engine.random().range(0, 1 << 30), expected.range(0, 1 << 30));
  RandomService::App.reset();
  RandomService::View.reset();
}

// A given seed replaces the tick count: two engines at different ticks draw the same
// streams, and the same ones as a tick-seeded run whose tick count equals the seed.
TEST(InitRandomSystemTest, AGivenSeedReplacesTheTickCount) {
  std::vector<std::vector<int32_t>> draws;
  // Two different tick counts: if the tick still had a part in seeding, the two sets of draws
  // would differ.
  for (double seconds : {1.0, 77.5}) {
    auto clock = std::make_shared<engine::ManualClock>();
    clock->advance(seconds);
    engine::EngineOptions options;
    options.clock = clock;
    engine::Engine engine(options);
    // The override is static and must be set before Initialize reads it. It is cleared right
    // after, so that later runs use the tick count again.
    InitRandomSystem::OverrideSeed(4242);
    InitRandomSystem(engine).Initialize();
    InitRandomSystem::OverrideSeed(std::nullopt);
    // A braced list is evaluated from left to right: index 0 is App, 1 is View and 2 is the engine
    // generator.
    draws.push_back({RandomService::App->Int(), RandomService::View->Int(), engine.random().range(0, 1 << 30)});
  }
  EXPECT_EQ(draws[0], draws[1]);
  SubtractiveRandom seeds(4242);
  engine::Random expected;
  // The engine's seed has to be drawn first, although its value is checked last. The next two
  // calls then yield the seeds of App and View.
  expected.initState(seeds.Next());
  EXPECT_EQ(draws[0][0], RandomService(seeds.Next()).Int());
  EXPECT_EQ(draws[0][1], RandomService(seeds.Next()).Int());
  EXPECT_EQ(draws[0][2], expected.range(0, 1 << 30));
  RandomService::App.reset();
  RandomService::View.reset();
}

TEST(TargetFrameRateSystemTest, AsksTheEngineForTheConfiguredRate) {
  engine::Engine engine;
  Contexts contexts;
  // Sets a known rate first, so that "unchanged" can be told apart from a default.
  engine.setTargetFrameRate(-1);
  TargetFrameRateSystem(contexts, engine).Initialize();  // no configuration yet: unchanged
  EXPECT_EQ(engine.targetFrameRate(), -1);

  auto config = std::make_shared<AppConfigAsset>(nlohmann::json{{"targetFrameRate", 30}}.get<AppConfigAsset>());
  contexts.config().SetAppConfig(config);
  // Runs Initialize again now that the contexts hold a configuration, and the rate goes from -1 to
  // 30.
  TargetFrameRateSystem(contexts, engine).Initialize();
  EXPECT_EQ(engine.targetFrameRate(), 30);
}

}  // namespace

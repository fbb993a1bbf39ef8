#pragma once
// The one log core of a run. Every message ends in the engine log, which writes each line
// once with its one level tag: the entity framework's named loggers ("Logger: message"),
// the settings store's and web client's I/O sink, and the tween library's reports all come
// through here. The level mappings and the threshold names live here and nowhere else.
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/logging.h"
#include "platform/ecs/systems.h"
#include "platform/engine/io_log.h"
#include "platform/engine/log.h"
#include "platform/tween/log.h"

#include <optional>
#include <string_view>

namespace LogRouting {

// The engine log level each source's level is written at.
engine::LogLevel EngineLevel(ecs::LogLevel level);
engine::LogLevel EngineLevel(engine::IoLogLevel level);
engine::LogLevel EngineLevel(tween::LogLevel level);

// The least severity written, by name: "trace", "debug", "info", "warn" or "error". Sets the
// engine log's threshold and the facade's; false (and nothing changes) for another name.
bool SetThreshold(std::string_view name);

// The I/O sink of the settings store and the web client: into the engine log.
engine::IoLogSink IoSink();

// Routes the facade and the tween library into the engine log (idempotent).
void Install();

}  // namespace LogRouting

// Row 5: installs the routing (the app also does so before the list exists, so that nothing
// logged during start-up bypasses the log file).
class LoggingSystem final : public ecs::IInitializeSystem {
 public:
  LoggingSystem() = default;
  explicit LoggingSystem(const AppSystemsEnvironment&) {}

  void Initialize() override { LogRouting::Install(); }

  static void Install() { LogRouting::Install(); }
  static engine::LogLevel EngineLevel(ecs::LogLevel level) { return LogRouting::EngineLevel(level); }
};

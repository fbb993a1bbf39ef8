#pragma once
// Routes the entity framework's named loggers into the engine log: one appender that
// writes "[LEVEL] Logger: message" in the facade's default format. The engine log keeps the
// message's severity, so its level filter applies to facade messages too.
#include "frame/core/app_systems_rows.h"

#include "platform/ecs/logging.h"
#include "platform/ecs/systems.h"
#include "platform/engine/log.h"

class LoggingSystem final : public ecs::IInitializeSystem {
 public:
  LoggingSystem() = default;
  explicit LoggingSystem(const AppSystemsEnvironment&) {}

  // Registers the appender (Install).
  void Initialize() override { Install(); }

  // Sets the one appender of the facade to write into the engine log. The app also calls it
  // before the list exists, so that nothing logged during start-up bypasses the log file.
  static void Install();

  // The engine log level a facade level is written at.
  static engine::LogLevel EngineLevel(ecs::LogLevel level);
};

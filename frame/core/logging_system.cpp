/*
 * Maps the facade's severities onto engine levels: a Fatal message is written as Error, while its
 * text is still formatted from the original level.
 */
#include "frame/core/logging_system.h"

engine::LogLevel LoggingSystem::EngineLevel(ecs::LogLevel level) {
  switch (level) {
    case ecs::LogLevel::Error:
    case ecs::LogLevel::Fatal:
      return engine::LogLevel::Error;
    case ecs::LogLevel::Warn:
      return engine::LogLevel::Warning;
    case ecs::LogLevel::Info:
      return engine::LogLevel::Info;
    // Levels not listed above are written as Debug.
    default:
      return engine::LogLevel::Debug;
  }
}

void LoggingSystem::Install() {
  ecs::SetLogAppender([](const ecs::Logger& logger, ecs::LogLevel level, const std::string& message) {
    engine::Log::write(EngineLevel(level), ecs::FormatLogMessage(logger, level, message));
  });
}

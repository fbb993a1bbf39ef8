#include "frame/core/logging_system.h"

#include <string>

namespace LogRouting {

engine::LogLevel EngineLevel(ecs::LogLevel level) {
  switch (level) {
    case ecs::LogLevel::Error:
    case ecs::LogLevel::Fatal:
      return engine::LogLevel::Error;
    case ecs::LogLevel::Warn:
      return engine::LogLevel::Warning;
    case ecs::LogLevel::Info:
      return engine::LogLevel::Info;
    default:
      return engine::LogLevel::Debug;
  }
}

engine::LogLevel EngineLevel(engine::IoLogLevel level) {
  switch (level) {
    case engine::IoLogLevel::Error:
      return engine::LogLevel::Error;
    case engine::IoLogLevel::Warning:
      return engine::LogLevel::Warning;
    default:
      return engine::LogLevel::Info;
  }
}

engine::LogLevel EngineLevel(tween::LogLevel level) {
  return level == tween::LogLevel::Error ? engine::LogLevel::Error : engine::LogLevel::Warning;
}

bool SetThreshold(std::string_view name) {
  struct Threshold {
    std::string_view name;
    engine::LogLevel engine;
    ecs::LogLevel facade;
  };
  static constexpr Threshold kThresholds[] = {
      {"trace", engine::LogLevel::Debug, ecs::LogLevel::Trace},
      {"debug", engine::LogLevel::Debug, ecs::LogLevel::Debug},
      {"info", engine::LogLevel::Info, ecs::LogLevel::Info},
      {"warn", engine::LogLevel::Warning, ecs::LogLevel::Warn},
      {"error", engine::LogLevel::Error, ecs::LogLevel::Error},
  };
  for (const Threshold& t : kThresholds) {
    if (t.name != name) continue;
    engine::Log::setMinLevel(t.engine);
    ecs::SetGlobalLogLevel(t.facade);
    return true;
  }
  return false;
}

engine::IoLogSink IoSink() {
  return [](engine::IoLogLevel level, std::string_view message) { engine::Log::write(EngineLevel(level), message); };
}

void Install() {
  // The engine log adds the level tag; the facade's line carries only the logger's name.
  ecs::SetLogAppender([](const ecs::Logger& logger, ecs::LogLevel level, const std::string& message) {
    engine::Log::write(EngineLevel(level), logger.name() + ": " + message);
  });
  tween::setLogHandler([](tween::LogLevel level, std::string_view message) {
    engine::Log::write(EngineLevel(level), std::string("Tween: ").append(message));
  });
}

}  // namespace LogRouting

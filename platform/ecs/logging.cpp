/*
 * Filters log messages by level and hands the accepted ones to a single output function under one
 * process-wide lock. A logger checks its own atomic level first, without the lock, and only then
 * reaches the shared registry. Loggers created later copy the registry's global level, while
 * changing that level overwrites the level of each existing logger.
 */
#include "platform/ecs/logging.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace ecs {
namespace {

struct Registry {
  // Guards loggers and appender and serialises appender calls; recursive, so an appender may
  // itself log or ask for a logger.
  std::recursive_mutex mutex;
  // Entries are never erased, so a reference from GetLogger holds as long as the registry. The
  // transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
  LogAppender appender;
  std::atomic<LogLevel> globalLevel{LogLevel::On};
};

Registry& registry() {
  static Registry r;
  return r;
}

void DefaultAppender(const Logger& logger, LogLevel level, const std::string& message) {
  const std::string line = FormatLogMessage(logger, level, message);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::string_view LogLevelName(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::On:
      return "ON";
    case LogLevel::Trace:
      return "TRACE";
    case LogLevel::Debug:
      return "DEBUG";
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warn:
      return "WARN";
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Fatal:
      return "FATAL";
    case LogLevel::Off:
      return "OFF";
  }
  return "?";
}

Logger::Logger(std::string name, LogLevel level) : name_(std::move(name)), level_(level) {}

void Logger::Log(LogLevel level, std::string_view message) const {
  if (!IsEnabled(level)) return;
  Registry& r = registry();
  // Copied before the lock is taken, so the allocation doesn't hold up other threads.
  const std::string text(message);
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  if (r.appender)
    r.appender(*this, level, text);
  else
    DefaultAppender(*this, level, text);
}

Logger& GetLogger(std::string_view name) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto it = r.loggers.find(name);
  if (it != r.loggers.end()) return *it->second;
  // The level is read and the logger inserted under the lock that SetGlobalLogLevel takes, so a
  // new logger can't miss a change made in between.
  auto made = std::make_unique<Logger>(std::string(name), r.globalLevel.load());
  Logger& ref = *made;
  r.loggers.emplace(std::string(name), std::move(made));
  return ref;
}

void SetGlobalLogLevel(LogLevel level) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  r.globalLevel.store(level);
  for (auto& [name, logger] : r.loggers) logger->level(level);
}

LogLevel GlobalLogLevel() noexcept { return registry().globalLevel.load(); }

void SetLogAppender(LogAppender appender) {
  Registry& r = registry();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  r.appender = std::move(appender);
}

void ResetLogAppender() { SetLogAppender({}); }

std::string FormatLogMessage(const Logger& logger, LogLevel level, std::string_view message) {
  // "[" + the longest level name ("DEBUG", "ERROR", "FATAL", "TRACE") + "]" is 7 wide.
  std::string out = "[";
  out += LogLevelName(level);
  out += ']';
  while (out.size() < 7) out += ' ';
  // Comes on top of the padding: "[INFO]" is 6 long, so two blanks precede the name, while
  // "[DEBUG]" gets one.
  out += ' ';
  out += logger.name();
  out += ": ";
  out += message;
  return out;
}

}  // namespace ecs

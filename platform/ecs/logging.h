#pragma once
// Logging facade: named loggers (by convention the full name of the type that logs) write
// through one appender that the app sets. Until it sets one, the default appender writes the
// default format to stderr. A message below the logger's level costs one comparison; the
// formatting overloads format only when the level is on.
//
// Threads: safe from any thread. The appender runs on the calling thread, one call at a time.

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace ecs {

enum class LogLevel { On = 0, Trace, Debug, Info, Warn, Error, Fatal, Off };

// "DEBUG", "INFO", ...
std::string_view LogLevelName(LogLevel level) noexcept;

class Logger;

// Receives the logger, the level and the message.
using LogAppender = std::function<void(const Logger& logger, LogLevel level, const std::string& message)>;

class Logger {
 public:
  explicit Logger(std::string name, LogLevel level);
  const std::string& name() const noexcept { return name_; }
  LogLevel level() const noexcept { return level_.load(std::memory_order_relaxed); }
  void level(LogLevel level) noexcept { level_.store(level, std::memory_order_relaxed); }
  bool IsEnabled(LogLevel level) const noexcept { return level != LogLevel::Off && level >= this->level(); }

  void Log(LogLevel level, std::string_view message) const;
  void Trace(std::string_view m) const { Log(LogLevel::Trace, m); }
  void Debug(std::string_view m) const { Log(LogLevel::Debug, m); }
  void Info(std::string_view m) const { Log(LogLevel::Info, m); }
  void Warn(std::string_view m) const { Log(LogLevel::Warn, m); }
  void Error(std::string_view m) const { Log(LogLevel::Error, m); }
  void Fatal(std::string_view m) const { Log(LogLevel::Fatal, m); }

  template <class... Args>
  void Logf(LogLevel level, fmt::format_string<Args...> f, Args&&... args) const {
    if (IsEnabled(level)) Log(level, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  void Debugf(fmt::format_string<Args...> f, Args&&... a) const {
    Logf(LogLevel::Debug, f, std::forward<Args>(a)...);
  }
  template <class... Args>
  void Infof(fmt::format_string<Args...> f, Args&&... a) const {
    Logf(LogLevel::Info, f, std::forward<Args>(a)...);
  }
  template <class... Args>
  void Warnf(fmt::format_string<Args...> f, Args&&... a) const {
    Logf(LogLevel::Warn, f, std::forward<Args>(a)...);
  }
  template <class... Args>
  void Errorf(fmt::format_string<Args...> f, Args&&... a) const {
    Logf(LogLevel::Error, f, std::forward<Args>(a)...);
  }

 private:
  std::string name_;
  std::atomic<LogLevel> level_;
};

// The logger of a name: made at the first request, the same object from then on.
Logger& GetLogger(std::string_view name);

// The level of every logger, and of loggers made later. Default: On (everything).
void SetGlobalLogLevel(LogLevel level);
LogLevel GlobalLogLevel() noexcept;

// Replaces the one appender; an empty function brings back the default (stderr).
void SetLogAppender(LogAppender appender);
void ResetLogAppender();

// The default format: the level in capitals between "[" and "]", padded to a fixed width,
// a blank, the logger's name, ": " and the message. "[WARN]  AdService: no fill".
std::string FormatLogMessage(const Logger& logger, LogLevel level, std::string_view message);

}  // namespace ecs

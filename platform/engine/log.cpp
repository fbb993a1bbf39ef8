#include "platform/engine/log.h"

#include "platform/engine/data_file.h"
#include "platform/engine/io_log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>
#include <unistd.h>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  LogLevel minLevel = LogLevel::Info;
  bool toStderr = true;
  int file = -1;  // appended to; opened without following links
  std::vector<std::pair<Log::ListenerId, Log::Listener>> listeners;
  Log::ListenerId nextId = 1;
};

// A listener that logs again must not recurse into the listeners.
thread_local bool tDispatching = false;

LogState& state() {
  static LogState* s = new LogState();  // never destroyed: logging stays valid at exit
  return *s;
}

std::string utcStamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "Debug";
    case LogLevel::Info:
      return "Info";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Error:
      return "Error";
  }
  return "Unknown";
}

// Every message is one line: control characters and bytes that are not UTF-8 are written as
// \xNN and a message is cut after kLogLineMaxBytes (logSafeLine), for stderr, the file and the
// listeners alike. Escaped here, once: no text in a message, wherever it came from, can start
// a line of its own or reach the terminal as a control sequence.
void Log::write(LogLevel level, std::string_view raw) {
  std::string escaped;
  std::string_view message = raw;
  if (!isLogSafeLine(raw)) {
    escaped = logSafeLine(raw);
    message = escaped;
  }
  auto& s = state();
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(s.mutex);
    if (level >= s.minLevel) {
      if (s.toStderr) {
        std::fprintf(stderr, "[%.*s] %.*s\n", int(logLevelName(level).size()), logLevelName(level).data(),
                     int(message.size()), message.data());
      }
      if (s.file >= 0) {
        const std::string line = fmt::format("{} [{}] {}\n", utcStamp(), logLevelName(level), message);
        // One write per line: with O_APPEND a line is never split by another writer.
        for (std::size_t done = 0; done < line.size();) {
          const ssize_t wrote = ::write(s.file, line.data() + done, line.size() - done);
          if (wrote < 0 && errno == EINTR) continue;
          if (wrote <= 0) break;
          done += static_cast<std::size_t>(wrote);
        }
      }
    }
    if (tDispatching) return;
    listeners.reserve(s.listeners.size());
    for (auto& [id, fn] : s.listeners) listeners.push_back(fn);
  }
  tDispatching = true;
  for (auto& fn : listeners) {
    try {
      fn(level, message);
    } catch (...) {
      // A broken listener must not take logging down with it.
    }
  }
  tDispatching = false;
}

void Log::setMinLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().minLevel = level;
}

LogLevel Log::minLevel() {
  std::lock_guard lock(state().mutex);
  return state().minLevel;
}

void Log::setStderr(bool enabled) {
  std::lock_guard lock(state().mutex);
  state().toStderr = enabled;
}

bool Log::setFile(const std::filesystem::path& path, std::uintmax_t keepBelow) {
  std::string movedAside;  // logged once the lock is released
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file >= 0) ::close(s.file);
    s.file = -1;
    if (path.empty()) return true;
    std::error_code ec;
    if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec) &&
        std::filesystem::create_directories(path.parent_path(), ec))
      std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, ec);
    // Only a regular file is moved aside; a link in its place is refused by the open below.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
      const std::uintmax_t size = std::filesystem::file_size(path, ec);
      if (!ec && size >= keepBelow) {
        std::filesystem::path older = path;
        older += ".1";
        std::filesystem::rename(path, older, ec);
        movedAside =
            ec ? fmt::format("The log file has {} bytes and could not be moved aside to {}: {}; it grows on", size,
                             older.filename().string(), ec.message())
               : fmt::format("The log file had {} bytes; its earlier lines are in {}", size, older.filename().string());
      }
    }
    std::string why;
    s.file = openDataFile(path, DataFileMode::Append, &why).release();
    if (s.file < 0) {
      std::fprintf(stderr, "[Error] log file: %s; nothing is logged to a file\n", why.c_str());
      return false;
    }
  }
  if (!movedAside.empty()) write(LogLevel::Info, movedAside);
  return true;
}

Log::ListenerId Log::addListener(Listener listener) {
  std::lock_guard lock(state().mutex);
  const ListenerId id = state().nextId++;
  state().listeners.emplace_back(id, std::move(listener));
  return id;
}

void Log::removeListener(ListenerId id) {
  std::lock_guard lock(state().mutex);
  std::erase_if(state().listeners, [id](const auto& entry) { return entry.first == id; });
}

std::string typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

std::string describeException(const std::exception& error) { return typeName(typeid(error)) + ": " + error.what(); }

std::string describeException(std::exception_ptr error) {
  if (!error) return "no exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeException(e);
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace engine

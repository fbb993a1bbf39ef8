#pragma once
// A log listener that is removed when the guard goes, however the scope ends (a failed
// ASSERT returns from the test at once): later tests never write into a destroyed capture.
#include "platform/engine/log.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

class ScopedLogListener {
 public:
  explicit ScopedLogListener(engine::Log::Listener listener) : id_(engine::Log::addListener(std::move(listener))) {}
  ~ScopedLogListener() { engine::Log::removeListener(id_); }
  ScopedLogListener(const ScopedLogListener&) = delete;
  ScopedLogListener& operator=(const ScopedLogListener&) = delete;

 private:
  engine::Log::ListenerId id_;
};

// The engine log's lines from `least` to `most` (by default: `least` and above) while it lives.
class LogLines {
 public:
  explicit LogLines(engine::LogLevel least, engine::LogLevel most = engine::LogLevel::Error)
      : listener_([this, least, most](engine::LogLevel level, std::string_view message) {
          if (level >= least && level <= most) lines.emplace_back(message);
        }) {}

  // Whether `line` was logged, whole.
  bool Has(std::string_view line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // How many lines hold `text`.
  int Count(std::string_view text) const {
    int n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }

  std::vector<std::string> lines;

 private:
  ScopedLogListener listener_;  // after `lines`: it goes first
};

}  // namespace test_support

#pragma once
// A log listener that is removed when the guard goes, however the scope ends (a failed
// ASSERT returns from the test at once): later tests never write into a destroyed capture.
#include "platform/engine/log.h"

#include <utility>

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

}  // namespace test_support

#pragma once
// Shared fixture pieces for the tween tests: a recording log handler and an event list.
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tween_test {

// Records every message the library logs while it is alive.
class LogCapture {
 public:
  LogCapture() {
    tween::setLogHandler([this](tween::LogLevel level, std::string_view msg) {
      (level == tween::LogLevel::Error ? errors : warnings).emplace_back(msg);
    });
  }
  ~LogCapture() { tween::setLogHandler({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

// A manager, a few plain values to animate and a list of the callbacks that ran.
class Fixture : public ::testing::Test {
 protected:
  tween::Manager mgr;
  LogCapture logs;
  float x = 0.f, y = 0.f, z = 0.f, w = 0.f;
  std::vector<std::string> events;

  tween::Tween tweenOf(float& v, float end, float duration, tween::Ease ease = tween::Ease::Linear) {
    return mgr.to<float>([&v] { return v; }, [&v](const float& n) { v = n; }, end, duration).setEase(ease);
  }
  tween::Callback record(std::string name) {
    return [this, name] { events.push_back(name); };
  }
  // The events recorded since the last call.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
  void step(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) mgr.update(dt, dt);
  }
};

using Events = std::vector<std::string>;

}  // namespace tween_test

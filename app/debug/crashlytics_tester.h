#pragma once
// Tests crash reporting: a behaviour that throws an exception in its first frame and then
// every 121 frames until its object is destroyed. The engine's frame driver catches and logs
// what a behaviour throws, as the crash reporter would see it.
#include "platform/engine/behaviour.h"

#include <stdexcept>

class CrashlyticsTestException final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CrashlyticsTester final : public engine::Behaviour {
 public:
  static constexpr const char* ObjectName = "CrashlyticsTester";
  static constexpr const char* Message = "Test exception - please ignore";
  // Frames between two exceptions, after the one that throws.
  static constexpr int Interval = 120;

  int counter() const { return counter_; }

 protected:
  void update() override;

 private:
  int counter_ = 0;
};

#pragma once
// A clock the test sets, for TimeService: `utc` is both the UTC and the local time, `delta`
// the frame time; the time scale stays 1 (setting it is ignored).
#include "frame/core/date_time.h"
#include "frame/core/time_service.h"

namespace test_support {

class ManualTime final : public ITimeProvider {
 public:
  explicit ManualTime(DateTime utc = {}, float delta = 0.f) : utc(utc), delta(delta) {}

  DateTime Now() override { return utc; }
  DateTime UtcNow() override { return utc; }
  float DeltaTime() override { return delta; }
  float TimeScale() override { return 1.f; }
  void TimeScale(float) override {}

  DateTime utc;
  float delta;
};

}  // namespace test_support

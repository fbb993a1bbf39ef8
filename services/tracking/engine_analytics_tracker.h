#pragma once
// The tracker that reports to the engine's analytics service: custom events with an
// optional data map, and the five standard level events (start, complete, quit, fail, skip),
// which the service sends with "level_index" first. A level retry is reported as a level
// quit. The service's results are not examined.
#include "services/tracking/tracker_overrides.h"

class EngineAnalyticsTracker final : public ITracker {
 public:
  EngineAnalyticsTracker() = default;

  TRACKER_OPERATION_OVERRIDES
};

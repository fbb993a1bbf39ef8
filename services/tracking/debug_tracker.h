#pragma once
// The tracker that writes one debug-level line per tracking call to the "DebugTracker"
// logger, so a developer can follow the analytics stream in the app's log. It sees only what
// the facade passes on: nothing before analytics consent is settled, nothing at all when it
// was refused.
//
// Flags print as "True"/"False", enumerations by name, floating-point values in the default
// number format (the same on every locale), absent texts as nothing.
#include "services/tracking/tracker_overrides.h"

#include <string>

class DebugTracker final : public ITracker {
 public:
  DebugTracker();

  TRACKER_OPERATION_OVERRIDES

 private:
  void Line(const std::string& text) const;
  void LevelLine(const char* operation, int level, int shownLevel, bool reused,
                 const std::shared_ptr<LevelMetaData>& data) const;
};

#pragma once
// The tracker that reports to the analytics platform (Firebase Analytics): each operation
// logs one event with named parameters, sets user properties, or does nothing. Every event
// ends with the integer parameter "version", the layout version of that event. Integers are
// sent as 64-bit integers, floating-point values as doubles, flags as the texts "True" and
// "False".
//
// Level and skin events read the Game context when they are built (LevelStartTimestamp,
// LevelType, Currency, the skin entity and its SkinCost); when one is missing the operation
// throws before it logs anything, and the facade reports that as a warning.
#include "services/tracking/tracker_overrides.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class SkinData;
namespace sdk {
struct AnalyticsParameter;
}

class FirebaseTracker final : public ITracker {
 public:
  FirebaseTracker() = default;

  TRACKER_OPERATION_OVERRIDES

  // The price reported for an unlocked skin: for Money the type's SkinCost less the skin
  // configuration's ThemeCostIncrease, for Buy the skin's unlock order, else 0.
  static int GetSkinCost(const SkinData& skinData);

 private:
  using Parameters = std::vector<sdk::AnalyticsParameter>;
  static void LogEvent(int version, const std::string& name, Parameters parameters);
  static void LogEvent(int version, const std::string& name, const std::string& param, const std::string& value);
  static void LogEvent(int version, const std::string& name, const std::string& param, double value);
  static void LogEvent(int version, const std::string& name, const std::string& param, int value);
  static void LogEvent(int version, const std::string& name, const std::string& param, std::int64_t value);
  static void SetUserProperty(const std::string& name, const std::string& value);
  static void TrackLevelEnd(int level, int shownLevel, bool reused, const LevelMetaData* levelMetaData,
                            const std::string& result);
};

#pragma once
// The engine's analytics and performance reporting as the app uses it: the held-back start,
// the consent switches, custom events and the five standard level events.
//
// Threads: main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sdk {

enum class AnalyticsResult {
  Ok,
  NotInitialized,
  AnalyticsDisabled,
  TooManyItems,
  SizeLimitReached,
  TooManyRequests,
  InvalidData,
  UnsupportedPlatform
};
std::string_view AnalyticsResultName(AnalyticsResult result);

// A data entry: an integer, a flag or a text, kept in the order given.
struct AnalyticsDatum {
  std::string key;
  std::variant<std::int64_t, bool, std::string> value;
};
using AnalyticsData = std::vector<AnalyticsDatum>;

class IEngineAnalytics {
 public:
  virtual ~IEngineAnalytics() = default;
  // Whether analytics starts by itself when the app loads; the app turns it off at load.
  virtual void SetInitializeOnStartup(bool enabled) = 0;
  virtual void ResumeInitialization() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetDeviceStatsEnabled(bool enabled) = 0;
  virtual void SetLimitUserTracking(bool limit) = 0;
  virtual void SetPerformanceReportingEnabled(bool enabled) = 0;

  virtual AnalyticsResult CustomEvent(const std::string& name,
                                      const std::optional<AnalyticsData>& data = std::nullopt) = 0;
  // The standard level events: sent as "level_start", "level_complete", "level_quit",
  // "level_fail" and "level_skip" with "level_index" first, then the extra entries whose
  // keys are not already there.
  virtual AnalyticsResult LevelStart(int levelIndex, const AnalyticsData& extra) = 0;
  virtual AnalyticsResult LevelComplete(int levelIndex, const AnalyticsData& extra) = 0;
  virtual AnalyticsResult LevelQuit(int levelIndex, const AnalyticsData& extra) = 0;
  virtual AnalyticsResult LevelFail(int levelIndex, const AnalyticsData& extra) = 0;
  virtual AnalyticsResult LevelSkip(int levelIndex, const AnalyticsData& extra) = 0;
};

}  // namespace sdk

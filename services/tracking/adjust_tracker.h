#pragma once
// The tracker that reports to the attribution SDK (Adjust). Nine operations send one event,
// identified by an event token of the service configuration (read at each call, never
// cached), with text callback parameters; every other operation does nothing. No event
// carries revenue or partner parameters.
#include "services/tracking/tracker_overrides.h"

#include <memory>
#include <string>

class IServiceConfig;

class AdjustTracker final : public ITracker {
 public:
  // config: the service configuration. Without one (a run whose "Service Config" did not
  // load) every sending operation throws, and the facade logs it as a warning.
  explicit AdjustTracker(std::shared_ptr<IServiceConfig> config);

  TRACKER_OPERATION_OVERRIDES

  // Outside the contract; nothing calls it.
  void TrackConsentAlertInfoShow(const std::string& trigger);

 private:
  const IServiceConfig& Config() const;

  std::shared_ptr<IServiceConfig> _config;
};

#pragma once
// The tracker that reports to the social SDK's app events (Facebook): each operation logs
// one app event, with an optional value to sum and an optional parameter map, or does
// nothing; the app-session start also activates the app. Most parameter values are texts
// (integers in decimal, flags "True"/"False"); advert revenue is a double, booster numbers
// and the session length 32-bit integers, the notification permission a flag.
#include "services/tracking/tracker_overrides.h"

class FacebookTracker final : public ITracker {
 public:
  FacebookTracker() = default;

  TRACKER_OPERATION_OVERRIDES
};

/*
 * Turns enumeration values into report texts and fetches the objects that trackers need while
 * building an event. The readers look their object up anew on each call and cache nothing, so they
 * follow a replaced SDK set or theme. They throw instead of returning a default, which keeps an
 * event with made-up values from being sent.
 */
#include "services/tracking/tracker_support.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/facades/level_meta_data.h"
#include "platform/sdk/sdks.h"

#include <stdexcept>

namespace TrackerSupport {

// The switch has no default, so a compiler can warn when an enumerator is added without a text. A
// value such as 7 that matches no case falls through to the number and gives "7".
std::string Name(NetworkReachability status) {
  switch (status) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  return std::to_string(static_cast<int>(status));
}

std::string Name(TrackingAuthorizationStatus status) {
  switch (status) {
    case TrackingAuthorizationStatus::NotRequired:
      return "NotRequired";
    case TrackingAuthorizationStatus::NotDetermined:
      return "NotDetermined";
    case TrackingAuthorizationStatus::Restricted:
      return "Restricted";
    case TrackingAuthorizationStatus::Denied:
      return "Denied";
    case TrackingAuthorizationStatus::Authorized:
      return "Authorized";
  }
  return std::to_string(static_cast<int>(status));
}

// These texts end up in reports, so changing one splits the data into an old and a new name.
std::string Name(SkinUnlockType type) {
  switch (type) {
    case SkinUnlockType::Disabled:
      return "Disabled";
    case SkinUnlockType::Money:
      return "Money";
    case SkinUnlockType::Level:
      return "Level";
    case SkinUnlockType::Instagram:
      return "Instagram";
    case SkinUnlockType::Progress:
      return "Progress";
    case SkinUnlockType::Buy:
      return "Buy";
    case SkinUnlockType::Chest:
      return "Chest";
    case SkinUnlockType::Rewarded:
      return "Rewarded";
    case SkinUnlockType::RewardedRandom:
      return "RewardedRandom";
    case SkinUnlockType::Time:
      return "Time";
  }
  return std::to_string(static_cast<int>(type));
}

const sdk::Sdks& Sdks() {
  const sdk::Sdks* sdks = sdk::Sdks::Current();
  if (sdks == nullptr) throw std::runtime_error("No SDK set is installed");
  return *sdks;
}

Contexts& SharedContexts() { return Contexts::sharedInstance(); }

std::string ThemeId() {
  ConfigContext& config = SharedContexts().config();
  // The component can be present and still hold a null pointer, so both are checked before Id is
  // called.
  if (!config.hasThemeConfig() || !config.themeConfig().value)
    throw std::runtime_error("ThemeConfig is missing: no active theme");
  return config.themeConfig().value->Id();
}

bool PreAttUser() {
  AppContext& app = SharedContexts().app();
  if (!app.hasPreAttUser()) throw std::runtime_error("PreAttUser is missing");
  return app.preAttUser().Value;
}

// The operation name leads the message, as in "TrackLevelFail: no level data". The result refers
// to the caller's record and must not outlive it.
const LevelMetaData& Data(const LevelMetaData* data, const char* operation) {
  if (data == nullptr) throw std::runtime_error(std::string(operation) + ": no level data");
  return *data;
}

}  // namespace TrackerSupport

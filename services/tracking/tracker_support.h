#pragma once
// What the trackers share: the texts of flags and enumerations as the analytics back-ends
// expect them, and the run's objects they read when an event is built. Each reader throws
// std::runtime_error naming what is missing; the facade logs that as a warning and goes on
// with the next tracker.
#include "entity/app/app_types.h"
#include "entity/game/types.h"

#include <string>

class Contexts;
class LevelMetaData;
namespace sdk {
struct Sdks;
}

namespace TrackerSupport {

// "True" or "False".
inline const char* Flag(bool value) { return value ? "True" : "False"; }

// Enumeration names; a value outside the enumeration as its number.
std::string Name(NetworkReachability status);
std::string Name(TrackingAuthorizationStatus status);
std::string Name(SkinUnlockType type);

// The run's SDK set (sdk::Sdks::Current()).
const sdk::Sdks& Sdks();
// The shared contexts.
Contexts& SharedContexts();
// The Id of the active theme configuration (Config ThemeConfig).
std::string ThemeId();
// The App PreAttUser value.
bool PreAttUser();
// The level record an event needs; throws for a null record.
const LevelMetaData& Data(const LevelMetaData* data, const char* operation);

}  // namespace TrackerSupport

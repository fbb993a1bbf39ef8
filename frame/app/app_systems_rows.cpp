/*
 * Holds the order of the main system list and turns row names into systems. AppSystems walks Names
 * and calls Build for the rows, passing the contexts, the main thread id and the engine. Builders
 * are kept in a map by name, apart from the order, so the sequence of Set calls does not move a
 * row. Defaults fills that map for a start, and later Set calls can add or replace entries before
 * AppSystems is constructed.
 */
#include "frame/app/app_systems_rows.h"

#include "frame/app/go_back_system.h"
#include "frame/app/init_random_system.h"
#include "frame/app/logging_system.h"
#include "frame/app/queue_on_main_thread_system.h"
#include "frame/app/startup_gates.h"
#include "frame/app/target_frame_rate_system.h"
#include "frame/app/time_system.h"
#include "frame/hosting/app_rows.h"
#include "frame/config/config_systems.h"
#include "frame/localization/localization_feature.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/theme_systems.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"
#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Adding or removing a row means changing the 64 too: too many names do not compile, while too few
// leave empty names at the end that would count as rows. AppSystems compares some of these names
// literally, so rename them in both places. "InitGameCanvasSystem" has to stay ahead of
// "DynamicLinkSystems" and "NotificationSystems", because the pointers added at those two rows are
// filled only after it.
constexpr std::array<std::string_view, 64> kRows = {
    "TimeFeature",                                        // 1
    "AppInstallUserDataSystem",                           // 2
    "PrivacyFeature",                                     // 3
    "QueueOnMainThreadSystem",                            // 4
    "LoggingSystem",                                      // 5
    "InitAppConfigSystem",                                // 6
    "InitRandomSystem",                                   // 7
    "InitServiceConfigSystem",                            // 8
    "TargetFrameRateSystem",                              // 9
    "LocalizationFeature",                                // 10
    "InitTrackingSystem",                                 // 11
    "InitAudioSystem",                                    // 12
    "SafeAreaSystem",                                     // 13
    "NotificationFeature",                                // 14
    "InitThemesSystem",                                   // 15
    "ThemeUserDataSystem",                                // 16
    "InitAppCanvasSystem",                                // 17
    "InitAppCameraSystem",                                // 18
    "InitGameCanvasSystem",                               // 19 (then DynamicLinkSystems, NotificationSystems are built)
    "AppRatingUserDataSystem",                            // 20
    "AdsFeature",                                         // 21
    "VibrationUserDataSystem",                            // 22
    "GoBackSystem",                                       // 23
    "GdprFeature",                                        // 24
    "AsyncLoadingSystem",                                 // 25
    "InitAppStoreSystem",                                 // 26
    "InitNativeUiSystem",                                 // 27
    "InitAdjustSystem",                                   // 28
    "InitEngineAnalyticsSystem",                          // 29
    "InitFacebookSystem",                                 // 30
    "FirebaseFeature",                                    // 31
    "AllPreServicesInitializedSystem",                    // 32
    "AllServicesInitializedSystem",                       // 33
    "TrackingConsentSystem",                              // 34
    "ConsentAlertFeature",                                // 35
    "AddAdjustSessionCallbackParameterSystem",            // 36
    "AddAdjustGameSwitchSessionCallbackParameterSystem",  // 37
    "GetAdjustAdIdSystem",                                // 38
    "SetMaxUserIdSystem",                                 // 39
    "ReachabilityFeature",                                // 40
    "SessionFeature",                                     // 41
    "PreAttUserDataSystem",                               // 42
    "AppInitializedSystem",                               // 43
    "ViewBarrier",                                        // 44
    "ModalFeature",                                       // 45
    "GameUiFeature",                                      // 46
    "AddViewFromResourcesSystem",                         // 47
    "DynamicLinkSystems",                                 // 48
    "NotificationSystems",                                // 49
    "UpdateConversionValueSystem",                        // 50
    "AppEventSystems",                                    // 51
    "ConfigEventSystems",                                 // 52
    "GameStateEventSystems",                              // 53
    "AudioEventSystems",                                  // 54
    "GameEventSystems",                                   // 55
    "AudioFeature",                                       // 56
    "TapticFeedbackSystem",                               // 57
    "AppCleanupSystems",                                  // 58
    "GameCleanupSystems",                                 // 59
    "GameStateCleanupSystems",                            // 60
    "AudioCleanupSystems",                                // 61
    "InputCleanupSystems",                                // 62
    "AfterEventsBarrier",                                 // 63
    "GameSwitcherFeature",                                // 64
};

bool EndsWith(std::string_view s, std::string_view end) {
  // The size test must come first: for a shorter s the unsigned subtraction would wrap and substr
  // would throw. For "AdsFeature" and "Feature" it compares from position 10 - 7 = 3.
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A row whose system takes the contexts only.
template <class S>
AppSystemsRows::Builder MakeWithContexts() {
  return [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<S>(env.contexts);
  };
}

// For systems whose constructor takes the whole environment, for instance to reach the engine or
// the main thread id. Extra arguments are copied into the builder and passed again on each call,
// so they must be copyable, and each call makes a new system.
template <class S, class... Args>
AppSystemsRows::Builder Make(Args... args) {
  return [=](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<S>(env, args...);
  };
}

}  // namespace

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const std::string_view> AppSystemsRows::Names() { return kRows; }

bool AppSystemsRows::IsRow(std::string_view name) {
  return std::find(kRows.begin(), kRows.end(), name) != kRows.end();
}

AppSystemsRows& AppSystemsRows::Set(std::string_view row, Builder builder) {
  // Without this check a misspelt name would be stored and never asked for, and the real row would
  // stay a placeholder.
  if (!IsRow(row)) throw std::invalid_argument("AppSystems has no row named \"" + std::string(row) + "\"");
  // A second Set for the same row replaces the first builder, which is how a default can be
  // overridden.
  builders_[std::string(row)] = std::move(builder);
  return *this;
}

// The map's std::less<> comparator lets find take the string_view directly, without building a
// std::string.
bool AppSystemsRows::HasBuilder(std::string_view row) const { return builders_.find(row) != builders_.end(); }

// Nothing is cached: two calls for one row give two separate systems. AppSystems therefore keeps
// the pointers of the rows it builds early instead of building them again at their place in the
// list.
std::shared_ptr<ecs::ISystem> AppSystemsRows::Build(std::string_view row,
                                                    const AppSystemsEnvironment& environment) const {
  // An empty Builder is treated like a missing one, since calling an empty std::function throws.
  if (auto it = builders_.find(row); it != builders_.end() && it->second) {
    // A builder may return null to decline; the row then gets its placeholder, so the result of
    // Build is not null.
    if (auto built = it->second(environment)) return built;
  }
  // The suffix picks the kind of placeholder. "ViewBarrier" gets a PlaceholderFeature, which
  // AppSystems can store as a Feature directly; for "DynamicLinkSystems" it wraps the placeholder
  // in the specific type it needs.
  if (EndsWith(row, "Feature") || EndsWith(row, "Systems") || EndsWith(row, "Barrier"))
    return std::make_shared<PlaceholderFeature>(row);
  // "InitTrackingSystem" without a builder ends up here: "System" does not match the plural
  // "Systems".
  return std::make_shared<PlaceholderSystem>(row);
}

// The helper for each row follows the system's constructor: MakeWithContexts when it takes
// Contexts alone, Make when it takes the environment.
AppSystemsRows AppSystemsRows::Defaults() {
  AppSystemsRows rows;
  rows.Set("TimeFeature", Make<TimeFeature>());
  rows.Set("QueueOnMainThreadSystem", Make<QueueOnMainThreadSystem>());
  rows.Set("LoggingSystem", Make<LoggingSystem>());
  rows.Set("InitAppConfigSystem", MakeWithContexts<InitAppConfigSystem>());
  rows.Set("InitRandomSystem", Make<InitRandomSystem>());
  rows.Set("InitServiceConfigSystem", MakeWithContexts<InitServiceConfigSystem>());
  rows.Set("TargetFrameRateSystem", Make<TargetFrameRateSystem>());
  rows.Set("LocalizationFeature", MakeWithContexts<LocalizationFeature>());
  rows.Set("SafeAreaSystem", MakeWithContexts<SafeAreaSystem>());
  rows.Set("InitThemesSystem", MakeWithContexts<InitThemesSystem>());
  rows.Set("ThemeUserDataSystem", MakeWithContexts<ThemeUserDataSystem>());
  // GoBackSystem needs the environment because it reads the back key from the engine's input.
  rows.Set("GoBackSystem", Make<GoBackSystem>());
  rows.Set("AllPreServicesInitializedSystem", Make<AllPreServicesInitializedSystem>());
  rows.Set("AllServicesInitializedSystem", Make<AllServicesInitializedSystem>());
  rows.Set("AppInitializedSystem", Make<AppInitializedSystem>());
  // Runs after the rows above, so a builder it sets for one of the same names would win over them.
  SetHostingRows(rows);

  // The generated event and cleanup lists.
  rows.Set("AppEventSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // These lists take a single context instead of Contexts or the environment, so neither helper
    // fits and each row has its own lambda.
    return std::make_shared<AppEventSystems>(env.contexts.app());
  });
  rows.Set("ConfigEventSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<ConfigEventSystems>(env.contexts.config());
  });
  rows.Set("GameStateEventSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<GameStateEventSystems>(env.contexts.gameState());
  });
  rows.Set("AudioEventSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<AudioEventSystems>(env.contexts.audio());
  });
  rows.Set("GameEventSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<GameEventSystems>(env.contexts.game());
  });
  rows.Set("AppCleanupSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // In kRows the cleanup lists stand after the event lists, whatever the order of these calls.
    return std::make_shared<AppCleanupSystems>(env.contexts.app());
  });
  rows.Set("GameCleanupSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<GameCleanupSystems>(env.contexts.game());
  });
  rows.Set("GameStateCleanupSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<GameStateCleanupSystems>(env.contexts.gameState());
  });
  rows.Set("AudioCleanupSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<AudioCleanupSystems>(env.contexts.audio());
  });
  rows.Set("InputCleanupSystems", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // Input has a cleanup row but no event row in kRows, and Config the reverse; calling Set for
    // either absent name would throw.
    return std::make_shared<InputCleanupSystems>(env.contexts.input());
  });
  return rows;
}

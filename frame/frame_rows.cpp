/*
 * Fills a table that maps each AppRow to a builder, a function that makes the row's system once it
 * is given an environment. No system is constructed while the table is filled. FrameRows starts
 * with an empty table and passes it by reference through the Set...Rows functions, each adding the
 * rows of one area. SetFacadeRows is not among those calls, because it needs factories and a flag
 * from its caller, who has to apply it to the table separately. Three templates cover the common
 * constructor shapes, and rows that need other arguments have their own lambda.
 */
#include "frame/frame_rows.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"
#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "frame/audio/audio_systems.h"
#include "frame/config/config_systems.h"
#include "frame/core/app_systems.h"
#include "frame/core/frame_systems.h"
#include "frame/core/logging_system.h"
#include "frame/core/startup_gates.h"
#include "frame/core/time_service.h"
#include "frame/hosting/game_switcher_systems.h"
#include "frame/localization/localization_feature.h"
#include "frame/modal/async_loading.h"
#include "frame/modal/game_ui.h"
#include "frame/modal/modal_systems.h"
#include "frame/session/session_systems.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/theme_systems.h"
#include "frame/view/camera_view.h"
#include "frame/view/view_systems.h"
#include "platform/engine/engine.h"

#include <initializer_list>
#include <memory>

namespace {

// A builder for a system constructed from the row's environment.
template <class S>
AppSystemsRows::Builder FromEnvironment() {
  // The lambda captures nothing, so the environment is only needed when the builder runs. The
  // stated return type turns the shared_ptr<S> into the interface pointer.
  return [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> { return std::make_shared<S>(env); };
}

// A builder for a system constructed from the contexts.
template <class S>
AppSystemsRows::Builder FromContexts() {
  // Same as FromEnvironment, except that S sees only the contexts. A system that later needs
  // services or the engine must move to the other helper or to its own lambda.
  return [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<S>(env.contexts);
  };
}

// A builder for a generated event or cleanup list of one context.
template <class S, class Ctx>
AppSystemsRows::Builder ForContext(Ctx& (Contexts::*context)() const noexcept) {
  // Captures which accessor to call, not a context, so the row can be set before a Contexts object
  // exists. S is named by the caller and Ctx is deduced:
  // ForContext<AudioEventSystems>(&Contexts::audio) later builds AudioEventSystems from
  // env.contexts.audio().
  return [context](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<S>((env.contexts.*context)());
  };
}

}  // namespace

// The caller gets the table by value and can still change it, for example by passing it to
// SetFacadeRows.
AppSystemsRows FrameRows() {
  AppSystemsRows rows;
  // Bottom up along the chain of pieces. A new piece adds its Set<Piece>Rows call here.
  SetCoreRows(rows);
  SetConfigRows(rows);
  SetViewRows(rows);
  SetLocalizationRows(rows);
  SetUiRows(rows);
  SetAudioRows(rows);
  SetModalRows(rows);
  SetHostingRows(rows);
  SetSessionRows(rows);
  SetEntityEventRows(rows);
  return rows;
}

void SetCoreRows(AppSystemsRows& rows) {
  rows.Set(AppRow::TimeFeature, FromEnvironment<TimeFeature>());
  rows.Set(AppRow::QueueOnMainThreadSystem, FromEnvironment<QueueOnMainThreadSystem>());
  rows.Set(AppRow::LoggingSystem, FromEnvironment<LoggingSystem>());
  rows.Set(AppRow::InitRandomSystem, FromEnvironment<InitRandomSystem>());
  rows.Set(AppRow::TargetFrameRateSystem, FromEnvironment<TargetFrameRateSystem>());
  rows.Set(AppRow::GoBackSystem, FromEnvironment<GoBackSystem>());
  rows.Set(AppRow::AllPreServicesInitializedSystem, FromEnvironment<AllPreServicesInitializedSystem>());
  rows.Set(AppRow::AllServicesInitializedSystem, FromEnvironment<AllServicesInitializedSystem>());
  rows.Set(AppRow::AppInitializedSystem, FromEnvironment<AppInitializedSystem>());
}

void SetConfigRows(AppSystemsRows& rows) {
  rows.Set(AppRow::InitAppConfigSystem, FromContexts<InitAppConfigSystem>());
  rows.Set(AppRow::InitServiceConfigSystem, FromContexts<InitServiceConfigSystem>());
}

void SetLocalizationRows(AppSystemsRows& rows) {
  // Written out because the constructor also takes the settings service, which neither
  // FromContexts nor FromEnvironment would pass as a separate argument. The theme and audio rows
  // that use settings follow the same form.
  rows.Set(AppRow::LocalizationFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<LocalizationFeature>(env.contexts, env.services.settings);
  });
}

void SetUiRows(AppSystemsRows& rows) {
  rows.Set(AppRow::SafeAreaSystem, FromContexts<SafeAreaSystem>());
  rows.Set(AppRow::InitThemesSystem, FromContexts<InitThemesSystem>());
  rows.Set(AppRow::ThemeUserDataSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<ThemeUserDataSystem>(env.contexts, env.services.settings);
  });
}

void SetViewRows(AppSystemsRows& rows) {
  rows.Set(AppRow::InitAppCanvasSystem, FromContexts<InitAppCanvasSystem>());
  rows.Set(AppRow::InitAppCameraSystem, FromContexts<InitAppCameraSystem>());
  rows.Set(AppRow::InitGameCanvasSystem, FromContexts<InitGameCanvasSystem>());
  rows.Set(AppRow::AddViewFromResourcesSystem, FromContexts<AddViewFromResourcesSystem>());
}

void SetAudioRows(AppSystemsRows& rows) {
  rows.Set(AppRow::InitAudioSystem, FromContexts<InitAudioSystem>());
  rows.Set(AppRow::AudioFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<AudioFeature>(env.contexts, env.services.settings);
  });
}

void SetModalRows(AppSystemsRows& rows) {
  rows.Set(AppRow::AsyncLoadingSystem, FromContexts<AsyncLoadingSystem>());
  rows.Set(AppRow::ModalFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // The list type is named in full because make_shared forwards its arguments and cannot deduce
    // a type from bare braces. The list's array lives only until this expression ends, so it is
    // there for the constructor to read, not to keep.
    return std::make_shared<ModalFeature>(
        env.contexts,
        std::initializer_list<ModalCategory>{ModalCategory::Screen, ModalCategory::Popup, ModalCategory::ModalPopup});
  });
  rows.Set(AppRow::GameUiFeature, FromContexts<GameUiFeature>());
}

void SetHostingRows(AppSystemsRows& rows) {
  rows.Set(AppRow::GameSwitcherFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // The callback below outlives this builder call, so it captures a plain pointer to the
    // contexts instead of a reference to the env parameter. The contexts must therefore live as
    // long as the callback can be run.
    Contexts* contexts = &env.contexts;
    // The feature receives the systems pass as a function and the resources as an address; the
    // resources object belongs to the engine, not to the feature.
    return std::make_shared<GameSwitcherFeature>(
        env.contexts, [contexts] { RunAppSystemsPass(*contexts); }, &env.engine.resources());
  });
}

void SetEntityEventRows(AppSystemsRows& rows) {
  // The generated event and cleanup lists.
  rows.Set(AppRow::AppEventSystems, ForContext<AppEventSystems>(&Contexts::app));
  // The config context has a row for events but none for cleanup, and input has one for cleanup
  // but none for events; app, game, gameState and audio have both. The list type and the accessor
  // on a line must name the same context.
  rows.Set(AppRow::ConfigEventSystems, ForContext<ConfigEventSystems>(&Contexts::config));
  rows.Set(AppRow::GameStateEventSystems, ForContext<GameStateEventSystems>(&Contexts::gameState));
  rows.Set(AppRow::AudioEventSystems, ForContext<AudioEventSystems>(&Contexts::audio));
  rows.Set(AppRow::GameEventSystems, ForContext<GameEventSystems>(&Contexts::game));
  rows.Set(AppRow::AppCleanupSystems, ForContext<AppCleanupSystems>(&Contexts::app));
  rows.Set(AppRow::GameCleanupSystems, ForContext<GameCleanupSystems>(&Contexts::game));
  rows.Set(AppRow::GameStateCleanupSystems, ForContext<GameStateCleanupSystems>(&Contexts::gameState));
  rows.Set(AppRow::AudioCleanupSystems, ForContext<AudioCleanupSystems>(&Contexts::audio));
  rows.Set(AppRow::InputCleanupSystems, ForContext<InputCleanupSystems>(&Contexts::input));
}

void SetSessionRows(AppSystemsRows& rows) {
  rows.Set(AppRow::AppInstallUserDataSystem, FromEnvironment<AppInstallUserDataSystem>());
  rows.Set(AppRow::SessionFeature, FromEnvironment<SessionFeature>());
}

// The factories are taken by value and moved into the builders, so the rows do not depend on the
// caller's objects.
void SetFacadeRows(AppSystemsRows& rows, TrackerFactory trackers, AdProviderFactory provider,
                   bool startProviderAtOnce) {
  rows.Set(AppRow::InitTrackingSystem,
           [trackers = std::move(trackers)](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
             // The lambda is not mutable, so the captured factory is passed on as a const value
             // and is still in place if the builder runs again.
             return std::make_shared<InitTrackingFacadeSystem>(env, trackers);
           });
  rows.Set(AppRow::AdsFeature,
           [provider = std::move(provider),
            startProviderAtOnce](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
             // startProviderAtOnce was copied when the row was set; changing the caller's variable
             // afterwards has no effect on the system built here.
             return std::make_shared<AdsFacadeFeature>(env, provider, startProviderAtOnce);
           });
}

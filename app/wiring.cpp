#include "app/wiring.h"

#include "app/app_renderer.h"
#include "app/app_templates.h"
#include "app/fonts.h"
#if TWINSPOT_DEBUG_OPTIONS
#include "app/debug/debug_options.h"
#include "app/debug/debug_panel.h"
#endif
#include "app/play_options.h"
#include "app/run_statics.h"
#include "app/screens/main_menu_view.h"
#include "app/screens/pause_button.h"
#include "app/screens/splash_screen_view.h"
#include "app/sdk_overlay.h"
#include "entity/game/contexts.h"
#include "frame/config/user_settings.h"
#include "frame/core/app_controller.h"
#include "frame/core/app_failure.h"
#include "frame/core/frame_systems.h"
#include "frame/core/logging_system.h"
#include "frame/core/startup_gates.h"
#include "frame/localization/localization.h"
#include "frame/localization/localization_feature.h"
#include "frame/ui/ui_labels.h"
#include "frame/util/web_request_helper.h"
#include "game/levels/level_templates.h"
#include "game/levels/level_user_data_systems.h"
#include "game/puzzle/twinspot.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_feature.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/web.h"
#include "platform/render/render_host.h"
#include "platform/sdk/firebase.h"
#include "platform/sdk/sdks.h"
#include "platform/tween/tween.h"
#include "platform/ui/label.h"
#include "services/misc/sdk_startup.h"
#include "services/reachability/reachability.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// The app's display name, as the platform reports it to the frame.
constexpr const char* kProductName = "Twinspot";

}  // namespace

// --- EngineWiring --------------------------------------------------------------------------

EngineWiring::EngineWiring(engine::Engine& engine, Options options) : engine_(engine) {
  LogRouting::Install();
  // The physics world steps in the engine's physics stage (before the behaviours), the
  // audio backend keeps time in the input stage.
  physicsAndSound_ = std::make_unique<PhysicsAndSound>(
      engine, PhysicsAndSound::Options{options.headless, std::move(options.clipFolders)});
  if (options.web != nullptr) {
    engine::WebClient* web = options.web;
    hooks_.push_back(engine.addHook(engine::Stage::Input, [web] { web->poll(); }));
    WebRequestHelper::Use(web, &engine.routines());
    usesWeb_ = true;
  }
  hooks_.push_back(engine.addHook(engine::Stage::Tween, [&engine] {
    tween::defaultManager().update(engine.time().deltaTime(), engine.time().unscaledDeltaTime());
  }));
  if (options.render != nullptr) {
    render::RenderHost* host = options.render;
    hooks_.push_back(engine.addHook(engine::Stage::Render, [host] { host->renderFrame(); }));
  }
}

EngineWiring::~EngineWiring() {
  for (engine::CallbackId id : hooks_) engine_.removeHook(id);
  if (usesWeb_) WebRequestHelper::Use(nullptr, nullptr);
}

// --- AppRun --------------------------------------------------------------------------------

AppRun::AppRun(const AppOptions& options) {
  // A run starts on a registry of its own: contexts another user of the shared instance left
  // behind (a test host) would hand it their entities.
  Contexts::sharedInstance(nullptr);
  statics_ = std::make_unique<RunStatics>();
  TrackRunStatics(*statics_);
  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec)
    throw std::runtime_error("Cannot create the data directory " + engine::logSafe(options.dataDir.string()) + ": " +
                             ec.message());
  engine::Log::setFile(options.dataDir / "twinspot.log");
  LogRouting::Install();
  engine::logInfo("twinspot starting; data directory {}", engine::logSafe(options.dataDir.string()));

  fonts_ = std::make_unique<ui::FontRegistration>(app_fonts::Load());
  settings_ = std::make_unique<engine::SqliteSettingsStore>(options.dataDir / "settings.sqlite3", LogRouting::IoSink());
  // The start stores a few dozen settings (a first run's values, the services' state): they
  // are synced together after the first second of frames, not one by one.
  settings_->beginDeferredSync();
  startupWritesDeferred_ = true;
  engine::WebClientSettings webSettings;
  webSettings.offline = options.offline;
  web_ = std::make_unique<engine::WebClient>(webSettings, LogRouting::IoSink());

  engine::EngineOptions engineOptions;
  engineOptions.clock = options.clock;
  if (!engineOptions.clock && options.fixedDt > 0.0) {
    fixedClock_ = std::make_shared<engine::ManualClock>(options.startTime.value_or(engine::SystemClock().utcNow()));
    fixedDt_ = options.fixedDt;
    engineOptions.clock = fixedClock_;
  } else if (!engineOptions.clock && options.startTime) {
    engineOptions.clock = std::make_shared<ShiftedClock>(*options.startTime);
  }
  engineOptions.assetsRoot = options.assetsRoot;
  engine_ = std::make_unique<engine::Engine>(engineOptions);
  engine_->addHook(engine::Stage::Render, [this] {
    if (startupWritesDeferred_ && engine_->time().frameCount() >= kStartupWriteFrames) EndStartupWrites();
  });
  engine::DeviceInfo device = engine::detectDesktopDevice(options.dataDir);
  device.productName = kProductName;  // the name popups greet the player with
  if (!options.language.empty()) device.systemLanguage = options.language;
  if (!options.country.empty()) device.country = options.country;
  engine_->device().setInfo(std::move(device));
  // What the run sets in statics of ours, each with its reset: Finish puts every one back.
  InstallRunStatics(options);
  AppFailure::Reset();  // a run starts with no failure; the last one's stays readable after it
  RegisterTemplates();
  renderer_ = std::make_unique<AppRenderer>(*engine_, options.headless, options.screen);
  EngineWiring::Options wiringOptions;
  wiringOptions.web = web_.get();
  wiringOptions.headless = options.headless;
  wiringOptions.clipFolders = PhysicsAndSound::DefaultClipFolders(options.assetsRoot);
  wiringOptions.render = &renderer_->host();
  wiring_ = std::make_unique<EngineWiring>(*engine_, std::move(wiringOptions));
  // The SDKs are in place before the controller, so its first frame's systems find them;
  // their answers are pumped at the start of every frame. In a window the player closes the
  // adverts; whatever draws a picture (the window, an offscreen screenshot) draws the SDKs'
  // overlays over the app. Their overlays take the presses that land on them from every
  // source (the window, an input script, the bot), drawn or not.
  sdks_ = std::make_unique<SdkSandboxRun>(options.sdk, options.dataDir, renderer_->windowed(), *engine_);
  engine_->input().setPressFilter(
      [this](math::Vec2 position) { return PressSdkOverlays(sdks_->sandboxes(), engine_->screen(), position); });
  if (renderer_->host().glRenderer() != nullptr)
    sdkOverlay_ = std::make_unique<SdkOverlay>(*engine_, renderer_->host(), sdks_->sandboxes());

  AppServices services;
  services.settings = settings_.get();
  services.web = web_.get();
  services.dataDir = options.dataDir;
  // The hosted game: the game switcher finds it in the table of games (a class table, the
  // same for every run).
  Twinspot::Twinspot::Register();
  controller_ = &AppController::Create(*engine_, AppRows(services));
  gateLog_ = std::make_unique<StartupGateLog>(controller_->contexts()->app());
  if (sdkOverlay_) {
    // In the language's text and font, set again only when the texts change.
    sdkOverlay_->SetBannerCaption([&app = controller_->contexts()->app(),
                                   shown = std::shared_ptr<const Localization>()](ui::Label& caption) mutable {
      if (!app.hasLocalization() || !app.localization().value || app.localization().value == shown) return;
      shown = app.localization().value;
      caption.setText(shown->AdsBannerCaption());
      caption.setFont(LanguageFont());
    });
  }
#if TWINSPOT_DEBUG_OPTIONS
  debugOptions_ = std::make_unique<DebugOptions>(*engine_, *controller_->contexts());
  if (renderer_->host().glRenderer() != nullptr)
    debugPanel_ = std::make_unique<DebugPanel>(*engine_, renderer_->host(), *debugOptions_);
#endif
  // The splash covers the start until the first main menu shows.
  CreateSplashScreen(engine_->scene());
}

void AppRun::InstallRunStatics(const AppOptions& options) {
  RunStatics& statics = *statics_;
  const auto orNone = [](const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };
  statics.Install(
      "InitRandomSystem seed override", [&] { InitRandomSystem::OverrideSeed(options.seed); },
      [] { InitRandomSystem::OverrideSeed(std::nullopt); }, [] { return !InitRandomSystem::SeedOverride(); });
  statics.Install(
      "MainMenuView::FirstShow", [] { MainMenuView::FirstShow = true; },  // each run's first menu is there at once
      [] { MainMenuView::FirstShow = true; }, [] { return MainMenuView::FirstShow; });
  statics.Install(
      "UserSettings store", [this] { UserSettings::Use(settings_.get()); }, [] { UserSettings::Use(nullptr); },
      [] { return UserSettings::InUse() == nullptr; });
  statics.Install(
      "LocalizationSystem region-lookup override",
      [&] { LocalizationSystem::OverrideRegionLookupUrl(orNone(options.regionLookupUrl)); },
      [] { LocalizationSystem::OverrideRegionLookupUrl(std::nullopt); },
      [] { return !LocalizationSystem::OverriddenRegionLookupUrl(); });
  statics.Install(
      "ReachabilityService host override", [&] { ReachabilityService::OverrideHost(orNone(options.reachabilityUrl)); },
      [] { ReachabilityService::OverrideHost(std::nullopt); }, [] { return !ReachabilityService::OverriddenHost(); });
  // The in-level HUD holds the app's pause button.
  statics.Install(
      "LevelTemplates::PauseButtonMaker",
      [] { LevelTemplates::PauseButtonMaker = [](engine::SceneObject& hud) { AddPauseButton(hud); }; },
      [] { LevelTemplates::PauseButtonMaker = nullptr; }, [] { return !LevelTemplates::PauseButtonMaker; });
  // The level user properties go to the analytics SDK directly.
  statics.Install(
      "LevelUserData::UserPropertySink",
      [] {
        LevelUserData::UserPropertySink = [](const std::string& name, const std::string& value) {
          const sdk::Sdks* sdks = sdk::Sdks::Current();
          if (sdks != nullptr && sdks->firebaseAnalytics != nullptr)
            sdks->firebaseAnalytics->SetUserProperty(name, value);
        };
      },
      [] { LevelUserData::UserPropertySink = nullptr; }, [] { return !LevelUserData::UserPropertySink; });
  // The meta layer's hooks, which AppRows installs: put back when the run ends.
  statics.Track(
      "SkinFeatureRows::Installed", [] { SkinFeatureRows::Installed() = SkinFeatureRows{}; },
      [] {
        const SkinFeatureRows& rows = SkinFeatureRows::Installed();
        return !rows.chestsFeature && !rows.trackSkinSelectedSystem && !rows.trackSkinUnlockedSystem;
      });
  statics.Track(
      "CurrencyAnalytics::SetUserProperty", [] { CurrencyAnalytics::SetUserProperty = nullptr; },
      [] { return !CurrencyAnalytics::SetUserProperty; });
}

void AppRun::RegisterTemplates() {
  // Every template of the app in one stated order (app/app_templates.cpp), then the
  // attribution SDK's object, kept over scene loads.
  RegisterAppTemplates(engine_->resources());
  RegisterAdjustTemplate(*engine_);
}

AppRun::~AppRun() {
  Finish();
  // The shared registry goes before static destruction, while the tables its contexts
  // point at still exist.
  Contexts::sharedInstance(nullptr);
}

Contexts& AppRun::contexts() { return *controller_->contexts(); }

bool AppRun::AdvertShowing() { return sdks_ && sdks_->AdvertShowing(); }

void AppRun::Run(long frames, const std::function<bool()>& keepRunning) {
  // The step comes first, so what acts before a frame reads the time that frame starts at.
  const auto stepThenAsk = [this, &keepRunning] {
    fixedClock_->advance(fixedDt_);
    return !keepRunning || keepRunning();
  };
  if (renderer_->windowed() || (frames < 0 && !fixedClock_)) {
    std::function<bool()> beforeFrame = keepRunning;
    if (fixedClock_) beforeFrame = stepThenAsk;
    if (renderer_->windowed()) {
      renderer_->RunWindow(frames, beforeFrame);
    } else {
      engine_->run(beforeFrame);
    }
    return;
  }
  // Counted frames, or a fixed frame time: as fast as the frames go. No function object is
  // made here, so a caller that runs one frame at a time allocates nothing for it.
  for (long i = 0; (frames < 0 || i < frames) && !engine_->hasQuit(); ++i) {
    if (fixedClock_ ? !stepThenAsk() : (keepRunning && !keepRunning())) break;
    engine_->frame();
  }
}

void AppRun::EndStartupWrites() {
  if (!startupWritesDeferred_) return;
  startupWritesDeferred_ = false;
  settings_->endDeferredSync();
}

bool AppRun::WriteScreenshot(const std::filesystem::path& file) { return renderer_->host().writeScreenshot(file); }

void AppRun::Finish() {
  if (finished_) return;
  finished_ = true;
  renderer_->Finish();  // the screenshot, while the scene is still there
  sdkOverlay_.reset();
#if TWINSPOT_DEBUG_OPTIONS
  debugPanel_.reset();
  debugOptions_.reset();
#endif
  // The tear-down stores many settings: they are synced once, at the end, not one by one.
  EndStartupWrites();
  settings_->beginDeferredSync();
  engine_->quit();
  gateLog_.reset();
  const auto frames = engine_->time().frameCount();
  wiring_.reset();
  engine_->input().setPressFilter({});
  sdks_.reset();  // after the list's tear-down, before the engine whose plug-in bridge it uses
  renderer_.reset();
  engine_.reset();
  // Every static of ours the run or its systems set goes back to its default.
  statics_->ResetAll();
  settings_->endDeferredSync();  // syncs and folds the log back
  engine::logInfo("twinspot stopped after {} frame{}", frames, frames == 1 ? "" : "s");
  engine::Log::setFile({});
}

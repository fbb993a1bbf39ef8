#include "app/wiring.h"

#include "app/app_renderer.h"
#include "app/fonts.h"
#if TWINSPOT_DEBUG_OPTIONS
#include "app/debug/debug_options.h"
#include "app/debug/debug_panel.h"
#endif
#include "app/play_options.h"
#include "app/run_statics.h"
#include "app/screens/main_menu_view.h"
#include "app/screens/pause_button.h"
#include "app/screens/screen_templates.h"
#include "app/screens/splash_screen_view.h"
#include "app/sdk_overlay.h"
#include "entity/game/contexts.h"
#include "frame/config/user_settings.h"
#include "frame/core/app_controller.h"
#include "frame/core/app_failure.h"
#include "frame/core/frame_systems.h"
#include "frame/core/logging_system.h"
#include "frame/core/startup_gates.h"
#include "frame/frame_rows.h"
#include "frame/localization/localization_feature.h"
#include "frame/modal/canvas_templates.h"
#include "frame/ui/safe_area_camera.h"
#include "frame/util/web_request_helper.h"
#include "frame/view/camera_view.h"
#include "game/levels/level_templates.h"
#include "game/levels/level_user_data_systems.h"
#include "game/puzzle/twinspot.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "meta/chests/chest_system.h"
#include "meta/chests/chests_popup_view.h"
#include "meta/currency/currency_feature.h"
#include "meta/currency/currency_views.h"
#include "meta/skins/skin_feature.h"
#include "meta/skins/skin_screen_view.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/web.h"
#include "platform/render/render_host.h"
#include "platform/sdk/firebase.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"
#include "services/ads/ads_feature.h"
#include "services/ads/no_ads_available_popup_view.h"
#include "services/firebase/firebase_feature.h"
#include "services/misc/app_rating_popup_view.h"
#include "services/misc/sdk_startup.h"
#include "services/misc/xpromo_view.h"
#include "services/notifications/notifications.h"
#include "services/privacy/consent_alert.h"
#include "services/privacy/gdpr.h"
#include "services/privacy/gdpr_templates.h"
#include "services/privacy/privacy_service.h"
#include "services/reachability/reachability.h"
#include "services/tracking/tracker_support.h"
#include "services/tracking/tracking_rows.h"
#include "services/tracking/tracking_systems.h"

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

// --- the meta layer's hooks ----------------------------------------------------------------

void InstallMetaHooks() {
  // The hosted game's skin list: the chest readiness and the two skin trackers.
  SkinFeatureRows& skins = SkinFeatureRows::Installed();
  skins.chestsFeature = [](Contexts& c) { return std::make_shared<ChestsFeature>(c); };
  skins.trackSkinSelectedSystem = [](Contexts& c) { return std::make_shared<TrackSkinSelectedSystem>(c); };
  skins.trackSkinUnlockedSystem = [](Contexts& c) { return std::make_shared<TrackSkinUnlockedSystem>(c); };
  // The spent total reaches the analytics SDK as a user property, when one is up.
  CurrencyAnalytics::SetUserProperty = [](const std::string& name, const std::string& value) {
    if (sdk::IFirebaseAnalytics* analytics = TrackerSupport::Sdks().firebaseAnalytics)
      analytics->SetUserProperty(name, value);
    else
      engine::logWarning("The user property {} was not set: no analytics SDK", name);
  };
}

// --- AppRows -------------------------------------------------------------------------------

AppSystemsRows AppRows(const AppServices& services) {
  AppSystemsRows rows = FrameRows();
  rows.services() = services;
  InstallMetaHooks();
  // The rows of the layers above the frame (services, meta, the hosted game) are set here.
  // The tracking and advertising facades, with no ad SDK attached yet.
  SetFacadeRows(rows);
  // The analytics: the facade over the five trackers (row "InitTrackingSystem"), the
  // consent switch, the screen tracking in the modal feature, and the link and message
  // reports; the trackers reach the SDKs of the run (the sandboxes) as the current set.
  SetTrackingRows(rows);
  // Notifications, reachability, the rating and vibration settings, the store page and
  // haptics.
  SetNotificationRows(rows);
  SetReachabilityRows(rows);
  // The network status reaches the trackers from the end of the reachability feature.
  rows.Set(AppRow::ReachabilityFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<ReachabilityFeature>(env, DesktopNetworkReachability,
                                                 std::make_shared<TrackNetworkStatusSystem>(env.contexts));
  });
  SetDeviceServiceRows(rows);
  // Consent: the stored answers and the consent popups (holding the pre-service gate), the
  // consent-alert stage that starts the SDKs, the lifetime-value prediction.
  SetPrivacyRows(rows);
  SetGdprRows(rows);
  SetConsentAlertRows(rows);
  // The SDK start-ups hold the service gate until the consent stage sets
  // InitializeServices; a list without that stage would never open the gate, so they join
  // only with it.
  if (rows.HasBuilder(AppRow::ConsentAlertFeature)) SetSdkStartupRows(rows);
  // Remote configuration (it holds the pre-service gate until the fetch has ended), the
  // analytics modules (they hold the service gate until the consent stage sets
  // InitializeServices; without that stage, until the pre-service gate has opened) and the
  // link and message listeners.
  SetFirebaseRows(rows, rows.HasBuilder(AppRow::ConsentAlertFeature)
                            ? FirebaseModulesStart::OnInitializeServices
                            : FirebaseModulesStart::OnAllPreServicesInitialized);
  // Adverts over the ad-mediation SDK. The social SDK's start-up starts the provider with the
  // player's consent; a list without it starts the provider at once.
  SetAdsRows(rows, /*startProviderAtOnce=*/!rows.HasBuilder(AppRow::InitFacebookSystem));
  return rows;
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
  engine::Resources& resources = engine_->resources();
  // Every template of the app, in this order (a later one of the same name would replace an
  // earlier one; no two share a name today):
  // the app camera, which keeps its picture fitted to the screen's safe rectangle;
  RegisterAppCameraTemplate(resources, [](engine::SceneObject& root) { root.addComponent<SafeAreaCamera>(); });
  // the meta layer's skin views, skin screen, chests popup and currency views;
  RegisterSkinViewTemplates(resources);
  RegisterSkinScreenTemplates(resources);
  RegisterChestsPopupTemplate(resources);
  RegisterCurrencyViewTemplates(resources);
  // the no-ads popup and the app's own screens and popups;
  RegisterNoAdsPopupTemplate(resources);
  RegisterScreenTemplates(resources);
  // the consent popups, the rating popup, the cross-promotion clips, the canvases;
  RegisterGdprTemplates(resources);
  RegisterAppRatingPopupTemplate(resources);
  RegisterXpromoClips(resources);
  RegisterCanvasTemplates(resources);
  // the hosted game's puzzle and level views (the HUD's pause button is installed above);
  PuzzleTemplates::Register(resources);
  LevelTemplates::Register(resources);
  // the attribution SDK's object, kept over scene loads.
  RegisterAdjustTemplate(*engine_);
}

AppRun::~AppRun() {
  Finish();
  // The shared registry goes before static destruction, while the tables its contexts
  // point at still exist.
  Contexts::sharedInstance(nullptr);
}

Contexts& AppRun::contexts() { return *controller_->contexts(); }

bool AppRun::AdvertShowing() { return sdks_ && sdks_->sandboxes().ads().overlay().visible; }

void AppRun::Run(long frames, const std::function<bool()>& keepRunning) {
  std::function<bool()> beforeFrame = keepRunning;
  if (fixedClock_) {
    // The step comes first, so what acts before a frame reads the time that frame starts at.
    beforeFrame = [this, keepRunning] {
      fixedClock_->advance(fixedDt_);
      return !keepRunning || keepRunning();
    };
  }
  if (renderer_->windowed()) {
    renderer_->RunWindow(frames, beforeFrame);
    return;
  }
  if (frames < 0 && !fixedClock_) {
    engine_->run(beforeFrame);
    return;
  }
  // Counted frames, or a fixed frame time: as fast as the frames go.
  for (long i = 0; (frames < 0 || i < frames) && !engine_->hasQuit(); ++i) {
    if (beforeFrame && !beforeFrame()) break;
    engine_->frame();
  }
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
  settings_->save();
  engine::logInfo("twinspot stopped after {} frames", frames);
  engine::Log::setFile({});
}

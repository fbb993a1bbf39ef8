#pragma once
// The rows of the main system list, named by AppRow, and what builds each of them.
//
// The order of the list is the order of AppRow, fixed here once and for all; each row
// declares its kind. Every row has a builder: the frame's own rows get theirs in the frame's
// top wiring file (frame/frame_rows.cpp); rows owned by the layers above the frame
// (services, meta, the hosted game) are set by the app's wiring; a row nobody has set yet
// is a named, empty placeholder that runs nothing, so the order never moves when a row's
// feature arrives. Tests set recording stand-ins through the same interface.
#include "entity/app/feature.h"
#include "platform/ecs/systems.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

class Contexts;
namespace engine {
class Engine;
class SettingsStore;
class WebClient;
}  // namespace engine

// The main list's rows, in list order.
enum class AppRow : std::uint8_t {
  TimeFeature,
  AppInstallUserDataSystem,
  PrivacyFeature,
  QueueOnMainThreadSystem,
  LoggingSystem,
  InitAppConfigSystem,
  InitRandomSystem,
  InitServiceConfigSystem,
  TargetFrameRateSystem,
  LocalizationFeature,
  InitTrackingSystem,
  InitAudioSystem,
  SafeAreaSystem,
  NotificationFeature,
  InitThemesSystem,
  ThemeUserDataSystem,
  InitAppCanvasSystem,
  InitAppCameraSystem,
  InitGameCanvasSystem,  // then DynamicLinkSystems and NotificationSystems are built
  AppRatingUserDataSystem,
  AdsFeature,
  VibrationUserDataSystem,
  GoBackSystem,
  GdprFeature,
  AsyncLoadingSystem,
  InitAppStoreSystem,
  InitNativeUiSystem,
  InitAdjustSystem,
  InitEngineAnalyticsSystem,
  InitFacebookSystem,
  FirebaseFeature,
  AllPreServicesInitializedSystem,
  AllServicesInitializedSystem,
  TrackingConsentSystem,
  ConsentAlertFeature,
  AddAdjustSessionCallbackParameterSystem,
  AddAdjustGameSwitchSessionCallbackParameterSystem,
  GetAdjustAdIdSystem,
  SetMaxUserIdSystem,
  ReachabilityFeature,
  SessionFeature,
  PreAttUserDataSystem,
  AppInitializedSystem,
  ViewBarrier,
  ModalFeature,
  GameUiFeature,
  AddViewFromResourcesSystem,
  DynamicLinkSystems,
  NotificationSystems,
  UpdateConversionValueSystem,
  AppEventSystems,
  ConfigEventSystems,
  GameStateEventSystems,
  AudioEventSystems,
  GameEventSystems,
  AudioFeature,
  TapticFeedbackSystem,
  AppCleanupSystems,
  GameCleanupSystems,
  GameStateCleanupSystems,
  AudioCleanupSystems,
  InputCleanupSystems,
  AfterEventsBarrier,
  GameSwitcherFeature,
};

inline constexpr std::size_t kAppRowCount = static_cast<std::size_t>(AppRow::GameSwitcherFeature) + 1;

// What a row is: a single system, a feature (a list of systems of one subject), a generated
// or early-built list of systems, or a barrier (a list the hosted game adds its features to).
// Every kind but System is a list; an unset list row is an empty feature.
enum class RowKind : std::uint8_t { System, Feature, Systems, Barrier };

struct AppRowInfo {
  AppRow row;
  std::string_view name;
  RowKind kind;
};

// The app-wide objects that rows may need beyond the contexts and the engine; the app's
// wiring sets them (null or empty in tests that do not need them). A new app-wide service
// that a frame row needs joins here.
struct AppServices {
  engine::SettingsStore* settings = nullptr;
  engine::WebClient* web = nullptr;
  std::filesystem::path dataDir;
};

// The store a system keeps its settings in: `settings` (the app's, from AppServices), or, for
// a run without one (tests, tools), a new store in memory that `own` keeps alive; nothing
// in it outlives the run.
engine::SettingsStore& SettingsOrInMemory(engine::SettingsStore* settings, std::shared_ptr<engine::SettingsStore>& own);

// What a row's builder gets.
struct AppSystemsEnvironment {
  Contexts& contexts;
  std::thread::id mainThread;
  engine::Engine& engine;
  const AppServices& services;
};

class AppSystemsRows {
 public:
  using Builder = std::function<std::shared_ptr<ecs::ISystem>(const AppSystemsEnvironment& environment)>;

  // The rows in list order.
  static std::span<const AppRowInfo> Rows();
  static const AppRowInfo& Info(AppRow row);
  static std::string_view Name(AppRow row) { return Info(row).name; }
  // The row of a name; none for a name that is not a row.
  static std::optional<AppRow> Find(std::string_view name);
  static bool IsRow(std::string_view name) { return Find(name).has_value(); }

  // Placeholders only.
  AppSystemsRows() = default;

  // Sets the builder of a row (an empty builder makes it a placeholder again).
  AppSystemsRows& Set(AppRow row, Builder builder);
  // The same by name; std::invalid_argument for a name that is not a row.
  AppSystemsRows& Set(std::string_view row, Builder builder);
  bool HasBuilder(AppRow row) const;
  bool HasBuilder(std::string_view row) const;

  // Builds a row: its builder's system, or a named empty placeholder of its kind.
  std::shared_ptr<ecs::ISystem> Build(AppRow row, const AppSystemsEnvironment& environment) const;

  AppServices& services() { return services_; }
  const AppServices& services() const { return services_; }

 private:
  std::array<Builder, kAppRowCount> builders_{};
  AppServices services_;
};

// A row whose system has not arrived yet: takes part in no phase.
class PlaceholderSystem final : public ecs::ISystem {
 public:
  explicit PlaceholderSystem(std::string_view name) : name_(name) {}
  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};

// A list row whose members have not arrived yet: an empty feature.
class PlaceholderFeature final : public Feature {
 public:
  explicit PlaceholderFeature(std::string_view name) : Feature(name), name_(name) {}
  const std::string& name() const noexcept { return name_; }

 private:
  std::string name_;
};

/*
 * Holds the fixed table of rows and turns a row into a system on request. Lookups by name scan the
 * table and lookups by row index straight into it, which works because a compile-time check ties
 * each entry's position to its enum value. Builders are kept in an array with the same indexing:
 * Set stores one, and Build calls it or falls back to a placeholder chosen by the row's kind. The
 * table is constant, so the builders and services of an AppSystemsRows object are the only state
 * that changes.
 */
#include "frame/core/app_systems_rows.h"

#include "platform/engine/settings_store.h"

#include <stdexcept>

namespace {

// An entry's position is its AppRow value: InitRandomSystem is 6 and stands at index 6. A new row
// needs both an enumerator and an entry at the same place. The array size comes from the enum, so
// one entry too many does not compile, and one too few leaves a zeroed last entry whose row reads
// as 0 and fails the order check below. The names are string literals, so views of them stay valid
// for the whole run.
constexpr std::array<AppRowInfo, kAppRowCount> kRows = {{
    {AppRow::TimeFeature, "TimeFeature", RowKind::Feature},
    {AppRow::AppInstallUserDataSystem, "AppInstallUserDataSystem", RowKind::System},
    {AppRow::PrivacyFeature, "PrivacyFeature", RowKind::Feature},
    {AppRow::QueueOnMainThreadSystem, "QueueOnMainThreadSystem", RowKind::System},
    {AppRow::LoggingSystem, "LoggingSystem", RowKind::System},
    {AppRow::InitAppConfigSystem, "InitAppConfigSystem", RowKind::System},
    {AppRow::InitRandomSystem, "InitRandomSystem", RowKind::System},
    {AppRow::InitServiceConfigSystem, "InitServiceConfigSystem", RowKind::System},
    {AppRow::TargetFrameRateSystem, "TargetFrameRateSystem", RowKind::System},
    {AppRow::LocalizationFeature, "LocalizationFeature", RowKind::Feature},
    {AppRow::InitTrackingSystem, "InitTrackingSystem", RowKind::System},
    {AppRow::InitAudioSystem, "InitAudioSystem", RowKind::System},
    {AppRow::SafeAreaSystem, "SafeAreaSystem", RowKind::System},
    {AppRow::NotificationFeature, "NotificationFeature", RowKind::Feature},
    {AppRow::InitThemesSystem, "InitThemesSystem", RowKind::System},
    {AppRow::ThemeUserDataSystem, "ThemeUserDataSystem", RowKind::System},
    {AppRow::InitAppCanvasSystem, "InitAppCanvasSystem", RowKind::System},
    {AppRow::InitAppCameraSystem, "InitAppCameraSystem", RowKind::System},
    {AppRow::InitGameCanvasSystem, "InitGameCanvasSystem", RowKind::System},
    {AppRow::AppRatingUserDataSystem, "AppRatingUserDataSystem", RowKind::System},
    {AppRow::AdsFeature, "AdsFeature", RowKind::Feature},
    {AppRow::VibrationUserDataSystem, "VibrationUserDataSystem", RowKind::System},
    {AppRow::GoBackSystem, "GoBackSystem", RowKind::System},
    {AppRow::GdprFeature, "GdprFeature", RowKind::Feature},
    {AppRow::AsyncLoadingSystem, "AsyncLoadingSystem", RowKind::System},
    {AppRow::InitAppStoreSystem, "InitAppStoreSystem", RowKind::System},
    {AppRow::InitNativeUiSystem, "InitNativeUiSystem", RowKind::System},
    {AppRow::InitAdjustSystem, "InitAdjustSystem", RowKind::System},
    {AppRow::InitEngineAnalyticsSystem, "InitEngineAnalyticsSystem", RowKind::System},
    {AppRow::InitFacebookSystem, "InitFacebookSystem", RowKind::System},
    {AppRow::FirebaseFeature, "FirebaseFeature", RowKind::Feature},
    {AppRow::AllPreServicesInitializedSystem, "AllPreServicesInitializedSystem", RowKind::System},
    {AppRow::AllServicesInitializedSystem, "AllServicesInitializedSystem", RowKind::System},
    {AppRow::TrackingConsentSystem, "TrackingConsentSystem", RowKind::System},
    {AppRow::ConsentAlertFeature, "ConsentAlertFeature", RowKind::Feature},
    {AppRow::AddAdjustSessionCallbackParameterSystem, "AddAdjustSessionCallbackParameterSystem", RowKind::System},
    {AppRow::AddAdjustGameSwitchSessionCallbackParameterSystem, "AddAdjustGameSwitchSessionCallbackParameterSystem",
     RowKind::System},
    {AppRow::GetAdjustAdIdSystem, "GetAdjustAdIdSystem", RowKind::System},
    {AppRow::SetMaxUserIdSystem, "SetMaxUserIdSystem", RowKind::System},
    {AppRow::ReachabilityFeature, "ReachabilityFeature", RowKind::Feature},
    {AppRow::SessionFeature, "SessionFeature", RowKind::Feature},
    {AppRow::PreAttUserDataSystem, "PreAttUserDataSystem", RowKind::System},
    {AppRow::AppInitializedSystem, "AppInitializedSystem", RowKind::System},
    {AppRow::ViewBarrier, "ViewBarrier", RowKind::Barrier},
    {AppRow::ModalFeature, "ModalFeature", RowKind::Feature},
    {AppRow::GameUiFeature, "GameUiFeature", RowKind::Feature},
    {AppRow::AddViewFromResourcesSystem, "AddViewFromResourcesSystem", RowKind::System},
    {AppRow::DynamicLinkSystems, "DynamicLinkSystems", RowKind::Systems},
    {AppRow::NotificationSystems, "NotificationSystems", RowKind::Systems},
    {AppRow::UpdateConversionValueSystem, "UpdateConversionValueSystem", RowKind::System},
    {AppRow::AppEventSystems, "AppEventSystems", RowKind::Systems},
    {AppRow::ConfigEventSystems, "ConfigEventSystems", RowKind::Systems},
    {AppRow::GameStateEventSystems, "GameStateEventSystems", RowKind::Systems},
    {AppRow::AudioEventSystems, "AudioEventSystems", RowKind::Systems},
    {AppRow::GameEventSystems, "GameEventSystems", RowKind::Systems},
    {AppRow::AudioFeature, "AudioFeature", RowKind::Feature},
    {AppRow::TapticFeedbackSystem, "TapticFeedbackSystem", RowKind::System},
    {AppRow::AppCleanupSystems, "AppCleanupSystems", RowKind::Systems},
    {AppRow::GameCleanupSystems, "GameCleanupSystems", RowKind::Systems},
    {AppRow::GameStateCleanupSystems, "GameStateCleanupSystems", RowKind::Systems},
    {AppRow::AudioCleanupSystems, "AudioCleanupSystems", RowKind::Systems},
    {AppRow::InputCleanupSystems, "InputCleanupSystems", RowKind::Systems},
    {AppRow::AfterEventsBarrier, "AfterEventsBarrier", RowKind::Barrier},
    {AppRow::GameSwitcherFeature, "GameSwitcherFeature", RowKind::Feature},
}};

// The table is indexed by the row: it must list the rows in their order.
constexpr bool InRowOrder() {
  // Compares each position with the enum value stored there. If GoBackSystem (22) and GdprFeature
  // (23) were swapped, index 22 would hold 23 and the result would be false.
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<std::size_t>(kRows[i].row) != i) return false;
  return true;
}
// Evaluated while compiling, so a table out of step with the enum stops the build instead of
// handing out the wrong name or kind at run time.
static_assert(InRowOrder(), "kRows must list every AppRow in list order");

std::size_t Index(AppRow row) { return static_cast<std::size_t>(row); }

// Turns the empty result of Find into an exception, for callers to whom an unknown name is a
// mistake rather than a question.
AppRow Named(std::string_view name) {
  if (auto row = AppSystemsRows::Find(name)) return *row;
  throw std::invalid_argument("AppSystems has no row named \"" + std::string(name) + "\"");
}

}  // namespace

std::span<const AppRowInfo> AppSystemsRows::Rows() { return kRows; }

// The check matters for values cast from an integer outside the enum; the message carries that
// number, since such a value has no name. Build relies on this check before it indexes its
// builders.
const AppRowInfo& AppSystemsRows::Info(AppRow row) {
  if (Index(row) >= kRows.size()) throw std::out_of_range("AppSystems has no row " + std::to_string(Index(row)));
  return kRows[Index(row)];
}

// Goes through the table from the front and needs an exact match, case included. The names are
// distinct, so the first match is the only one.
std::optional<AppRow> AppSystemsRows::Find(std::string_view name) {
  for (const AppRowInfo& info : kRows)
    if (info.name == name) return info.row;
  return std::nullopt;
}

// Only stores the builder, replacing any earlier one; it is called when the row is built, so
// setting it after the list has been constructed does not change that list. A row outside the enum
// throws std::out_of_range from `at`. Returning the object lets calls be chained.
AppSystemsRows& AppSystemsRows::Set(AppRow row, Builder builder) {
  builders_.at(Index(row)) = std::move(builder);
  return *this;
}

AppSystemsRows& AppSystemsRows::Set(std::string_view row, Builder builder) {
  // The name is resolved before the inner Set runs, so an unknown name throws with no builder
  // changed.
  return Set(Named(row), std::move(builder));
}

// True means that a callable is stored, not that it will deliver a system: it may still return
// null, and Build then uses a placeholder.
bool AppSystemsRows::HasBuilder(AppRow row) const { return static_cast<bool>(builders_.at(Index(row))); }

// An unknown name gives false here, whereas Set by name throws for it.
bool AppSystemsRows::HasBuilder(std::string_view row) const {
  const auto found = Find(row);
  return found && HasBuilder(*found);
}

// Does not return null, so callers can add the result unchecked.
std::shared_ptr<ecs::ISystem> AppSystemsRows::Build(AppRow row, const AppSystemsEnvironment& environment) const {
  // Has to come first: it throws for a row outside the table, which keeps the unchecked
  // `builders_` access below in bounds.
  const AppRowInfo& info = Info(row);
  if (const Builder& builder = builders_[Index(row)]) {
    // A builder may return null to decline, for instance when a service it needs is not set; the
    // row then falls through to its placeholder and keeps its place in the list.
    if (auto built = builder(environment)) return built;
  }
  // The kind decides which placeholder stands in. Feature, Systems and Barrier rows get one that
  // is a Feature, so systems can still be added to it; an unset ViewBarrier thus serves directly
  // as the barrier stored on the App context.
  if (info.kind == RowKind::System) return std::make_shared<PlaceholderSystem>(info.name);
  return std::make_shared<PlaceholderFeature>(info.name);
}

// The returned reference is valid only as long as the store behind it: the caller keeps `own` at
// least as long as it uses the reference, and a store passed in `settings` must outlive that use
// too.
engine::SettingsStore& SettingsOrInMemory(engine::SettingsStore* settings,
                                          std::shared_ptr<engine::SettingsStore>& own) {
  if (settings) return *settings;
  // Created on the first call only. A later call with the same `own` returns the same store, so
  // values written earlier can still be read.
  if (!own) own = std::make_shared<engine::MemorySettingsStore>();
  return *own;
}

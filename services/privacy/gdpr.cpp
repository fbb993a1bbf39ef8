/*
 * Works out at start whether consent rules apply to the user, loads the three stored answers into
 * the App context, and holds start-up until the consent step is finished. Almost everything
 * happens in Initialize, and each step reads what earlier ones left: the region flags choose the
 * default answers, the migration writes keys that are then loaded, and the popup decision needs
 * the loaded age. After that the systems only react, storing a changed answer or releasing the
 * gate.
 */
#include "services/privacy/gdpr.h"

#include "entity/game/contexts.h"
#include "frame/core/startup_gates.h"
#include "frame/localization/locale_service.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ecs/logging.h"
#include "platform/engine/settings_store.h"

#include <string>

namespace {

const ecs::Logger& MigrationLog() {
  static const ecs::Logger& logger = ecs::GetLogger("GdprMigration0390System");
  return logger;
}

}  // namespace

void GdprSystem::Initialize() {
  const std::string code = LocaleService::Instance ? LocaleService::Instance->CountryCode() : std::string();
  // The debug value can only add: 1 sets both flags whatever the country, and any other value
  // leaves the decision to the country code, which is empty when there is no LocaleService.
  const bool forced = store_.getInt(GdprKeys::ForcePopup, 0) == 1;
  app_.isUserAffectedByGdpr(LocaleService::NeedsGdprConsent(code) || forced);
  app_.isUserAffectedByCcpa(LocaleService::NeedsCcpaConsent(code) || forced);
}

void GdprMigration0390System::Initialize() {
  if (!store_.hasKey(GdprKeys::Legacy)) {
    MigrationLog().Info("Gdpr migration 0.39.0: not necessary");
    return;
  }
  const int legacy = store_.getInt(GdprKeys::Legacy, 0);
  for (std::string_view key : {GdprKeys::Advertising, GdprKeys::Analytics, GdprKeys::Age}) {
    // A legacy value equal to OptOut's number overwrites all three answers with OptIn. With any
    // other value the three keys are left alone, so each later loads what it already held or its
    // default.
    if (legacy == static_cast<int>(GdprStatus::OptOut)) {
      store_.setInt(key, static_cast<int>(GdprStatus::OptIn));
      MigrationLog().Infof("Gdpr migration 0.39.0: opt in consent for {}", key);
    } else {
      MigrationLog().Infof("Gdpr migration 0.39.0 - not necessary: {}", key);
    }
  }
  // Deleting the key is what makes the migration run once. It comes after the loop, so a run cut
  // short before this point repeats the same writes.
  store_.deleteKey(GdprKeys::Legacy);
}

// Holds the load and store logic shared by the three answers; a subclass supplies only its
// matcher, key and accessors. The key is kept as a string_view, so its text must outlive the
// system, as the GdprKeys constants do.
GdprUserDataSystem::GdprUserDataSystem(AppContext& app, engine::SettingsStore& store, const ecs::Matcher& matcher,
                                       std::string_view key, Has has, Get get, Set set)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(matcher, ecs::GroupEvent::Added)),
      app_(app),
      store_(store),
      key_(key),
      has_(has),
      get_(get),
      set_(set) {}

void GdprUserDataSystem::Initialize() {
  // Needs the flag set by GdprSystem. An affected user who has not answered starts as OptOut, so
  // silence is never taken as consent.
  const GdprStatus fallback = app_.isUserAffectedByGdpr() ? GdprStatus::OptOut : GdprStatus::NotAffected;
  int stored = store_.getInt(key_, static_cast<int>(fallback));
  // A number that is no status (a damaged or foreign value) reads as the default.
  if (stored < static_cast<int>(GdprStatus::NotAffected) || stored > static_cast<int>(GdprStatus::OptOut))
    stored = static_cast<int>(fallback);
  (app_.*set_)(static_cast<GdprStatus>(stored));
}

// The value comes from the context, not from the collected entities, so several changes before
// this runs end in one write of the latest answer.
void GdprUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  store_.setInt(key_, static_cast<int>(get_(app_)));
}

GdprAdvertisingUserDataSystem::GdprAdvertisingUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : GdprUserDataSystem(
          app, store, AppMatcher::GdprAdvertising(), GdprKeys::Advertising, &AppEntity::hasGdprAdvertising,
          [](AppContext& a) { return a.gdprAdvertising().Value; }, &AppContext::ReplaceGdprAdvertising) {}

GdprAnalyticsUserDataSystem::GdprAnalyticsUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : GdprUserDataSystem(
          app, store, AppMatcher::GdprAnalytics(), GdprKeys::Analytics, &AppEntity::hasGdprAnalytics,
          [](AppContext& a) { return a.gdprAnalytics().Value; }, &AppContext::ReplaceGdprAnalytics) {}

GdprAgeUserDataSystem::GdprAgeUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : GdprUserDataSystem(
          app, store, AppMatcher::GdprAge(), GdprKeys::Age, &AppEntity::hasGdprAge,
          [](AppContext& a) { return a.gdprAge().Value; }, &AppContext::ReplaceGdprAge) {}

ShowGdprPopupSystem::ShowGdprPopupSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(
          contexts.app().CreateCollector(AppMatcher::ContinueWithGdprConsent(), ecs::GroupEvent::Added)),
      contexts_(contexts) {}

void ShowGdprPopupSystem::Initialize() {
  AppContext& app = contexts_.app();
  // An affected user is asked unless the age answer is exactly OptIn; a missing age or a stored
  // NotAffected, say from a time in another region, still opens the popup.
  const bool ask = app.isUserAffectedByGdpr() && !(app.hasGdprAge() && app.gdprAge().Value == GdprStatus::OptIn);
  // The hold comes before either branch, because both are meant to end in ContinueWithGdprConsent,
  // whose handler releases it. Hold and release pass the same this, which identifies the holder.
  StartupGate::HoldPreInitialization(app, this);
  if (ask)
    ViewGameContextExtension::CreateAppPopup(contexts_.game(), PopupName, false);
  else
    app.isContinueWithGdprConsent(true);
}

void ShowGdprPopupSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  StartupGate::ReleasePreInitialization(contexts_.app(), this);
}

GdprFeature::GdprFeature(Contexts& contexts, engine::SettingsStore& store) : Feature("GdprFeature") {
  AppContext& app = contexts.app();
  // The order matters: flags, then migration, then the three answers, then the popup. Loading the
  // answers before the migration would miss the OptIn values it writes.
  Add(std::make_shared<GdprSystem>(app, store));
  Add(std::make_shared<GdprMigration0390System>(store));
  Add(std::make_shared<GdprAdvertisingUserDataSystem>(app, store));
  Add(std::make_shared<GdprAnalyticsUserDataSystem>(app, store));
  Add(std::make_shared<GdprAgeUserDataSystem>(app, store));
  Add(std::make_shared<ShowGdprPopupSystem>(contexts));
}

void SetGdprRows(AppSystemsRows& rows) {
  rows.Set(AppRow::GdprFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    struct Owned final : Feature {
      // Place for the fallback store when the environment has no settings; the inner systems keep
      // only references to it, so the returned feature has to hold it.
      std::shared_ptr<engine::SettingsStore> own;
    };
    auto feature = std::make_shared<Owned>();
    feature->Add(std::make_shared<GdprFeature>(env.contexts, SettingsOrInMemory(env.services.settings, feature->own)));
    return feature;
  });
}

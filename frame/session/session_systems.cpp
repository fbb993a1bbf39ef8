/*
 * Loads session data from the settings store into App components, keeps the components current and
 * writes changes back. The user-data systems load in Initialize, and those whose value changes
 * later save it from ExecuteEntities; the start, pause and counting systems touch components only,
 * never the store. A new SessionStart drives several systems at once: it is stored, it raises the
 * session count, and when it replaces an older one that value moves to LastSessionStart.
 * Initialize has to run before the counting systems execute, or the totals would grow from 0 and
 * overwrite the stored ones.
 */
#include "frame/session/session_systems.h"

#include "entity/game/contexts.h"
#include "frame/core/time_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/util/int_extensions.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <string>

namespace {

// TimeService::Instance is used without a null check, so the service must be set before a system
// here asks for the time.
DateTime UtcNow() { return TimeService::Instance->UtcNow(); }

// Session events go to the facade of the run; without one (a frame run with no tracking
// start-up) there is nobody to tell.
TrackingService* Tracking() { return TrackingService::Instance.get(); }

// The app's settings store, or a store in memory kept in `own` for a run that has none.
engine::SettingsStore& StoreOf(const AppSystemsEnvironment& environment, std::shared_ptr<engine::SettingsStore>& own) {
  // The result may refer to the store held by `own`, so the caller must keep `own` for as long as
  // it uses the reference.
  return SettingsOrInMemory(environment.services.settings, own);
}

}  // namespace

// --- stored tick counts ----------------------------------------------------------------------

std::optional<int64_t> StoredTicks::Parse(std::string_view text) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // a leading plus is still a decimal integer
  const auto [end, error] = std::from_chars(first, last, value);
  // from_chars stops at the first character it cannot use, so "12x" ends before last and is
  // refused, while a number too large for 64 bits is reported through error.
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

std::optional<int64_t> StoredTicks::Read(const engine::SettingsStore& store, std::string_view key,
                                         std::string_view logger) {
  const std::string text = store.getString(key, "0");
  const std::optional<int64_t> ticks = Parse(text);
  if (!ticks) {
    ecs::GetLogger(logger).Warnf("The stored value of {} is not a tick count; it is treated as absent", key);
    return std::nullopt;
  }
  // A time before 1970 or beyond what a time point holds is none the clock ever gave: the
  // time since it would not even fit a time span.
  static const int64_t latest = DateTimeTicks::ToTicks(DateTime::max());
  // Zero is let through although it lies before 1970: it is the default for a missing key, and
  // callers turn an absent value into 0 as well, so both cases look the same to them.
  if (*ticks != 0 && (*ticks < DateTimeTicks::UnixEpochTicks || *ticks > latest)) {
    ecs::GetLogger(logger).Warnf("The stored value of {} is no time from 1970 to 2262; it is treated as absent", key);
    return std::nullopt;
  }
  return ticks;
}

void StoredTicks::Write(engine::SettingsStore& store, std::string_view key, DateTime time) {
  store.setString(key, std::to_string(DateTimeTicks::ToTicks(time)));
}

// --- AppInstallUserDataSystem ----------------------------------------------------------------

AppInstallUserDataSystem::AppInstallUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : app_(app), store_(store) {}

// StoreOf may fill ownStore_ while store_ is being initialised, so ownStore_ must stay declared
// before store_ in the class; otherwise its own initialisation would come afterwards and drop the
// store.
AppInstallUserDataSystem::AppInstallUserDataSystem(const AppSystemsEnvironment& environment)
    : app_(environment.contexts.app()), store_(StoreOf(environment, ownStore_)) {}

void AppInstallUserDataSystem::Initialize() {
  int64_t ticks = StoredTicks::Read(store_, SessionKeys::AppInstall, "AppInstallUserDataSystem").value_or(0);
  // Zero stands for a missing key, a stored 0 and a rejected value alike. In each case the current
  // time is written at once, so the next run reads the same install time instead of taking a new
  // one.
  if (ticks == 0) {
    ticks = DateTimeTicks::ToTicks(UtcNow());
    store_.setString(SessionKeys::AppInstall, std::to_string(ticks));
  }
  app_.ReplaceAppInstall(DateTimeTicks::FromTicks(ticks));
}

// --- FirstSessionUserDataSystem --------------------------------------------------------------

FirstSessionUserDataSystem::FirstSessionUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::FirstSession().AddedOrRemoved())),
      app_(app),
      store_(store) {}

// Only the presence of the key counts, not its value. On a first run, setting the flag is itself
// the change that makes the collector trigger ExecuteEntities, which writes the key; in later runs
// the key exists and the flag stays unset.
void FirstSessionUserDataSystem::Initialize() { app_.isFirstSession(!store_.hasKey(SessionKeys::FirstSession)); }

void FirstSessionUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  store_.setInt(SessionKeys::FirstSession, 0);
}

// --- LastSessionUserDataSystem ---------------------------------------------------------------

LastSessionUserDataSystem::LastSessionUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::SessionStart().Added())),
      app_(app),
      store_(store) {}

void LastSessionUserDataSystem::Initialize() {
  const int64_t ticks = StoredTicks::Read(store_, SessionKeys::LastSession, "LastSessionUserDataSystem").value_or(0);
  // This is the start of the previous run's latest session. It survives the first SessionStart of
  // this run, because that one is added rather than replaced and SessionSystem copies only
  // replaced values.
  app_.ReplaceLastSessionStart(DateTimeTicks::FromTicks(ticks));
}

void LastSessionUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) { Store(); }

void LastSessionUserDataSystem::TearDown() { Store(); }

void LastSessionUserDataSystem::Store() {
  // Without a SessionStart, as when the app closes before its services are up, nothing is written
  // and the time from the earlier run is kept.
  if (app_.hasSessionStart()) StoredTicks::Write(store_, SessionKeys::LastSession, app_.sessionStart().Value);
}

// --- TotalSessionsUserDataSystem -------------------------------------------------------------

TotalSessionsUserDataSystem::TotalSessionsUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::TotalSessions().Added())),
      app_(app),
      store_(store) {}

void TotalSessionsUserDataSystem::Initialize() {
  app_.ReplaceTotalSessions(store_.getInt(SessionKeys::TotalSessions, 0));
}

void TotalSessionsUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The value is read from the context and not from the collected entities, so the latest count is
  // what gets stored.
  if (app_.hasTotalSessions()) store_.setInt(SessionKeys::TotalSessions, app_.totalSessions().Value);
}

// --- the two length totals -------------------------------------------------------------------

SessionLengthUserDataSystem::SessionLengthUserDataSystem(AppContext& app, engine::SettingsStore& store,
                                                         const ecs::Matcher& matcher, std::string_view key,
                                                         bool (AppEntity::*has)() const,
                                                         bool (AppContext::*hasInContext)(), float (*read)(AppContext&),
                                                         void (AppContext::*replace)(float))
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(matcher.Added())),
      app_(app),
      store_(store),
      key_(key),
      has_(has),
      hasInContext_(hasInContext),
      read_(read),
      replace_(replace) {
  store_.deferSyncOf(key_);  // stored every second of play
}

void SessionLengthUserDataSystem::Initialize() { (app_.*replace_)(store_.getFloat(key_, 0.f)); }

void SessionLengthUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) { Store(); }

// TotalSessionLengthSystem changes the value in place between whole seconds without notifying, so
// the last fraction of a second reaches the store only through this call.
void SessionLengthUserDataSystem::TearDown() { Store(); }

void SessionLengthUserDataSystem::Store() {
  // If the component was never set, the stored total is left alone instead of being overwritten.
  if ((app_.*hasInContext_)()) store_.setFloat(key_, read_(app_));
}

// The base class does the work through the pointers passed here. The lambda must capture nothing,
// since read_ is a plain function pointer.
TotalSessionLengthUserDataSystem::TotalSessionLengthUserDataSystem(AppContext& app, engine::SettingsStore& store)
    : SessionLengthUserDataSystem(
          app, store, AppMatcher::TotalSessionLength(), SessionKeys::TotalLength, &AppEntity::hasTotalSessionLength,
          &AppContext::hasTotalSessionLength, [](AppContext& a) { return a.totalSessionLength().Value; },
          &AppContext::ReplaceTotalSessionLength) {}

TotalSessionLengthFirstSessionUserDataSystem::TotalSessionLengthFirstSessionUserDataSystem(AppContext& app,
                                                                                           engine::SettingsStore& store)
    : SessionLengthUserDataSystem(
          app, store, AppMatcher::TotalSessionLengthFirstSession(), SessionKeys::TotalLengthFirstSession,
          &AppEntity::hasTotalSessionLengthFirstSession, &AppContext::hasTotalSessionLengthFirstSession,
          [](AppContext& a) { return a.totalSessionLengthFirstSession().Value; },
          &AppContext::ReplaceTotalSessionLengthFirstSession) {}

// --- StartInitialSessionSystem ---------------------------------------------------------------

StartInitialSessionSystem::StartInitialSessionSystem(AppContext& app)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::AllServicesInitialized().Added())), app_(app) {}

void StartInitialSessionSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The first SessionStart of the run. Until it exists, SessionSystem's Filter turns away pauses
  // and resumes, so no session can end before one has started.
  app_.ReplaceSessionStart(UtcNow());
  if (TrackingService* tracking = Tracking()) tracking->TrackSessionStart();
}

// --- SessionSystem ---------------------------------------------------------------------------

SessionSystem::SessionSystem(AppContext& app)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::AppPaused().AddedOrRemoved())),
      app_(app),
      sessionStarts_(app.GetGroup(AppMatcher::SessionStart())) {
  // Handles replacement only. If a session that began at 10:00 is followed by a resume at 10:30,
  // LastSessionStart becomes 10:00 and SessionStart 10:30. The copy is made here, whichever system
  // does the replacing.
  onUpdated_ = sessionStarts_.OnEntityUpdated.Add(
      [this](ecs::Group<AppEntity>&, AppEntity*, int, ecs::IComponent* previous, ecs::IComponent*) {
        app_.ReplaceLastSessionStart(static_cast<SessionStartComponent*>(previous)->Value);
      });
}

// The callback captures this, so it must not stay subscribed once the system is gone.
SessionSystem::~SessionSystem() { sessionStarts_.OnEntityUpdated.Remove(onUpdated_); }

// Checked against the context, because the pause flag may have been added or removed. A pause
// turned away here neither ends the session nor changes SessionStart, so a later end counts from
// the same start.
bool SessionSystem::Filter(AppEntity*) { return app_.hasSessionStart() && !app_.isShowingAd(); }

void SessionSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  const DateTime now = UtcNow();
  if (app_.isAppPaused()) {
    // SessionStart stays in place after a pause; the resume replaces it. A session of 12.9 seconds
    // is reported as 12.
    const double seconds = std::chrono::duration<double>(now - app_.sessionStart().Value).count();
    if (TrackingService* tracking = Tracking()) tracking->TracKSessionEnd(static_cast<int>(std::trunc(seconds)));
  } else {
    // From here on TotalSessionLengthSystem no longer updates the first-session total, which keeps
    // the value it had reached.
    app_.isFirstSession(false);
    app_.ReplaceSessionStart(now);
    if (TrackingService* tracking = Tracking()) tracking->TrackSessionStart();
  }
}

// --- TotalSessionsSystem ---------------------------------------------------------------------

TotalSessionsSystem::TotalSessionsSystem(AppContext& app)
    : ecs::ReactiveSystem<AppEntity>(app.CreateCollector(AppMatcher::SessionStart().Added())), app_(app) {}

void TotalSessionsSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // Adds one however many entities were collected, so a stored count of 7 becomes 8. A missing
  // component counts as 0.
  app_.ReplaceTotalSessions(IntExtensions::SaturatingAdd(app_.hasTotalSessions() ? app_.totalSessions().Value : 0, 1));
}

// --- TotalSessionLengthSystem ----------------------------------------------------------------

TotalSessionLengthSystem::TotalSessionLengthSystem(AppContext& app) : app_(app) {}

void TotalSessionLengthSystem::Execute() {
  // Unlike SessionSystem, this makes no exception for adverts: time spent paused is not counted.
  if (app_.isAppPaused()) return;
  const float old = app_.hasTotalSessionLength() ? app_.totalSessionLength().Value : 0.f;
  const float now = old + TimeService::Instance->DeltaTime();
  const bool first = app_.isFirstSession();
  // With a delta of 0.25, going from 4.5 to 4.75 stays within second 4 and is written in place;
  // going from 4.75 to 5.0 reaches a new second and takes the Replace calls below, which notify.
  // Storing thus happens about once a second, not every frame.
  if (app_.hasTotalSessionLength() && std::trunc(old) == std::trunc(now)) {
    app_.totalSessionLength().Value = now;
    if (first && app_.hasTotalSessionLengthFirstSession()) app_.totalSessionLengthFirstSession().Value = now;
    return;
  }
  app_.ReplaceTotalSessionLength(now);
  // The first-session total copies the overall total instead of adding its own delta, so the two
  // are equal while the flag is set.
  if (first) app_.ReplaceTotalSessionLengthFirstSession(now);
}

// --- SessionFeature --------------------------------------------------------------------------

SessionFeature::SessionFeature(AppContext& app, engine::SettingsStore& store) : Feature("SessionFeature") {
  AddSystems(app, store);
}

SessionFeature::SessionFeature(const AppSystemsEnvironment& environment) : Feature("SessionFeature") {
  // The systems keep only references to the store, so the feature holds a store made in memory in
  // ownStore_. All systems added here share it.
  AddSystems(environment.contexts.app(), StoreOf(environment, ownStore_));
}

// The order matters where one system feeds another: StartInitialSessionSystem and SessionSystem
// set SessionStart ahead of TotalSessionsSystem, which counts it. The user-data systems stand
// before the systems that change their values, so a change made later in a pass waits for their
// next turn to be stored.
void SessionFeature::AddSystems(AppContext& app, engine::SettingsStore& store) {
  Add(std::make_shared<FirstSessionUserDataSystem>(app, store));
  Add(std::make_shared<LastSessionUserDataSystem>(app, store));
  Add(std::make_shared<TotalSessionsUserDataSystem>(app, store));
  Add(std::make_shared<TotalSessionLengthUserDataSystem>(app, store));
  Add(std::make_shared<TotalSessionLengthFirstSessionUserDataSystem>(app, store));
  Add(std::make_shared<StartInitialSessionSystem>(app));
  Add(std::make_shared<SessionSystem>(app));
  Add(std::make_shared<TotalSessionsSystem>(app));
  Add(std::make_shared<TotalSessionLengthSystem>(app));
}

#pragma once
// Sessions and the install date: a small persistent record of how the app is used.
//
// A session starts when the start-up services are up (AllServicesInitialized) and again at
// every resume from the background, and ends at every pause; pauses and resumes while an
// advert shows (ShowingAd) are ignored. Starts and ends go to TrackingService. The totals
// grow with the frame delta while the app is in the foreground; they are stored once per
// whole second and at tear-down.
//
// Stored settings (points in time as decimal tick counts, see frame/app/date_time.h):
//   "Velmar.App.Install"                      text     first run's UTC time
//   "Velmar.Session.FirstSession"             integer  0, written in the first frame of the first run
//   "Velmar.Session.LastSession"              text     latest SessionStart
//   "Velmar.Session.TotalSessions"            integer
//   "Velmar.Session.TotalLength"              float    seconds
//   "Velmar.Session.TotalLengthFirstSession"  float    seconds
// A stored tick count that is not a decimal integer is logged as a warning and treated as
// absent.
//
// Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "frame/core/date_time.h"
#include "platform/ecs/systems.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {
class SettingsStore;
}

namespace SessionKeys {
inline constexpr std::string_view AppInstall = "Velmar.App.Install";
inline constexpr std::string_view FirstSession = "Velmar.Session.FirstSession";
inline constexpr std::string_view LastSession = "Velmar.Session.LastSession";
inline constexpr std::string_view TotalSessions = "Velmar.Session.TotalSessions";
inline constexpr std::string_view TotalLength = "Velmar.Session.TotalLength";
inline constexpr std::string_view TotalLengthFirstSession = "Velmar.Session.TotalLengthFirstSession";
}  // namespace SessionKeys

namespace StoredTicks {
// The whole text as a signed 64-bit decimal integer; none for anything else (empty text,
// blanks, signs without digits, trailing characters, out of range).
std::optional<int64_t> Parse(std::string_view text);
// The tick count stored under key (default "0"). A value that does not parse, or a time
// before 1970 or after what a time point holds (2262), is logged as a warning on logger and
// read as absent (none).
std::optional<int64_t> Read(const engine::SettingsStore& store, std::string_view key, std::string_view logger);
void Write(engine::SettingsStore& store, std::string_view key, DateTime time);
}  // namespace StoredTicks

// Row 2. Initialize: AppInstall from "Velmar.App.Install"; on the first run (stored 0, or a
// value that does not parse) UTC now, which is stored.
class AppInstallUserDataSystem final : public ecs::IInitializeSystem {
 public:
  AppInstallUserDataSystem(AppContext& app, engine::SettingsStore& store);
  // The app's settings store; without one (a run that keeps nothing), a store in memory.
  explicit AppInstallUserDataSystem(const AppSystemsEnvironment& environment);
  void Initialize() override;

 private:
  std::shared_ptr<engine::SettingsStore> ownStore_;
  AppContext& app_;
  engine::SettingsStore& store_;
};

// FirstSession is set exactly when "Velmar.Session.FirstSession" is absent at start; each
// change of the flag stores 0 under the key.
class FirstSessionUserDataSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  FirstSessionUserDataSystem(AppContext& app, engine::SettingsStore& store);
  void Initialize() override;
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
};

// LastSessionStart from "Velmar.Session.LastSession" at start (0 when absent or unreadable);
// every new SessionStart is stored under the key, and again at tear-down.
class LastSessionUserDataSystem final : public ecs::ReactiveSystem<AppEntity>,
                                        public ecs::IInitializeSystem,
                                        public ecs::ITearDownSystem {
 public:
  LastSessionUserDataSystem(AppContext& app, engine::SettingsStore& store);
  void Initialize() override;
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;
  void TearDown() override;

 private:
  void Store();
  AppContext& app_;
  engine::SettingsStore& store_;
};

// TotalSessions from "Velmar.Session.TotalSessions" at start; stored at every change.
class TotalSessionsUserDataSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  TotalSessionsUserDataSystem(AppContext& app, engine::SettingsStore& store);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->hasTotalSessions(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
};

// A float total (TotalSessionLength or TotalSessionLengthFirstSession) from its key at
// start; stored at every notified change and at tear-down.
class SessionLengthUserDataSystem : public ecs::ReactiveSystem<AppEntity>,
                                    public ecs::IInitializeSystem,
                                    public ecs::ITearDownSystem {
 public:
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return (entity->*has_)(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;
  void TearDown() override;

 protected:
  SessionLengthUserDataSystem(AppContext& app, engine::SettingsStore& store, const ecs::Matcher& matcher,
                              std::string_view key, bool (AppEntity::*has)() const, bool (AppContext::*hasInContext)(),
                              float (*read)(AppContext&), void (AppContext::*replace)(float));

 private:
  void Store();
  AppContext& app_;
  engine::SettingsStore& store_;
  std::string_view key_;
  bool (AppEntity::*has_)() const;
  bool (AppContext::*hasInContext_)();
  float (*read_)(AppContext&);
  void (AppContext::*replace_)(float);
};

class TotalSessionLengthUserDataSystem final : public SessionLengthUserDataSystem {
 public:
  TotalSessionLengthUserDataSystem(AppContext& app, engine::SettingsStore& store);
};

class TotalSessionLengthFirstSessionUserDataSystem final : public SessionLengthUserDataSystem {
 public:
  TotalSessionLengthFirstSessionUserDataSystem(AppContext& app, engine::SettingsStore& store);
};

// AllServicesInitialized added: SessionStart = UTC now, and the session start is tracked.
class StartInitialSessionSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit StartInitialSessionSystem(AppContext& app);
  bool Filter(AppEntity* entity) override { return entity->areAllServicesInitialized(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Pause and resume. A replaced SessionStart moves its old value to LastSessionStart. On
// AppPaused added or removed, while SessionStart exists and no advert shows: a pause tracks
// the session's end (whole seconds since SessionStart, cut towards zero); a resume ends the
// first session, starts a new one and tracks its start.
class SessionSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit SessionSystem(AppContext& app);
  ~SessionSystem() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  ecs::Group<AppEntity>& sessionStarts_;
  ecs::SubscriptionId onUpdated_ = 0;
};

// SessionStart added or replaced: TotalSessions + 1, once per Execute.
class TotalSessionsSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit TotalSessionsSystem(AppContext& app);
  bool Filter(AppEntity* entity) override { return entity->hasSessionStart(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Every frame in the foreground: the totals grow by the frame delta. Within a whole second
// the value is written in place without notification; when the whole second changes it is
// replaced, so the user-data systems store it. While FirstSession is set the first-session
// total receives the same value.
class TotalSessionLengthSystem final : public ecs::IExecuteSystem {
 public:
  explicit TotalSessionLengthSystem(AppContext& app);
  void Execute() override;

 private:
  AppContext& app_;
};

// Row 41: the nine session systems in their order.
class SessionFeature final : public Feature {
 public:
  SessionFeature(AppContext& app, engine::SettingsStore& store);
  // The app's settings store; without one (a run that keeps nothing), a store in memory.
  explicit SessionFeature(const AppSystemsEnvironment& environment);

 private:
  void AddSystems(AppContext& app, engine::SettingsStore& store);
  std::shared_ptr<engine::SettingsStore> ownStore_;
};

#pragma once
// GDPR and CCPA consent: who is affected (by the region's country, or the debug value
// "Cheats.Gdpr.ForceGdprPopup" = 1, which makes anyone both), the three stored answers
// (advertising, analytics, age; ints of GdprStatus), the one-time migration of the legacy
// single answer, and the start-up consent step that holds the pre-service gate until a GDPR
// user without a confirmed age has answered "GdprPopup".
//
// A missing answer reads OptOut for a GDPR user and NotAffected for anyone else;
// NotAffected counts as consent wherever consent is tested. An answer is stored in the frame
// in which it changes, and reaches the SDKs at the next start. Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string_view>
#include <vector>

class Contexts;
namespace engine {
class SettingsStore;
}

struct GdprKeys {
  static constexpr std::string_view Advertising = "Velmar.Gdpr.Consent.Advertising";
  static constexpr std::string_view Analytics = "Velmar.Gdpr.Consent.Analytics";
  static constexpr std::string_view Age = "Velmar.Gdpr.Consent.Age";
  static constexpr std::string_view Legacy = "Velmar.Gdpr.Consent";
  static constexpr std::string_view ForcePopup = "Cheats.Gdpr.ForceGdprPopup";
};

// Consent as a service is told it: anything but OptOut.
inline bool GdprConsents(GdprStatus status) { return status != GdprStatus::OptOut; }

// Sets UserAffectedByGdpr and UserAffectedByCcpa from the region's country.
class GdprSystem final : public ecs::IInitializeSystem {
 public:
  GdprSystem(AppContext& app, engine::SettingsStore& store) : app_(app), store_(store) {}
  void Initialize() override;

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
};

// The legacy "Velmar.Gdpr.Consent": its value 2 becomes OptIn for each answer; the key goes.
class GdprMigration0390System final : public ecs::IInitializeSystem {
 public:
  explicit GdprMigration0390System(engine::SettingsStore& store) : store_(store) {}
  void Initialize() override;

 private:
  engine::SettingsStore& store_;
};

// One stored answer: read at start (with the default by region), written at every change.
class GdprUserDataSystem : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return (entity->*has_)(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 protected:
  using Has = bool (AppEntity::*)() const;
  using Get = GdprStatus (*)(AppContext&);
  using Set = void (AppContext::*)(GdprStatus);
  GdprUserDataSystem(AppContext& app, engine::SettingsStore& store, const ecs::Matcher& matcher, std::string_view key,
                     Has has, Get get, Set set);

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
  std::string_view key_;
  Has has_;
  Get get_;
  Set set_;
};

class GdprAdvertisingUserDataSystem final : public GdprUserDataSystem {
 public:
  GdprAdvertisingUserDataSystem(AppContext& app, engine::SettingsStore& store);
};
class GdprAnalyticsUserDataSystem final : public GdprUserDataSystem {
 public:
  GdprAnalyticsUserDataSystem(AppContext& app, engine::SettingsStore& store);
};
class GdprAgeUserDataSystem final : public GdprUserDataSystem {
 public:
  GdprAgeUserDataSystem(AppContext& app, engine::SettingsStore& store);
};

// Holds the pre-service gate from Initialize; opens "GdprPopup" for a GDPR user whose age is
// not confirmed, else finishes the step at once; releases the gate on ContinueWithGdprConsent.
class ShowGdprPopupSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* PopupName = "GdprPopup";
  explicit ShowGdprPopupSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->isContinueWithGdprConsent(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

class GdprFeature final : public Feature {
 public:
  GdprFeature(Contexts& contexts, engine::SettingsStore& store);
};

// Sets the row "GdprFeature".
void SetGdprRows(AppSystemsRows& rows);

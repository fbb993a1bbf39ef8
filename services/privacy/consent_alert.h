#pragma once
// The consent-alert stage of start-up and the tracking-authorisation flow behind it.
//
// On this platform the stage asks nothing: once the pre-service gate opens it logs "Skip
// Consent Alert" and sets InitializeServices, which starts the SDKs. The flow for an
// operating-system tracking alert (optionally after the app's own pre-popup
// "ConsentAlertPrePopup<type>") runs whenever ShowConsentAlert is set; nothing in this app
// sets it. PreAttUser records once per install whether the user had the app before this
// marker was first written. Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "entity/game/generated.h"
#include "frame/core/app_systems_rows.h"
#include "frame/modal/modal_ui_views.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Contexts;
class UiButtonBase;
class UiLabel;
namespace engine {
class Resources;
class SettingsStore;
}  // namespace engine

// On AllPreServicesInitialized: logs "Skip Consent Alert" (debug) and sets InitializeServices.
class ShowConsentAlertOnAppStartSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit ShowConsentAlertOnAppStartSystem(AppContext& app);
  bool Filter(AppEntity* entity) override { return entity->areAllPreServicesInitialized(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Reactive on the Game CompletedLevels; does nothing on this platform.
class ShowConsentAlertAfterLevelSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit ShowConsentAlertAfterLevelSystem(GameContext& game);
  bool Filter(GameEntity* entity) override { return entity->hasCompletedLevels(); }
  void ExecuteEntities(std::vector<GameEntity*>&) override {}
};

// On ShowConsentAlert: the pre-popup (when configured) and then the system alert.
class ShowConsentAlertSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit ShowConsentAlertSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->hasShowConsentAlert(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // The template of the pre-popup of a type: "ConsentAlertPrePopup" and the type in decimal.
  static std::string PrePopupName(int popupType) { return "ConsentAlertPrePopup" + std::to_string(popupType); }
  // The system alert: tracks its show and answer, sets TrackingAuthorizationStatus, completes.
  static void RunSystemAlert(AppContext& app, const std::string& trigger,
                             const std::function<void(TrackingAuthorizationStatus)>& onComplete);

 private:
  Contexts& contexts_;
};

// TrackConsentAlertConfigSystem (the trackers'), then the three systems above.
class ConsentAlertFeature final : public Feature {
 public:
  explicit ConsentAlertFeature(Contexts& contexts);
};

// "Velmar.IsPreAttUser": kept once written; first written as 1 unless this is the first session.
class PreAttUserDataSystem final : public ecs::IInitializeSystem {
 public:
  static constexpr std::string_view Key = "Velmar.IsPreAttUser";
  PreAttUserDataSystem(AppContext& app, engine::SettingsStore& store) : app_(app), store_(store) {}
  void Initialize() override;

 private:
  AppContext& app_;
  engine::SettingsStore& store_;
};

// The app's pre-popup before the system alert: each button tracks its answer, closes the
// popup and hands the answer to the entity's ConsentAlertPrePopup.
class ConsentAlertPrePopupView : public ListeningModalView<ModalUiScreen> {
 public:
  UiButtonBase* AllowButton = nullptr;
  UiButtonBase* DenyButton = nullptr;
  UiButtonBase* LaterButton = nullptr;
  UiLabel* GameName = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
  void RemoveListeners() override;
  using ModalEntityView::RemoveListeners;

  void Answer(ConsentAlertPrePopupResult result);
  bool listening() const { return listening_; }

 private:
  bool listening_ = false;
};

// Sets the rows "ConsentAlertFeature" and "PreAttUserDataSystem".
void SetConsentAlertRows(AppSystemsRows& rows);

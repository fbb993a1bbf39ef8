/*
 * Carries a consent request from the ShowConsentAlert component to a final tracking-authorisation
 * status, and separately opens service initialisation at start-up without asking anything. A
 * request is taken off its entity, optionally put to the player in the app's own popup first, and
 * then passed to PrivacyService. The popup view knows nothing of that flow: it only reports which
 * button was pressed, through the callback stored on its entity. Since answers may come long after
 * the request was handled, the callbacks carry their own copies of the trigger and the completion
 * function.
 */
#include "services/privacy/consent_alert.h"

#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "services/privacy/privacy_service.h"
#include "services/tracking/tracking_systems.h"

#include <utility>

namespace {

TrackingService* Tracking() { return TrackingService::Instance.get(); }

// Without a PrivacyService there is nobody to refuse, so the status counts as Authorized, the same
// answer RunSystemAlert gives in that case.
TrackingAuthorizationStatus CurrentStatus() {
  return PrivacyService::Instance ? PrivacyService::Instance->GetTrackingAuthorizationStatus()
                                  : TrackingAuthorizationStatus::Authorized;
}

}  // namespace

ShowConsentAlertOnAppStartSystem::ShowConsentAlertOnAppStartSystem(AppContext& app)
    : ecs::ReactiveSystem<AppEntity>(
          app.CreateCollector(AppMatcher::AllPreServicesInitialized(), ecs::GroupEvent::Added)),
      app_(app) {}

void ShowConsentAlertOnAppStartSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  ecs::GetLogger("ShowConsentAlertOnAppStartSystem").Debug("Skip Consent Alert");
  app_.doInitializeServices(true);
}

ShowConsentAlertAfterLevelSystem::ShowConsentAlertAfterLevelSystem(GameContext& game)
    : ecs::ReactiveSystem<GameEntity>(game.CreateCollector(GameMatcher::CompletedLevels(), ecs::GroupEvent::Added)) {}

ShowConsentAlertSystem::ShowConsentAlertSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(
          contexts.app().CreateCollector(AppMatcher::ShowConsentAlert(), ecs::GroupEvent::Added)),
      contexts_(contexts) {}

void ShowConsentAlertSystem::ExecuteEntities(std::vector<AppEntity*>& entities) {
  AppContext& app = contexts_.app();
  for (AppEntity* entity : entities) {
    // Completing an earlier request in this loop can run outside code at once, so the component is
    // tested again before it is read.
    if (!entity->hasShowConsentAlert()) continue;
    ConfigContext& config = contexts_.config();
    // The fallback type 0 never reaches a popup name, because without an AppConfig prePopup is
    // false as well. With a config and type 2 the template is "ConsentAlertPrePopup2".
    const int popupType = config.hasAppConfig() ? config.app()->ConsentAlertPopupType() : 0;
    const bool prePopup = config.hasAppConfig() && config.app()->ConsentAlertShowPreConsent();
    // Trigger and callback are copied out before Destroy, which takes the component with it.
    // Destroying the entity uses up the request, so a later one needs a new ShowConsentAlert.
    std::string trigger = entity->showConsentAlert().Trigger;
    auto onComplete = entity->showConsentAlert().OnComplete;
    entity->Destroy();
    if (!prePopup) {
      RunSystemAlert(app, trigger, onComplete);
      continue;
    }
    if (Tracking()) Tracking()->TrackPreConsentAlertShow(trigger);
    GameEntity* popup = ViewGameContextExtension::CreateAppPopup(contexts_.game(), PrePopupName(popupType), false);
    AppContext* appPtr = &app;
    // Allow leads on to the system alert, which completes the request itself. Deny and Later
    // complete it here with the status as it stands, leaving the TrackingAuthorizationStatus
    // component untouched. In both cases onComplete may be empty.
    popup->AddConsentAlertPrePopup(trigger, [appPtr, trigger, onComplete](ConsentAlertPrePopupResult result) {
      if (result == ConsentAlertPrePopupResult::Allow) {
        RunSystemAlert(*appPtr, trigger, onComplete);
      } else if (onComplete) {
        onComplete(CurrentStatus());
      }
    });
  }
}

void ShowConsentAlertSystem::RunSystemAlert(AppContext& app, const std::string& trigger,
                                            const std::function<void(TrackingAuthorizationStatus)>& onComplete) {
  if (Tracking()) Tracking()->TrackConsentAlertShow(trigger);
  // The trigger and onComplete are captured by value because the service may answer after this
  // function has returned; app is held by reference and must still exist then.
  auto answer = [&app, trigger, onComplete](TrackingAuthorizationStatus status) {
    if (Tracking()) {
      // Restricted is counted as a cancel along with Denied. A status that is none of these three
      // is not tracked, but is still stored and handed on below.
      if (status == TrackingAuthorizationStatus::Restricted || status == TrackingAuthorizationStatus::Denied)
        Tracking()->TrackConsentAlertCancel(trigger);
      else if (status == TrackingAuthorizationStatus::Authorized)
        Tracking()->TrackConsentAlertOk(trigger);
    }
    // Replaced before onComplete runs, so a callback that reads the component sees the new status.
    app.ReplaceTrackingAuthorizationStatus(status);
    if (onComplete) onComplete(status);
  };
  if (PrivacyService::Instance)
    PrivacyService::Instance->RequestTrackingAuthorization(answer);
  else
    answer(TrackingAuthorizationStatus::Authorized);
}

ConsentAlertFeature::ConsentAlertFeature(Contexts& contexts) : Feature("ConsentAlertFeature") {
  Add(std::make_shared<TrackConsentAlertConfigSystem>(contexts));
  Add(std::make_shared<ShowConsentAlertOnAppStartSystem>(contexts.app()));
  Add(std::make_shared<ShowConsentAlertAfterLevelSystem>(contexts.game()));
  Add(std::make_shared<ShowConsentAlertSystem>(contexts));
}

void PreAttUserDataSystem::Initialize() {
  // Written only when the key is absent, so the first value stays for good: a first session writes
  // 0, and the second session finds the key and still reads 0. An install that already had
  // sessions before the key existed gets 1.
  if (!store_.hasKey(Key)) store_.setInt(Key, app_.isFirstSession() ? 0 : 1);
  app_.ReplacePreAttUser(store_.getInt(Key, 0) == 1);
}

// --- the pre-popup ---------------------------------------------------------------------------

void ConsentAlertPrePopupView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiScreen::Link(contexts, entity);
  if (GameName == nullptr) return;
  AppContext& app = contexts.app();
  // Without a current engine the header is still set, with an empty product name. Without a
  // localization the label keeps the text it had.
  const std::string product =
      engine::Engine::current() != nullptr ? engine::Engine::current()->device().info().productName : std::string();
  if (app.hasLocalization() && app.localization().value)
    GameName->SetText(app.localization().value->ConsentAlertPopup1Header(product));
}

void ConsentAlertPrePopupView::AddListeners() {
  // Removing first makes a repeated call harmless: each button holds one "Answer" listener, and a
  // press is not answered twice.
  RemoveListeners();
  const std::pair<UiButtonBase*, ConsentAlertPrePopupResult> buttons[] = {
      {AllowButton, ConsentAlertPrePopupResult::Allow},
      {DenyButton, ConsentAlertPrePopupResult::Deny},
      {LaterButton, ConsentAlertPrePopupResult::Later}};
  listening_ = true;
  // The init-capture copies the result into the listener, as C++17 does not let a lambda capture a
  // structured binding by name. Buttons the popup lacks are null and skipped.
  for (auto [button, result] : buttons)
    if (button != nullptr)
      button->AddClickListener(this, "Answer", [this, result = result](UiButtonBase*) { Answer(result); });
}

void ConsentAlertPrePopupView::RemoveListeners() {
  for (UiButtonBase* button : {AllowButton, DenyButton, LaterButton})
    if (button != nullptr) button->RemoveClickListener(this, "Answer");
  listening_ = false;
}

void ConsentAlertPrePopupView::Answer(ConsentAlertPrePopupResult result) {
  GameEntity* entity = linkedEntity_;
  // A press can arrive when the view has no entity or the entity no longer carries the request;
  // there is then nobody to answer.
  if (entity == nullptr || !entity->hasConsentAlertPrePopup()) return;
  const std::string trigger = entity->consentAlertPrePopup().Trigger;
  if (TrackingService* t = Tracking()) {
    if (result == ConsentAlertPrePopupResult::Allow) t->TrackPreConsentAlertOk(trigger);
    if (result == ConsentAlertPrePopupResult::Deny) t->TrackPreConsentAlertCancel(trigger);
    if (result == ConsentAlertPrePopupResult::Later) t->TrackPreConsentAlertLater(trigger);
  }
  entity->isDestroyed(true);
  // The component is still readable: the entity goes only at the end of the frame.
  auto onComplete = entity->consentAlertPrePopup().OnComplete;
  // Called last, after the answer is tracked and the popup is marked for removal, since for Allow
  // this call goes straight on to the system alert.
  if (onComplete) onComplete(result);
}

void SetConsentAlertRows(AppSystemsRows& rows) {
  rows.Set(AppRow::ConsentAlertFeature, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<ConsentAlertFeature>(env.contexts);
  });
  rows.Set(AppRow::PreAttUserDataSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    struct Owned final : ecs::IInitializeSystem {
      // The system keeps only a reference to its store, so this wrapper owns the fallback store as
      // well. It is declared before the system so that it is destroyed after it.
      std::shared_ptr<engine::SettingsStore> own;
      std::unique_ptr<PreAttUserDataSystem> system;
      void Initialize() override { system->Initialize(); }
    };
    auto owned = std::make_shared<Owned>();
    owned->system = std::make_unique<PreAttUserDataSystem>(env.contexts.app(),
                                                           SettingsOrInMemory(env.services.settings, owned->own));
    return owned;
  });
}

/*
 * Runs the consent steps from the first answers until the gate opens. Link loads the stored
 * statuses from the App context into the switches, AddListeners ties widgets to handlers, and the
 * handlers store the answers, close the view and open the next one. GdprPopup moves on to
 * GdprOptOutPopup unless advertising and analytics are both on; that popup finishes the step or
 * goes through the confirmation screen, which can lead back to it. Views pass each other nothing
 * directly: the App components carry the answers.
 */
#include "services/privacy/gdpr_popups.h"

#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/engine.h"

namespace {

// Null when no localization is set; callers then leave the label texts as the template made them.
const Localization* Texts(Contexts& contexts) {
  AppContext& app = contexts.app();
  return app.hasLocalization() ? app.localization().value.get() : nullptr;
}

void SetLabel(UiLabel* label, const std::string& text) {
  if (label != nullptr) label->SetText(text);
}

void FillPolicy(Contexts& contexts, UiLabel* part1, UiLabel* part2) {
  if (const Localization* texts = Texts(contexts)) {
    SetLabel(part1, texts->Item("Gdpr.AppPrivacyPolicy.Text.Part1"));
    SetLabel(part2, texts->Item("Gdpr.AppPrivacyPolicy.Text.Part2"));
  }
}

// A missing switch reads as off, so FromSwitch reports OptOut for it and never takes consent from
// an unwired widget.
bool On(const UiSwitch* toggle) { return toggle != nullptr && toggle->IsToggled(); }
GdprStatus FromSwitch(const UiSwitch* toggle) { return On(toggle) ? GdprStatus::OptIn : GdprStatus::OptOut; }
void Place(UiSwitch* toggle, bool on) {
  if (toggle != nullptr) toggle->SetIsToggled(on, false);
}
void Flip(UiSwitch* toggle) {
  if (toggle != nullptr) toggle->SetIsToggled(!toggle->IsToggled(), true);
}
void Enable(UiButtonBase* button, bool enabled) {
  if (button != nullptr) button->Element().IsEnabled(enabled);
}

// The step is done: the gate may open and the main menu hears of the new consent.
void FinishWithUpdatedConsent(AppContext& app) {
  // Reached only from GdprOptOutPopup and its confirmation screen; GdprPopup with both switches on
  // sets this flag alone and creates no update entity.
  app.isContinueWithGdprConsent(true);
  app.CreateEntity()->isGdprConsentUpdated(true);
}

}  // namespace

std::string ProductName() {
  engine::Engine* engine = engine::Engine::current();
  return engine != nullptr ? engine->device().info().productName : std::string();
}

// The answer may come after the form is gone. The form's destructor clears *alive and its
// shared_ptr then expires, so the weak pointer lets a late answer be dropped before onAnswer
// touches the form through its raw pointer. With no current engine onAnswer never runs, so callers
// set their button state before asking.
void RequestAdvertisingId(const std::shared_ptr<bool>& alive,
                          std::function<void(const std::string&, bool, const std::string&)> onAnswer) {
  engine::Engine* engine = engine::Engine::current();
  if (engine == nullptr) return;
  std::weak_ptr<bool> weak = alive;
  engine->device().requestAdvertisingId(
      [weak, onAnswer = std::move(onAnswer)](const std::string& id, bool tracking, const std::string& error) {
        if (auto still = weak.lock(); still && *still) onAnswer(id, tracking, error);
      });
}

// --- GdprModalView ---------------------------------------------------------------------------

template <class Base>
void GdprModalView<Base>::RemoveListeners() {
  // These names must match the ones Listen and ListenToggle register with; change listeners are
  // dropped by owner alone.
  for (UiButtonBase* button : buttons_) button->RemoveClickListener(this, "OnClick");
  for (UiSwitch* toggle : switches_) toggle->RemoveToggleListener(this, "OnToggle");
  for (UiInputField* field : fields_) field->RemoveChangeListeners(this);
  // Emptied lists make a repeated call harmless. Each AddListeners here starts with this method,
  // so showing a view again does not register its handlers twice.
  buttons_.clear();
  switches_.clear();
  fields_.clear();
  listening_ = false;
}

template <class Base>
void GdprModalView<Base>::Listen(UiButtonBase* button, std::function<void()> onClick) {
  // Null widgets are skipped, so the lists hold only real pointers and RemoveListeners can use
  // them unchecked.
  if (button == nullptr) return;
  button->AddClickListener(this, "OnClick", [onClick = std::move(onClick)](UiButtonBase*) { onClick(); });
  buttons_.push_back(button);
  listening_ = true;
}

template <class Base>
void GdprModalView<Base>::ListenToggle(UiSwitch* toggle, std::function<void()> onToggle) {
  if (toggle == nullptr) return;
  toggle->AddToggleListener(this, "OnToggle", [onToggle = std::move(onToggle)](UiSwitch*) { onToggle(); });
  switches_.push_back(toggle);
}

template <class Base>
void GdprModalView<Base>::ListenChange(UiInputField* field, std::function<void()> onChange) {
  if (field == nullptr) return;
  field->AddChangeListener(this, [onChange = std::move(onChange)](const std::string&) { onChange(); });
  fields_.push_back(field);
}

template <class Base>
void GdprModalView<Base>::ListenFlip(UiButtonBase* button, UiSwitch*& toggle) {
  // The lambda refers to the caller's pointer itself, so pass a member of the view: a local would
  // be gone by the time of the click.
  Listen(button, [&toggle] { Flip(toggle); });
}

template <class Base>
void GdprModalView<Base>::ListenOpen(UiButtonBase* button, const char* popupName) {
  // The handler keeps the bare name pointer, not a copy of the text, so popupName must be a
  // literal or a Name constant.
  GameContext* game = &Ctx().game();
  Listen(button, [game, popupName] { ViewGameContextExtension::CreateAppPopup(*game, popupName, false); });
}

template <class Base>
void GdprModalView<Base>::Close() {
  // Only marks the entity. OnStart, OnSave and OnGoBack still use the view after this call, so
  // they depend on the view outliving it.
  if (this->linkedEntity_ != nullptr && this->linkedEntity_->isEnabled()) this->linkedEntity_->isDestroyed(true);
}

// The member templates are defined in this source, so each base in use is instantiated here, after
// the definitions. A view on another base needs its own line, or other sources will not link.
template class GdprModalView<ModalUiPopup>;
template class GdprModalView<ModalUiScreen>;

// --- GdprPopup -------------------------------------------------------------------------------

void GdprPopup::Link(Contexts& contexts, GameEntity* entity) {
  GdprModalView::Link(contexts, entity);
  AppContext& app = contexts.app();
  if (const Localization* texts = Texts(contexts)) SetLabel(Title, texts->GdprTitle(ProductName()));
  // A missing component shows as off, so with nothing stored all three switches start off.
  Place(AdvertisingSwitch, app.hasGdprAdvertising() && app.gdprAdvertising().Value == GdprStatus::OptIn);
  Place(AnalyticsSwitch, app.hasGdprAnalytics() && app.gdprAnalytics().Value == GdprStatus::OptIn);
  Place(AgeSwitch, app.hasGdprAge() && app.gdprAge().Value == GdprStatus::OptIn);
  UpdateStartButton();
}

bool GdprPopup::StartEnabled() const { return On(AgeSwitch); }

void GdprPopup::UpdateStartButton() { Enable(StartButton, StartEnabled()); }

void GdprPopup::AddListeners() {
  RemoveListeners();
  ListenFlip(AdvertisingButton, AdvertisingSwitch);
  ListenFlip(AnalyticsButton, AnalyticsSwitch);
  ListenFlip(AgeButton, AgeSwitch);
  for (UiSwitch* toggle : {AdvertisingSwitch, AnalyticsSwitch, AgeSwitch})
    ListenToggle(toggle, [this] { UpdateStartButton(); });
  ListenOpen(AdvertisingDetailsButton, GdprAdvertisingPartnersPopup::Name);
  ListenOpen(AnalyticsDetailsButton, GdprAnalyticsPartnersPopup::Name);
  ListenOpen(AgeDetailsButton, GdprPrivacyPolicyPopup::Name);
  ListenOpen(DetailsButton, GdprDetailsPoppup::Name);
  Listen(StartButton, [this] { OnStart(); });
}

// The age written is OptIn, since the check requires that switch to be on. Example: advertising on
// and analytics off stores OptIn, OptOut, OptIn and opens GdprOptOutPopup, leaving the gate flag
// to that popup's flow.
void GdprPopup::OnStart() {
  if (!StartEnabled()) return;
  AppContext& app = Ctx().app();
  // Stored before the next popup opens, because GdprOptOutPopup::Link fills its switches from
  // these components.
  app.ReplaceGdprAdvertising(FromSwitch(AdvertisingSwitch));
  app.ReplaceGdprAnalytics(FromSwitch(AnalyticsSwitch));
  app.ReplaceGdprAge(FromSwitch(AgeSwitch));
  Close();
  if (!On(AdvertisingSwitch) || !On(AnalyticsSwitch))
    ViewGameContextExtension::CreateAppPopup(Ctx().game(), GdprOptOutPopup::Name, false);
  else
    app.isContinueWithGdprConsent(true);
}

// --- GdprOptOutPopup -------------------------------------------------------------------------

void GdprOptOutPopup::Link(Contexts& contexts, GameEntity* entity) {
  GdprModalView::Link(contexts, entity);
  AppContext& app = contexts.app();
  // No stored answer counts as NotAffected, which shows as on for a CCPA user and off for anyone
  // else.
  const GdprStatus advertising = app.hasGdprAdvertising() ? app.gdprAdvertising().Value : GdprStatus::NotAffected;
  const GdprStatus analytics = app.hasGdprAnalytics() ? app.gdprAnalytics().Value : GdprStatus::NotAffected;
  // A CCPA user has consented unless they opted out; anyone else only by opting in.
  auto on = [ccpa = app.isUserAffectedByCcpa()](GdprStatus s) {
    return ccpa ? s != GdprStatus::OptOut : s == GdprStatus::OptIn;
  };
  Place(AdvertisingSwitch, on(advertising));
  Place(AnalyticsSwitch, on(analytics));
}

void GdprOptOutPopup::OnShown() { FillPolicy(Ctx(), AppPrivacyPolicyPart1, AppPrivacyPolicyPart2); }

void GdprOptOutPopup::AddListeners() {
  RemoveListeners();
  ListenFlip(AdvertisingButton, AdvertisingSwitch);
  ListenFlip(AnalyticsButton, AnalyticsSwitch);
  ListenOpen(AdvertisingDetailsButton, GdprAdvertisingPartnersPopup::Name);
  ListenOpen(AnalyticsDetailsButton, GdprAnalyticsPartnersPopup::Name);
  ListenOpen(AccessDataButton, GdprAccessDataPopup::Name);
  // Must equal GdprDeleteDataPopup::Name, whose header is not included here.
  ListenOpen(DeleteDataButton, "GdprDeleteDataPopup");
  Listen(SaveButton, [this] { OnSave(); });
}

// The answers are stored before any confirmation, so going back reopens this popup with them, and
// OnConfirm can read them after the popup has closed.
void GdprOptOutPopup::OnSave() {
  AppContext& app = Ctx().app();
  app.ReplaceGdprAdvertising(FromSwitch(AdvertisingSwitch));
  app.ReplaceGdprAnalytics(FromSwitch(AnalyticsSwitch));
  Close();
  if (!On(AdvertisingSwitch) || !On(AnalyticsSwitch))
    ViewGameContextExtension::CreateAppScreen(Ctx().game(), GdprOptOutConfirmationScreenView::Name, false);
  else
    FinishWithUpdatedConsent(app);
}

// --- the confirmation screen and the small popups -------------------------------------------

void GdprOptOutConfirmationScreenView::AddListeners() {
  RemoveListeners();
  Listen(GoBackButton, [this] { OnGoBack(); });
  Listen(ConfirmButton, [this] { OnConfirm(); });
}

void GdprOptOutConfirmationScreenView::OnGoBack() {
  Close();
  ViewGameContextExtension::CreateAppPopup(Ctx().game(), GdprOptOutPopup::Name, false);
}

void GdprOptOutConfirmationScreenView::OnConfirm() {
  AppContext& app = Ctx().app();
  // These flags mean consent, not opt-out: advertising OptOut with analytics OptIn calls
  // TrackGdprOptOut(false, true). A missing component gives true.
  const bool advertising = !(app.hasGdprAdvertising() && app.gdprAdvertising().Value == GdprStatus::OptOut);
  const bool analytics = !(app.hasGdprAnalytics() && app.gdprAnalytics().Value == GdprStatus::OptOut);
  if (TrackingService::Instance) TrackingService::Instance->TrackGdprOptOut(advertising, analytics);
  Close();
  FinishWithUpdatedConsent(app);
}

void GdprDetailsPoppup::Link(Contexts& contexts, GameEntity* entity) {
  GdprModalView::Link(contexts, entity);
  if (const Localization* texts = Texts(contexts)) SetLabel(Title, texts->GdprDetailsTitle(ProductName()));
}

void GdprDetailsPoppup::AddListeners() {
  RemoveListeners();
  Listen(BackButton, [this] { Close(); });
}

void GdprPrivacyPolicyPopup::OnShown() { FillPolicy(Ctx(), AppPrivacyPolicyPart1, AppPrivacyPolicyPart2); }

void GdprFailPopup::AddListeners() {
  RemoveListeners();
  Listen(OkButton, [this] { Close(); });
}

// --- GdprAccessDataPopup ---------------------------------------------------------------------

void GdprAccessDataPopup::Link(Contexts& contexts, GameEntity* entity) {
  GdprModalView::Link(contexts, entity);
  // The id is the platform's: the user cannot type another.
  if (AdvertisingIdLabel != nullptr) AdvertisingIdLabel->ReadOnly = true;
  if (Notice != nullptr) Notice->sceneObject().setActive(false);
  UpdateSubmitButton();
  RequestAdvertisingId(alive_, [this](const std::string& id, bool tracking, const std::string& error) {
    OnAdvertisingIdentifier(id, tracking, error);
  });
}

void GdprAccessDataPopup::OnAdvertisingIdentifier(const std::string& advertisingId, bool, const std::string&) {
  // An empty answer is written too: the field is read-only, so no typed text is lost, and an empty
  // id keeps the send button disabled.
  if (AdvertisingIdLabel != nullptr) AdvertisingIdLabel->SetText(advertisingId);
  UpdateSubmitButton();
}

// The form of the address is not checked, unlike in the deletion form: a single letter and a
// non-empty id are enough.
bool GdprAccessDataPopup::SubmitEnabled() const {
  return EmailInputLabel != nullptr && !EmailInputLabel->Text().empty() && AdvertisingIdLabel != nullptr &&
         !AdvertisingIdLabel->Text().empty();
}

void GdprAccessDataPopup::UpdateSubmitButton() { Enable(SendRequestButton, SubmitEnabled()); }

void GdprAccessDataPopup::AddListeners() {
  RemoveListeners();
  ListenChange(EmailInputLabel, [this] { UpdateSubmitButton(); });
  Listen(SendRequestButton, [this] { OnSendRequest(); });
}

void GdprAccessDataPopup::OnSendRequest() {
  if (!SubmitEnabled() || Notice == nullptr) return;
  // Without localization the notice keeps the text it has and is still shown.
  if (const Localization* texts = Texts(Ctx())) Notice->SetText(texts->Item(NoticeKey));
  Notice->sceneObject().setActive(true);
}

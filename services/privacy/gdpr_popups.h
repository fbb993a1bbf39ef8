#pragma once
// The consent views: the first-run consent popup "GdprPopup", the consent settings popup
// "GdprOptOutPopup", the opt-out confirmation screen, the details, privacy-policy and
// partner popups, the data-access and data-deletion forms and the failure popup.
//
// Each view sets its button listeners once it is fully shown or resumed and drops them when
// it starts to hide or suspend; closing a view sets Destroyed on its entity. An answer is
// written to its App component at once (the user-data systems store it in that frame).
// Texts the code sets: the titles with the product name and the privacy-policy lines; every
// other text belongs to the template. Main thread only.
#include "entity/app/generated/App.h"
#include "frame/modal/modal_ui_views.h"
#include "frame/ui/ui_input_field.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class UiButtonBase;
class UiImageButton;
class UiLabel;
class UiSwitch;

// The shared behaviour of the consent views over their animator base: listeners between a
// finished show or resume and the start of a hide or suspend, each dropped with the others.
template <class Base>
class GdprModalView : public ListeningModalView<Base> {
 public:
  void RemoveListeners() override;
  using ModalEntityView::RemoveListeners;
  bool listening() const { return listening_; }

 protected:
  void Listen(UiButtonBase* button, std::function<void()> onClick);
  void ListenToggle(UiSwitch* toggle, std::function<void()> onToggle);
  void ListenChange(UiInputField* field, std::function<void()> onChange);
  // A click on a switch's row flips the switch (the member `toggle`, as it stands then).
  void ListenFlip(UiButtonBase* button, UiSwitch*& toggle);
  // A click opens the app popup `popupName` over this view.
  void ListenOpen(UiButtonBase* button, const char* popupName);
  void Close();
  Contexts& Ctx() { return *this->contexts_; }

 private:
  std::vector<UiButtonBase*> buttons_;
  std::vector<UiSwitch*> switches_;
  std::vector<UiInputField*> fields_;
  bool listening_ = false;
};

class GdprPopup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprPopup";
  UiButtonBase* AdvertisingButton = nullptr;
  UiSwitch* AdvertisingSwitch = nullptr;
  UiImageButton* AdvertisingDetailsButton = nullptr;
  UiButtonBase* AnalyticsButton = nullptr;
  UiSwitch* AnalyticsSwitch = nullptr;
  UiImageButton* AnalyticsDetailsButton = nullptr;
  UiButtonBase* AgeButton = nullptr;
  UiSwitch* AgeSwitch = nullptr;
  UiImageButton* AgeDetailsButton = nullptr;
  UiLabel* Title = nullptr;
  UiButtonBase* StartButton = nullptr;
  UiButtonBase* DetailsButton = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
  // Enabled exactly when the age switch is on.
  void UpdateStartButton();
  bool StartEnabled() const;
  void OnStart();

 protected:
  void OnResumed() override { UpdateStartButton(); }
};

class GdprOptOutPopup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprOptOutPopup";
  UiButtonBase* AdvertisingButton = nullptr;
  UiSwitch* AdvertisingSwitch = nullptr;
  UiImageButton* AdvertisingDetailsButton = nullptr;
  UiButtonBase* AnalyticsButton = nullptr;
  UiSwitch* AnalyticsSwitch = nullptr;
  UiImageButton* AnalyticsDetailsButton = nullptr;
  UiButtonBase* AccessDataButton = nullptr;
  UiButtonBase* DeleteDataButton = nullptr;
  UiLabel* AppPrivacyPolicyPart1 = nullptr;
  UiLabel* AppPrivacyPolicyPart2 = nullptr;
  UiButtonBase* SaveButton = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
  void OnSave();

 protected:
  void OnShown() override;
};

class GdprOptOutConfirmationScreenView : public GdprModalView<ModalUiScreen> {
 public:
  static constexpr const char* Name = "GdprOptOutConfirmationScreen";
  UiButtonBase* GoBackButton = nullptr;
  UiButtonBase* ConfirmButton = nullptr;

  void AddListeners() override;
  void OnGoBack();
  void OnConfirm();
};

class GdprDetailsPoppup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprDetailsPopup";
  UiLabel* Title = nullptr;
  UiButtonBase* BackButton = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
};

class GdprPrivacyPolicyPopup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprPrivacyPolicyPopup";
  UiLabel* AppPrivacyPolicyPart1 = nullptr;
  UiLabel* AppPrivacyPolicyPart2 = nullptr;

 protected:
  void OnShown() override;
};

class GdprAdvertisingPartnersPopup : public ModalUiPopup {
 public:
  static constexpr const char* Name = "GdprAdvertisingPartnersPopup";
};

class GdprAnalyticsPartnersPopup : public ModalUiPopup {
 public:
  static constexpr const char* Name = "GdprAnalyticsPartnersPopup";
};

class GdprFailPopup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprFailPopup";
  UiButtonBase* OkButton = nullptr;
  void AddListeners() override;
};

// The data-access form. No request can be sent from it: its send button tells the user so
// (Notice) rather than doing nothing.
class GdprAccessDataPopup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprAccessDataPopup";
  static constexpr const char* NoticeKey = "Gdpr.Data.Access.Unavailable";
  UiInputField* EmailInputLabel = nullptr;
  UiInputField* AdvertisingIdLabel = nullptr;
  UiButtonBase* SendRequestButton = nullptr;
  UiLabel* Notice = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
  void UpdateSubmitButton();
  bool SubmitEnabled() const;
  void OnSendRequest();
  void OnAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled, const std::string& errorMsg);

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~GdprAccessDataPopup() override { *alive_ = false; }
};

// Asks the platform for the advertising id; the answer reaches `onAnswer` only while `alive`.
void RequestAdvertisingId(
    const std::shared_ptr<bool>& alive,
    std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)> onAnswer);
// The product name from the platform, put into the titles.
std::string ProductName();

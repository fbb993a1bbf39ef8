#pragma once
// The personal-data deletion request and its form "GdprDeleteDataPopup".
//
// The request is one HTTP DELETE to the app configuration's deletion endpoint with the JSON
// body {"EmailAddress", "Idfv", "AdvertisingId"} and the headers "Content-Type",
// "x-api-key" and "x-api-version" in that order. It is sent only to an https URL and only
// with an API key (a deployment secret, never logged); it gives up after RequestTimeout so
// the loading overlay never stays for good. Every refusal or failure takes the failure
// path. Main thread only.
#include "frame/util/web_request_helper.h"
#include "services/privacy/gdpr_popups.h"

#include <chrono>
#include <string>

class Contexts;

struct GdprOptOutHelper {
  // How long a request may take before it fails (tests shorten it).
  static inline std::chrono::milliseconds RequestTimeout{30'000};

  // The request body: three JSON strings in this order.
  static std::string DeleteDataBody(const std::string& email, const std::string& idfv,
                                    const std::string& advertisingId);
  // Builds and sends the request; onComplete runs exactly once, on the main thread.
  static void SendDeleteDataRequest(Contexts& contexts, const std::string& email, const std::string& idfv,
                                    const std::string& advertisingId, WebRequestHelper::OnComplete onComplete);
  // The form's e-mail rule: ".+@.+\.[a-zA-Z]+" found anywhere in the text.
  static bool IsEmailAccepted(const std::string& email);
};

// The deletion form: an e-mail, the advertising id (filled in with the platform's, and typed
// where the device has none) and a send button.
// A send covers the form with the loading overlay; success closes the form, failure opens
// "GdprFailPopup" over it; both are tracked as the "delete_my_data" button's outcome.
class GdprDeleteDataPopup : public GdprModalView<ModalUiPopup> {
 public:
  static constexpr const char* Name = "GdprDeleteDataPopup";
  UiInputField* EmailInputLabel = nullptr;
  UiInputField* AdvertisingIdLabel = nullptr;
  UiButtonBase* SendRequestButton = nullptr;

  ~GdprDeleteDataPopup() override { *alive_ = false; }
  void Link(Contexts& contexts, GameEntity* entity) override;
  void AddListeners() override;
  bool SubmitEnabled() const;
  void UpdateSubmitButton();
  void OnAdvertisingIdentifier(const std::string& advertisingId, bool trackingEnabled, const std::string& errorMsg);
  void SendRequest();

 private:
  void OnComplete(const WebResponse& response);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

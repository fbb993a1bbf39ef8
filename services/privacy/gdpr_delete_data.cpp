#include "services/privacy/gdpr_delete_data.h"

#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/tween/tween.h"

#include <nlohmann/json.hpp>

#include <cstddef>

namespace {

const ecs::Logger& GdprDeleteDataLog() {
  static const ecs::Logger& logger = ecs::GetLogger("GdprOptOutHelper");
  return logger;
}

bool IsHttps(const std::string& url) { return url.rfind("https://", 0) == 0 && url.size() > 8; }

std::string DeviceUniqueIdentifier() {
  engine::Engine* engine = engine::Engine::current();
  return engine != nullptr ? engine->device().info().uniqueId : std::string();
}

}  // namespace

std::string GdprOptOutHelper::DeleteDataBody(const std::string& email, const std::string& idfv,
                                             const std::string& advertisingId) {
  nlohmann::ordered_json body;
  body["EmailAddress"] = email;
  body["Idfv"] = idfv;
  body["AdvertisingId"] = advertisingId;
  // Text that is not valid UTF-8 is replaced rather than refused: the user's request still goes.
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The pattern ".+@.+\\.[a-zA-Z]+" found anywhere in the text, as an ECMAScript regular
// expression finds it: its '.' takes any character but a line end, so a match lies within one
// line. Written out rather than with <regex>, whose code is a third of this unit's build.
bool GdprOptOutHelper::IsEmailAccepted(const std::string& email) {
  const auto isLineEnd = [](char c) { return c == '\n' || c == '\r'; };
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (std::size_t lineStart = 0; lineStart <= email.size();) {
    std::size_t lineEnd = lineStart;
    while (lineEnd < email.size() && !isLineEnd(email[lineEnd])) ++lineEnd;
    // The first '@' with a character before it leaves the most room for the rest.
    const std::size_t at = email.find('@', lineStart + 1);
    if (at < lineEnd) {
      for (std::size_t dot = at + 2; dot + 1 < lineEnd; ++dot)
        if (email[dot] == '.' && isLetter(email[dot + 1])) return true;
    }
    lineStart = lineEnd + 1;
  }
  return false;
}

void GdprOptOutHelper::SendDeleteDataRequest(Contexts& contexts, const std::string& email, const std::string& idfv,
                                             const std::string& advertisingId,
                                             WebRequestHelper::OnComplete onComplete) {
  ConfigContext& config = contexts.config();
  const IAppConfig* app = config.hasAppConfig() ? config.app().get() : nullptr;
  const std::string url = app != nullptr ? app->GdprDeleteDataUrl().value_or("") : std::string();
  const std::string key = app != nullptr ? app->GdprDeleteDataKey().value_or("") : std::string();
  const std::string version = app != nullptr ? app->GdprDeleteDataVersion().value_or("") : std::string();
  // Personal data and the API key travel only over TLS, and only with a key to send.
  if (!IsHttps(url) || key.empty()) {
    GdprDeleteDataLog().Errorf("Delete-data request not sent: {}", !IsHttps(url)
                                                                       ? "the endpoint is not an https URL"
                                                                       : "no API key is set for this deployment");
    // Answered in a later frame, as a sent request would be.
    tween::delayedCall(
        0.f,
        [onComplete] {
          if (onComplete) onComplete(WebResponse::Failed("the delete-data request cannot be sent"));
        },
        tween::Clock::Real);
    return;
  }
  std::string body = DeleteDataBody(email, idfv, advertisingId);
  WebRequestHelper::SendWebRequest(
      url, "DELETE",
      [body = std::move(body), key, version](OutgoingWebRequest& request) {
        request.Request.body = body;
        request.Request.headers.add("Content-Type", "application/json");
        request.Request.headers.add("x-api-key", key);
        request.Request.headers.add("x-api-version", version);
        request.Request.timeout = RequestTimeout;
      },
      std::move(onComplete));
}

// --- GdprDeleteDataPopup ---------------------------------------------------------------------

void GdprDeleteDataPopup::Link(Contexts& contexts, GameEntity* entity) {
  GdprModalView::Link(contexts, entity);
  // A text input: a device without an advertising id (the desktop) lets the user type the id
  // of the device whose data is to go.
  if (AdvertisingIdLabel != nullptr) AdvertisingIdLabel->ReadOnly = false;
  UpdateSubmitButton();
  RequestAdvertisingId(alive_, [this](const std::string& id, bool tracking, const std::string& error) {
    OnAdvertisingIdentifier(id, tracking, error);
  });
}

void GdprDeleteDataPopup::OnAdvertisingIdentifier(const std::string& advertisingId, bool, const std::string&) {
  // An empty answer (no id on this device) leaves what the user may have typed meanwhile.
  if (AdvertisingIdLabel != nullptr && !advertisingId.empty()) AdvertisingIdLabel->SetText(advertisingId);
  UpdateSubmitButton();
}

bool GdprDeleteDataPopup::SubmitEnabled() const {
  return EmailInputLabel != nullptr && !EmailInputLabel->Text().empty() &&
         GdprOptOutHelper::IsEmailAccepted(EmailInputLabel->Text()) && AdvertisingIdLabel != nullptr &&
         !AdvertisingIdLabel->Text().empty();
}

void GdprDeleteDataPopup::UpdateSubmitButton() {
  if (SendRequestButton != nullptr) SendRequestButton->Element().IsEnabled(SubmitEnabled());
}

void GdprDeleteDataPopup::AddListeners() {
  RemoveListeners();
  ListenChange(EmailInputLabel, [this] { UpdateSubmitButton(); });
  ListenChange(AdvertisingIdLabel, [this] { UpdateSubmitButton(); });
  Listen(SendRequestButton, [this] { SendRequest(); });
}

void GdprDeleteDataPopup::SendRequest() {
  if (!SubmitEnabled()) return;
  AppContext& app = Ctx().app();
  app.isAsyncLoading(true);
  std::weak_ptr<bool> weak = alive_;
  Contexts* contexts = &Ctx();
  GdprOptOutHelper::SendDeleteDataRequest(
      Ctx(), EmailInputLabel->Text(), DeviceUniqueIdentifier(), AdvertisingIdLabel->Text(),
      [this, weak, contexts](const WebResponse& response) {
        auto alive = weak.lock();
        if (alive && *alive) {
          OnComplete(response);
          return;
        }
        // The form went meanwhile: the overlay still goes and the outcome is still tracked.
        contexts->app().isAsyncLoading(false);
        if (TrackingService::Instance)
          TrackingService::Instance->TrackButtonClicked("delete_my_data", response.Success ? "success" : "fail");
      });
}

void GdprDeleteDataPopup::OnComplete(const WebResponse& response) {
  Ctx().app().isAsyncLoading(false);
  if (response.Success)
    Close();
  else
    ViewGameContextExtension::CreateGamePopup(Ctx().game(), GdprFailPopup::Name, false);
  if (TrackingService::Instance)
    TrackingService::Instance->TrackButtonClicked("delete_my_data", response.Success ? "success" : "fail");
}

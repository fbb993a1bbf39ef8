/*
 * Runs an HTTP request as a routine and turns its outcome into a WebResponse. SendWebRequest
 * starts the routine on a runner; the routine builds and sends the request, waits until the
 * client's callback has stored a result, then yields the response as its last value, which the
 * runner passes to the completion. Failures before sending take the same way out, as a failed
 * response. Use must have set a client before the routine takes its first step.
 */
#include "frame/util/web_request_helper.h"

#include "platform/engine/engine.h"

#include <exception>
#include <utility>

namespace {

// Both pointers are borrowed, so what Use was given must outlive the requests that work with it.
engine::WebClient* gClient = nullptr;
engine::Routines* gRoutines = nullptr;

// Steps: (1) build and send, wait for the end; (2) yield the response; (3) end.
class WebRequestRoutineImpl final : public engine::Routine {
 public:
  WebRequestRoutineImpl(std::string url, std::string method, WebRequestHelper::BuildRequest build)
      : url_(std::move(url)), method_(std::move(method)), build_(std::move(build)) {}

  // A routine dropped while its request is running cancels it. An id of 0 means that nothing is in
  // flight.
  ~WebRequestRoutineImpl() override {
    if (client_ && requestId_ != 0) client_->cancel(requestId_);
  }

  bool moveNext() override {
    // The stage advances before the step runs, so Fail can overwrite it from inside Start.
    switch (stage_++) {
      case 0:
        return Start();
      case 1:
        // Reads the result without a check: this step relies on the runner resuming only once the
        // WaitUntil condition from Start holds.
        setCurrent(WebResponse::FromResult(*state_->result, downloadBuffer_));
        // The request has ended, so the destructor must not cancel it.
        requestId_ = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  struct State {
    std::optional<engine::WebResult> result;
  };

  bool Start() {
    // Copied once, so a later call to Use doesn't change which client this request is cancelled
    // on.
    client_ = gClient;
    const auto method = engine::parseHttpMethod(method_);
    if (!method) return Fail("unsupported HTTP method \"" + method_ + "\"");
    if (!client_) return Fail("no web client is set up");

    OutgoingWebRequest request;
    request.Request.url = url_;
    request.Request.method = *method;
    // Caller code runs here. An exception becomes a failed response instead of leaving the
    // routine, so the completion still gets its call.
    try {
      if (build_) build_(request);
    } catch (const std::exception& e) {
      return Fail(e.what());
    } catch (...) {
      return Fail("building the request failed");
    }
    downloadBuffer_ = request.DownloadBuffer;

    state_ = std::make_shared<State>();
    // The callback holds only a weak reference: if the routine is gone when the answer arrives,
    // the answer is dropped and no dead object is touched.
    std::weak_ptr<State> weak = state_;
    requestId_ = client_->send(std::move(request.Request), [weak](engine::WebResult result) {
      if (auto state = weak.lock()) state->result = std::move(result);
    });
    std::weak_ptr<State> waitOn = state_;
    setCurrent(engine::WaitUntil{[waitOn] {
      auto state = waitOn.lock();
      // An expired state counts as done, so the wait can't hang after its routine has been
      // destroyed.
      return !state || state->result.has_value();
    }});
    return true;
  }

  // Yields the failed response now and ends at the next step.
  bool Fail(std::string error) {
    setCurrent(WebResponse::Failed(std::move(error)));
    // Skips stage 1, which would read a result that was never stored.
    stage_ = 2;
    return true;
  }

  std::string url_, method_;
  WebRequestHelper::BuildRequest build_;
  engine::WebClient* client_ = nullptr;
  engine::WebRequestId requestId_ = 0;
  std::shared_ptr<State> state_;
  bool downloadBuffer_ = false;
  int stage_ = 0;
};

}  // namespace

WebResponse WebResponse::FromResult(const engine::WebResult& result, bool hadDownloadBuffer) {
  WebResponse r;
  r.Success = result.ok();
  if (!result.ok()) r.Error = result.errorText.empty() ? std::string(engine::toString(result.error)) : result.errorText;
  // The body is kept for failed requests too, so a caller can read an error answer's text.
  if (hadDownloadBuffer) r.Response = result.body;
  r.ResponseHeaders = result.headers;
  r.ResponseCode = result.status;
  return r;
}

WebResponse WebResponse::Failed(std::string error) {
  WebResponse r;
  r.Error = std::move(error);
  return r;
}

engine::WebClient* WebRequestHelper::Client() { return gClient; }

void WebRequestHelper::Use(engine::WebClient* client, engine::Routines* routines) {
  gClient = client;
  gRoutines = routines;
}

std::shared_ptr<engine::Routine> WebRequestHelper::WebRequestRoutine(const std::string& url, const std::string& method,
                                                                     BuildRequest buildRequest) {
  return std::make_shared<WebRequestRoutineImpl>(url, method, std::move(buildRequest));
}

void WebRequestHelper::SendWebRequest(const std::string& url, const std::string& method, BuildRequest buildRequest,
                                      OnComplete onComplete) {
  auto complete = [onComplete = std::move(onComplete)](const std::any& last) {
    if (!onComplete) return;
    // The last value is something else when the routine stopped early, for example the WaitUntil;
    // the caller then still gets a failed response.
    if (const auto* response = std::any_cast<WebResponse>(&last)) {
      onComplete(*response);
    } else {
      onComplete(WebResponse::Failed("the request ended without a response"));
    }
  };
  engine::Routines* routines = gRoutines;
  if (!routines && engine::Engine::current()) routines = &engine::Engine::current()->routines();
  if (!routines) {
    // With no runner the completion is called right here, before SendWebRequest returns.
    complete(std::any(WebResponse::Failed("no routine runner is set up")));
    return;
  }
  routines->start(WebRequestRoutine(url, method, std::move(buildRequest)), std::move(complete));
}

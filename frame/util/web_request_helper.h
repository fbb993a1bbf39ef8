#pragma once
// One HTTP request as a timed routine on the main thread, with a plain result.
//
// SendWebRequest creates the request, lets the caller shape it (body, headers, download
// buffer, time-out) in buildRequest, sends it on the web client, and when it has ended
// hands onComplete a WebResponse, on the main thread, in a frame after the one in which the
// request completed. onComplete runs exactly once for every call, also when the method is
// unknown, no client is set up, or buildRequest throws: a lost completion would silently
// end a caller's retry chain. The utility neither retries nor logs request headers or
// bodies (they carry keys and personal data); the web client bounds every request with
// its time-out when the caller sets none.
#include "platform/engine/routines.h"
#include "platform/engine/web.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The result of a finished request.
struct WebResponse {
  // Neither a network error nor an HTTP error status.
  bool Success = false;
  // The request's error text; none when there is none.
  std::optional<std::string> Error;
  // The body received; none when the request had no download buffer.
  std::optional<std::string> Response;
  // The answer's headers as received (names found without regard to case).
  engine::HttpHeaders ResponseHeaders;
  // The final answer's HTTP status; 0 when no answer arrived.
  long ResponseCode = 0;

  static WebResponse FromResult(const engine::WebResult& result, bool hadDownloadBuffer);
  static WebResponse Failed(std::string error);
};

// A request as the caller shapes it before it is sent.
struct OutgoingWebRequest {
  engine::WebRequest Request;   // url and method are set; nothing else
  bool DownloadBuffer = false;  // keep the answer's body as WebResponse::Response
};

class WebRequestHelper {
 public:
  using BuildRequest = std::function<void(OutgoingWebRequest& request)>;
  using OnComplete = std::function<void(const WebResponse& response)>;

  // The client and the routine runner the helper works with; the app sets them at start-up
  // (tests set their own). Without a runner the current engine's routines are used.
  static void Use(engine::WebClient* client, engine::Routines* routines);
  // The client set with Use, or null.
  static engine::WebClient* Client();

  // method is "GET", "POST" or "DELETE". Returns at once.
  static void SendWebRequest(const std::string& url, const std::string& method, BuildRequest buildRequest,
                             OnComplete onComplete);

  // The routine itself: its last yielded value is the WebResponse.
  static std::shared_ptr<engine::Routine> WebRequestRoutine(const std::string& url, const std::string& method,
                                                            BuildRequest buildRequest);
};

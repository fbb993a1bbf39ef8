#pragma once
// HTTP requests on libcurl's multi interface, advanced by poll() once per frame.
//
// Threads: a WebClient belongs to one thread (the main thread). send(), cancel() and poll()
// are called there, and completions run inside poll() on that thread, after the transfer
// has ended; never inside send(). A completion may send and cancel requests, but must not
// destroy the client.
//
// Every request has a time-out (the client's setting unless the request sets its own), so a
// stalled server never holds a flow forever; it bounds the whole request, redirects
// included. TLS peers are always verified. Only http and https are spoken. The answer,
// headers and body together, is capped in size; a larger one fails the request. Request
// headers and bodies never reach the log, and URLs are logged without credentials or query.
//
// Redirects are followed by the client itself, so that nothing goes where it should not:
//  - a request that carries credentials (user information in the URL, or a header such as
//    "Authorization", "Cookie" or one whose name holds "key", "token", "secret", "auth",
//    "pass" or "session") follows none: the redirect is its answer, a Redirect error;
//  - https never goes on to http, and only http and https are followed;
//  - 303, and 301 or 302 after a POST, go on as a GET without the body; 307 and 308 keep
//    the method and the body;
//  - to another origin (scheme, host or port) the caller's headers are not sent, and a
//    redirect that would carry the body there is not followed.
//
// The network layer is started on the first request, not before: a run that sends nothing
// pays nothing for it.
#include "platform/engine/io_log.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post, Delete };

std::string_view toString(HttpMethod method);
// "GET", "POST" or "DELETE", exactly as written; anything else is none.
std::optional<HttpMethod> parseHttpMethod(std::string_view text);

// Headers in the order and spelling they were added or received; names are found without
// regard to case.
class HttpHeaders {
 public:
  using Entry = std::pair<std::string, std::string>;

  void add(std::string name, std::string value);
  // Appends text to the value of the last header (a folded line), with one space between.
  void appendToLast(std::string_view text);
  // The first value under this name, or null.
  const std::string* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // The first value under this name, or the fallback.
  std::string value(std::string_view name, std::string_view fallback = {}) const;

  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
};

struct WebRequest {
  std::string url;  // http:// or https://
  HttpMethod method = HttpMethod::Get;
  HttpHeaders headers;                               // sent in this order
  std::string body;                                  // sent when not empty
  std::optional<std::chrono::milliseconds> timeout;  // the whole request; the client's when unset
};

enum class WebError {
  None,
  Http,              // an answer with status 400 or above
  Network,           // no answer: refused, unreachable, reset, TLS failure...
  Timeout,           // the request's time-out ran out
  ResponseTooLarge,  // the answer passed the client's size cap
  InvalidRequest,    // a malformed URL or header, an unsupported scheme, a bad time-out;
                     // found before anything is sent
  Protocol,          // an answer that is not HTTP, or one the client cannot read
  Redirect,          // a redirect the client does not follow (see above); the redirect's
                     // status, headers and body are the answer
};

std::string_view toString(WebError error);

struct WebResult {
  WebError error = WebError::None;
  long status = 0;        // the final answer's HTTP status; 0 when none arrived
  HttpHeaders headers;    // the final answer's headers (after redirects), folded lines joined
  HttpHeaders trailers;   // the final answer's trailer fields, when it sent any
  std::string body;       // what arrived of the body, also for error statuses
  std::string errorText;  // empty exactly when error is None

  bool ok() const { return error == WebError::None; }
};

struct WebClientSettings {
  std::chrono::milliseconds timeout{30'000};       // for requests that set none
  std::size_t maxResponseBytes = 8 * 1024 * 1024;  // headers and body of the answer together
  long maxRedirects = 10;
  // A PEM file of certificates to trust in place of the system's; empty for the system's.
  std::string trustedCertificatesFile;
  // No network: every request fails with Network in the next poll, nothing is sent (the
  // app's --offline).
  bool offline = false;
};

using WebRequestId = std::uint64_t;  // 0 is never an id
using WebCompletion = std::function<void(WebResult result)>;

class WebClient {
 public:
  explicit WebClient(WebClientSettings settings = {}, IoLogSink log = stderrIoLogSink());
  // Aborts the requests in flight; their completions are not called.
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a request. Its completion runs in a later poll(), exactly once, unless the request
  // is cancelled first. A request that cannot be made (a bad URL, a header with a control
  // character, a header that frames the message: "Content-Length", "Transfer-Encoding",
  // "Host") completes with InvalidRequest in the next poll().
  WebRequestId send(WebRequest request, WebCompletion onComplete);

  // Drops a request that has not completed yet; its completion is never called. False when
  // the id is not pending.
  bool cancel(WebRequestId id);

  bool isPending(WebRequestId id) const;
  std::size_t pendingCount() const;

  // Advances the transfers and runs the completions of those that ended. With a positive
  // maxWait it first waits up to that long for network activity while nothing has ended;
  // the frame passes none and never waits.
  void poll(std::chrono::milliseconds maxWait = std::chrono::milliseconds::zero());

  // Sends one request and waits for its end on the calling thread, bounded by its time-out.
  // Pending requests are not advanced meanwhile.
  WebResult sendBlocking(WebRequest request);

  const WebClientSettings& settings() const { return settings_; }

 private:
  struct Transfer;
  void finish(Transfer& transfer, int code);
  void runReady();
  std::unique_ptr<Transfer> prepare(WebRequest request);
  // Starts the network layer on first use; false when it cannot run.
  bool startNetwork();

  WebClientSettings settings_;
  IoLogSink log_;
  void* multi_ = nullptr;
  WebRequestId nextId_ = 1;
  std::map<WebRequestId, std::unique_ptr<Transfer>> active_;
  std::vector<std::unique_ptr<Transfer>> ready_;  // ended, completion not yet run
};

}  // namespace engine

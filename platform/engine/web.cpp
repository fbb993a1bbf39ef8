/*
 * Sends HTTP requests through libcurl and hands back their results, either to a completion called
 * from poll() or straight from sendBlocking(). Both ways share prepare(), which validates the
 * request and fills a Transfer, then nextHop() for redirects, and finish(), which settles the
 * result and frees the curl handle. A sent request sits in active_ while curl works on it and in
 * ready_ once its result is settled; poll() moves it from one to the other and then runs the
 * completions. Without calls to poll(), requests passed to send() make no progress.
 */
#include "platform/engine/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <typeinfo>

namespace engine {
namespace {

// Folds only the ASCII letters, so the answer does not depend on the locale; bytes above 0x7f must
// match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

// The size test comes first, so a text shorter than the prefix gives false.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The result is a view into the caller's text and is valid only as long as that text. Carriage
// returns and line feeds go too, which is how onHeader() sheds the line ending of a field.
std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 32 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61). The neighbours
  // stay outside the range, as '@' becomes 0x60 and '[' becomes 0x7b.
  if ((c | 32) >= 'a' && (c | 32) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A match here makes prepare() mark the request as carrying credentials, and such a request
// follows no redirect at all. A name matched too eagerly therefore costs a redirect, not a failed
// send.
bool isCredentialHeader(std::string_view name) {
  for (std::string_view exact : {"authorization", "proxy-authorization", "cookie"})
    if (equalsIgnoringCase(name, exact)) return true;
  // These parts match anywhere in the name, so "X-Api-Key" counts through "key", and so does
  // "X-Author" through "auth".
  for (std::string_view part : {"key", "token", "secret", "auth", "pass", "session"})
    for (std::size_t at = 0; at + part.size() <= name.size(); ++at)
      if (equalsIgnoringCase(name.substr(at, part.size()), part)) return true;
  return false;
}

// Headers that frame the message: the client sets them, a caller's copy would let the body
// or a second request be read where the server expects something else.
bool isFramingHeader(std::string_view name) {
  return equalsIgnoringCase(name, "Content-Length") || equalsIgnoringCase(name, "Transfer-Encoding") ||
         equalsIgnoringCase(name, "Host");
}

// Headers that describe the body and go when the body goes.
bool isBodyHeader(std::string_view name) { return startsWithIgnoringCase(name, "Content-"); }

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

std::string lowered(const char* text) {
  std::string result = text ? text : "";
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return result;
}

// Scheme, host and port of a URL as the network layer reads it; none when it cannot.
std::optional<Origin> originOf(const std::string& url, bool* hasUserInfo = nullptr) {
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<Origin> origin;
  // Without flags curl refuses a URL that has no scheme or one it does not support, and the result
  // stays empty.
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    // The three start as null because the chain below stops at the first failure, and curl_free
    // accepts null for those never filled.
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      origin = Origin{lowered(scheme), lowered(host), port};
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    // The flag is written only when the URL parses; otherwise the caller's own starting value
    // stands.
    if (hasUserInfo) {
      char* part = nullptr;
      *hasUserInfo = false;
      for (CURLUPart which : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
        if (curl_url_get(parsed, which, &part, 0) == CURLUE_OK) *hasUserInfo = true;
        curl_free(part);
        part = nullptr;
      }
    }
  }
  curl_url_cleanup(parsed);
  return origin;
}

// Returns the first reason found, or an empty string when the request may go out. prepare() calls
// it before any curl option is set.
std::string validate(const WebRequest& request, std::chrono::milliseconds timeout) {
  if (!startsWithIgnoringCase(request.url, "http://") && !startsWithIgnoringCase(request.url, "https://"))
    return "the URL must start with http:// or https://";
  if (std::any_of(request.url.begin(), request.url.end(), [](char c) {
        // The unsigned cast keeps bytes from 0x80 up from turning negative and being taken for
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      }))
    return "the URL contains spaces or control characters";
  if (!originOf(request.url)) return "the URL cannot be read";
  if (timeout <= std::chrono::milliseconds::zero()) return "the time-out must be positive";
  // setUp() joins name and value into one text line, so a colon in a name or a line break in
  // either could turn one header into another. These checks keep them out.
  for (const auto& [name, value] : request.headers.entries()) {
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); }))
      return "a header name is empty or has characters a header name cannot have";
    if (isFramingHeader(name)) return "the header \"" + name + "\" is the client's to set; a caller may not send it";
    // A tab is allowed inside a value, and so are bytes above 0x7f.
    if (std::any_of(value.begin(), value.end(), [](char c) {
          const auto u = static_cast<unsigned char>(c);
          return (u < 0x20 && u != '\t') || u == 0x7f;
        }))
      return "the value of the header \"" + name + "\" contains a control character (a line break, NUL or another)";
  }
  return {};
}

// Other 3xx answers, such as 304, are not followed and reach the caller as ordinary results.
bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Codes for an answer that came but could not be read as HTTP.
bool isProtocolCode(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // "HTTP/0.9": no status line at all
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return true;
    default:
      return false;
  }
}

// Both startNetwork() and prepare() come through here, since a blocking request never starts the
// multi handle. call_once lets several clients on different threads race for the first call.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string_view toString(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

// The match is exact: "GET" is found, "get" gives nothing.
std::optional<HttpMethod> parseHttpMethod(std::string_view text) {
  for (HttpMethod method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Delete})
    if (text == toString(method)) return method;
  return std::nullopt;
}

std::string_view toString(WebError error) {
  switch (error) {
    case WebError::None:
      return "none";
    case WebError::Http:
      return "http";
    case WebError::Network:
      return "network";
    case WebError::Timeout:
      return "timeout";
    case WebError::ResponseTooLarge:
      return "response too large";
    case WebError::InvalidRequest:
      return "invalid request";
    case WebError::Protocol:
      return "protocol";
    case WebError::Redirect:
      return "redirect";
  }
  return "unknown";
}

// Fields keep their order and may repeat; find() returns the first of several with the same name.
void HttpHeaders::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

// Joins a folded line to the last value with one space: "a" followed by "b" becomes "a b". With no
// field to continue, the text is dropped.
void HttpHeaders::appendToLast(std::string_view text) {
  if (entries_.empty() || text.empty()) return;
  std::string& value = entries_.back().second;
  if (!value.empty()) value += ' ';
  value.append(text);
}

// The pointer refers into the list, so adding or clearing fields can leave it dangling. value()
// returns a copy instead.
const std::string* HttpHeaders::find(std::string_view name) const {
  for (const auto& [key, value] : entries_)
    if (equalsIgnoringCase(key, name)) return &value;
  return nullptr;
}

std::string HttpHeaders::value(std::string_view name, std::string_view fallback) const {
  const std::string* found = find(name);
  return found ? *found : std::string(fallback);
}

// One request across all its hops. Curl holds raw pointers to this object, its error buffer, its
// body and its header list, so it must stay at one address: it cannot be copied and is passed
// around by unique_ptr.
struct WebClient::Transfer {
  WebRequestId id = 0;
  WebRequest request;    // as it goes out on the current hop
  std::string firstUrl;  // the caller's, for the log
  WebCompletion onComplete;
  std::chrono::milliseconds timeout{};
  // Set once in prepare() and shared by every hop, so redirects do not extend the caller's
  // time-out.
  std::chrono::steady_clock::time_point deadline;
  // The limit for one answer, headers and body together; each redirect hop counts from zero again.
  std::size_t cap = 0;
  long maxRedirects = 0;
  long redirects = 0;
  // Settled in prepare() from the caller's URL and headers, before the first hop.
  bool carriesCredentials = false;
  std::string trustedCertificates;

  CURL* easy = nullptr;
  // Curl keeps the pointer without copying the list, so it must live until the handle is reset or
  // cleaned up.
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  WebResult result;
  std::string statusLine;
  std::size_t received = 0;  // bytes of the current answer, headers and body
  bool tooLarge = false;
  bool headerBlockEnded = false;  // later fields are trailers
  // Set when the client ends the request itself after an answer (a redirect it does not
  // follow, a time-out between hops).
  WebError stopError = WebError::None;
  std::string stopText;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() { release(); }

  // The handle goes before the list it refers to. Pointers are nulled so the destructor can run
  // this again after finish().
  void release() {
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    curl_slist_free_all(headerList);
    headerList = nullptr;
  }

  bool account(std::size_t bytes) {
    // Subtracting avoids the overflow that received + bytes could cause, and received never
    // exceeds cap. With a cap of 100 and 90 received, 10 more bytes pass and 11 are refused.
    if (bytes > cap - received) {
      tooLarge = true;
      return false;
    }
    received += bytes;
    return true;
  }

  // Runs before each hop and again at each status line, so the headers of an interim answer or a
  // followed redirect do not mix with those of the final one.
  void startAnswer() {
    received = 0;
    result.headers.clear();
    result.trailers.clear();
    result.body.clear();
    statusLine.clear();
    headerBlockEnded = false;
  }

  // Curl calls this once for each header line, including the status line, the blank line and any
  // trailers. Returning a count other than the bytes given makes curl abort the transfer.
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    const std::string_view raw(data, bytes);
    const std::string_view line = trim(raw);
    // A new answer begins (an interim status before the final one): start over.
    const bool statusLine = line.starts_with("HTTP/");
    if (statusLine) self.startAnswer();
    if (!self.account(bytes)) return 0;
    if (statusLine) {
      self.statusLine = std::string(line);
      return bytes;
    }
    HttpHeaders& fields = self.headerBlockEnded ? self.result.trailers : self.result.headers;
    // Testing for an empty line first also guarantees that raw has a first character to look at in
    // the next branch.
    if (line.empty()) {
      self.headerBlockEnded = true;  // what follows the body are trailers
    } else if (raw.front() == ' ' || raw.front() == '\t') {
      fields.appendToLast(line);  // a folded line continues the field before it
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      // "Content-Type: text/html" is split at the first colon into "Content-Type" and "text/html";
      // later colons stay in the value. A line without a name before the colon is ignored.
      fields.add(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    return bytes;
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Returning 0 makes curl stop with a write error; complete() looks at tooLarge first, so the
    // caller sees the size limit as the cause.
    if (!self.account(bytes)) return 0;
    self.result.body.append(data, bytes);
    return bytes;
  }

  // Rounds towards zero and turns negative after the deadline. setUp() raises anything below 1 to
  // 1, because curl takes a time-out of 0 as no time-out.
  std::chrono::milliseconds remaining() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  }

  // Prepares the easy handle for the current hop; returns why the request cannot be made,
  // or nothing.
  std::string setUp() {
    // A reset clears the options of the hop before, so a POST that became a GET leaves no body
    // settings behind. It also lets go of the old header list, which can then be freed.
    if (easy)
      curl_easy_reset(easy);
    else
      easy = curl_easy_init();
    if (!easy) return "the network layer could not create a request";
    curl_slist_free_all(headerList);
    headerList = nullptr;
    errorBuffer[0] = '\0';
    startAnswer();
    bool ok = true;
    // After the first refused option ok stays false and the later ones are skipped; the outcome is
    // checked once, at the end.
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);  // redirects are followed here, by the rules above
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, remaining().count())));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // With no file given, curl's own default certificates apply; verification is on either way.
    if (!trustedCertificates.empty()) set(CURLOPT_CAINFO, trustedCertificates.c_str());
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));

    // The body pointer stays valid: the request lives in this transfer until it ends.
    const char* body = request.body.c_str();
    // Passing the size explicitly sends a body with NUL bytes whole, where curl would otherwise
    // measure it up to the first NUL.
    const auto bodySize = static_cast<curl_off_t>(request.body.size());
    switch (request.method) {
      case HttpMethod::Get:
        set(CURLOPT_HTTPGET, 1L);
        // Setting post fields turns the handle into a POST, so the method word has to be put back
        // to GET afterwards.
        if (!request.body.empty()) {
          set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
          set(CURLOPT_POSTFIELDS, body);
          set(CURLOPT_CUSTOMREQUEST, "GET");
        }
        break;
      // Size and pointer are set even for an empty body; without them curl would ask its read
      // callback for the data.
      case HttpMethod::Post:
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        set(CURLOPT_POSTFIELDS, body);
        break;
      case HttpMethod::Delete:
        set(CURLOPT_CUSTOMREQUEST, "DELETE");
        if (!request.body.empty()) {
          set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
          set(CURLOPT_POSTFIELDS, body);
        }
        break;
    }

    for (const auto& [name, value] : request.headers.entries()) {
      // "Name;" is how an empty value is sent; "Name:" would drop the header.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      // Curl copies the text into the list, so the local string may go out of scope.
      headerList = curl_slist_append(headerList, line.c_str());
    }
    // No waiting on "100 Continue", and no form content type the caller did not ask for.
    if (!request.headers.contains("Expect")) headerList = curl_slist_append(headerList, "Expect:");
    if (!request.body.empty() && !request.headers.contains("Content-Type"))
      headerList = curl_slist_append(headerList, "Content-Type:");
    set(CURLOPT_HTTPHEADER, headerList);
    return ok ? std::string() : "the network layer refused the request's options";
  }

  // After a hop has ended: sets the transfer up for the next hop when the answer is a
  // redirect the rules allow, and returns true; otherwise the answer stands (with
  // stopError set when it is a redirect that is not followed).
  bool nextHop(CURLcode code) {
    // Every refusal comes before the request is changed. A true result means setUp() has already
    // run and the caller must start the handle again.
    if (code != CURLE_OK || tooLarge) return false;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (!isRedirectStatus(status)) return false;
    char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (!location) return false;  // no place to go: the redirect is the answer as it is
    // Copied because the pointer belongs to the easy handle, which setUp() resets.
    const std::string target = location;
    // Returns false so that a refusal can record its reason and end nextHop() in one statement.
    // The redirect's own status, headers and body stay in the result.
    auto stop = [&](WebError error, const std::string& why) {
      stopError = error;
      stopText = "HTTP " + std::to_string(status) + " to " + logSafeUrl(target) + " not followed: " + why;
      return false;
    };
    // This holds even for a redirect within the same origin.
    if (carriesCredentials) return stop(WebError::Redirect, "the request carries credentials");
    // With a maximum of 5 the sixth redirect is refused; with 0 the first is.
    if (redirects >= maxRedirects)
      return stop(WebError::Redirect, "more than " + std::to_string(maxRedirects) + " redirects");
    const std::optional<Origin> from = originOf(request.url);
    const std::optional<Origin> to = originOf(target);
    if (!from || !to || (to->scheme != "http" && to->scheme != "https"))
      return stop(WebError::Redirect, "only http and https are followed");
    if (from->scheme == "https" && to->scheme == "http")
      return stop(WebError::Redirect, "https does not go on to plain http");

    HttpMethod method = request.method;
    bool keepBody = true;
    // A 303 turns any method into GET, while 301 and 302 do so only for POST: a DELETE answered
    // with 301 stays a DELETE. 307 and 308 keep both method and body.
    if (status == 303 || ((status == 301 || status == 302) && method == HttpMethod::Post)) {
      keepBody = false;
      method = HttpMethod::Get;
    }
    const bool sameOrigin = *from == *to;
    // A POST answered with 303 may still cross origins, since its body has been dropped by then.
    if (!sameOrigin && keepBody && !request.body.empty())
      return stop(WebError::Redirect, "it would carry the body to another origin");
    // Checked here because setUp() would otherwise grant an expired request one more millisecond.
    if (remaining() <= std::chrono::milliseconds::zero())
      return stop(WebError::Timeout, "no complete answer within " + std::to_string(timeout.count()) + " ms");

    request.url = target;
    request.method = method;
    if (!keepBody) {
      request.body.clear();
      HttpHeaders kept;
      for (const auto& [name, value] : request.headers.entries())
        if (!isBodyHeader(name)) kept.add(name, value);
      request.headers = std::move(kept);
    }
    // Another origin gets none of the caller's headers, not just fewer of them; the names tested
    // for credentials are a guess by name.
    if (!sameOrigin) request.headers.clear();
    ++redirects;
    if (std::string reason = setUp(); !reason.empty()) {
      stopError = WebError::Network;
      stopText = std::move(reason);
      return false;
    }
    return true;
  }

  // The order of the tests decides the error. A stop set by the client comes first because curl
  // itself reported success for that hop, and the general network case comes after the specific
  // ones.
  void complete(CURLcode code) {
    long status = 0;
    // The status is read from the handle, so this must run before release().
    if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    // The buffer holds the more specific message when curl wrote one; otherwise the general text
    // for the code is used.
    const std::string curlText = logSafe(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    if (stopError != WebError::None) {
      result.error = stopError;
      result.errorText = stopText;
    } else if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      // Reached in two ways: curl refuses early when the announced length is over the cap, or
      // account() stops an answer that grows past it.
      result.error = WebError::ResponseTooLarge;
      result.errorText = "the answer is larger than " + std::to_string(cap) + " bytes";
      result.body.clear();
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result.error = WebError::Timeout;
      result.errorText = "no complete answer within " + std::to_string(timeout.count()) + " ms";
    } else if (code == CURLE_URL_MALFORMAT) {
      result.error = WebError::InvalidRequest;
      result.errorText = curlText;
    } else if (isProtocolCode(code)) {
      result.error = WebError::Protocol;
      result.errorText = "the answer is not readable HTTP: " + curlText;
    } else if (code != CURLE_OK) {
      result.error = WebError::Network;
      result.errorText = curlText;
    } else if (status >= 400) {
      // The body is kept, so a caller can read what the server said about the error.
      result.error = WebError::Http;
      result.errorText = statusLine.empty() ? "HTTP " + std::to_string(status) : statusLine;
    }
  }

  void failBeforeStart(std::string reason, WebError error = WebError::InvalidRequest) {
    result = WebResult{};
    result.error = error;
    result.errorText = std::move(reason);
  }
};

WebClient::WebClient(WebClientSettings settings, IoLogSink log)
    : settings_(std::move(settings)), log_(std::move(log)) {}

// Handles must leave the multi handle before they are cleaned up, and the multi handle goes last.
// Completions still waiting are dropped without being called.
WebClient::~WebClient() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (auto& [id, transfer] : active_)
    if (multi && transfer->easy) curl_multi_remove_handle(multi, transfer->easy);
  active_.clear();
  ready_.clear();
  if (multi) curl_multi_cleanup(multi);
}

bool WebClient::startNetwork() {
  // A failed start leaves multi_ null, so the next send() tries again.
  if (multi_) return true;
  initialiseCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_ && log_) log_(IoLogLevel::Error, "The network layer could not start; requests fail until it does");
  return multi_ != nullptr;
}

// Hands back a transfer even when the request is refused; callers tell by result.error, and such a
// transfer has already been through finish().
std::unique_ptr<WebClient::Transfer> WebClient::prepare(WebRequest request) {
  initialiseCurlOnce();
  auto transfer = std::make_unique<Transfer>();
  // Ids only count up, and runReady() relies on that to tell new requests from old ones.
  transfer->id = nextId_++;
  transfer->timeout = request.timeout.value_or(settings_.timeout);
  // The clock starts here, so time spent before the first poll() counts against the time-out.
  transfer->deadline = std::chrono::steady_clock::now() + transfer->timeout;
  transfer->cap = settings_.maxResponseBytes;
  transfer->maxRedirects = settings_.maxRedirects;
  transfer->trustedCertificates = settings_.trustedCertificatesFile;
  transfer->firstUrl = request.url;
  transfer->request = std::move(request);

  std::string reason = validate(transfer->request, transfer->timeout);
  if (reason.empty()) {
    bool userInfo = false;
    originOf(transfer->request.url, &userInfo);
    const auto& headers = transfer->request.headers.entries();
    transfer->carriesCredentials = userInfo || std::any_of(headers.begin(), headers.end(), [](const auto& header) {
                                     return isCredentialHeader(header.first);
                                   });
    reason = transfer->setUp();
  }
  if (!reason.empty()) {
    transfer->failBeforeStart(std::move(reason));
    // The code -1 makes finish() skip complete(), which would overwrite the reason just set.
    finish(*transfer, -1);
  }
  return transfer;
}

// A failure found here goes to ready_ like a finished request, so the completion is not called
// from inside send() but from a later poll().
WebRequestId WebClient::send(WebRequest request, WebCompletion onComplete) {
  const bool running = settings_.offline || startNetwork();
  std::unique_ptr<Transfer> transfer = prepare(std::move(request));
  transfer->onComplete = std::move(onComplete);
  const WebRequestId id = transfer->id;
  // Validation has already run, so a malformed request is reported as invalid even when offline.
  if (transfer->result.error == WebError::None && settings_.offline) {
    transfer->failBeforeStart("no network (offline)", WebError::Network);
    finish(*transfer, -1);
  } else if (transfer->result.error == WebError::None) {
    std::string reason;
    if (!running)
      reason = "the network layer is not running";
    else if (curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->easy) != CURLM_OK)
      reason = "the network layer did not take the request";
    if (reason.empty()) {
      active_.emplace(id, std::move(transfer));
      return id;
    }
    transfer->failBeforeStart(std::move(reason));
    finish(*transfer, -1);
  }
  ready_.push_back(std::move(transfer));
  return id;
}

// The completion of a cancelled request is not called. A request whose completion is running has
// already left both lists, so cancelling it then returns false.
bool WebClient::cancel(WebRequestId id) {
  if (auto it = active_.find(id); it != active_.end()) {
    if (multi_ && it->second->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    active_.erase(it);
    return true;
  }
  auto it = std::find_if(ready_.begin(), ready_.end(), [id](const auto& transfer) { return transfer->id == id; });
  if (it == ready_.end()) return false;
  ready_.erase(it);
  return true;
}

bool WebClient::isPending(WebRequestId id) const {
  return active_.count(id) > 0 ||
         std::any_of(ready_.begin(), ready_.end(), [id](const auto& transfer) { return transfer->id == id; });
}

// Counts finished requests whose completions have not run yet as well.
std::size_t WebClient::pendingCount() const { return active_.size() + ready_.size(); }

// Logs a failed request (never its headers or body) and frees its network resources.
void WebClient::finish(Transfer& transfer, int code) {
  if (code >= 0) transfer.complete(static_cast<CURLcode>(code));
  transfer.release();
  const WebResult& result = transfer.result;
  // HTTP error statuses are left out of the log; the caller finds them in the result.
  if (log_ && result.error != WebError::None && result.error != WebError::Http)
    log_(IoLogLevel::Warning, std::string(toString(transfer.request.method)) + " " + logSafeUrl(transfer.firstUrl) +
                                  " failed: " + logSafe(result.errorText));
}

void WebClient::poll(std::chrono::milliseconds maxWait) {
  auto* multi = static_cast<CURLM*>(multi_);
  auto advance = [&] {
    if (!multi || active_.empty()) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      // The code is copied out because the message does not survive the handle's removal below.
      const CURLcode code = message->data.result;
      void* owner = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
      auto* transfer = static_cast<Transfer*>(owner);
      // The handle must be out of the multi handle before nextHop() resets it, and adding it back
      // is what starts the next hop.
      curl_multi_remove_handle(multi, easy);
      auto it = active_.find(transfer->id);
      if (it == active_.end()) continue;
      if (transfer->nextHop(code)) {
        if (curl_multi_add_handle(multi, transfer->easy) == CURLM_OK) continue;
        // Curl's code for the finished hop was a success, so the failure has to be recorded as a
        // stop for complete() to see it.
        transfer->stopError = WebError::Network;
        transfer->stopText = "the network layer did not take the redirected request";
      }
      finish(*it->second, code);
      // The transfer is moved out before its entry is erased, which would otherwise destroy it
      // along with its completion.
      ready_.push_back(std::move(it->second));
      active_.erase(it);
    }
  };
  advance();
  // Waits only when there is nothing to deliver. The single wait ends early on network activity,
  // so poll() may return with no request finished.
  if (ready_.empty() && !active_.empty() && maxWait > std::chrono::milliseconds::zero()) {
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(maxWait.count()), nullptr);
    advance();
  }
  runReady();
}

void WebClient::runReady() {
  // Requests sent from a completion wait for the next poll.
  const WebRequestId boundary = nextId_;
  // New entries join at the back with ids from the boundary up, so the loop ends at the first of
  // them. If nextId_ is 8 at the start, a request sent from a completion gets 8 and waits.
  while (!ready_.empty() && ready_.front()->id < boundary) {
    // Taken out of the list before the call, so the completion may itself send or cancel requests,
    // which changes ready_.
    std::unique_ptr<Transfer> transfer = std::move(ready_.front());
    ready_.erase(ready_.begin());
    if (!transfer->onComplete) continue;
    // Builds the log text only if the completion throws; the result has been moved away by then,
    // but the method and URL are still in the transfer.
    const auto what = [&] {
      return std::string(toString(transfer->request.method)) + " " + logSafeUrl(transfer->firstUrl);
    };
    // An exception stops here, so the remaining completions still run and poll() does not throw it
    // on to its caller.
    try {
      transfer->onComplete(std::move(transfer->result));
    } catch (const std::exception& error) {
      if (log_)
        log_(IoLogLevel::Error,
             "The completion of " + what() + " threw " + typeid(error).name() + ": " + logSafe(error.what()));
    } catch (...) {
      if (log_) log_(IoLogLevel::Error, "The completion of " + what() + " threw");
    }
  }
}

// Runs on its own easy handle without the multi handle, so requests in active_ do not advance and
// no completions run meanwhile.
WebResult WebClient::sendBlocking(WebRequest request) {
  std::unique_ptr<Transfer> transfer = prepare(std::move(request));
  if (transfer->result.error == WebError::None && settings_.offline) {
    transfer->failBeforeStart("no network (offline)", WebError::Network);
    finish(*transfer, -1);
  } else if (transfer->result.error == WebError::None) {
    // Blocks for one hop at most as long as the time setUp() found left before the shared
    // deadline.
    CURLcode code = curl_easy_perform(transfer->easy);
    while (transfer->nextHop(code)) code = curl_easy_perform(transfer->easy);
    finish(*transfer, code);
  }
  return std::move(transfer->result);
}

}  // namespace engine

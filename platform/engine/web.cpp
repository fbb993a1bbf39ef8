#include "platform/engine/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace engine {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
           return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
         });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 32) >= 'a' && (c | 32) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The URL as it may appear in the log: no user information, query or fragment.
std::string loggableUrl(std::string_view url) {
  url = url.substr(0, std::min(url.find('?'), url.find('#')));
  std::string result(url);
  const auto scheme = result.find("://");
  if (scheme != std::string::npos) {
    const auto authorityStart = scheme + 3;
    const auto authorityEnd = result.find('/', authorityStart);
    const auto at = result.rfind('@', authorityEnd == std::string::npos ? std::string::npos
                                                                       : authorityEnd);
    if (at != std::string::npos && at >= authorityStart)
      result.erase(authorityStart, at + 1 - authorityStart);
  }
  return result;
}

std::string validate(const WebRequest& request, std::chrono::milliseconds timeout) {
  if (!startsWithIgnoringCase(request.url, "http://") &&
      !startsWithIgnoringCase(request.url, "https://"))
    return "the URL must start with http:// or https://";
  if (request.url.find_first_of(std::string_view("\0\r\n \t", 5)) != std::string::npos)
    return "the URL contains spaces or control characters";
  if (timeout <= std::chrono::milliseconds::zero()) return "the time-out must be positive";
  for (const auto& [name, value] : request.headers.entries()) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
          return isTokenChar(static_cast<unsigned char>(c));
        }))
      return "a header name is empty or has characters a header name cannot have";
    if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
      return "a header value contains a line break or a NUL character";
  }
  return {};
}

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string_view toString(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Delete: return "DELETE";
  }
  return "GET";
}

std::optional<HttpMethod> parseHttpMethod(std::string_view text) {
  for (HttpMethod method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Delete})
    if (text == toString(method)) return method;
  return std::nullopt;
}

std::string_view toString(WebError error) {
  switch (error) {
    case WebError::None: return "none";
    case WebError::Http: return "http";
    case WebError::Network: return "network";
    case WebError::Timeout: return "timeout";
    case WebError::ResponseTooLarge: return "response too large";
    case WebError::InvalidRequest: return "invalid request";
  }
  return "unknown";
}

void HttpHeaders::add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

const std::string* HttpHeaders::find(std::string_view name) const {
  for (const auto& [key, value] : entries_)
    if (equalsIgnoringCase(key, name)) return &value;
  return nullptr;
}

std::string HttpHeaders::value(std::string_view name, std::string_view fallback) const {
  const std::string* found = find(name);
  return found ? *found : std::string(fallback);
}

struct WebClient::Transfer {
  WebRequestId id = 0;
  WebRequest request;
  WebCompletion onComplete;
  std::chrono::milliseconds timeout{};
  std::size_t cap = 0;
  long maxRedirects = 0;

  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  WebResult result;
  std::string statusLine;
  std::size_t received = 0;  // bytes of the current answer, headers and body
  bool tooLarge = false;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() { release(); }

  void release() {
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    curl_slist_free_all(headerList);
    headerList = nullptr;
  }

  bool account(std::size_t bytes) {
    if (bytes > cap - received) {
      tooLarge = true;
      return false;
    }
    received += bytes;
    return true;
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string_view line = trim(std::string_view(data, bytes));
    if (line.starts_with("HTTP/")) {
      // A new answer begins (after a redirect or an interim status): start over.
      self.received = 0;
      self.result.headers.clear();
      self.result.body.clear();
      self.statusLine = std::string(line);
    }
    if (!self.account(bytes)) return 0;
    if (!line.starts_with("HTTP/")) {
      const auto colon = line.find(':');
      if (colon != std::string_view::npos && colon > 0)
        self.result.headers.add(std::string(trim(line.substr(0, colon))),
                                std::string(trim(line.substr(colon + 1))));
    }
    return bytes;
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (!self.account(bytes)) return 0;
    self.result.body.append(data, bytes);
    return bytes;
  }

  // Prepares the easy handle; returns why the request cannot be made, or nothing.
  std::string setUp() {
    easy = curl_easy_init();
    if (!easy) return "the network layer could not create a request";
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
      ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, maxRedirects);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));

    // The body pointer stays valid: the request lives in this transfer until it ends.
    const char* body = request.body.c_str();
    const auto bodySize = static_cast<curl_off_t>(request.body.size());
    switch (request.method) {
      case HttpMethod::Get:
        set(CURLOPT_HTTPGET, 1L);
        if (!request.body.empty()) {
          set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
          set(CURLOPT_POSTFIELDS, body);
          set(CURLOPT_CUSTOMREQUEST, "GET");
        }
        break;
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
      headerList = curl_slist_append(headerList, line.c_str());
    }
    // No waiting on "100 Continue", and no form content type the caller did not ask for.
    if (!request.headers.contains("Expect")) headerList = curl_slist_append(headerList, "Expect:");
    if (!request.body.empty() && !request.headers.contains("Content-Type"))
      headerList = curl_slist_append(headerList, "Content-Type:");
    set(CURLOPT_HTTPHEADER, headerList);
    return ok ? std::string() : "the network layer refused the request's options";
  }

  void complete(CURLcode code) {
    long status = 0;
    if (easy) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    const std::string curlText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = WebError::ResponseTooLarge;
      result.errorText = "the answer is larger than " + std::to_string(cap) + " bytes";
      result.body.clear();
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
      result.error = WebError::Timeout;
      result.errorText = "no complete answer within " + std::to_string(timeout.count()) + " ms";
    } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
      result.error = WebError::InvalidRequest;
      result.errorText = curlText;
    } else if (code != CURLE_OK) {
      result.error = WebError::Network;
      result.errorText = curlText;
    } else if (status >= 400) {
      result.error = WebError::Http;
      result.errorText = statusLine.empty() ? "HTTP " + std::to_string(status) : statusLine;
    }
  }

  void failBeforeStart(std::string reason) {
    result = WebResult{};
    result.error = WebError::InvalidRequest;
    result.errorText = std::move(reason);
  }
};

WebClient::WebClient(WebClientSettings settings, IoLogSink log)
    : settings_(settings), log_(std::move(log)) {
  initialiseCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_ && log_) log_(IoLogLevel::Error, "The network layer could not start; every request will fail");
}

WebClient::~WebClient() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (auto& [id, transfer] : active_)
    if (multi && transfer->easy) curl_multi_remove_handle(multi, transfer->easy);
  active_.clear();
  ready_.clear();
  if (multi) curl_multi_cleanup(multi);
}

WebRequestId WebClient::send(WebRequest request, WebCompletion onComplete) {
  auto transfer = std::make_unique<Transfer>();
  const WebRequestId id = nextId_++;
  transfer->id = id;
  transfer->timeout = request.timeout.value_or(settings_.timeout);
  transfer->cap = settings_.maxResponseBytes;
  transfer->maxRedirects = settings_.maxRedirects;
  transfer->request = std::move(request);
  transfer->onComplete = std::move(onComplete);

  std::string reason = validate(transfer->request, transfer->timeout);
  if (reason.empty()) reason = transfer->setUp();
  if (reason.empty() && !multi_) reason = "the network layer is not running";
  if (reason.empty() &&
      curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->easy) != CURLM_OK)
    reason = "the network layer did not take the request";
  if (!reason.empty()) {
    transfer->failBeforeStart(std::move(reason));
    finish(*transfer, -1);
    ready_.push_back(std::move(transfer));
    return id;
  }
  active_.emplace(id, std::move(transfer));
  return id;
}

bool WebClient::cancel(WebRequestId id) {
  if (auto it = active_.find(id); it != active_.end()) {
    if (multi_ && it->second->easy)
      curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
    active_.erase(it);
    return true;
  }
  auto it = std::find_if(ready_.begin(), ready_.end(),
                         [id](const auto& transfer) { return transfer->id == id; });
  if (it == ready_.end()) return false;
  ready_.erase(it);
  return true;
}

bool WebClient::isPending(WebRequestId id) const {
  return active_.count(id) > 0 ||
         std::any_of(ready_.begin(), ready_.end(),
                     [id](const auto& transfer) { return transfer->id == id; });
}

std::size_t WebClient::pendingCount() const { return active_.size() + ready_.size(); }

// Logs a failed request (never its headers or body) and frees its network resources.
void WebClient::finish(Transfer& transfer, int code) {
  if (code >= 0) transfer.complete(static_cast<CURLcode>(code));
  transfer.release();
  const WebResult& result = transfer.result;
  if (log_ && result.error != WebError::None && result.error != WebError::Http)
    log_(IoLogLevel::Warning, std::string(toString(transfer.request.method)) + " " +
                                  loggableUrl(transfer.request.url) +
                                  " failed: " + result.errorText);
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
      const CURLcode code = message->data.result;
      void* owner = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
      auto* transfer = static_cast<Transfer*>(owner);
      curl_multi_remove_handle(multi, easy);
      auto it = active_.find(transfer->id);
      if (it == active_.end()) continue;
      finish(*it->second, code);
      ready_.push_back(std::move(it->second));
      active_.erase(it);
    }
  };
  advance();
  if (ready_.empty() && !active_.empty() && maxWait > std::chrono::milliseconds::zero()) {
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(maxWait.count()), nullptr);
    advance();
  }
  runReady();
}

void WebClient::runReady() {
  // Requests sent from a completion wait for the next poll.
  const WebRequestId boundary = nextId_;
  while (!ready_.empty() && ready_.front()->id < boundary) {
    std::unique_ptr<Transfer> transfer = std::move(ready_.front());
    ready_.erase(ready_.begin());
    if (!transfer->onComplete) continue;
    try {
      transfer->onComplete(std::move(transfer->result));
    } catch (const std::exception& error) {
      if (log_)
        log_(IoLogLevel::Error, "The completion of " +
                                    std::string(toString(transfer->request.method)) + " " +
                                    loggableUrl(transfer->request.url) + " threw " +
                                    typeid(error).name() + ": " + error.what());
    } catch (...) {
      if (log_)
        log_(IoLogLevel::Error, "The completion of " +
                                    std::string(toString(transfer->request.method)) + " " +
                                    loggableUrl(transfer->request.url) + " threw");
    }
  }
}

WebResult WebClient::sendBlocking(WebRequest request) {
  Transfer transfer;
  transfer.timeout = request.timeout.value_or(settings_.timeout);
  transfer.cap = settings_.maxResponseBytes;
  transfer.maxRedirects = settings_.maxRedirects;
  transfer.request = std::move(request);
  std::string reason = validate(transfer.request, transfer.timeout);
  if (reason.empty()) reason = transfer.setUp();
  if (!reason.empty()) {
    transfer.failBeforeStart(std::move(reason));
    finish(transfer, -1);
  } else {
    finish(transfer, curl_easy_perform(transfer.easy));
  }
  return std::move(transfer.result);
}

}  // namespace engine

#include "support/loopback_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace test_support {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringCase(key, name)) return value;
  return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return equalsIgnoringCase(entry.first, name); });
}

struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::pair<std::string, std::string>, ScriptedResponse> routes;
  std::vector<RecordedRequest> received;
  std::size_t stalled = 0;
  std::size_t releaseGeneration = 0;
  bool stopping = false;

  void handle(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest record;
    record.method = request.method;
    record.path = request.path;
    if (const auto q = request.target.find('?'); q != std::string::npos)
      record.query = request.target.substr(q + 1);
    for (const auto& [name, value] : request.headers) record.headers.emplace_back(name, value);
    record.body = request.body;

    ScriptedResponse script;
    bool routed = false;
    {
      std::unique_lock lock(mutex);
      received.push_back(std::move(record));
      if (auto it = routes.find({request.method, request.path}); it != routes.end()) {
        script = it->second;
        routed = true;
      }
      changed.notify_all();
      if (routed && script.delay.count() > 0)
        changed.wait_for(lock, script.delay, [&] { return stopping; });
      if (routed && script.stall) {
        const std::size_t generation = releaseGeneration;
        ++stalled;
        changed.notify_all();
        changed.wait(lock, [&] { return stopping || releaseGeneration != generation; });
        --stalled;
      }
    }
    if (!routed) {
      response.status = 404;
      response.set_content("no route", "text/plain");
      return;
    }
    response.status = script.status;
    for (const auto& [name, value] : script.headers) response.set_header(name, value);
    if (!script.chunked) {
      response.set_content(script.body, script.contentType);
      return;
    }
    response.set_chunked_content_provider(
        script.contentType, [body = script.body](std::size_t offset, httplib::DataSink& sink) {
          constexpr std::size_t kPiece = 512;
          if (offset < body.size()) sink.write(body.data() + offset, std::min(kPiece, body.size() - offset));
          if (offset + kPiece >= body.size()) sink.done();
          return true;
        });
  }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->handle(request, response);
  };
  const std::string any = ".*";
  impl_->server.Get(any, handler);
  impl_->server.Post(any, handler);
  impl_->server.Put(any, handler);
  impl_->server.Patch(any, handler);
  impl_->server.Delete(any, handler);
  impl_->server.Options(any, handler);
  impl_->server.set_keep_alive_timeout(1);
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server could not bind 127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only takes effect once the accept loop runs; wait for it so a quick stop never hangs.
  while (!impl_->server.is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

std::string LoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LoopbackServer::route(std::string method, std::string path, ScriptedResponse response) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.insert_or_assign({std::move(method), std::move(path)}, std::move(response));
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received.size();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->received.size() >= count; });
}

bool LoopbackServer::waitForStalled(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->stalled >= count; });
}

void LoopbackServer::releaseStalls() {
  std::lock_guard lock(impl_->mutex);
  ++impl_->releaseGeneration;
  impl_->changed.notify_all();
}

void LoopbackServer::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
    impl_->changed.notify_all();
  }
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

RefusingPort::RefusingPort() {
  // Bound but never listening: the port stays taken, so nothing else gets it, and
  // connections to it are refused.
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("no socket for a refusing port");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd_);
    throw std::runtime_error("could not bind a loopback port");
  }
  port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

std::string RefusingPort::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace test_support

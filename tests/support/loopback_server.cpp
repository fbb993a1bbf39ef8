/*
 * Stands in for network peers on the loopback interface so client code can be tested against
 * scripted, raw or refused connections. In the scripted server, a catch-all handler on the HTTP
 * library's threads records a request, looks up its route, waits if the script says so, then
 * answers. Those handlers and the test's calls meet in one shared state guarded by one mutex, with
 * one condition variable announcing changes. The raw server instead runs a single thread over
 * plain sockets, woken through a pipe when it must end. Both servers join their threads before
 * releasing what those threads use.
 */
#include "support/loopback_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {
namespace {

// The size check has to come first, because this form of std::equal reads as many characters from
// b as a holds. Taking unsigned char keeps bytes above 127 from reaching std::tolower as negative
// values, which is undefined.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A TLS server with a throw-away key and a self-signed certificate naming 127.0.0.1; the
// certificate's PEM text goes to pem.
std::unique_ptr<httplib::Server> selfSignedServer(std::string& pem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("could not make a test certificate");
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago to one hour ahead, so a small clock difference does not make the
  // certificate look not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject is what makes the certificate self-signed. Names, key, dates and
  // extensions must all be in place before X509_sign, since the signature covers them.
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  // Clients connecting to an IP address check it against an IP entry in the subject alternative
  // names, so the common name alone would not do for strict ones.
  if (X509_EXTENSION* alt = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
    X509_add_ext(cert, alt, -1);
    X509_EXTENSION_free(alt);
  }
  X509_sign(cert, key, EVP_sha256());
  if (BIO* out = BIO_new(BIO_s_mem())) {
    PEM_write_bio_X509(out, cert);
    char* text = nullptr;
    const long length = BIO_get_mem_data(out, &text);
    // The text pointer refers to memory owned by the BIO, so the copy has to happen before
    // BIO_free.
    pem.assign(text, static_cast<std::size_t>(length));
    BIO_free(out);
  }
  auto server = std::make_unique<httplib::SSLServer>(cert, key);
  // The server's TLS context holds its own references to the certificate and key, so these two can
  // be dropped here.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!server->is_valid()) throw std::runtime_error("the TLS test server is not valid");
  return server;
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoringCase(key, name)) return value;
  return {};
}

// Tells an absent header from one sent with an empty value, which header() reports alike.
bool RecordedRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& entry) { return equalsIgnoringCase(entry.first, name); });
}

// The mutex guards everything declared below it. Waiters with different conditions share
// `changed`, so notifications go to all of them and each rechecks its own predicate.
struct LoopbackServer::Impl {
  std::unique_ptr<httplib::Server> serverPtr;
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
    // The query comes from the raw target because the path no longer has it. The split is at the
    // first '?': "/a?x=1?y" gives "x=1?y".
    if (const auto q = request.target.find('?'); q != std::string::npos) record.query = request.target.substr(q + 1);
    for (const auto& [name, value] : request.headers) record.headers.emplace_back(name, value);
    record.body = request.body;

    ScriptedResponse script;
    bool routed = false;
    {
      std::unique_lock lock(mutex);
      // Recorded before any delay or stall, so waitForRequests() can see a request that is still
      // being held.
      received.push_back(std::move(record));
      if (auto it = routes.find({request.method, request.path}); it != routes.end()) {
        // A copy, so a later route() call for the same key does not change the answer of a request
        // already waiting.
        script = it->second;
        routed = true;
      }
      changed.notify_all();
      // The wait gives up the mutex, so other requests proceed meanwhile. New arrivals also notify
      // `changed`, but the predicate looks at `stopping` alone, so they do not shorten the delay.
      if (routed && script.delay.count() > 0) changed.wait_for(lock, script.delay, [&] { return stopping; });
      if (routed && script.stall) {
        // Remembering the generation releases just the requests held at that moment: one that
        // stalls at generation 3 leaves when the counter reaches 4, while one arriving afterwards
        // remembers 4 and waits for the next release.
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
    response.set_chunked_content_provider(script.contentType,
                                          [body = script.body](std::size_t offset, httplib::DataSink& sink) {
                                            constexpr std::size_t kPiece = 512;
                                            // The provider is called again with the offset reached
                                            // so far. A 1200-byte body goes out as 512, 512 and
                                            // 176 bytes, and done() follows the third since 1024 +
                                            // 512 >= 1200. An empty body writes nothing and is
                                            // done on the first call.
                                            if (offset < body.size())
                                              sink.write(body.data() + offset, std::min(kPiece, body.size() - offset));
                                            if (offset + kPiece >= body.size()) sink.done();
                                            return true;
                                          });
  }
};

LoopbackServer::LoopbackServer(Transport transport)
    : impl_(std::make_unique<Impl>()), tls_(transport == Transport::SelfSignedTls) {
  impl_->serverPtr = tls_ ? selfSignedServer(certificatePem_) : std::make_unique<httplib::Server>();
  httplib::Server& server = *impl_->serverPtr;
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->handle(request, response);
  };
  // The patterns match all paths, so unrouted requests also reach handle() and are recorded before
  // their 404.
  const std::string any = ".*";
  server.Get(any, handler);
  server.Post(any, handler);
  server.Put(any, handler);
  server.Patch(any, handler);
  server.Delete(any, handler);
  server.Options(any, handler);
  // Idle kept-alive connections end after a second, so they do not occupy a server thread for
  // long.
  server.set_keep_alive_timeout(1);
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server could not bind 127.0.0.1");
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() only takes effect once the accept loop runs; wait for it so a quick stop never hangs.
  while (!server.is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

std::string LoopbackServer::url(std::string_view path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + std::string(path);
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

// Counts from the server's start, not from this call: with two requests already received, waiting
// for 3 needs one more.
bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->received.size() >= count; });
}

// Looks at requests held now, not at a running total; the number drops as released handlers wake
// and take the mutex again.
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
    // The lock must end before the join below: held handlers need the mutex to wake and finish,
    // and joining with it locked would deadlock. The flag stays set, so later stalls return at
    // once, and a repeated stop() does nothing.
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->stopping = true;
    impl_->changed.notify_all();
  }
  impl_->serverPtr->stop();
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
  // Port 0 lets the system choose, and getsockname reads the choice back. A throwing constructor
  // gets no destructor call, so the failure path closes the socket itself.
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

RawLoopbackServer::RawLoopbackServer(std::string answer, std::size_t maxConnections,
                                     std::chrono::milliseconds lifetime) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("no socket for a raw loopback server");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The pipe is made last, so a failure at any step leaves just the listening socket to close.
  // Listening starts before the thread does, so clients can connect as soon as the constructor
  // returns.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 8) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    ::close(listenFd_);
    throw std::runtime_error("raw loopback server could not listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread(&RawLoopbackServer::serve, this, std::move(answer), maxConnections, lifetime);
}

RawLoopbackServer::~RawLoopbackServer() {
  const char stop = 's';
  if (::write(wakeFds_[1], &stop, 1) != 1) {
    // The thread still ends when its lifetime passes.
  }
  // serve() uses all three descriptors, so they may be closed only after it has returned.
  thread_.join();
  ::close(listenFd_);
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
}

std::string RawLoopbackServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::size_t RawLoopbackServer::connections() const {
  std::lock_guard lock(mutex_);
  return served_;
}

void RawLoopbackServer::serve(std::string answer, std::size_t maxConnections, std::chrono::milliseconds lifetime) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + lifetime;
  // Waits for fd to be readable; false when stopped or out of time.
  auto waitFor = [&](int fd, Clock::time_point until) {
    until = std::min(until, end);
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      // The wake byte is never read, so the pipe stays readable and every later wait fails too,
      // which unwinds the nested loops in serve().
      pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
      const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
      // A signal restarts the wait with the remaining time recomputed, so interruptions do not
      // extend the deadline.
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (fds[1].revents & POLLIN)) return false;
      // Hang-up and error count as readable, leaving the next socket call to report them.
      return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
  };
  for (std::size_t n = 0; n < maxConnections; ++n) {
    if (!waitFor(listenFd_, end)) return;
    const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // The request's head, bounded: the answer does not depend on it.
    const auto connectionEnd = Clock::now() + std::chrono::seconds(5);
    std::string head;
    char buffer[4096];
    // Searching the whole text finds a blank line split across two reads. The size is checked
    // before reading, so the head may pass 65536 by less than one buffer. Whatever ends the loop,
    // the answer is still sent.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && waitFor(connection, connectionEnd)) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t sent = 0;
    while (sent < answer.size()) {
      // MSG_NOSIGNAL turns a client that has gone away into an error return instead of a SIGPIPE
      // that would end the test program. A send may take part of the data, hence the loop.
      const ssize_t wrote = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(connection, SHUT_WR);
    // Let the client read everything and close first, so no reset cuts the answer short.
    while (waitFor(connection, connectionEnd) && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(connection);
    // Counted after the close, so a client may have the full answer shortly before connections()
    // includes it.
    std::lock_guard lock(mutex_);
    ++served_;
  }
}

}  // namespace test_support

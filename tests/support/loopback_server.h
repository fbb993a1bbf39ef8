#pragma once
// A scripted HTTP server on 127.0.0.1 for tests of code that talks to the network.
//
// It listens on an ephemeral port of the loopback interface only, answers each route with a
// scripted status, headers and body, and records every request it receives (routed or not)
// in arrival order. A route can delay its answer or stall until released or until the server
// stops, which is how time-outs are tested against a short client time-out. Unrouted paths
// get 404. Handlers run on the server's own threads; every method here is thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct ScriptedResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string contentType = "text/plain";
  // Real time waited before answering; cut short when the server stops.
  std::chrono::milliseconds delay{0};
  // Holds the request without answering until releaseStalls() or stop().
  bool stall = false;
  // Sends the body in chunks without a Content-Length.
  bool chunked = false;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;  // the raw text after '?', empty when none
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of a header, names compared without regard to case; empty when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

enum class Transport {
  Plain,          // http://
  SelfSignedTls,  // https:// with a fresh self-signed certificate for 127.0.0.1, trusted by no one
};

class LoopbackServer {
 public:
  explicit LoopbackServer(Transport transport = Transport::Plain);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (https for TLS) followed by the path.
  std::string url(std::string_view path) const;
  // The TLS server's certificate in PEM form, for a client that is to trust it; empty for
  // a plain server.
  const std::string& certificatePem() const { return certificatePem_; }

  // Scripts the answer to a method ("GET", "POST", "DELETE", ...) and a path without query.
  void route(std::string method, std::string path, ScriptedResponse response);

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // Blocks until at least count requests have arrived or the timeout passes.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Blocks until at least count requests are held by stalling routes or the timeout passes.
  bool waitForStalled(std::size_t count, std::chrono::milliseconds timeout) const;

  // Lets every stalled request answer with its scripted response.
  void releaseStalls();
  // Releases stalls and stops listening; called by the destructor.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  bool tls_ = false;
  std::string certificatePem_;
};

// A loopback server that answers every connection with the same raw bytes, for answers no
// HTTP library would send (garbage, trailers, folded header lines). It reads the request's
// head, writes the answer, and closes. It serves at most maxConnections connections and
// stops by itself after them, after its lifetime has passed, or when destroyed.
class RawLoopbackServer {
 public:
  explicit RawLoopbackServer(std::string answer, std::size_t maxConnections = 4,
                             std::chrono::milliseconds lifetime = std::chrono::seconds(30));
  ~RawLoopbackServer();
  RawLoopbackServer(const RawLoopbackServer&) = delete;
  RawLoopbackServer& operator=(const RawLoopbackServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const;
  // Connections served so far.
  std::size_t connections() const;

 private:
  void serve(std::string answer, std::size_t maxConnections, std::chrono::milliseconds lifetime);

  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::size_t served_ = 0;
  std::thread thread_;
};

// A loopback port with nothing listening on it, held for the object's lifetime: connections
// to it are refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace test_support

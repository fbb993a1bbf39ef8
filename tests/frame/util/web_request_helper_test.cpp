// The web-request utility against the loopback server, driven frame by frame.
#include "frame/util/web_request_helper.h"

#include "platform/ecs/logging.h"
#include "platform/engine/clock.h"
#include "platform/engine/frame_time.h"
#include "platform/engine/log.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::LoopbackServer;
using test_support::RefusingPort;
using test_support::ScriptedResponse;

// Gives each test its own clock, client, routines and server. A request goes from the helper into
// the client, is carried on by Frame and ends in the completion that Send collects.
class WebRequestHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { WebRequestHelper::Use(&client, &routines); }
  // The helper holds pointers to members of this fixture, so they must be cleared before the
  // fixture is destroyed.
  void TearDown() override { WebRequestHelper::Use(nullptr, nullptr); }

  // Sends through the helper and runs frames (network poll, then routines) until the
  // completion came. The real-time bound only keeps a broken helper from hanging the run.
  WebResponse Send(const std::string& url, const std::string& method, WebRequestHelper::BuildRequest build) {
    std::vector<WebResponse> got;
    WebRequestHelper::SendWebRequest(url, method, std::move(build), [&](const WebResponse& r) { got.push_back(r); });
    // Callers may rely on SendWebRequest having returned before their completion runs, even when
    // the request fails at once.
    EXPECT_TRUE(got.empty()) << "the completion must not run inside SendWebRequest";
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (got.empty() && std::chrono::steady_clock::now() < giveUp) Frame(20ms);
    // The completion has to come exactly once, so a few more frames run after the first.
    for (int i = 0; i < 3; ++i) Frame(0ms);  // a second completion would show up here
    if (got.size() != 1) {
      ADD_FAILURE() << "completions: " << got.size();
      return {};
    }
    return got[0];
  }

  void Frame(std::chrono::milliseconds wait) {
    // The order matters: the clock moves first so that beginFrame sees the new time, and the
    // network is polled before the routines so that they can act on a finished transfer in the
    // same frame. The clock steps by 1/60 s whatever the real wait was.
    clock.advance(1.0 / 60);
    time.beginFrame();
    client.poll(wait);
    routines.step();
  }

  // Members are built in this order and destroyed in reverse. The frame time needs the clock, the
  // routines need the frame time, and the log text must outlive the client whose callback appends
  // to it.
  engine::ManualClock clock;
  engine::FrameTime time{clock};
  engine::Routines routines{time};
  std::string clientLog;
  engine::WebClient client{engine::WebClientSettings{},
                           [this](engine::IoLogLevel, std::string_view m) { clientLog.append(m).append("\n"); }};
  LoopbackServer server;
};

ScriptedResponse Scripted(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  ScriptedResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

TEST_F(WebRequestHelperTest, SuccessWithDownloadBuffer) {
  server.route("POST", "/predict", Scripted(200, R"({"ltv":1.5})", {{"X-Trace", "abc"}}));
  // The builder fills in the request before it is sent; the URL and method are already fixed by
  // the arguments of Send.
  const WebResponse r = Send(server.url("/predict"), "POST", [](OutgoingWebRequest& req) {
    req.Request.body = R"({"user":"u1"})";
    req.Request.headers.add("Content-Type", "application/json");
    req.DownloadBuffer = true;
  });
  EXPECT_TRUE(r.Success);
  EXPECT_FALSE(r.Error.has_value());
  EXPECT_EQ(r.Response, std::optional<std::string>(R"({"ltv":1.5})"));
  // The header went out as "X-Trace", so the lookup has to ignore case, as HTTP header names do.
  EXPECT_EQ(r.ResponseHeaders.value("x-trace"), "abc");
  ASSERT_EQ(server.requestCount(), 1u);
  const auto sent = server.requests()[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, R"({"user":"u1"})");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
}

TEST_F(WebRequestHelperTest, DeleteWithoutDownloadBufferHasNoResponse) {
  server.route("DELETE", "/user", Scripted(200, "deleted"));
  const WebResponse r = Send(server.url("/user"), "DELETE", [](OutgoingWebRequest& req) {
    req.Request.body = R"({"id":"u1"})";
    req.Request.headers.add("x-api-key", "secret-key");
  });
  EXPECT_TRUE(r.Success);
  // The server did answer with "deleted", but the body is handed on only if the builder asked for
  // a download buffer. Success does not depend on it.
  EXPECT_FALSE(r.Response.has_value());
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].header("x-api-key"), "secret-key");
}

// Gathers what the client, the ecs logger and the engine log write. The query, the body and the
// header value all contain the word "secret", so one search finds a leak from any of them.
TEST_F(WebRequestHelperTest, HeadersAndBodiesNeverReachTheLogs) {
  std::string facadeLog;
  ecs::SetLogAppender([&](const ecs::Logger&, ecs::LogLevel, const std::string& m) { facadeLog += m + "\n"; });
  const auto engineListener =
      engine::Log::addListener([&](engine::LogLevel, std::string_view m) { facadeLog.append(m).append("\n"); });
  server.route("DELETE", "/user", Scripted(500, "server error"));
  RefusingPort refusing;
  // Covers two ways to fail: an error status after a full exchange, and a connection that is never
  // made. Failures matter here because that is when messages tend to be logged.
  for (const std::string& url : {server.url("/user?id=secret-query"), refusing.url("/user")}) {
    const WebResponse r = Send(url, "DELETE", [](OutgoingWebRequest& req) {
      req.Request.body = R"({"email":"secret-mail@example.com"})";
      req.Request.headers.add("x-api-key", "secret-key");
    });
    EXPECT_FALSE(r.Success);
  }
  // Both hooks write into the local facadeLog by reference, so they have to be taken out before it
  // goes out of scope.
  engine::Log::removeListener(engineListener);
  ecs::ResetLogAppender();
  for (const std::string& log : {clientLog, facadeLog}) {
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  }
}

TEST_F(WebRequestHelperTest, HttpErrorKeepsBodyAndHeaders) {
  server.route("GET", "/missing", Scripted(404, "not here", {{"X-Reason", "gone"}}));
  const WebResponse r = Send(server.url("/missing"), "GET", [](OutgoingWebRequest& req) { req.DownloadBuffer = true; });
  EXPECT_FALSE(r.Success);
  ASSERT_TRUE(r.Error.has_value());
  EXPECT_FALSE(r.Error->empty());
  // An error status still carries a body and headers, and callers may need them to learn the
  // reason, so failing must not clear them.
  EXPECT_EQ(r.Response, std::optional<std::string>("not here"));
  EXPECT_EQ(r.ResponseHeaders.value("X-Reason"), "gone");
}

TEST_F(WebRequestHelperTest, RefusedConnectionFails) {
  RefusingPort refusing;
  // An empty builder is accepted and sends the request with its defaults.
  const WebResponse r = Send(refusing.url("/x"), "GET", {});
  EXPECT_FALSE(r.Success);
  ASSERT_TRUE(r.Error.has_value());
  EXPECT_FALSE(r.Error->empty());
}

TEST_F(WebRequestHelperTest, CallerTimeOutEndsAStalledRequest) {
  ScriptedResponse stall;
  stall.stall = true;
  server.route("GET", "/slow", stall);
  // The limit is far below the 20 s bound in Send, so it is the request's own time-out that ends
  // the wait.
  const WebResponse r = Send(server.url("/slow"), "GET", [](OutgoingWebRequest& req) { req.Request.timeout = 200ms; });
  EXPECT_FALSE(r.Success);
  EXPECT_TRUE(r.Error.has_value());
  server.releaseStalls();
}

// The exception must not escape into the caller or the frame loop. Its text becomes the error,
// nothing is sent, and the completion still arrives in a later frame.
TEST_F(WebRequestHelperTest, ThrowingBuilderStillCompletesWithItsMessage) {
  server.route("GET", "/never", Scripted(200, "x"));
  const WebResponse r =
      Send(server.url("/never"), "GET", [](OutgoingWebRequest&) { throw std::runtime_error("no api key configured"); });
  EXPECT_FALSE(r.Success);
  EXPECT_EQ(r.Error, std::optional<std::string>("no api key configured"));
  EXPECT_FALSE(r.Response.has_value());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebRequestHelperTest, UnknownMethodCompletesAsFailed) {
  const WebResponse r = Send(server.url("/x"), "PUT", {});
  EXPECT_FALSE(r.Success);
  ASSERT_TRUE(r.Error.has_value());
  // The message has to name the rejected method. It is turned down before anything reaches the
  // server, as the count below shows.
  EXPECT_NE(r.Error->find("PUT"), std::string::npos);
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace

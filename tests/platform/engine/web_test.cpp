#include "platform/engine/web.h"

#include "support/loopback_server.h"
#include "web_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace webtest;
using engine::HttpMethod;
using engine::IoLogLevel;
using engine::WebClient;
using engine::WebClientSettings;
using engine::WebError;
using engine::WebRequest;
using engine::WebResult;
using test_support::LoopbackServer;
using test_support::RecordedRequest;
using test_support::ScriptedResponse;
using ::testing::HasSubstr;
using ::testing::Not;

// Table cases print as their name in test output.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WebClientTest : public ::testing::Test {
 protected:
  WebClientSettings settings() const {
    WebClientSettings s;
    s.timeout = 10s;  // generous; tests of the time-out set their own short one
    return s;
  }

  RecordingLog log;
  LoopbackServer server;
  WebClient client{settings(), log.sink()};
};

// --- answers ---------------------------------------------------------------------------------

struct AnswerCase {
  std::string name;
  ScriptedResponse script;
  WebError error;
  std::string errorTextPart;  // a piece the error text contains; empty when it must be empty
};

class WebAnswers : public WebClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(WebAnswers, StatusBodyAndHeadersArrive) {
  const AnswerCase& c = GetParam();
  ScriptedResponse script = c.script;
  script.headers.push_back({"X-Client-Region", "DE"});
  server.route("GET", "/b.txt", script);

  const WebResult result = runToEnd(client, request(HttpMethod::Get, server.url("/b.txt")));

  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(result.ok(), c.error == WebError::None);
  EXPECT_EQ(result.status, c.script.status);
  EXPECT_EQ(result.body, c.script.body);
  if (c.errorTextPart.empty())
    EXPECT_EQ(result.errorText, "");
  else
    EXPECT_THAT(result.errorText, HasSubstr(c.errorTextPart));
  for (const char* name : {"x-client-region", "X-CLIENT-REGION", "X-Client-Region"}) {
    ASSERT_NE(result.headers.find(name), nullptr) << name;
    EXPECT_EQ(*result.headers.find(name), "DE");
  }
  EXPECT_EQ(result.headers.value("content-type"), c.script.contentType);
  EXPECT_FALSE(result.headers.contains("x-client-regio"));
  EXPECT_EQ(result.headers.value("missing", "fallback"), "fallback");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, WebAnswers,
    ::testing::Values(AnswerCase{"Ok", {200, {}, "region body", "text/plain"}, WebError::None, ""},
                      AnswerCase{"NotFound", {404, {}, "no such thing", "text/plain"}, WebError::Http, "404"},
                      AnswerCase{"ServerError", {500, {}, "{\"error\":1}", "application/json"}, WebError::Http, "500"},
                      AnswerCase{"TooManyRequests", {429, {}, "", "text/plain"}, WebError::Http, "429"}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(WebClientTest, RedirectGivesTheFinalAnswersHeadersOnly) {
  server.route("GET", "/old", {302, {{"Location", "/new"}, {"X-Step", "redirect"}}, "", "text/plain"});
  server.route("GET", "/new", {200, {{"X-Step", "final"}}, "arrived", "text/plain"});

  const WebResult result = runToEnd(client, request(HttpMethod::Get, server.url("/old")));

  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "arrived");
  EXPECT_EQ(result.headers.value("x-step"), "final");
  EXPECT_THAT(result.headers.entries(), Not(::testing::Contains(::testing::Pair("X-Step", "redirect"))));
}

// --- what the server receives ----------------------------------------------------------------

TEST_F(WebClientTest, PostSendsJsonBodyAndHeaders) {
  server.route("POST", "/ltv/v2", {200, {}, "{\"conversionValue\":5}", "application/json"});
  WebRequest r = request(HttpMethod::Post, server.url("/ltv/v2"));
  r.body = R"({"gameBundleId":"com.example.twinspot","sessions":3})";
  r.headers.add("Content-Type", "application/json");
  r.headers.add("X-Trace", "abc");

  const WebResult result = runToEnd(client, r);

  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.body, "{\"conversionValue\":5}");
  const std::vector<RecordedRequest> received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/ltv/v2");
  EXPECT_EQ(received[0].body, r.body);
  EXPECT_EQ(received[0].header("content-type"), "application/json");
  EXPECT_EQ(received[0].header("x-trace"), "abc");
  EXPECT_FALSE(received[0].hasHeader("Expect"));
}

TEST_F(WebClientTest, DeleteSendsItsBodyAndHeaders) {
  server.route("DELETE", "/gdpr/delete", {204, {}, "", "text/plain"});
  WebRequest r = request(HttpMethod::Delete, server.url("/gdpr/delete"));
  r.body = R"({"EmailAddress":"a@b.cd","Idfv":"id-1","AdvertisingId":"ad-2"})";
  r.headers.add("Content-Type", "application/json");
  r.headers.add("x-api-key", "key-123");
  r.headers.add("x-api-version", "2");

  const WebResult result = runToEnd(client, r);

  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.status, 204);
  const std::vector<RecordedRequest> received = server.requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "DELETE");
  EXPECT_EQ(received[0].body, r.body);
  EXPECT_EQ(received[0].header("Content-Type"), "application/json");
  EXPECT_EQ(received[0].header("x-api-key"), "key-123");
  EXPECT_EQ(received[0].header("x-api-version"), "2");
}

TEST_F(WebClientTest, TabAndHighBytesInHeaderValuesAreSent) {
  server.route("GET", "/t", {200, {}, "", "text/plain"});
  WebRequest r = request(HttpMethod::Get, server.url("/t"));
  r.headers.add("X-Trace", "a\tb \xc3\xa9");
  EXPECT_TRUE(runToEnd(client, r).ok());
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].header("X-Trace"), "a\tb \xc3\xa9");
}

TEST_F(WebClientTest, BodyWithoutContentTypeGetsNoFormType) {
  server.route("POST", "/raw", {200, {}, "", "text/plain"});
  WebRequest r = request(HttpMethod::Post, server.url("/raw"));
  r.body = "a=1";
  runToEnd(client, r);
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_FALSE(server.requests()[0].hasHeader("Content-Type"));
  EXPECT_EQ(server.requests()[0].body, "a=1");
}

// --- failures without an answer --------------------------------------------------------------

TEST_F(WebClientTest, RefusedConnectionIsANetworkError) {
  test_support::RefusingPort nobody;
  const WebResult result = runToEnd(client, request(HttpMethod::Get, nobody.url("/probe")));
  EXPECT_EQ(result.error, WebError::Network);
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.errorText.empty());
}

TEST(WebClientTls, UntrustedCertificateIsRefused) {
  LoopbackServer tlsServer(test_support::Transport::SelfSignedTls);
  tlsServer.route("GET", "/b.txt", {200, {{"x-client-region", "DE"}}, "", "text/plain"});
  RecordingLog log;
  WebClient client(WebClientSettings{}, log.sink());

  const WebResult result = runToEnd(client, request(HttpMethod::Get, tlsServer.url("/b.txt")));

  EXPECT_EQ(result.error, WebError::Network);
  EXPECT_THAT(result.errorText, HasSubstr("certificate"));
  EXPECT_FALSE(result.headers.contains("x-client-region"));
  EXPECT_EQ(tlsServer.requestCount(), 0u);
}

struct TimeoutCase {
  std::string name;
  std::chrono::milliseconds clientTimeout;
  std::optional<std::chrono::milliseconds> requestTimeout;
};

class WebTimeouts : public WebClientTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(WebTimeouts, StalledServerEndsInTimeout) {
  server.route("GET", "/stall", stalling());
  WebClientSettings s;
  s.timeout = GetParam().clientTimeout;
  WebClient shortClient(s, log.sink());
  WebRequest r = request(HttpMethod::Get, server.url("/stall"));
  r.timeout = GetParam().requestTimeout;

  const WebResult result = runToEnd(shortClient, r);

  EXPECT_EQ(result.error, WebError::Timeout);
  EXPECT_FALSE(result.errorText.empty());
  EXPECT_EQ(server.requestCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Settings, WebTimeouts,
                         ::testing::Values(TimeoutCase{"ClientSetting", 150ms, std::nullopt},
                                           TimeoutCase{"RequestOverridesLongDefault", 30s, 150ms}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(WebClientSettingsDefault, EveryRequestHasAThirtySecondTimeout) { EXPECT_EQ(WebClientSettings{}.timeout, 30s); }

struct CapCase {
  std::string name;
  std::size_t bodySize;
  bool chunked;
  WebError error;
};

class WebSizeCap : public WebClientTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(WebSizeCap, AnswerLargerThanTheCapFails) {
  const CapCase& c = GetParam();
  ScriptedResponse script;
  script.body = std::string(c.bodySize, 'x');
  script.chunked = c.chunked;
  server.route("GET", "/big", script);
  WebClientSettings s;
  s.timeout = 10s;
  s.maxResponseBytes = 4096;
  WebClient capped(s, log.sink());

  const WebResult result = runToEnd(capped, request(HttpMethod::Get, server.url("/big")));

  EXPECT_EQ(result.error, c.error) << result.errorText;
  if (c.error == WebError::None)
    EXPECT_EQ(result.body.size(), c.bodySize);
  else
    EXPECT_TRUE(result.body.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, WebSizeCap,
                         ::testing::Values(CapCase{"SmallWithLength", 1000, false, WebError::None},
                                           CapCase{"SmallChunked", 1000, true, WebError::None},
                                           CapCase{"LargeWithLength", 100'000, false, WebError::ResponseTooLarge},
                                           CapCase{"LargeChunked", 100'000, true, WebError::ResponseTooLarge},
                                           CapCase{"BodyUnderCapButHeadersPush", 4000, false,
                                                   WebError::ResponseTooLarge}),
                         [](const auto& testInfo) { return testInfo.param.name; });

struct InvalidCase {
  std::string name;
  std::string url;  // "{server}" stands for the loopback server's base URL
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::chrono::milliseconds> timeout;
};

class WebInvalidRequests : public WebClientTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(WebInvalidRequests, FailWithoutReachingTheServerAndCompleteInTheNextPoll) {
  const InvalidCase& c = GetParam();
  server.route("GET", "/x", {});
  WebRequest r;
  r.url = c.url;
  if (const auto at = r.url.find("{server}"); at != std::string::npos) r.url.replace(at, 8, server.url(""));
  for (const auto& [name, value] : c.headers) r.headers.add(name, value);
  r.timeout = c.timeout;

  std::optional<WebResult> result;
  client.send(r, [&](WebResult done) { result = std::move(done); });
  EXPECT_FALSE(result.has_value()) << "completions never run inside send()";
  client.poll();

  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->error, WebError::InvalidRequest);
  EXPECT_FALSE(result->errorText.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WebInvalidRequests,
    ::testing::Values(
        InvalidCase{"EmptyUrl", "", {}, std::nullopt},
        InvalidCase{"OtherScheme", "file:///etc/passwd", {}, std::nullopt},
        InvalidCase{"NoScheme", "127.0.0.1/x", {}, std::nullopt},
        InvalidCase{"LineBreakInUrl", "{server}/x\r\nX-Evil: 1", {}, std::nullopt},
        InvalidCase{"HeaderValueInjection", "{server}/x", {{"x-api-key", "k\r\nX-Evil: 1"}}, std::nullopt},
        InvalidCase{"HeaderNameWithSpace", "{server}/x", {{"x api key", "k"}}, std::nullopt},
        InvalidCase{"HeaderNameEmpty", "{server}/x", {{"", "k"}}, std::nullopt},
        InvalidCase{"ZeroTimeout", "{server}/x", {}, 0ms},
        // Headers that frame the message would let a caller put a second request on the wire.
        InvalidCase{"CallerContentLength", "{server}/x", {{"Content-Length", "0"}}, std::nullopt},
        InvalidCase{"CallerTransferEncoding", "{server}/x", {{"transfer-encoding", "chunked"}}, std::nullopt},
        InvalidCase{"CallerHost", "{server}/x", {{"HOST", "other.example"}}, std::nullopt},
        InvalidCase{"EscapeInHeaderValue", "{server}/x", {{"X-Trace", "a\x1b[2Jb"}}, std::nullopt},
        InvalidCase{"BellInHeaderValue", "{server}/x", {{"X-Trace", "a\x07"}}, std::nullopt},
        InvalidCase{"DeleteInHeaderValue", "{server}/x", {{"X-Trace", "a\x7f"}}, std::nullopt},
        InvalidCase{"UnreadableUrl", "http://[::1/x", {}, std::nullopt}),
    [](const auto& testInfo) { return testInfo.param.name; });

// --- cancellation, shutdown, completions -----------------------------------------------------

TEST_F(WebClientTest, CancelledRequestNeverCompletes) {
  server.route("GET", "/stall", stalling());
  server.route("GET", "/quick", {200, {}, "quick", "text/plain"});
  bool cancelledCompleted = false;
  const auto id =
      client.send(request(HttpMethod::Get, server.url("/stall")), [&](WebResult) { cancelledCompleted = true; });
  EXPECT_TRUE(client.isPending(id));
  while (!server.waitForStalled(1, 0ms)) client.poll(10ms);

  EXPECT_TRUE(client.cancel(id));
  EXPECT_FALSE(client.isPending(id));
  EXPECT_FALSE(client.cancel(id));
  EXPECT_FALSE(client.cancel(12345));
  server.releaseStalls();

  // The client goes on working; the cancelled request stays silent.
  const WebResult after = runToEnd(client, request(HttpMethod::Get, server.url("/quick")));
  EXPECT_EQ(after.body, "quick");
  EXPECT_FALSE(cancelledCompleted);
  EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(WebClientTest, CancelOfAnEndedRequestBeforeItsCompletionRuns) {
  bool completed = false;
  const auto id = client.send(request(HttpMethod::Get, "nonsense"), [&](WebResult) { completed = true; });
  EXPECT_TRUE(client.cancel(id));
  client.poll();
  EXPECT_FALSE(completed);
}

TEST(WebClientShutdown, RequestsInFlightAreDroppedCleanly) {
  LoopbackServer server;
  server.route("GET", "/stall", stalling());
  int completions = 0;
  {
    WebClient client(WebClientSettings{}, [](IoLogLevel, std::string_view) {});
    for (int n = 0; n < 3; ++n)
      client.send(request(HttpMethod::Get, server.url("/stall")), [&](WebResult) { ++completions; });
    while (!server.waitForStalled(3, 0ms)) client.poll(10ms);
    // Ended but not yet polled: its completion is dropped too.
    client.send(request(HttpMethod::Get, "bad url"), [&](WebResult) { ++completions; });
    EXPECT_EQ(client.pendingCount(), 4u);
  }
  EXPECT_EQ(completions, 0);
  server.stop();
}

TEST_F(WebClientTest, ThrowingCompletionIsLoggedAndOthersStillRun) {
  server.route("GET", "/a", {200, {}, "a", "text/plain"});
  client.send(request(HttpMethod::Get, "bad url"), [](WebResult) { throw std::runtime_error("completion broke"); });
  std::string second;
  client.send(request(HttpMethod::Get, "bad url 2"), [&](WebResult r) { second = r.errorText; });
  EXPECT_NO_THROW(client.poll());
  EXPECT_FALSE(second.empty());
  EXPECT_THAT(log.all(), HasSubstr("completion broke"));
}

TEST_F(WebClientTest, CompletionCanSendTheNextRequest) {
  server.route("GET", "/first", {200, {}, "1", "text/plain"});
  server.route("GET", "/second", {200, {}, "2", "text/plain"});
  std::vector<std::string> bodies;
  client.send(request(HttpMethod::Get, server.url("/first")), [&](WebResult r) {
    bodies.push_back(r.body);
    client.send(request(HttpMethod::Get, server.url("/second")), [&](WebResult next) { bodies.push_back(next.body); });
  });
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (bodies.size() < 2 && std::chrono::steady_clock::now() < giveUp) client.poll(50ms);
  EXPECT_EQ(bodies, (std::vector<std::string>{"1", "2"}));
}

// --- logging ---------------------------------------------------------------------------------

TEST_F(WebClientTest, FailuresAreLoggedWithoutSecrets) {
  test_support::RefusingPort nobody;
  WebRequest r = request(HttpMethod::Delete,
                         "http://user:pw@127.0.0.1:" + std::to_string(nobody.port()) + "/gdpr/delete?token=t0ken#frag");
  r.headers.add("x-api-key", "s3cret-key");
  r.body = R"({"EmailAddress":"person@example.com"})";

  const WebResult result = runToEnd(client, r);

  EXPECT_EQ(result.error, WebError::Network);
  const std::string logged = log.all();
  EXPECT_THAT(logged, HasSubstr("DELETE"));
  EXPECT_THAT(logged, HasSubstr("/gdpr/delete"));
  for (const char* secret : {"s3cret-key", "person@example.com", "t0ken", "pw@", "frag"})
    EXPECT_THAT(logged, Not(HasSubstr(secret))) << secret;
}

struct ForgeryCase {
  std::string name;
  std::string url;
  std::vector<std::string> absent;  // pieces the log must not hold
};

class WebLogForgery : public WebClientTest, public ::testing::WithParamInterface<ForgeryCase> {};

TEST_P(WebLogForgery, LoggedUrlsAreEscapedCappedAndStripped) {
  const ForgeryCase& c = GetParam();
  const WebResult result = runToEnd(client, request(HttpMethod::Get, c.url));
  EXPECT_FALSE(result.ok());
  ASSERT_EQ(log.messages.size(), 1u);
  const std::string& line = log.messages.front();
  EXPECT_LT(line.size(), 2 * engine::kLogSafeMaxBytes) << "one bounded line";
  for (char ch : line) {
    const auto u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(u >= 0x20 && u != 0x7f) << "control character " << int(u) << " in: " << line;
  }
  for (const std::string& piece : c.absent) EXPECT_THAT(line, Not(HasSubstr(piece))) << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, WebLogForgery,
    ::testing::Values(ForgeryCase{"LineBreak", "http://127.0.0.1:1/x\n[Warning] forged line", {"\n["}},
                      ForgeryCase{"TerminalEscape", "ftp://127.0.0.1/\x1b]0;owned\x07\x1b[2J", {"\x1b"}},
                      ForgeryCase{"OneMegabyte", "ftp://127.0.0.1/" + std::string(1 << 20, 'a'), {}},
                      ForgeryCase{"PasswordWithSlash", "http://player:Sw0rd/fish@127.0.0.1:1/x", {"Sw0rd", "fish"}},
                      ForgeryCase{
                          "PasswordWithQuestionMark", "http://player:Sw0rd?fish@127.0.0.1:1/x", {"Sw0rd", "fish"}},
                      ForgeryCase{"PasswordWithHash", "http://player:Sw0rd#fish@127.0.0.1:1/x", {"Sw0rd", "fish"}},
                      ForgeryCase{"NoScheme", "player:Sw0rdfish@127.0.0.1/x", {"Sw0rdfish", "player"}}),
    [](const auto& testInfo) { return testInfo.param.name; });

// --- blocking requests -----------------------------------------------------------------------

TEST_F(WebClientTest, BlockingRequestReturnsTheAnswer) {
  server.route("GET", "/b.txt", {200, {{"x-client-region", "FR"}}, "", "text/plain"});
  WebRequest r = request(HttpMethod::Get, server.url("/b.txt"));
  r.timeout = 3s;
  const WebResult result = client.sendBlocking(r);
  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.headers.value("X-Client-Region"), "FR");
}

TEST_F(WebClientTest, BlockingRequestIsBoundedByItsTimeout) {
  server.route("GET", "/b.txt", stalling());
  WebRequest r = request(HttpMethod::Get, server.url("/b.txt"));
  r.timeout = 150ms;
  EXPECT_EQ(client.sendBlocking(r).error, WebError::Timeout);
  EXPECT_EQ(client.sendBlocking(request(HttpMethod::Get, "ftp://x/")).error, WebError::InvalidRequest);
}

TEST(HttpMethodText, ParsesExactNames) {
  EXPECT_EQ(engine::parseHttpMethod("GET"), HttpMethod::Get);
  EXPECT_EQ(engine::parseHttpMethod("POST"), HttpMethod::Post);
  EXPECT_EQ(engine::parseHttpMethod("DELETE"), HttpMethod::Delete);
  EXPECT_EQ(engine::parseHttpMethod("get"), std::nullopt);
  EXPECT_EQ(engine::parseHttpMethod("PUT"), std::nullopt);
}

}  // namespace

// --- offline ---------------------------------------------------------------------------------

// With no network every request fails at once as a network failure, queued or blocking, and
// nothing reaches the server.
TEST(WebClientOffline, EveryRequestFailsAtOnceAndNothingIsSent) {
  LoopbackServer server;
  server.route("GET", "/ok", {200, {}, "fine", "text/plain"});
  RecordingLog log;
  WebClientSettings settings;
  settings.offline = true;
  WebClient client(settings, log.sink());

  std::optional<WebResult> queued;
  client.send(request(HttpMethod::Get, server.url("/ok")), [&](WebResult r) { queued = std::move(r); });
  EXPECT_FALSE(queued.has_value()) << "the completion comes in a poll, never inside send";
  client.poll();
  ASSERT_TRUE(queued.has_value());
  EXPECT_EQ(queued->error, WebError::Network);
  EXPECT_THAT(queued->errorText, HasSubstr("offline"));

  const WebResult blocking = client.sendBlocking(request(HttpMethod::Post, server.url("/ok")));
  EXPECT_EQ(blocking.error, WebError::Network);
  EXPECT_EQ(blocking.status, 0);
  EXPECT_TRUE(server.requests().empty());
}

// The web client against hostile or odd servers: redirects between two loopback origins,
// answers that are not HTTP, trailers and folded header lines.
#include "platform/engine/web.h"
#include "support/loopback_server.h"
#include "web_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace webtest;
using engine::WebClientSettings;
using engine::WebError;
using test_support::LoopbackServer;
using test_support::RawLoopbackServer;
using test_support::RecordedRequest;
using test_support::Transport;
using ::testing::HasSubstr;
using ::testing::Not;

WebClientSettings quickSettings() {
  WebClientSettings s;
  s.timeout = 10s;
  return s;
}

ScriptedResponse redirectTo(int status, const std::string& location) {
  return {status, {{"Location", location}}, "moved", "text/plain"};
}

// Routes every method of a path to the same answer.
void routeAll(LoopbackServer& server, const std::string& path, const ScriptedResponse& answer) {
  for (const char* method : {"GET", "POST", "DELETE"}) server.route(method, path, answer);
}

std::vector<RecordedRequest> requestsTo(const LoopbackServer& server, const std::string& path) {
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& r : server.requests())
    if (r.path == path) found.push_back(r);
  return found;
}

// --- redirects between two origins -----------------------------------------------------------

struct RedirectCase {
  std::string name;
  int status;
  HttpMethod method;
  bool sameOrigin;
  std::vector<std::pair<std::string, std::string>> headers;
  bool userInfo = false;
  // Followed: the landing request's method, and whether body and headers went along.
  // Not followed: the redirect is the answer, a Redirect error.
  bool followed = true;
  std::string landingMethod = "GET";
  bool bodyGoesAlong = false;
  bool headersGoAlong = false;
};

class WebRedirects : public ::testing::TestWithParam<RedirectCase> {
 protected:
  RecordingLog log;
  LoopbackServer origin;
  LoopbackServer other;  // another port: another origin
  WebClient client{quickSettings(), log.sink()};
};

TEST_P(WebRedirects, SecretsStayWithTheirOrigin) {
  const RedirectCase& c = GetParam();
  LoopbackServer& landing = c.sameOrigin ? origin : other;
  routeAll(origin, "/go", redirectTo(c.status, landing.url("/land")));
  routeAll(landing, "/land", {200, {}, "landed", "text/plain"});
  WebRequest r = request(c.method, origin.url("/go"));
  if (c.userInfo) r.url = "http://player:Sw0rdfish@127.0.0.1:" + std::to_string(origin.port()) + "/go";
  if (c.method != HttpMethod::Get) {
    r.body = R"({"EmailAddress":"person@example.com"})";
    r.headers.add("Content-Type", "application/json");
  }
  r.headers.add("X-Trace", "trace-1");
  for (const auto& [name, value] : c.headers) r.headers.add(name, value);

  const WebResult result = runToEnd(client, r);

  const std::vector<RecordedRequest> landed = requestsTo(landing, "/land");
  if (!c.followed) {
    EXPECT_EQ(result.error, WebError::Redirect) << result.errorText;
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, "moved");
    EXPECT_EQ(result.headers.value("location"), landing.url("/land"));
    EXPECT_TRUE(landed.empty()) << "nothing reaches the redirect's target";
    EXPECT_THAT(log.all(), Not(HasSubstr("Sw0rdfish")));
    return;
  }
  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.body, "landed");
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].method, c.landingMethod);
  EXPECT_EQ(landed[0].body, c.bodyGoesAlong ? r.body : "");
  EXPECT_EQ(landed[0].hasHeader("X-Trace"), c.headersGoAlong);
  EXPECT_EQ(landed[0].hasHeader("Content-Type"), c.bodyGoesAlong);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebRedirects,
    ::testing::Values(
        // To another origin: no caller header goes along, and no body.
        RedirectCase{"OtherOrigin302PostGoesOnAsBareGet", 302, HttpMethod::Post, false, {}},
        RedirectCase{"OtherOrigin303DeleteGoesOnAsBareGet", 303, HttpMethod::Delete, false, {}},
        RedirectCase{
            "OtherOrigin308GetLosesHeaders", 308, HttpMethod::Get, false, {}, false, true, "GET", false, false},
        RedirectCase{"OtherOrigin307PostWouldCarryTheBody", 307, HttpMethod::Post, false, {}, false, false},
        RedirectCase{"OtherOrigin308DeleteWouldCarryTheBody", 308, HttpMethod::Delete, false, {}, false, false},
        // The same origin keeps what HTTP keeps.
        RedirectCase{
            "SameOrigin307KeepsBodyAndHeaders", 307, HttpMethod::Post, true, {}, false, true, "POST", true, true},
        RedirectCase{
            "SameOrigin302PostKeepsHeadersNotBody", 302, HttpMethod::Post, true, {}, false, true, "GET", false, true},
        // A request with credentials follows no redirect at all.
        RedirectCase{"ApiKeyFollowsNone", 307, HttpMethod::Delete, true, {{"x-api-key", "key-123"}}, false, false},
        RedirectCase{
            "AuthorizationFollowsNone", 302, HttpMethod::Get, true, {{"Authorization", "Bearer t0ken"}}, false, false},
        RedirectCase{"UserInfoFollowsNone", 302, HttpMethod::Get, true, {}, true, false}),
    [](const auto& testInfo) { return testInfo.param.name; });

// A file with the PEM certificates of the given servers, for a client that trusts them.
class TrustFile {
 public:
  explicit TrustFile(std::initializer_list<const LoopbackServer*> servers)
      : path_(std::filesystem::path(::testing::TempDir()) / ("web_trust_" + std::to_string(::getpid()) + ".pem")) {
    std::ofstream out(path_);
    for (const LoopbackServer* server : servers) out << server->certificatePem();
  }
  ~TrustFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(WebRedirectTls, HttpsNeverGoesOnToPlainHttp) {
  LoopbackServer secure(Transport::SelfSignedTls);
  LoopbackServer otherSecure(Transport::SelfSignedTls);
  LoopbackServer plain;
  secure.route("GET", "/down", redirectTo(302, plain.url("/land")));
  secure.route("GET", "/across", redirectTo(302, otherSecure.url("/land")));
  plain.route("GET", "/land", {200, {}, "plain", "text/plain"});
  otherSecure.route("GET", "/land", {200, {}, "secure", "text/plain"});
  const TrustFile trust{&secure, &otherSecure};
  WebClientSettings settings = quickSettings();
  settings.trustedCertificatesFile = trust.path();
  RecordingLog log;
  WebClient client(settings, log.sink());

  const WebResult down = runToEnd(client, request(HttpMethod::Get, secure.url("/down")));
  EXPECT_EQ(down.error, WebError::Redirect) << down.errorText;
  EXPECT_EQ(down.status, 302);
  EXPECT_EQ(plain.requestCount(), 0u);

  // The same client does follow https to another https origin.
  const WebResult across = runToEnd(client, request(HttpMethod::Get, secure.url("/across")));
  EXPECT_TRUE(across.ok()) << across.errorText;
  EXPECT_EQ(across.body, "secure");
}

TEST(WebRedirectLimits, EndlessRedirectsStopAtTheLimit) {
  LoopbackServer server;
  server.route("GET", "/loop", redirectTo(302, "/loop"));
  WebClientSettings settings = quickSettings();
  settings.maxRedirects = 3;
  WebClient client(settings, [](IoLogLevel, std::string_view) {});

  const WebResult result = runToEnd(client, request(HttpMethod::Get, server.url("/loop")));

  EXPECT_EQ(result.error, WebError::Redirect);
  EXPECT_THAT(result.errorText, HasSubstr("more than 3"));
  EXPECT_EQ(server.requestCount(), 4u);
}

TEST(WebRedirectLimits, BlockingRequestsFollowTheSameRules) {
  LoopbackServer origin;
  LoopbackServer other;
  origin.route("POST", "/go", redirectTo(307, other.url("/land")));
  origin.route("GET", "/hop", redirectTo(301, "/land"));
  origin.route("GET", "/land", {200, {}, "landed", "text/plain"});
  WebClient client(quickSettings(), [](IoLogLevel, std::string_view) {});

  WebRequest post = request(HttpMethod::Post, origin.url("/go"));
  post.body = "personal";
  EXPECT_EQ(client.sendBlocking(post).error, WebError::Redirect);
  EXPECT_EQ(other.requestCount(), 0u);
  const WebResult hop = client.sendBlocking(request(HttpMethod::Get, origin.url("/hop")));
  EXPECT_TRUE(hop.ok()) << hop.errorText;
  EXPECT_EQ(hop.body, "landed");
}

// --- answers that are not plain HTTP ---------------------------------------------------------

struct RawCase {
  std::string name;
  std::string answer;
  WebError error;
};

class WebRawAnswers : public ::testing::TestWithParam<RawCase> {};

TEST_P(WebRawAnswers, AreClassifiedAsHttpSays) {
  RawLoopbackServer server(GetParam().answer);
  WebClient client(quickSettings(), [](IoLogLevel, std::string_view) {});

  const WebResult result = runToEnd(client, request(HttpMethod::Get, server.url("/x")));

  EXPECT_EQ(result.error, GetParam().error) << result.errorText;
  EXPECT_FALSE(result.errorText.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WebRawAnswers,
    ::testing::Values(RawCase{"Garbage", "garbage, not HTTP\r\n\r\n", WebError::Protocol},
                      RawCase{"BrokenStatusLine", "HTTP/1.1 two hundred\r\nContent-Length: 0\r\n\r\n",
                              WebError::Protocol},
                      RawCase{"RedirectToAnotherScheme",
                              "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n",
                              WebError::Redirect},
                      RawCase{"NothingAtAll", "", WebError::Network}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(WebRawAnswer, TrailersStayApartFromTheHeaders) {
  RawLoopbackServer server(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Checksum\r\n"
      "Connection: close\r\n\r\n"
      "5\r\nhello\r\n0\r\nX-Checksum: abc123\r\n\r\n");
  WebClient client(quickSettings(), [](IoLogLevel, std::string_view) {});

  const WebResult result = runToEnd(client, request(HttpMethod::Get, server.url("/x")));

  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.body, "hello");
  EXPECT_FALSE(result.headers.contains("X-Checksum"));
  EXPECT_EQ(result.headers.value("Trailer"), "X-Checksum");
  EXPECT_EQ(result.trailers.value("x-checksum"), "abc123");
}

TEST(WebRawAnswer, FoldedHeaderLinesAreJoined) {
  RawLoopbackServer server(
      "HTTP/1.1 200 OK\r\nX-Long: first\r\n  second\r\n\tthird: part\r\n"
      "X-After: 1\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  WebClient client(quickSettings(), [](IoLogLevel, std::string_view) {});

  const WebResult result = runToEnd(client, request(HttpMethod::Get, server.url("/x")));

  EXPECT_TRUE(result.ok()) << result.errorText;
  EXPECT_EQ(result.headers.value("X-Long"), "first second third: part");
  EXPECT_FALSE(result.headers.contains("third")) << "a continuation is no header of its own";
  EXPECT_EQ(result.headers.value("X-After"), "1");
  EXPECT_EQ(result.body, "ok");
}

}  // namespace

// The personal-data deletion form and request: the e-mail rule, the wire form against a TLS
// loopback server (body, headers in order), success, an HTTP 500, a stalled server, and the
// refusals (no https, no key).
#include "entity/game/contexts_extensions.h"
#include "frame/config/config_systems.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_input_field.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/input.h"
#include "platform/ui/rect_transform.h"
#include "privacy_harness.h"
#include "services/privacy/gdpr_delete_data.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using privacy_test::PrivacyHarness;
using test_support::LoopbackServer;
using test_support::ScriptedResponse;
using test_support::Transport;

TEST(DeleteDataEmailTest, ThePatternIsFoundAnywhereInTheText) {
  struct Case {
    const char* email;
    bool accepted;
  };
  for (const Case& c :
       {Case{"anna@example.de", true}, Case{"a@b.c", true}, Case{"x a@b.de 123", true}, Case{"a@b.de1", true},
        Case{"@example.de", false}, Case{"anna@example", false}, Case{"anna@example.123", false},
        Case{"anna@.de", false}, Case{"", false}, Case{"anna example.de", false}, Case{"a@@.de", true},
        // Its '.' takes no line end: the whole match lies within one line.
        Case{"x\na@b.de", true}, Case{"a\n@b.de", false}, Case{"a@b\r.de", false}, Case{"a@b.\nde", false},
        Case{"a@\nb.de", false}})
    EXPECT_EQ(GdprOptOutHelper::IsEmailAccepted(c.email), c.accepted) << c.email;
}

// The whole string is compared, so key order, spacing and escaping all count. The quote in the
// e-mail has to come out as \" or the body would stop being valid JSON.
TEST(DeleteDataBodyTest, ThreeStringsInTheirOrder) {
  EXPECT_EQ(GdprOptOutHelper::DeleteDataBody("a\"b@c.de", "dev-1", "ad-2"),
            R"({"EmailAddress":"a\"b@c.de","Idfv":"dev-1","AdvertisingId":"ad-2"})");
}

// Each test sets a route on the server, opens the form, sends, and then looks at three things: the
// requests the server got, the popups left open and the tracked button results.
class DeleteDataTest : public ::testing::Test {
 protected:
  // RequestTimeout is static and outlives the test, so the 30 s go back here; otherwise the 300 ms
  // of the stalled-server test would carry over to later tests in the same process.
  ~DeleteDataTest() override {
    h.Stop();
    GdprOptOutHelper::RequestTimeout = std::chrono::seconds(30);
  }

  // A run with the form open and the platform's advertising id filled in.
  GdprDeleteDataPopup* OpenEmpty(const std::string& url, const std::string& key = "test-api-key") {
    // A US user gets no consent popup, so the services come up without an answer. The web client
    // is the one built for this server and its self-signed certificate.
    h.Start("US", web.get());
    h.engine().device().info().uniqueId = "device-7";
    // The answer is set before the form exists, since the form asks for the id when it opens and
    // shows what comes back a few frames later.
    engine::AdvertisingIdAnswer id;
    id.advertisingId = "ad-id-42";
    id.trackingEnabled = true;
    id.error.clear();
    h.engine().device().setAdvertisingIdAnswer(id);
    // The URL goes in as a config value, while the key is set directly on what Config returns. An
    // empty key is allowed here and gives the case without a key.
    h.Config({{"App.GdprDeleteDataUrl", url}}).SetGdprDeleteDataKey(key);
    // Tracking consent is fixed once every service is up.
    h.FramesUntil([this] { return h.app().areAllServicesInitialized(); }, 0.1);
    ViewGameContextExtension::CreateAppPopup(h.contexts().game(), GdprDeleteDataPopup::Name, false);
    GdprDeleteDataPopup* form = h.Open<GdprDeleteDataPopup>();
    // GoogleTest's ASSERT macros work only in functions returning void, so a missing form is
    // passed on as null and each test asserts on it.
    if (form == nullptr) return nullptr;
    h.Frames(3);  // the advertising id arrives
    EXPECT_EQ(form->AdvertisingIdLabel->Text(), "ad-id-42");
    // The id alone is not enough: Send needs both fields, and only the id is filled at this point.
    EXPECT_FALSE(form->SendRequestButton->Element().IsEnabled()) << "no e-mail yet";
    return form;
  }
  // The same with an e-mail entered.
  GdprDeleteDataPopup* Open(const std::string& url, const std::string& key = "test-api-key") {
    GdprDeleteDataPopup* form = OpenEmpty(url, key);
    if (form == nullptr) return nullptr;
    // Entering the text has to re-evaluate the button by itself; no frame is run before the next
    // check.
    form->EmailInputLabel->Enter("anna@example.de");
    EXPECT_TRUE(form->SendRequestButton->Element().IsEnabled());
    return form;
  }
  // Clicks Send and returns once the outcome is visible. It is used for success, failure and
  // refusal alike, so it checks only the overlay and leaves the result to the caller.
  void SendAndWait(GdprDeleteDataPopup* form) {
    PrivacyHarness::Click(form->SendRequestButton);
    // Looked at before another frame is run: the overlay has to go up with the click itself, or
    // the form could be pressed a second time while the request is out.
    EXPECT_TRUE(h.app().isAsyncLoading()) << "the loading overlay covers the form";
    EXPECT_TRUE(h.FramesUntil([this] { return !h.app().isAsyncLoading(); }));
    // The extra frames let the popups finish closing or opening before the caller asks which are
    // open.
    h.Frames(30);
  }

  // The order of these three matters: web is built from server, and h is handed a pointer to web.
  // Members are destroyed in reverse, so h goes first and server last.
  LoopbackServer server{Transport::SelfSignedTls};
  privacy_test::TrustingWebClient web{server};
  PrivacyHarness h;
};

TEST_F(DeleteDataTest, ASuccessfulDeleteClosesTheFormAndIsTracked) {
  ScriptedResponse ok;
  ok.status = 204;
  server.route("DELETE", "/v1/user-data", ok);
  GdprDeleteDataPopup* form = Open(server.url("/v1/user-data"));
  ASSERT_NE(form, nullptr);
  SendAndWait(form);

  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "DELETE");
  EXPECT_EQ(request.body, R"({"EmailAddress":"anna@example.de","Idfv":"device-7","AdvertisingId":"ad-id-42"})");
  std::vector<std::string> ours;
  // Headers the HTTP client adds on its own are passed over. Collecting the three into a list, not
  // a map, makes a changed order or a doubled header fail the comparison.
  for (const auto& [name, value] : request.headers) {
    if (name == "Content-Type" || name == "x-api-key" || name == "x-api-version") ours.push_back(name + "=" + value);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"Content-Type=application/json", "x-api-key=test-api-key",
                                            "x-api-version=2024-05-01"}));
  EXPECT_FALSE(h.IsOpen<GdprDeleteDataPopup>());
  EXPECT_EQ(h.Tracked("TrackButtonClicked"),
            (std::vector<std::string>{"T:TrackButtonClicked(delete_my_data, success)"}));
  // The key goes out in a header, so a log line that printed the request headers would be caught
  // here.
  for (const auto& line : h.log) EXPECT_EQ(line.find("test-api-key"), std::string::npos) << line;
}

// Typing through the engine's input as the window and input scripts feed it: a tap on the
// e-mail field focuses it, the typed text re-evaluates the send button, a tap on the id field
// moves the typing there, and the address reaches the request but never the log.
TEST_F(DeleteDataTest, TheEmailIsTypedIntoTheFocusedFieldAndNeverLogged) {
  ScriptedResponse ok;
  ok.status = 204;
  server.route("DELETE", "/v1/user-data", ok);
  GdprDeleteDataPopup* form = OpenEmpty(server.url("/v1/user-data"));
  ASSERT_NE(form, nullptr);
  engine::Input& input = h.engine().input();
  // The tap goes in at the centre of the object's rectangle on screen, so layout and hit testing
  // take part, unlike PrivacyHarness::Click, which is handed the button. Two frames let the press
  // take effect.
  auto tap = [&](engine::SceneObject& object) {
    input.feedClick(ui::rectOf(object)->screenRect().center());
    h.Frames(2);
  };
  auto enabled = [&] { return form->SendRequestButton->Element().IsEnabled(); };
  tap(form->EmailInputLabel->sceneObject());
  ASSERT_TRUE(form->EmailInputLabel->Focused());
  EXPECT_TRUE(input.textInputWanted());

  // All edits of a step are fed before one frame; text and enabled are what the form shows after
  // it.
  struct Step {
    std::vector<engine::TextEdit> edits;
    const char* text;
    bool enabled;
  };
  using K = engine::TextEdit::Kind;
  // The steps cross the e-mail rule in both directions: "anna@example." has no letter after the
  // dot, "de" completes it, three erases take ".de" away again, and typing it back enables Send
  // once more.
  const Step steps[] = {
      {{{K::Insert, "anna@example."}}, "anna@example.", false},
      {{{K::Insert, "de"}}, "anna@example.de", true},
      {{{K::Erase, ""}, {K::Erase, ""}, {K::Erase, ""}}, "anna@example", false},
      {{{K::Insert, ".de"}}, "anna@example.de", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text);
    for (const auto& edit : step.edits) {
      if (edit.kind == K::Insert)
        input.feedText(edit.text);
      else
        input.feedTextErase();
    }
    h.Frame();
    EXPECT_EQ(form->EmailInputLabel->Text(), step.text);
    EXPECT_EQ(enabled(), step.enabled);
  }

  // The id is a text input too: a tap there moves the typing, and an emptied id holds the
  // send back.
  tap(form->AdvertisingIdLabel->sceneObject());
  EXPECT_FALSE(form->EmailInputLabel->Focused()) << "a press elsewhere ends the typing";
  ASSERT_TRUE(form->AdvertisingIdLabel->Focused());
  // One erase per character, eight for "ad-id-42", leaves the field exactly empty.
  for (std::size_t i = 0; i < std::string("ad-id-42").size(); ++i) input.feedTextErase();
  h.Frame();
  EXPECT_EQ(form->AdvertisingIdLabel->Text(), "");
  EXPECT_FALSE(enabled());
  input.feedText("typed-7");
  h.Frame();
  // The e-mail is unchanged, so the erases and the new text went to the focused field alone.
  EXPECT_EQ(form->EmailInputLabel->Text(), "anna@example.de");
  EXPECT_EQ(form->AdvertisingIdLabel->Text(), "typed-7");
  EXPECT_TRUE(enabled());

  tap(form->SendRequestButton->sceneObject());
  // The overlay being down is also true before the send begins, so the wait asks for a received
  // request as well.
  EXPECT_TRUE(h.FramesUntil([this] { return !h.app().isAsyncLoading() && server.requestCount() > 0; }));
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_NE(server.requests()[0].body.find(R"("EmailAddress":"anna@example.de")"), std::string::npos);
  EXPECT_NE(server.requests()[0].body.find(R"("AdvertisingId":"typed-7")"), std::string::npos);
  // Searching for "anna@" also catches a log line written halfway through the typing, when the
  // address was still incomplete.
  for (const auto& line : h.log) EXPECT_EQ(line.find("anna@"), std::string::npos) << line;
}

// The desktop has no advertising id: the platform answers with none, the field stays empty
// and Send disabled until the user types an id. With the deployment's key from the
// environment, Send then delivers the request over TLS.
TEST_F(DeleteDataTest, WithoutAPlatformIdTheTypedIdAndTheKeyFromTheEnvironmentAreSent) {
  // The variable is set before h.Start, so it is there while the app starts, and the destructor
  // removes it even when an ASSERT leaves the test early.
  struct EnvKey {
    EnvKey() { setenv(InitAppConfigSystem::KeyVariable, "env-api-key", 1); }
    ~EnvKey() { unsetenv(InitAppConfigSystem::KeyVariable); }
  } envKey;
  ScriptedResponse ok;
  ok.status = 204;
  server.route("DELETE", "/v1/user-data", ok);
  // The start is written out instead of calling OpenEmpty, because that helper supplies an
  // advertising id and sets a key, which are the two things this test has to do without.
  h.Start("US", web.get());
  h.engine().device().info().uniqueId = "device-7";
  engine::AdvertisingIdAnswer none;
  none.advertisingId.clear();
  none.trackingEnabled = false;
  none.error = "no advertising id on this device";
  h.engine().device().setAdvertisingIdAnswer(none);
  h.Config({{"App.GdprDeleteDataUrl", server.url("/v1/user-data")}});
  h.FramesUntil([this] { return h.app().areAllServicesInitialized(); }, 0.1);
  ViewGameContextExtension::CreateAppPopup(h.contexts().game(), GdprDeleteDataPopup::Name, false);
  GdprDeleteDataPopup* form = h.Open<GdprDeleteDataPopup>();
  ASSERT_NE(form, nullptr);
  h.Frames(3);  // the platform's empty answer arrives
  EXPECT_EQ(form->AdvertisingIdLabel->Text(), "");
  ASSERT_TRUE(form->EmailInputLabel->Enter("anna@example.de"));
  // The e-mail is valid by now, so only the empty id can be holding Send back.
  EXPECT_FALSE(form->SendRequestButton->Element().IsEnabled()) << "no id yet";
  ASSERT_TRUE(form->AdvertisingIdLabel->Enter("desktop-ad-1"));
  EXPECT_TRUE(form->SendRequestButton->Element().IsEnabled());
  SendAndWait(form);

  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.body, R"({"EmailAddress":"anna@example.de","Idfv":"device-7","AdvertisingId":"desktop-ad-1"})");
  bool keySent = false;
  for (const auto& [name, value] : request.headers)
    keySent = keySent || (name == "x-api-key" && value == "env-api-key");
  EXPECT_TRUE(keySent);
  EXPECT_FALSE(h.IsOpen<GdprDeleteDataPopup>());
  // A key from the environment must stay out of the log just like one set in the config.
  for (const auto& line : h.log) EXPECT_EQ(line.find("env-api-key"), std::string::npos) << line;
}

// One form is sent twice: the 500 leaves it open beneath the failure popup, and the second send
// succeeds with the e-mail and id still in it, as the test never enters them again.
TEST_F(DeleteDataTest, AServerErrorOpensTheFailurePopupOverTheFormAndARetryCanSucceed) {
  ScriptedResponse error;
  error.status = 500;
  server.route("DELETE", "/v1/user-data", error);
  GdprDeleteDataPopup* form = Open(server.url("/v1/user-data"));
  ASSERT_NE(form, nullptr);
  SendAndWait(form);
  EXPECT_TRUE(h.IsOpen<GdprDeleteDataPopup>()) << "the form stays";
  GdprFailPopup* fail = h.Open<GdprFailPopup>();
  ASSERT_NE(fail, nullptr);
  EXPECT_EQ(h.Tracked("TrackButtonClicked"), (std::vector<std::string>{"T:TrackButtonClicked(delete_my_data, fail)"}));

  // OK dismisses the failure popup. Routing the same method and path again then makes the server
  // answer 200, so the retry meets a changed server.
  PrivacyHarness::Click(fail->OkButton);
  ScriptedResponse ok;
  ok.status = 200;
  server.route("DELETE", "/v1/user-data", ok);
  form = h.Open<GdprDeleteDataPopup>();
  ASSERT_NE(form, nullptr);
  SendAndWait(form);
  EXPECT_FALSE(h.IsOpen<GdprDeleteDataPopup>());
  // Both results are in the journal by now, the failure first, so the last entry belongs to the
  // retry.
  EXPECT_EQ(h.Tracked("TrackButtonClicked").back(), "T:TrackButtonClicked(delete_my_data, success)");
}

TEST_F(DeleteDataTest, AStalledServerTimesOutIntoTheFailurePathAndTheOverlayGoes) {
  ScriptedResponse stall;
  stall.stall = true;
  server.route("DELETE", "/v1/user-data", stall);
  // Shortened before the send, so the stall ends after 0.3 s and not after 30. The fixture's
  // destructor restores the value.
  GdprOptOutHelper::RequestTimeout = 300ms;
  GdprDeleteDataPopup* form = Open(server.url("/v1/user-data"));
  ASSERT_NE(form, nullptr);
  SendAndWait(form);
  EXPECT_FALSE(h.app().isAsyncLoading());
  EXPECT_TRUE(h.IsOpen<GdprFailPopup>());
  EXPECT_EQ(h.Tracked("TrackButtonClicked"), (std::vector<std::string>{"T:TrackButtonClicked(delete_my_data, fail)"}));
}

TEST_F(DeleteDataTest, APlainUrlOrAMissingKeyIsRefusedWithoutSendingAnything) {
  LoopbackServer plain;
  // Each pass breaks one condition only: the first has a key but a plain http URL, the second has
  // an https URL but an empty key.
  for (const auto& [url, key] : {std::pair<std::string, std::string>{plain.url("/v1/user-data"), "test-api-key"},
                                 std::pair<std::string, std::string>{server.url("/v1/user-data"), ""}}) {
    SCOPED_TRACE(url + (key.empty() ? " without a key" : ""));
    // A remote value would never store a plain URL; the shipped asset is the app's own.
    GdprDeleteDataPopup* form = Open(server.url("/v1/user-data"), key);
    ASSERT_NE(form, nullptr);
    // Only the first pass enters here. The form is opened with the https URL, and the plain one is
    // then written into the asset itself, so it is the check at the send that has to refuse it.
    if (url != server.url("/v1/user-data")) {
      auto asset = std::dynamic_pointer_cast<AppConfigAsset>(h.contexts().config().app());
      nlohmann::json shipped = {{"gdprDeleteDataUrl", url}, {"gdprDeleteDataKey", key}};
      from_json(shipped, *asset);
    }
    // A refusal takes the same visible path as a failed request: the overlay shows and goes, then
    // the failure popup opens and "fail" is tracked.
    SendAndWait(form);
    EXPECT_TRUE(h.IsOpen<GdprFailPopup>());
    EXPECT_EQ(h.Tracked("TrackButtonClicked").back(), "T:TrackButtonClicked(delete_my_data, fail)");
    h.Stop();
    // Without this, a second pass that tracked nothing would still find the first pass's "fail" as
    // the last entry.
    h.journal.clear();
  }
  // Counted over both servers after both passes, so a request sent to the wrong one would show up
  // too.
  EXPECT_EQ(plain.requestCount() + server.requestCount(), 0u);
}

}  // namespace

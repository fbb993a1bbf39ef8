// The analytics platform's sandboxes: the dependency check, Remote Config kept across runs,
// and links and messages handed in from outside.
#include "platform/ecs/dispatcher.h"
#include "sdk_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

using sdktest::SandboxFixture;
using sdktest::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RemoteConfigTest : public SandboxFixture {
 protected:
  // Lies beside the data directory, not in it: for a directory named run the file is
  // run-remote.json. The source is thus kept apart from what the sandboxes store between runs.
  std::filesystem::path source = dataDir.parent_path() / (dataDir.filename().string() + "-remote.json");

  // Fetch and activate as the app does; returns (fetched, activated).
  std::pair<bool, bool> FetchAndActivate() {
    // Looked up on each call, because Make replaces the sandboxes and a reference kept from before
    // would point into the old ones.
    auto& rc = *sandboxes->sdks().remoteConfig;
    std::optional<bool> fetched, activated;
    // Activation is asked for inside the fetch callback and whatever the result, so after a failed
    // fetch the tests also see that activation changes nothing.
    rc.FetchAsync(rc.DefaultCacheExpiration(), [&](const sdk::FetchResult& r) {
      fetched = r.succeeded;
      lastError = r.error;
      rc.ActivateAsync([&](bool a) { activated = a; });
    });
    // Both answers have to arrive within these two frames, since the callbacks write to locals of
    // this function. The checks below fail if either is missing.
    Frames(2);
    EXPECT_TRUE(fetched.has_value());
    EXPECT_TRUE(activated.has_value());
    return {fetched.value_or(false), activated.value_or(false)};
  }
  std::string lastError;
};

TEST_F(RemoteConfigTest, AValueActivatedInOneRunIsThereInTheNext) {
  // One value is an object and one a plain text. The object is read back as compact JSON without
  // the space after the colon, the text without quotes.
  WriteFile(source, R"({"config": {"App.AdFreeSeconds": 30}, "note": "plain text"})");
  Make("{}", false, source);
  auto* rc = sandboxes->sdks().remoteConfig;
  // A default is handed back exactly as given, space included, which tells it apart from the
  // fetched value below. The callback may be null.
  rc->SetDefaultsAsync({{"config", R"({"App.AdFreeSeconds": 0})"}}, nullptr);
  EXPECT_EQ(rc->GetValueString("config"), R"({"App.AdFreeSeconds": 0})") << "the default before any fetch";
  EXPECT_EQ(FetchAndActivate(), std::make_pair(true, true));
  EXPECT_EQ(rc->GetValueString("config"), R"({"App.AdFreeSeconds":30})");
  EXPECT_EQ(rc->GetValueString("note"), "plain text");
  EXPECT_EQ(rc->GetValueString("missing"), "");

  // The next run, with no source at all: the kept value is there before anything is fetched.
  Make("{}", false, {});
  // Read again because the earlier pointer belonged to the sandboxes that the second Make
  // replaced. Both runs share the data directory, which carries the value over.
  rc = sandboxes->sdks().remoteConfig;
  EXPECT_EQ(rc->GetValueString("config"), R"({"App.AdFreeSeconds":30})");
  // Without a source the fetch succeeds and brings nothing new, so nothing is activated.
  EXPECT_EQ(FetchAndActivate(), std::make_pair(true, false));
  EXPECT_EQ(lastError, "");
  EXPECT_EQ(rc->GetValueString("config"), R"({"App.AdFreeSeconds":30})") << "an empty fetch keeps the active value";

  // And the kept value is still there in the run after that.
  Make("{}", false, {});
  // The second run activated nothing, so this shows that its empty fetch did not overwrite the
  // store either.
  EXPECT_EQ(sandboxes->sdks().remoteConfig->GetValueString("config"), R"({"App.AdFreeSeconds":30})");
}

TEST_F(RemoteConfigTest, AnUnusableSourceFailsTheFetchAndKeepsTheActiveValues) {
  WriteFile(source, R"({"config": "first"})");
  Make("{}", false, source);
  ASSERT_EQ(FetchAndActivate(), std::make_pair(true, true));
  struct Case {
    const char* text;
    const char* error;
  };
  // Held in a variable because the table stores only a pointer to the text.
  const std::string deep = "{\"config\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  // The third text also has a usable "config", which must not be taken over when another field
  // cannot be parsed.
  const Case cases[] = {{"{ not json", "is not valid JSON"},
                        {"[1, 2]", "must hold a JSON object"},
                        {R"({"x": 1e400, "config": "{}"})", "number overflow"},
                        {deep.c_str(), "nests deeper than 64 levels"}};
  for (const Case& c : cases) {
    // The sandboxes stay the same through the loop while the file changes, so each fetch has to
    // read the source anew.
    WriteFile(source, c.text);
    EXPECT_EQ(FetchAndActivate(), std::make_pair(false, false)) << c.text;
    EXPECT_THAT(lastError, HasSubstr(c.error));
    EXPECT_EQ(sandboxes->sdks().remoteConfig->GetValueString("config"), "first");
  }
  // A source that is named but cannot be read fails the fetch. Having no source at all, as in the
  // test above, counts as a success that brings nothing.
  std::filesystem::remove(source);
  EXPECT_EQ(FetchAndActivate(), std::make_pair(false, false));
  EXPECT_THAT(lastError, HasSubstr("cannot read"));
}

TEST_F(RemoteConfigTest, ScriptedFetchFailureAndRefusedActivation) {
  WriteFile(source, R"({"config": "fetched"})");
  Make(R"({"firebase":{"fetch":[{"result":"failed","error":"throttled"},{"result":"ok"}],
                       "activate":[{"result":true},{"result":false},{"result":true}]}})",
       false, source);
  // Round one takes the first entry of both lists. The activation is scripted to succeed, but
  // after the failed fetch there is nothing to activate, so it still reports false.
  EXPECT_EQ(FetchAndActivate(), std::make_pair(false, false));
  EXPECT_EQ(lastError, "throttled");
  // Round two fetches, but the second activation entry is false, so the value stays unset.
  EXPECT_EQ(FetchAndActivate(), std::make_pair(true, false)) << "the activation is refused";
  EXPECT_EQ(sandboxes->sdks().remoteConfig->GetValueString("config"), "");
  EXPECT_EQ(FetchAndActivate(), std::make_pair(true, true));
  // The last entry of each list repeats, so this round is allowed to activate. It reports false
  // because the fetched values are already the active ones.
  EXPECT_EQ(FetchAndActivate(), std::make_pair(true, false)) << "nothing new to activate";
  EXPECT_EQ(sandboxes->sdks().remoteConfig->GetValueString("config"), "fetched");
}

TEST_F(RemoteConfigTest, ADamagedStoreStartsEmptyAndTheNextActivationMendsIt) {
  // Cut off in the middle of the JSON and written before Make, so the new sandboxes find a store
  // they cannot parse. They must start all the same, with no values.
  WriteFile(sdk::Sandboxes::RemoteConfigStoreFile(dataDir), "{\"active\": 12");
  WriteFile(source, R"({"config": "mended"})");
  Make("{}", false, source);
  EXPECT_EQ(sandboxes->sdks().remoteConfig->GetValueString("config"), "");
  EXPECT_EQ(FetchAndActivate(), std::make_pair(true, true));
  // Started without a source, so "mended" can only come from the store that the activation wrote.
  Make("{}", false, {});
  EXPECT_EQ(sandboxes->sdks().remoteConfig->GetValueString("config"), "mended");
}

TEST_F(SandboxFixture, DependencyCheckCanBeScriptedToFail) {
  Make(R"({"firebase":{"dependencies":[{"status":"UnavailableMissingDependency","answer":"immediate"},
                                      {"status":"Available","answer":"immediate"}]}})");
  auto* app = sandboxes->sdks().firebaseApp;
  std::vector<std::string> statuses;
  auto record = [&](sdk::DependencyStatus s) { statuses.emplace_back(sdk::DependencyStatusName(s)); };
  app->CheckAndFixDependenciesAsync(record);
  // The app instance exists only after a check that ends in Available. A failed check does not
  // rule out a later one, which takes the next scripted entry.
  EXPECT_FALSE(app->DefaultInstance());
  app->CheckAndFixDependenciesAsync(record);
  EXPECT_TRUE(app->DefaultInstance());
  EXPECT_THAT(statuses, ElementsAre("UnavailableMissingDependency", "Available"));
}

// An app-side listener as the app builds one: the handler only queues work on the app's
// main-thread dispatcher.
class LinksTest : public SandboxFixture {
 protected:
  // Stands for the app's own queue: what is queued from another thread waits until Run is called,
  // here by the test on the main thread.
  ecs::MainThreadDispatcher dispatcher;
  std::vector<std::string> appLinks;  // touched only on the main thread
  std::atomic<int> handlerCalls{0};
  std::optional<std::thread::id> handlerThread;

  void Listen() {
    // Only this small part runs on the delivering thread. The url is captured by value because the
    // queued work runs after the handler has returned.
    sandboxes->sdks().dynamicLinks->AddDynamicLinkReceivedHandler([this](const std::string& url) {
      handlerThread = std::this_thread::get_id();
      ++handlerCalls;
      dispatcher.Queue([this, url] { appLinks.push_back(url); });
    });
  }
};

TEST_F(LinksTest, AnInjectedLinkArrivesOnAnotherThreadAndReachesTheAppOnlyThroughTheQueue) {
  Make();
  // Three frames with no listener must neither lose the link nor deliver it.
  sandboxes->messaging().InjectDynamicLink("twinspot://open?level=12&id=abc");
  Frames(3);
  EXPECT_EQ(handlerCalls, 0) << "no listener yet: the link waits, as a link that opened the app";
  Listen();
  // The link is handed over on another thread, so its counters are checked after the join.
  sandboxes->scheduler().JoinWorkers();
  EXPECT_EQ(handlerCalls, 1);
  ASSERT_TRUE(handlerThread.has_value());
  EXPECT_NE(*handlerThread, std::this_thread::get_id());
  EXPECT_TRUE(appLinks.empty()) << "nothing of the app is touched off the main thread";
  // One piece of work is queued but not yet run. The link enters appLinks only in the Run below,
  // on this thread.
  EXPECT_EQ(dispatcher.pendingCount(), 1u);
  dispatcher.Run();
  EXPECT_THAT(appLinks, ElementsAre("twinspot://open?level=12&id=abc"));
}

TEST_F(LinksTest, InjectionsAtAFrameArriveThen) {
  Make();
  Listen();
  // The number before the first colon is the frame, so this link is due at frame 5 and its url
  // starts after that colon. The error pointer may be null.
  sdk::Injection link = *sdk::ParseDeepLinkInjection("5:twinspot://open?level=3", nullptr);
  sandboxes->Inject(link);
  Frames(4);
  // Joined before checking for zero as well, so that a link sent too early could not slip by while
  // still on its way.
  sandboxes->scheduler().JoinWorkers();
  EXPECT_EQ(handlerCalls, 0);
  Frames(1);
  sandboxes->scheduler().JoinWorkers();
  EXPECT_EQ(handlerCalls, 1);
  dispatcher.Run();
  EXPECT_THAT(appLinks, ElementsAre("twinspot://open?level=3"));
}

TEST_F(SandboxFixture, MessagesAndTheTokenReachTheirHandlers) {
  Make(R"({"firebase":{"token":{"token":"tok-1","answer":"immediate"},"messages":{"answer":"immediate"}}})");
  auto* messaging = sandboxes->sdks().messaging;
  std::vector<std::string> got;
  messaging->AddTokenReceivedHandler([&](const std::string& t) { got.push_back("token " + t); });
  messaging->AddMessageReceivedHandler([&](const sdk::MessagingMessage& m) {
    std::string text = "message";
    for (const auto& [k, v] : m.data) text += " " + k + "=" + v;
    got.push_back(text);
  });
  // The space after the comma is not part of the key, as the text built above shows a single space
  // before "level".
  sandboxes->Inject(*sdk::ParseMessageInjection("id=msg-7, level=4", nullptr));
  EXPECT_THAT(got, ElementsAre("message id=msg-7 level=4")) << "no token before registration is switched on";
  messaging->SetTokenRegistrationOnInitEnabled(true);
  // Switching registration on a second time must not send the token again.
  messaging->SetTokenRegistrationOnInitEnabled(true);
  EXPECT_THAT(got, ElementsAre("message id=msg-7 level=4", "token tok-1"));
}

TEST(InjectionParseTest, LinksAndMessagesWithAndWithoutAFrame) {
  struct Case {
    const char* text;
    bool link;
    bool ok;
    std::int64_t frame;
    const char* urlOrFirstKey;
  };
  // A leading number and colon give the frame. Other colons do not: neither the one after a scheme
  // nor the one in "user:pw" is taken for it. For messages empty pieces are skipped, but a missing
  // "=", an empty key, a repeated key or no pair at all is refused. The last frame number has 20
  // digits and does not fit 64 bits.
  const Case cases[] = {
      {"twinspot://open?level=12&id=abc", true, true, 0, "twinspot://open?level=12&id=abc"},
      {"120:https://example.org/x?level=2", true, true, 120, "https://example.org/x?level=2"},
      {"https://user:pw@example.org/", true, true, 0, "https://user:pw@example.org/"},
      {"not a link", true, false, 0, ""},
      {"12:", true, false, 0, ""},
      {"://nothing", true, false, 0, ""},
      {"id=abc,level=3", false, true, 0, "id"},
      {"30:id=abc", false, true, 30, "id"},
      {"id=abc,,", false, true, 0, "id"},
      {"idabc", false, false, 0, ""},
      {"=x", false, false, 0, ""},
      {"id=1,id=2", false, false, 0, ""},
      {"", false, false, 0, ""},
      {"99999999999999999999:id=1", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    auto parsed = c.link ? sdk::ParseDeepLinkInjection(c.text, &error) : sdk::ParseMessageInjection(c.text, &error);
    ASSERT_EQ(parsed.has_value(), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      // The error names the command-line option at fault, which differs between links and
      // messages.
      EXPECT_THAT(error, HasSubstr(c.link ? "--deep-link" : "--message")) << c.text;
      // Nothing was parsed here, so the checks below would read an empty optional.
      continue;
    }
    EXPECT_EQ(parsed->frame, c.frame) << c.text;
    if (c.link)
      EXPECT_EQ(parsed->url, c.urlOrFirstKey);
    else
      EXPECT_EQ(parsed->data.begin()->first, c.urlOrFirstKey);
  }
}

}  // namespace

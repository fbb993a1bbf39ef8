// The answer modes (at once, after N frames, from a worker thread, never) as every sandbox
// that answers asynchronously gives them, and the script's own checks.
#include "platform/engine/log.h"
#include "sdk_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using sdktest::SandboxFixture;

// One asynchronous SDK call as a test parameter. The section and key must be the path from which
// that call reads its answer, otherwise the script would have no effect and the call would fall
// back to its default timing.
struct Call {
  const char* name;
  const char* section;  // the script path, as JSON around the answer: {"a":{"b":ANSWER}}
  const char* key;
  // Makes the call; the callback records where it arrived.
  std::function<void(sdk::Sandboxes&, std::function<void()>)> make;
};

// Each entry wraps a callback of its own signature into a plain one without arguments, so the
// tests below need not know which SDK they drive. Each lambda holds done by value because the
// answer may come long after make has returned.
const Call kCalls[] = {
    {"social init", "facebook", "init", [](sdk::Sandboxes& s, std::function<void()> done) { s.social().Init(done); }},
    {"ads initialise", "ads", "initialize",
     [](sdk::Sandboxes& s, std::function<void()> done) {
       // The handler must be in place before InitializeSdk, as an immediate answer is given during
       // that call.
       s.ads().SetSdkInitializedHandler([done](const sdk::AdSdkConfiguration&) { done(); });
       s.ads().InitializeSdk();
     }},
    {"dependency check", "firebase", "dependencies",
     [](sdk::Sandboxes& s, std::function<void()> done) {
       s.firebaseApp().CheckAndFixDependenciesAsync([done](sdk::DependencyStatus) { done(); });
     }},
    {"remote config defaults", "firebase", "setDefaults",
     [](sdk::Sandboxes& s, std::function<void()> done) {
       s.remoteConfig().SetDefaultsAsync({{"config", "{}"}}, done);
     }},
};

class AnswerModeTest : public SandboxFixture, public ::testing::WithParamInterface<Call> {
 protected:
  // Atomic because a worker may raise it. The callback writes thread and frame first and raises
  // this last, so whoever sees the new count also sees the other two.
  std::atomic<int> delivered{0};
  // Empty until the callback has run. Comparing an empty optional with a thread id gives false, so
  // a missing answer cannot pass as one on the right thread.
  std::optional<std::thread::id> thread;
  std::optional<long> frame;  // frames begun when it arrived

  void Start(const std::string& answer) {
    const Call& call = GetParam();
    // For the first entry and a never answer this builds {"facebook":{"init":{"answer":"never"}}}.
    Make(std::string("{\"") + call.section + "\":{\"" + call.key + "\":" + answer + "}}");
    call.make(*sandboxes, [this] {
      thread = std::this_thread::get_id();
      frame = static_cast<long>(sandboxes->scheduler().frame());
      ++delivered;
    });
  }
};

TEST_P(AnswerModeTest, ImmediateAnswersBeforeTheCallReturnsOnTheCallingThread) {
  Start(R"({"answer":"immediate"})");
  // No frame has been run, so the answer can only have come from inside the call. That is also why
  // the frame number is still 0.
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(frame, 0);
}

TEST_P(AnswerModeTest, FramesAnswerOnTheMainThreadAtTheScriptedFrame) {
  Start(R"({"answer":"frames","frames":3})");
  // The call was made before the first frame, so a wait of 3 ends in frame 3: nothing after two
  // frames, the answer during the third.
  Frames(2);
  EXPECT_EQ(delivered, 0);
  Frames(1);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(frame, 3);
  Frames(5);
  EXPECT_EQ(delivered, 1) << "answered once";
}

TEST_P(AnswerModeTest, WorkerAnswersOnAnotherThreadAndHasArrivedByTheNextFrame) {
  Start(R"({"answer":"worker"})");
  Frames(1);  // the pump waits for the worker answers given before it
  EXPECT_EQ(delivered, 1);
  // Asserted because the next line reads the optional, which must not be done while it is empty.
  ASSERT_TRUE(thread.has_value());
  EXPECT_NE(*thread, std::this_thread::get_id());
  const auto lines = sandboxes->recorder().AllLines();
  ASSERT_FALSE(lines.empty());
  // The recorder notes the arrival as well as the call, and the callback is the last line since
  // nothing follows it in this test.
  EXPECT_EQ(lines.back()["kind"], "callback");
  EXPECT_EQ(lines.back()["thread"], "worker");
}

TEST_P(AnswerModeTest, NeverIsNeverAnswered) {
  Start(R"({"answer":"never"})");
  // Many frames and a join of the workers rule out an answer that is merely late on either path.
  // The scheduler still counts the call, so a missing answer can be told from one that was never
  // asked for.
  Frames(200);
  sandboxes->scheduler().JoinWorkers();
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(sandboxes->scheduler().neverAnswered(), 1u);
}

// GoogleTest does not accept spaces in parameter names, so "social init" becomes "social_init".
// The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Sdks, AnswerModeTest, ::testing::ValuesIn(kCalls), [](const auto& testInfo) {
  std::string name = testInfo.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// Worker answers run in the order they were given, and one given by a worker answer joins
// the queue where it stands at that moment. Each case fixes that moment (no timing): the first
// answer gives its own answer after the main thread has given the other two, or before.
TEST(SchedulerTest, WorkerAnswersRunInOrderAndMayGiveFurtherWorkerAnswers) {
  // Both orders run the same three answers plus one chained answer, numbered 10. Only the side
  // that waits differs.
  for (const bool chainedFirst : {false, true}) {
    SCOPED_TRACE(chainedFirst ? "chained before the others are given" : "chained after the others are given");
    sdk::Scheduler scheduler;
    std::vector<int> order;
    std::mutex mutex;
    auto push = [&](int v) {
      std::lock_guard lock(mutex);
      order.push_back(v);
    };
    // Two gates between the threads: othersGiven tells answer 0 that the main thread has given all
    // three, and chainedGiven tells the main thread that answer 0 has queued its own.
    std::promise<void> othersGiven, chainedGiven;
    // Shared, because each of the three closures keeps a copy and a plain future cannot be copied.
    std::shared_future<void> others = othersGiven.get_future().share();
    std::future<void> chained = chainedGiven.get_future();
    for (int i = 0; i < 3; ++i) {
      scheduler.Deliver(sdk::Answer::Worker(), "test", [&, i, others] {
        // Holds the worker in answer 0 until 1 and 2 are in the queue, so 10 goes behind them and
        // the order is 0, 1, 2, 10.
        if (i == 0 && !chainedFirst) others.wait();
        push(i);
        // An answer given on the worker thread joins the queue instead of waiting for itself.
        if (i == 0) scheduler.Deliver(sdk::Answer::Worker(), "chained", [&] { push(10); });
        if (i == 0) chainedGiven.set_value();
      });
      // The other case: the main thread stops after giving answer 0 until 10 is queued. Answers 1
      // and 2 then join behind it, which gives 0, 10, 1, 2.
      if (i == 0 && chainedFirst) chained.wait();
    }
    // Must come before JoinWorkers. Otherwise answer 0 would wait for this signal while the main
    // thread waited for answer 0.
    othersGiven.set_value();
    // The closures refer to locals of this pass of the loop, so they must all have run before it
    // ends. After the join order can be read without the mutex.
    scheduler.JoinWorkers();
    EXPECT_EQ(order, chainedFirst ? (std::vector<int>{0, 10, 1, 2}) : (std::vector<int>{0, 1, 2, 10}));
  }
}

TEST(SchedulerTest, AThrowingAnswerIsLoggedAndTheOthersStillRun) {
  sdk::Scheduler scheduler;
  int ran = 0;
  // Both answers are due in the same frame, with the throwing one given first, so the second runs
  // only if the exception is caught for each answer and does not end the frame.
  scheduler.Deliver(sdk::Answer::AfterFrames(1), "throws", [] { throw std::runtime_error("boom"); });
  scheduler.Deliver(sdk::Answer::AfterFrames(1), "runs", [&] { ++ran; });
  // An exception leaving a thread's function would end the whole process, so the worker has to
  // catch it too.
  scheduler.Deliver(sdk::Answer::Worker(), "throws on the worker", [] { throw std::runtime_error("boom"); });
  scheduler.BeginFrame();
  EXPECT_EQ(ran, 1);
}

TEST(SchedulerTest, AResultWhoseWorkThrowsStillCompletesItsCallbackWithAFailure) {
  std::vector<std::string> errors;
  // The listener gets a view of the message, so the text is copied into errors. It also refers to
  // that local, which is why it is removed at the end of the test.
  const auto id = engine::Log::addListener([&](engine::LogLevel level, std::string_view m) {
    if (level == engine::LogLevel::Error) errors.emplace_back(m);
  });
  // The errors are expected here, so they are kept off the console. The listener still receives
  // them.
  engine::Log::setStderr(false);
  for (const sdk::Answer& answer : {sdk::Answer::Immediate(), sdk::Answer::AfterFrames(2), sdk::Answer::Worker()}) {
    SCOPED_TRACE(std::string(sdk::AnswerModeName(answer.mode)));
    errors.clear();
    sdk::Scheduler scheduler;
    std::vector<std::string> completed;
    std::mutex mutex;
    const auto complete = [&](const std::string& result) {
      std::lock_guard lock(mutex);
      completed.push_back(result);
    };
    // DeliverResult takes the work, a function that turns a failure's reason into a result, and
    // the callback. This first call shows that work which succeeds passes its result on unchanged.
    scheduler.DeliverResult<std::string>(
        answer, "fetch", [] { return std::string("fetched"); },
        [](const std::string& reason) { return "failed: " + reason; }, complete);
    scheduler.DeliverResult<std::string>(
        answer, "fetch", []() -> std::string { throw std::out_of_range("number overflow parsing '1e400'"); },
        [](const std::string& reason) { return "failed: " + reason; }, complete);
    // Three frames cover the wait of 2, and the join covers the worker mode, so one ending serves
    // all three modes.
    for (int frame = 0; frame < 3; ++frame) scheduler.BeginFrame();
    scheduler.JoinWorkers();
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0], "fetched");
    // The reason is made of the exception's type and its text, and reaches the callback through
    // the failure function. The caller thus gets one completion in either case.
    EXPECT_EQ(completed[1], "failed: std::out_of_range: number overflow parsing '1e400'");
    // One error for two deliveries: only the work that threw is logged.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("SDK sandbox answer fetch failed"), std::string::npos) << errors[0];
  }
  engine::Log::setStderr(true);
  engine::Log::removeListener(id);
}

TEST(ScriptTest, NumbersBeyondWhatAFieldHoldsGiveTheFallback) {
  const sdk::Answer answer = sdk::Answer::Immediate(
      {{"code", -1e300}, {"frames", 3.7}, {"revenue", 1e300}, {"big", 4294967296LL}, {"text", "7"}});
  // A number outside the range of the asked type gives the fallback. The same entry can therefore
  // answer differently by type: 1e300 is too large for a float but fits a double, and 4294967296
  // is 2 to the power of 32, too large for an int of 32 bits but not for a long long.
  EXPECT_EQ(answer.Get<int>("code", -5001), -5001);
  // A fraction within range is cut off towards zero, not refused.
  EXPECT_EQ(answer.Get<int>("frames", 1), 3);
  EXPECT_EQ(answer.Get<float>("revenue", 0.5f), 0.5f);
  EXPECT_EQ(answer.Get<double>("revenue", 0.5), 1e300);
  EXPECT_EQ(answer.Get<int>("big", 1), 1);
  EXPECT_EQ(answer.Get<long long>("big", 1), 4294967296LL);
  // Text is not converted, even when it spells a number.
  EXPECT_EQ(answer.Get<int>("text", 1), 1);
  std::string error;
  // Parse is stricter than Get: a bad number in a field it checks refuses the script, and the read
  // below then gives its own fallback of 30.
  const sdk::Script script = sdk::Script::Parse(R"({"adjust": {"adidAfterFrames": 1e300}})", &error);
  EXPECT_NE(error.find("\"adidAfterFrames\" must be a whole number"), std::string::npos) << error;
  EXPECT_EQ(script.Value<int>({"adjust", "adidAfterFrames"}, 30), 30);
}

// A field of another type than the sandbox reads keeps its default, and the log says which
// field and what it held, once however often the field is read.
TEST(ScriptTest, WronglyTypedFieldsKeepTheirDefaultAndAreLoggedOnce) {
  std::vector<std::string> warnings;
  const auto id = engine::Log::addListener([&](engine::LogLevel level, std::string_view m) {
    if (level == engine::LogLevel::Warning) warnings.emplace_back(m);
  });
  engine::Log::setStderr(false);
  std::string error;
  const sdk::Script script = sdk::Script::Parse(
      R"({"ads":{"countryCode":7,"interstitial":{"revenue":"lots","reward":"yes","load":{"result":3,"code":-1}}}})",
      &error);
  ASSERT_EQ(error, "") << "a wrongly typed value is not a fault of the script's shape";
  struct Case {
    std::function<bool()> keepsDefault;
    const char* logged;
  };
  // Taken once and shared by the cases, so the second read of "result" is made on the same answer
  // as the first.
  const sdk::Answer load = script.Answers({"ads", "interstitial", "load"}, sdk::Answer::Immediate()).Next();
  // The log names a script field by its full path, but a field read from an answer only by its own
  // name.
  const Case cases[] = {
      {[&] {
         return script.Value<std::string>({"ads", "countryCode"}, "US") == "US";
       },
       "\"ads.countryCode\" is 7, not a text"},
      {[&] {
         return script.Value<double>({"ads", "interstitial", "revenue"}, 0.01) == 0.01;
       },
       "\"ads.interstitial.revenue\" is \"lots\", not a number"},
      {[&] {
         return script.Value<bool>({"ads", "interstitial", "reward"}, true);
       },
       "\"ads.interstitial.reward\" is \"yes\", not true or false"},
      {[&] { return load.Get<std::string>("result", "loaded") == "loaded"; },
       "an answer's \"result\" is 3, not a text"},
  };
  for (const Case& c : cases) {
    warnings.clear();
    EXPECT_TRUE(c.keepsDefault()) << c.logged;
    ASSERT_EQ(warnings.size(), 1u) << c.logged;
    EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("its default is used"), std::string::npos) << warnings[0];
    // The second read must still give the default while the warning count stays at one.
    EXPECT_TRUE(c.keepsDefault());
    EXPECT_EQ(warnings.size(), 1u) << "read again, not logged again: " << c.logged;
  }
  warnings.clear();
  EXPECT_EQ(load.Get<int>("code", 0), -1) << "a field of the right type is read";
  EXPECT_TRUE(warnings.empty());
  engine::Log::setStderr(true);
  engine::Log::removeListener(id);
}

TEST(ScriptTest, ListsAreTakenInOrderAndTheLastRepeats) {
  std::string error;
  const sdk::Script script = sdk::Script::Parse(
      R"({"ads":{"interstitial":{"load":[{"result":"failed","code":-1},{"result":"loaded","answer":"immediate"}]}}})",
      &error);
  ASSERT_EQ(error, "");
  sdk::AnswerList list = script.Answers({"ads", "interstitial", "load"}, sdk::Answer::AfterFrames(7));
  // This entry has no "answer", so mode and frames come from the default passed to Answers, while
  // its own fields such as "result" and "code" are kept.
  const sdk::Answer first = list.Next();
  EXPECT_EQ(first.Get<std::string>("result", ""), "failed");
  EXPECT_EQ(first.mode, sdk::AnswerMode::AfterFrames) << "no \"answer\": the default's mode";
  EXPECT_EQ(first.frames, 7);
  // Only one entry is left for three calls, so the second and third show the repeat.
  for (int i = 0; i < 3; ++i) {
    const sdk::Answer next = list.Next();
    EXPECT_EQ(next.Get<std::string>("result", ""), "loaded");
    EXPECT_EQ(next.mode, sdk::AnswerMode::Immediate);
  }
  // Nothing is scripted at this path, so the list hands out the default itself.
  sdk::AnswerList missing = script.Answers({"ads", "rewarded", "load"}, sdk::Answer::Worker());
  EXPECT_EQ(missing.Next().mode, sdk::AnswerMode::Worker);
}

TEST(ScriptTest, FaultyScriptsSayWhatIsWrongAndLeaveEveryDefault) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Kept in a variable of its own because the table below holds only a pointer to its characters.
  // Apart from its depth the text is well-formed JSON.
  const std::string deep = "{\"ads\": " + std::string(20'000, '[') + std::string(20'000, ']') + "}";
  // The expected texts give the place of the fault as a path, with an index counted from 0 inside
  // a list: in the last entry the empty first answer is accepted and show[1] is blamed.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {deep.c_str(), "nests deeper than 64 levels"},
      {"[1,2]", "must be a JSON object"},
      {R"({"ads":{"initialize":{"answer":"soon"}}})", "ads.initialize: unknown answer \"soon\""},
      {R"({"ads":{"interstitial":{"load":[{"frames":-2}]}}})", "ads.interstitial.load[0]: \"frames\" must be"},
      {R"({"facebook":{"init":{"answer":3}}})", "facebook.init: \"answer\" must be a text"},
      {R"({"ads": 1e400})", "not valid JSON"},
      {R"({"ads":{"interstitial":{"load":{"result":"failed","code":-1e300}}}})",
       "ads.interstitial.load: \"code\" must be a whole number"},
      {R"({"ads":{"rewarded":{"show":[{},{"closeAfterFrames":4294967296}]}}})",
       "ads.rewarded.show[1]: \"closeAfterFrames\" must be a whole number"},
  };
  for (const Case& c : cases) {
    std::string error;
    const sdk::Script script = sdk::Script::Parse(c.text, &error);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave: " << error;
    // A fault anywhere empties the whole script, so no field of a half-valid script takes effect.
    EXPECT_TRUE(script.json().empty()) << c.text;
  }
}

}  // namespace

#pragma once
// Delivers the sandboxes' answers in the mode their script gives: at once on the calling
// thread, on the main thread a number of frames later, on a worker thread, or never.
//
// Worker answers run one at a time, in the order they were given, on one worker thread that
// lives while it has work (they are short: they hand a result to the app's callback, which
// queues it for the main thread). An answer given on the worker thread joins its queue. BeginFrame, called once per
// frame on the main thread before the app's systems run, first waits for the worker answers given so far and then runs
// the frame answers that are due, in the order they were given. So a worker answer given in one frame has reached the
// app's queue by the start of the next, the same way every run.
//
// An answer that throws is logged; it never reaches the thread that runs it. An answer that
// ends in a caller's callback is given with DeliverResult: its work may throw, and the callback
// is then completed with a failed result, so a caller never waits for ever.
#include "platform/engine/log.h"
#include "platform/sdk/script.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sdk {

class Scheduler {
 public:
  using Action = std::function<void()>;

  explicit Scheduler(std::thread::id mainThread = std::this_thread::get_id());
  ~Scheduler();  // waits for the running worker answer
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Delivers `action` as `answer` says; `what` names it in the log when it throws.
  void Deliver(const Answer& answer, std::string what, Action action);
  // Delivers `complete(work())` as `answer` says. When `work` throws, the failure is logged
  // and `complete` gets `failed(reason)` instead: the callback is completed either way.
  template <class Result>
  void DeliverResult(const Answer& answer, std::string what, std::function<Result()> work,
                     std::function<Result(const std::string& reason)> failed,
                     std::function<void(const Result&)> complete) {
    Deliver(answer, what, [what, work = std::move(work), failed = std::move(failed), complete = std::move(complete)] {
      std::optional<Result> result;
      try {
        result.emplace(work());
      } catch (...) {
        const std::string reason = engine::describeException(std::current_exception());
        engine::logError("SDK sandbox answer {} failed: {}; answered as failed", what, reason);
        result.emplace(failed(reason));
      }
      complete(*result);
    });
  }
  // Runs `action` on the main thread: at once when called there, else at the next frame.
  void OnMainThread(std::string what, Action action);

  void BeginFrame();
  // Waits for every worker answer given so far (tests call it where they must see one).
  void JoinWorkers();

  // Frames begun so far (the first BeginFrame makes it 1).
  std::int64_t frame() const;
  std::size_t pendingFrameAnswers() const;
  std::size_t neverAnswered() const;
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

 private:
  struct Due {
    std::int64_t frame;
    std::string what;
    Action action;
  };
  static void RunSafely(const std::string& what, const Action& action);

  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::int64_t frame_ = 0;
  std::vector<Due> due_;
  std::size_t never_ = 0;
  void WorkerLoop();

  std::mutex workerMutex_;
  std::vector<Due> work_;  // worker answers not yet run, oldest first
  bool workerRunning_ = false;
  std::thread worker_;
  std::atomic<bool> workerJoinable_{false};  // worker_.joinable(), read without the lock
};

}  // namespace sdk

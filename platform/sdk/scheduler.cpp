/*
 * Queues answers and runs them on the calling, main or worker thread. mutex_ guards the frame
 * number, the frame answers and the count of unanswered calls, while workerMutex_ guards the
 * worker's queue and thread. Actions run with neither lock held, so an action may itself call
 * Deliver.
 */
#include "platform/sdk/scheduler.h"

#include "platform/engine/log.h"

namespace sdk {

Scheduler::Scheduler(std::thread::id mainThread) : mainThread_(mainThread) {}

Scheduler::~Scheduler() { JoinWorkers(); }

void Scheduler::RunSafely(const std::string& what, const Action& action) {
  try {
    action();
  } catch (...) {
    engine::logError("SDK sandbox answer {} failed: {}", what, engine::describeException(std::current_exception()));
  }
}

void Scheduler::Deliver(const Answer& answer, std::string what, Action action) {
  switch (answer.mode) {
    case AnswerMode::Immediate:
      RunSafely(what, action);
      return;
    case AnswerMode::AfterFrames: {
      std::lock_guard lock(mutex_);
      // In frame 10, a count of 0 or 1 gives frame 11 and a count of 3 gives frame 13; the current
      // frame is never used.
      due_.push_back(Due{frame_ + std::max(1, answer.frames), std::move(what), std::move(action)});
      return;
    }
    case AnswerMode::Worker: {
      std::lock_guard lock(workerMutex_);
      work_.push_back(Due{0, std::move(what), std::move(action)});
      if (!workerRunning_) {
        if (worker_.joinable()) worker_.join();  // it has left its loop already
        workerRunning_ = true;
        worker_ = std::thread(&Scheduler::WorkerLoop, this);
        workerJoinable_.store(true, std::memory_order_release);
      }
      return;
    }
    case AnswerMode::Never: {
      std::lock_guard lock(mutex_);
      ++never_;
      return;
    }
  }
}

void Scheduler::OnMainThread(std::string what, Action action) {
  if (IsMainThread()) {
    RunSafely(what, action);
    return;
  }
  std::lock_guard lock(mutex_);
  due_.push_back(Due{frame_ + 1, std::move(what), std::move(action)});
}

void Scheduler::WorkerLoop() {
  for (;;) {
    Due next;
    {
      std::lock_guard lock(workerMutex_);
      if (work_.empty()) {
        // Cleared under the lock that found the queue empty: a Deliver call either adds work this
        // loop will still see, or finds false and starts a new thread.
        workerRunning_ = false;
        return;
      }
      next = std::move(work_.front());
      work_.erase(work_.begin());
    }
    RunSafely(next.what, next.action);
  }
}

void Scheduler::JoinWorkers() {
  // A worker started by this thread, or before something this thread waited for, shows here.
  if (!workerJoinable_.load(std::memory_order_acquire)) return;
  std::thread running;
  {
    std::lock_guard lock(workerMutex_);
    if (!worker_.joinable() || worker_.get_id() == std::this_thread::get_id()) return;
    // Taken out so that join() runs without the lock, which the worker needs to fetch its next
    // answer and to finish.
    running = std::move(worker_);
    workerJoinable_.store(false, std::memory_order_release);
  }
  running.join();
}

void Scheduler::BeginFrame() {
  // Must come before the frame number rises: an action a worker queues in frame 10 is due in 11,
  // and so runs in this very call.
  JoinWorkers();
  std::vector<Due> ready;
  {
    std::lock_guard lock(mutex_);
    ++frame_;
    if (!due_.empty()) {
      std::vector<Due> later;
      for (Due& due : due_) (due.frame <= frame_ ? ready : later).push_back(std::move(due));
      due_ = std::move(later);
    }
  }
  // Answers given while these run (a reload after a failure) wait for their own frame.
  for (const Due& due : ready) RunSafely(due.what, due.action);
}

std::int64_t Scheduler::frame() const {
  std::lock_guard lock(mutex_);
  return frame_;
}

std::size_t Scheduler::pendingFrameAnswers() const {
  std::lock_guard lock(mutex_);
  return due_.size();
}

std::size_t Scheduler::neverAnswered() const {
  std::lock_guard lock(mutex_);
  return never_;
}

}  // namespace sdk

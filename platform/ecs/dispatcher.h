#pragma once
// Runs work from any thread on the main thread. Queue on the main thread runs the action at
// once; from another thread it appends it under the lock. Run, on the main thread, takes the
// pending actions under the lock (leaving the list empty), lets go of the lock and runs them
// in the order queued. Run off the main thread does nothing.
//
// An action that throws does not cost the others: Run still runs the rest of its batch, then
// rethrows the first exception.

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ecs {

class MainThreadDispatcher {
 public:
  using Action = std::function<void()>;

  // The main thread is the thread that makes the dispatcher, or the one given.
  MainThreadDispatcher();
  explicit MainThreadDispatcher(std::thread::id mainThread);

  void Queue(Action action);
  void Run();

  bool IsMainThread() const noexcept { return std::this_thread::get_id() == mainThread_; }
  std::thread::id mainThread() const noexcept { return mainThread_; }
  std::size_t pendingCount() const;

 private:
  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::vector<Action> pending_;
  std::vector<Action> running_;  // reused between runs
};

}  // namespace ecs

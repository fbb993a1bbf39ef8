/*
 * Passes actions to the main thread through two vectors: pending_, shared under the mutex, and
 * running_, spare storage touched by Run alone.
 */
#include "platform/ecs/dispatcher.h"

#include <exception>

namespace ecs {

MainThreadDispatcher::MainThreadDispatcher() : mainThread_(std::this_thread::get_id()) {}

MainThreadDispatcher::MainThreadDispatcher(std::thread::id mainThread) : mainThread_(mainThread) {}

void MainThreadDispatcher::Queue(Action action) {
  if (!action) return;
  if (IsMainThread()) {
    // This runs ahead of actions still pending, and its exception goes straight to the caller.
    action();
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(std::move(action));
}

void MainThreadDispatcher::Run() {
  if (!IsMainThread()) return;
  std::vector<Action> batch;
  batch.swap(running_);  // reuse the capacity of the last run; empty while a run is active
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Work queued by other threads after this swap waits for the next Run.
    batch.swap(pending_);
  }
  std::exception_ptr first;
  for (Action& action : batch) {
    try {
      action();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  batch.clear();
  // A Run nested in an action may have stored its buffer already; the larger one stays.
  if (running_.capacity() < batch.capacity()) running_.swap(batch);
  if (first) std::rethrow_exception(first);
}

std::size_t MainThreadDispatcher::pendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

}  // namespace ecs

/*
 * Stores the initialisation handlers behind a mutex and raises them from a snapshot.
 */
#include "frame/facades/ad_provider.h"

#include <algorithm>

void AdProviderBase::AddOnInitialized(Action handler) {
  std::lock_guard lock(mutex_);
  onInitialized_.push_back(std::move(handler));
}

void AdProviderBase::RemoveOnInitialized(const Action& handler) {
  std::lock_guard lock(mutex_);
  std::erase(onInitialized_, handler);
}

void AdProviderBase::RaiseOnInitialized() {
  std::vector<Action> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = onInitialized_;
  }
  // With the lock released, a handler may add or remove handlers without deadlock; the change
  // counts from the next raise.
  for (const Action& handler : handlers) handler();
}

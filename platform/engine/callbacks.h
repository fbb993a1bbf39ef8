#pragma once
// A list of callbacks with removable ids. Invoking runs the callbacks in the order they were
// added; a callback may add or remove callbacks (added ones run from the next invoke on,
// removed ones are not called again); one that throws is logged and the others still run.
// Invoking allocates nothing.
#include "platform/engine/log.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using CallbackId = std::uint64_t;

// Ids are unique across all lists, so one remove call can try several lists.
inline CallbackId nextCallbackId() {
  static std::atomic<CallbackId> next{1};
  return next++;
}

template <class... Args>
class CallbackList {
 public:
  using Fn = std::function<void(Args...)>;

  CallbackId add(Fn fn) {
    const CallbackId id = nextCallbackId();
    entries_.push_back(std::make_unique<Entry>(Entry{id, std::move(fn)}));
    ++live_;
    return id;
  }

  bool remove(CallbackId id) {
    if (id == 0) return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->id != id) continue;
      kill(i);
      return true;
    }
    return false;
  }

  bool contains(CallbackId id) const {
    if (id == 0) return false;
    for (const auto& e : entries_)
      if (e->id == id) return true;
    return false;
  }

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  void clear() {
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (entries_[i]->id != 0) kill(i);
  }

  // `what` names the list in the log line of a callback that throws. Runs the callbacks
  // present when the call began; one removed by an earlier callback of the round is skipped.
  // Nothing is copied: a removed entry stays in place (and its function alive, since it may
  // be the one running) until the outermost invoke ends.
  void invoke(std::string_view what, Args... args) const {
    const std::size_t n = entries_.size();
    ++running_;
    struct End {
      const CallbackList& self;
      ~End() {
        if (--self.running_ == 0 && self.dead_) self.compact();
      }
    } end{*this};
    for (std::size_t i = 0; i < n; ++i) {
      Entry* e = entries_[i].get();
      if (e->id == 0) continue;
      try {
        e->fn(args...);
      } catch (...) {
        logError("Exception in {} callback: {}", what, describeException(std::current_exception()));
      }
    }
  }

 private:
  struct Entry {
    CallbackId id;  // 0 once removed
    Fn fn;
  };

  void kill(std::size_t i) {
    --live_;
    if (running_ > 0) {
      entries_[i]->id = 0;
      dead_ = true;
    } else {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  void compact() const {
    dead_ = false;
    // Functions of removed entries are destroyed after the list is settled, since their
    // destructors may reach back into it.
    std::vector<std::unique_ptr<Entry>> gone;
    for (auto& e : entries_)
      if (e->id == 0) gone.push_back(std::move(e));
    std::erase_if(entries_, [](const auto& e) { return !e; });
  }

  // Each entry has its own allocation, so a callback that adds callbacks never moves the
  // function that is running.
  mutable std::vector<std::unique_ptr<Entry>> entries_;
  std::size_t live_ = 0;
  mutable int running_ = 0;
  mutable bool dead_ = false;
};

}  // namespace engine

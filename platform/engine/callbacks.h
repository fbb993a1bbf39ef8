#pragma once
// A list of callbacks with removable ids. Invoking runs a copy of the list in the order the
// callbacks were added, so a callback may add or remove callbacks; one that throws is logged
// and the others still run.
#include "platform/engine/log.h"

#include <atomic>
#include <cstdint>
#include <functional>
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
    entries_.emplace_back(id, std::move(fn));
    return id;
  }

  bool remove(CallbackId id) {
    return std::erase_if(entries_, [id](const auto& e) { return e.first == id; }) > 0;
  }

  bool contains(CallbackId id) const {
    for (const auto& e : entries_)
      if (e.first == id) return true;
    return false;
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  // `what` names the list in the log line of a callback that throws.
  void invoke(std::string_view what, Args... args) const {
    const auto snapshot = entries_;
    for (const auto& [id, fn] : snapshot) {
      if (!contains(id)) continue;  // removed by an earlier callback of this round
      try {
        fn(args...);
      } catch (...) {
        logError("Exception in {} callback: {}", what, describeException(std::current_exception()));
      }
    }
  }

 private:
  std::vector<std::pair<CallbackId, Fn>> entries_;
};

}  // namespace engine

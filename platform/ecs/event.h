#pragma once
// A multicast announcement. Handlers may add or remove handlers, and announce again, while an
// announcement runs: a handler added during a run is first called by the next run; a handler
// removed during a run is not called again, even later in that run.
//
// Threads: single-threaded (the main thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ecs {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  SubscriptionId Add(Handler handler) {
    const SubscriptionId id = ++nextId_;
    entries_.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), true}));
    ++live_;
    return id;
  }

  // Returns false when no live handler has this id.
  bool Remove(SubscriptionId id) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = *entries_[i];
      if (e.id == id && e.alive) {
        e.alive = false;
        --live_;
        if (depth_ == 0) {
          entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          dirty_ = true;
        }
        return true;
      }
    }
    return false;
  }

  void Clear() {
    if (depth_ == 0) {
      entries_.clear();
    } else {
      for (auto& e : entries_) e->alive = false;
      dirty_ = true;
    }
    live_ = 0;
  }

  bool empty() const noexcept { return live_ == 0; }
  std::size_t size() const noexcept { return live_; }

  void operator()(Args... args) {
    if (live_ == 0) return;
    RunGuard guard(*this);
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Entry* e = entries_[i].get();  // re-read: Add may have moved the vector
      if (e->alive) e->handler(args...);
    }
  }

 private:
  struct Entry {
    SubscriptionId id;
    Handler handler;
    bool alive;
  };
  struct RunGuard {
    explicit RunGuard(Event& ev) : ev(ev) { ++ev.depth_; }
    ~RunGuard() {
      if (--ev.depth_ == 0 && ev.dirty_) {
        std::erase_if(ev.entries_, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
        ev.dirty_ = false;
      }
    }
    Event& ev;
  };

  std::vector<std::unique_ptr<Entry>> entries_;
  SubscriptionId nextId_ = 0;
  std::size_t live_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace ecs

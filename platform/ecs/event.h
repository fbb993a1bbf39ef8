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
    if (!list_) list_ = std::make_unique<List>();
    const SubscriptionId id = ++list_->nextId;
    list_->entries.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), true}));
    ++list_->live;
    return id;
  }

  // Returns false when no live handler has this id.
  bool Remove(SubscriptionId id) {
    if (!list_) return false;
    auto& entries = list_->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Entry& e = *entries[i];
      if (e.id == id && e.alive) {
        e.alive = false;
        --list_->live;
        if (list_->depth == 0) {
          entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          list_->dirty = true;
        }
        return true;
      }
    }
    return false;
  }

  void Clear() {
    if (!list_) return;
    if (list_->depth == 0) {
      list_->entries.clear();
    } else {
      for (auto& e : list_->entries) e->alive = false;
      list_->dirty = true;
    }
    list_->live = 0;
  }

  bool empty() const noexcept { return !list_ || list_->live == 0; }
  std::size_t size() const noexcept { return list_ ? list_->live : 0; }

  void operator()(Args... args) {
    if (list_ && list_->live != 0) Run(args...);
  }

 private:
  void Run(Args... args) {
    List& list = *list_;
    RunGuard guard(list);
    const std::size_t n = list.entries.size();
    for (std::size_t i = 0; i < n; ++i) {
      Entry* e = list.entries[i].get();  // re-read: Add may have moved the vector
      if (e->alive) e->handler(args...);
    }
  }

  struct Entry {
    SubscriptionId id;
    Handler handler;
    bool alive;
  };
  // Made at the first Add, so an event nobody listens to costs one pointer.
  struct List {
    std::vector<std::unique_ptr<Entry>> entries;
    SubscriptionId nextId = 0;
    std::size_t live = 0;
    int depth = 0;
    bool dirty = false;
  };
  struct RunGuard {
    explicit RunGuard(List& l) : list(l) { ++list.depth; }
    ~RunGuard() {
      if (--list.depth == 0 && list.dirty) {
        std::erase_if(list.entries, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
        list.dirty = false;
      }
    }
    List& list;
  };

  std::unique_ptr<List> list_;
};

}  // namespace ecs

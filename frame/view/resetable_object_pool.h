#pragma once
// ResetableObjectPool: an object pool that tells its reset action whether an object is
// being taken (true, after Get) or given back (false, after Push). A returned object is in
// the pool when its reset runs, so the pool's count already holds it.
#include <functional>
#include <utility>
#include <vector>

template <class T>
class ResetableObjectPool {
 public:
  using Factory = std::function<T()>;
  using Reset = std::function<void(T&, bool taken)>;

  ResetableObjectPool(Factory factory, Reset reset) : factory_(std::move(factory)), reset_(std::move(reset)) {}

  // The most recently pushed object, or a new one from the factory.
  T Get() {
    T obj = Take();
    if (reset_) reset_(obj, true);
    return obj;
  }
  void Push(T obj) {
    stack_.push_back(std::move(obj));
    if (reset_) reset_(stack_.back(), false);
  }

  // Objects waiting in the pool.
  int count() const noexcept { return static_cast<int>(stack_.size()); }

  // Takes every waiting object out, most recently pushed first.
  std::vector<T> Drain() {
    std::vector<T> out;
    out.reserve(stack_.size());
    while (!stack_.empty()) out.push_back(Take());
    return out;
  }

 private:
  T Take() {
    if (stack_.empty()) return factory_();
    T obj = std::move(stack_.back());
    stack_.pop_back();
    return obj;
  }

  Factory factory_;
  Reset reset_;
  std::vector<T> stack_;
};

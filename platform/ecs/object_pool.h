#pragma once
// A stack of reusable objects. Get takes the most recently pushed object, or makes one with
// the factory when the stack is empty; Push runs the reset action (when there is one) on the
// object and puts it on the stack.
//
// Threads: main thread only.

#include <functional>
#include <utility>
#include <vector>

namespace ecs {

template <class T>
class ObjectPool {
 public:
  using Factory = std::function<T()>;
  using ResetAction = std::function<void(T&)>;

  explicit ObjectPool(Factory factory, ResetAction reset = {})
      : factory_(std::move(factory)), reset_(std::move(reset)) {}

  T Get() {
    if (stack_.empty()) return factory_();
    T obj = std::move(stack_.back());
    stack_.pop_back();
    return obj;
  }

  void Push(T obj) {
    if (reset_) reset_(obj);
    stack_.push_back(std::move(obj));
  }

  // Objects waiting in the pool.
  int count() const noexcept { return static_cast<int>(stack_.size()); }

  // Takes every waiting object out, most recently pushed first.
  std::vector<T> Drain() {
    std::vector<T> out;
    out.reserve(stack_.size());
    while (!stack_.empty()) {
      out.push_back(std::move(stack_.back()));
      stack_.pop_back();
    }
    return out;
  }

 private:
  Factory factory_;
  ResetAction reset_;
  std::vector<T> stack_;
};

}  // namespace ecs

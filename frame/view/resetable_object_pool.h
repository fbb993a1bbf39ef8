#pragma once
// ResetableObjectPool: an object pool that tells its reset action whether an object is
// being taken (true, after Get) or given back (false, after Push).
#include <functional>
#include <utility>

#include "platform/ecs/object_pool.h"

template <class T>
class ResetableObjectPool : public ecs::ObjectPool<T> {
 public:
  using Reset = std::function<void(T&, bool taken)>;

  ResetableObjectPool(typename ecs::ObjectPool<T>::Factory factory, Reset reset)
      : ecs::ObjectPool<T>(std::move(factory)), reset_(std::move(reset)) {}

  T Get() {
    T obj = ecs::ObjectPool<T>::Get();
    if (reset_) reset_(obj, true);
    return obj;
  }
  void Push(T obj) {
    if (reset_) reset_(obj, false);
    ecs::ObjectPool<T>::Push(std::move(obj));
  }

 private:
  Reset reset_;
};

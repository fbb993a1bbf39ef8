#pragma once
// Base of scene objects and behaviours, and handles: weak references that read as null once
// the object is gone, so code holding one can tell a destroyed object from a live one.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

class Scene;

// Thrown when code dereferences a handle whose object has been destroyed.
class MissingObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // Destruction has been requested and is carried out at the end of the frame. Until then
  // the object still works and handles still reach it.
  bool isPendingDestroy() const { return pendingDestroy_; }
  std::uint64_t instanceId() const { return id_; }

  // Expires when the object is deleted; handles watch it.
  std::weak_ptr<const void> lifeToken() const { return token_; }

 protected:
  Object();

 private:
  friend class Scene;
  std::shared_ptr<const void> token_;
  std::uint64_t id_;
  bool pendingDestroy_ = false;
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  // T may be an interface that a behaviour implements; the object is then found by a cast.
  Handle(T* object) {
    if (!object) return;
    const Object* base = nullptr;
    if constexpr (std::is_base_of_v<Object, T>) {
      base = object;
    } else {
      base = dynamic_cast<const Object*>(object);
    }
    if (!base) return;
    token_ = base->lifeToken();
    ptr_ = object;
  }
  template <class U>
  requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : token_(other.token_), ptr_(other.ptr_) {}

  // The object, or null once it has been destroyed (or when the handle is empty).
  T* get() const { return token_.expired() ? nullptr : ptr_; }
  bool alive() const { return get() != nullptr; }
  explicit operator bool() const { return alive(); }
  // Held an object once that is gone now.
  bool destroyed() const { return ptr_ != nullptr && token_.expired(); }

  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = get();
    if (!p) throw MissingObjectError(ptr_ ? "the object has been destroyed" : "empty handle");
    return *p;
  }

  void reset() {
    token_.reset();
    ptr_ = nullptr;
  }

  // Two handles are equal when they reach the same live object, or are both dead or empty.
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  template <class>
  friend class Handle;
  std::weak_ptr<const void> token_;
  T* ptr_ = nullptr;
};

}  // namespace engine

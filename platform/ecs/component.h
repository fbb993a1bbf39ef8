#pragma once
// Components: plain data classes that derive from IComponent. A context's component types
// table tells the framework each class's name and how to make a new, empty object of it.

#include "platform/ecs/block_allocator.h"

#include <cstddef>
#include <string>
#include <typeinfo>

namespace ecs {

// Component objects come from blocks (see block_allocator.h): those of a class derived
// through Component<C> from a pool of their own type, so the objects of one component type
// lie side by side in memory; any other from the pool of its size. Make and free them on the
// main thread, like every other entity operation.
class IComponent {
 public:
  virtual ~IComponent() = default;

  static void* operator new(std::size_t size) { return detail::BlockAllocate(size); }
  static void operator delete(void* block, std::size_t size) noexcept { detail::BlockFree(block, size); }
};

// The block pool of component type C on this thread.
template <class C>
detail::BlockPool& TypeBlocks() noexcept {
  thread_local detail::BlockPool pool;
  return pool;
}

// Base of a component class C (struct C final : ecs::Component<C>): its objects come from
// TypeBlocks<C>().
template <class C>
class Component : public IComponent {
 public:
  static void* operator new(std::size_t size) { return detail::BlockAllocate(TypeBlocks<C>(), size); }
  static void operator delete(void* block, std::size_t size) noexcept {
    detail::BlockFree(TypeBlocks<C>(), block, size);
  }
};

namespace detail {
// Shared instances are never deleted; contexts ask before they delete pooled objects.
void RegisterSharedInstance(const IComponent* instance);
bool IsSharedInstance(const IComponent* instance);
}  // namespace detail

// The one shared instance of a flag class, per tag (generated code passes its entity class as
// the tag, so each entity class has its own instance). It lives until the process ends.
template <class C, class Tag = void>
C& SharedInstance() {
  static C instance;
  static const bool registered = (detail::RegisterSharedInstance(&instance), true);
  (void)registered;
  return instance;
}

// One entry of a context's component types table.
struct ComponentType {
  std::string name;                   // the class name as declared, e.g. "AdIdComponent"
  IComponent* (*create)() = nullptr;  // a new empty object; for a flag, its shared instance
  bool shared = false;                // true when create() hands out a shared instance that
                                      // nobody deletes (flags)
  const std::type_info* type = nullptr;

  // A data component: create() makes a new object with new.
  template <class C>
  static ComponentType Of(std::string className) {
    return ComponentType{std::move(className), []() -> IComponent* { return new C(); }, false, &typeid(C)};
  }
  // A flag: create() hands out SharedInstance<C, Tag>().
  template <class C, class Tag = void>
  static ComponentType Flag(std::string className) {
    return ComponentType{std::move(className), []() -> IComponent* { return &SharedInstance<C, Tag>(); }, true,
                         &typeid(C)};
  }
};

}  // namespace ecs

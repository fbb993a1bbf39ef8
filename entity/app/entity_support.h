#pragma once
// What the generated accessor layer calls: small templates over the entity framework that
// every generated accessor of one kind shares. Code outside the generated layer uses the
// generated accessors, not these.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ecs/entity.h"
#include "platform/ecs/errors.h"
#include "platform/ecs/matcher.h"

// Set<Name> of a unique component while a holder exists. The text is the message, a line
// break and the hint.
class UniqueComponentError : public ecs::Error {
 public:
  using ecs::Error::Error;
};

namespace entitygen {

// The all-of matcher of one component, carrying the context's names table.
inline ecs::Matcher SingleMatcher(int index, const std::vector<std::string>& names) {
  ecs::Matcher matcher = ecs::Matcher::AllOf({index});
  matcher.componentNames(&names);
  return matcher;
}

// A component object for the index (pooled or new) with every field set by fill. When fill
// throws, the object goes back to the pool.
template <class C, class Fill>
C* Make(ecs::Entity& entity, int index, Fill&& fill) {
  C* component = entity.CreateComponent<C>(index);
  try {
    fill(*component);
  } catch (...) {
    entity.ComponentPool(index).push_back(component);
    throw;
  }
  return component;
}

template <class C, class Fill>
void Add(ecs::Entity& entity, int index, Fill&& fill) {
  entity.AddComponent(index, Make<C>(entity, index, fill));
}

template <class C, class Fill>
void Replace(ecs::Entity& entity, int index, Fill&& fill) {
  entity.ReplaceComponent(index, Make<C>(entity, index, fill));
}

// Writing a flag acts only on a change.
template <class C, class Tag>
void SetFlag(ecs::Entity& entity, int index, bool value) {
  if (value == entity.HasComponent(index)) return;
  if (value) {
    entity.AddComponent(index, entity.CreateFlag<C, Tag>(index));
  } else {
    entity.RemoveComponent(index);
  }
}

// The listener list of a listener component: the held list itself, or a new empty one.
template <class C>
auto ListOf(ecs::Entity& entity, int index) {
  using List = typename decltype(C::value)::element_type;
  std::shared_ptr<List> list;
  if (entity.HasComponent(index)) list = static_cast<C&>(entity.GetComponent(index)).value;
  if (!list) list = std::make_shared<List>();
  return list;
}

// Appends one listener (again, when it is there already) and replaces the component with
// the same list, so groups and collectors see a change.
template <class C, class L>
void AddListener(ecs::Entity& entity, int index, L* listener) {
  auto list = ListOf<C>(entity, index);
  list->push_back(listener);
  Replace<C>(entity, index, [&](C& c) { c.value = list; });
}

// Takes out the first occurrence of the listener; then removes the component when the list
// is empty and removeComponentWhenEmpty is set, else replaces it with the same list.
template <class C, class L>
void RemoveListener(ecs::Entity& entity, int index, L* listener, bool removeComponentWhenEmpty) {
  static_cast<void>(entity.GetComponent(index));  // fails when the entity has no listeners
  auto list = ListOf<C>(entity, index);
  auto it = std::find(list->begin(), list->end(), listener);
  if (it != list->end()) list->erase(it);
  if (removeComponentWhenEmpty && list->empty()) {
    entity.RemoveComponent(index);
  } else {
    Replace<C>(entity, index, [&](C& c) { c.value = list; });
  }
}

// Refills buffer with the listeners of list, in order.
template <class L>
void CopyListeners(const std::shared_ptr<std::vector<L*>>& list, std::vector<L*>& buffer) {
  buffer.clear();
  if (list) buffer.insert(buffer.end(), list->begin(), list->end());
}

// The holder of a unique component, or a null-reference error when there is none.
template <class E>
E* Holder(E* entity, std::string_view context, std::string_view component) {
  if (entity == nullptr) {
    throw ecs::NullReferenceError(std::string(context) + " has no entity with " +
                                  std::string(component) + "!");
  }
  return entity;
}

[[noreturn]] void ThrowSecondHolder(std::string_view context, std::string_view component,
                                    std::string_view className);

}  // namespace entitygen

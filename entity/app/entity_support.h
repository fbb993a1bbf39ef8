#pragma once
// What the generated accessor layer calls: small templates over the entity framework that
// every generated accessor of one kind shares. Code outside the generated layer uses the
// generated accessors, not these.

#include "entity/app/entity_errors.h"
#include "platform/ecs/entity.h"
#include "platform/ecs/errors.h"
#include "platform/ecs/matcher.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace entitygen {

// The all-of matcher of one component, carrying the context's names table.
inline ecs::Matcher SingleMatcher(int index, const std::vector<std::string>& names) {
  ecs::Matcher matcher = ecs::Matcher::AllOf({index});
  matcher.componentNames(&names);
  return matcher;
}

// The listener list of a listener component (whose only field is `value`): the held list
// itself, or a new empty one when the entity holds none (or a null list).
template <class C, class L>
std::shared_ptr<std::vector<L*>> ListenersOf(ecs::Entity& entity, int index) {
  std::shared_ptr<std::vector<L*>> list;
  if (entity.HasComponent(index)) list = static_cast<C&>(entity.GetComponent(index)).value;
  if (!list) list = std::make_shared<std::vector<L*>>();
  return list;
}

// The entity's list with the listener appended (again, when it is there already).
template <class C, class L>
std::shared_ptr<std::vector<L*>> AppendListener(ecs::Entity& entity, int index, L* listener) {
  auto list = ListenersOf<C, L>(entity, index);
  list->push_back(listener);
  return list;
}

// The entity's list without the first occurrence of the listener. Fails when the entity
// holds no listener component.
template <class C, class L>
std::shared_ptr<std::vector<L*>> RemoveFirstListener(ecs::Entity& entity, int index, L* listener) {
  static_cast<void>(entity.GetComponent(index));
  auto list = ListenersOf<C, L>(entity, index);
  auto it = std::find(list->begin(), list->end(), listener);
  if (it != list->end()) list->erase(it);
  return list;
}

// Refills buffer with the listeners of list, in order.
template <class L>
void CopyListeners(const std::shared_ptr<std::vector<L*>>& list, std::vector<L*>& buffer) {
  buffer.clear();
  if (list) buffer.insert(buffer.end(), list->begin(), list->end());
}

// Marks a system's run; a run inside a run (a callback that runs the system again) is nested
// and must not touch the outer run's buffers.
struct Reentry {
  explicit Reentry(bool& flag) : running(flag), nested(flag) { flag = true; }
  ~Reentry() {
    if (!nested) running = false;
  }
  Reentry(const Reentry&) = delete;
  Reentry& operator=(const Reentry&) = delete;
  bool& running;
  const bool nested;
};

// The holder of a unique component, or a null-reference error when there is none.
template <class E>
E* Holder(E* entity, std::string_view context, std::string_view component) {
  if (entity == nullptr) {
    throw ecs::NullReferenceError(std::string(context) + " has no entity with " + std::string(component) + "!");
  }
  return entity;
}

// The key function of an entity index: the key field of the component the group reports.
// Anything but a component of the key class is refused.
template <class E, class Comp, class Key>
std::function<Key(E*, ecs::IComponent*)> IndexKey(std::string_view index, std::string_view className,
                                                  Key Comp::*field) {
  return [index = std::string(index), className = std::string(className), field](E* entity,
                                                                                 ecs::IComponent* component) -> Key {
    auto* typed = dynamic_cast<Comp*>(component);
    if (typed == nullptr) {
      throw ecs::EntityIndexError(
          "Index '" + index + "' reads its key from " + className + "!",
          "The component reported for " + entity->Describe() + " is missing or of another class.");
    }
    return typed->*field;
  };
}

[[noreturn]] void ThrowSecondHolder(std::string_view context, std::string_view component, std::string_view className);

}  // namespace entitygen

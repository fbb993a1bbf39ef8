#pragma once
// Shared fixtures of the entity layer's tests.

#include "entity/app/generated/App.h"

#include <string>
#include <vector>

// Gathers what a collector on a matcher sees, as "added"/"removed" per entity, in order.
template <class Context, class E>
struct GroupRecorder {
  GroupRecorder(Context& context, const ecs::Matcher& matcher) : group(context.GetGroup(matcher)) {
    added = group.OnEntityAdded.Add([this](auto&, E* e, int, ecs::IComponent*) { log.push_back("added " + Name(e)); });
    removed =
        group.OnEntityRemoved.Add([this](auto&, E* e, int, ecs::IComponent*) { log.push_back("removed " + Name(e)); });
    updated = group.OnEntityUpdated.Add(
        [this](auto&, E* e, int, ecs::IComponent*, ecs::IComponent*) { log.push_back("updated " + Name(e)); });
  }
  ~GroupRecorder() {
    group.OnEntityAdded.Remove(added);
    group.OnEntityRemoved.Remove(removed);
    group.OnEntityUpdated.Remove(updated);
  }
  static std::string Name(E* e) { return std::to_string(e->creationIndex()); }

  ecs::Group<E>& group;
  std::vector<std::string> log;
  ecs::SubscriptionId added, removed, updated;
};

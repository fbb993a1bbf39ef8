#pragma once
// Context: makes, keeps and reuses the entities of one kind, keeps one group per distinct
// matcher, the component pools, and the named entity indices. Generated context classes
// derive from Context<TheirEntity> and add the unique-component accessors.
//
// Owner reference counting is by owner set: each entity keeps the set of objects that hold
// it; the context is the first owner of every entity it makes and lets go when it destroys it.
// A destroyed entity goes back for reuse once its last owner lets go.
//
// Threads: main thread only. Collectors, reactive systems and indices may outlive the
// context: they then forget its entities. Entity pointers kept elsewhere die with it.

#include "platform/ecs/collector.h"
#include "platform/ecs/context_info.h"
#include "platform/ecs/entity.h"
#include "platform/ecs/entity_index.h"
#include "platform/ecs/errors.h"
#include "platform/ecs/event.h"
#include "platform/ecs/group.h"
#include "platform/ecs/matcher.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ecs {

class ContextBase {
 public:
  using EntityFactory = std::function<std::unique_ptr<Entity>()>;

  // Throws ContextInfoError when the names table (or a types table) has another length than
  // totalComponents, or when no names table is given.
  ContextBase(int totalComponents, int startCreationIndex, ContextInfo contextInfo, EntityFactory entityFactory);
  ContextBase(const ContextBase&) = delete;
  ContextBase& operator=(const ContextBase&) = delete;
  virtual ~ContextBase();

  int totalComponents() const noexcept { return totalComponents_; }
  const ContextInfo& contextInfo() const noexcept { return info_; }
  const std::string& name() const noexcept { return info_.name; }
  // The text form of a context is its name.
  const std::string& ToString() const noexcept { return info_.name; }

  // Live entities (made and not destroyed).
  int count() const noexcept { return liveCount_; }
  bool HasEntity(const Entity* entity) const noexcept;
  // The creation index the next entity gets.
  int creationIndex() const noexcept { return nextCreationIndex_; }
  int reusableEntitiesCount() const noexcept { return static_cast<int>(reusable_.size()); }
  // Destroyed entities still held by another owner.
  int retainedEntitiesCount() const noexcept { return retainedCount_; }

  // Destroys every live entity (a snapshot, in creation order).
  void DestroyAllEntities();
  void ResetCreationIndex() noexcept { nextCreationIndex_ = startCreationIndex_; }
  // Destroys all entities and restarts the creation index.
  void Reset();

  // The pool of spare component objects of an index (last in, first out).
  std::vector<IComponent*>& GetComponentPool(int index);
  // Deletes the spare objects of one pool or of all pools.
  void ClearComponentPool(int index);
  void ClearComponentPools();

  // Named entity indices. Add throws ContextEntityIndexDoesAlreadyExistError for a name in
  // use; Get throws ContextEntityIndexDoesNotExistError for an unknown name.
  void AddEntityIndex(std::shared_ptr<IEntityIndex> index);
  IEntityIndex& GetEntityIndex(std::string_view name) const;
  // The index as its concrete type; ContextEntityIndexTypeError when it has another type.
  template <class Index>
  Index& GetEntityIndex(std::string_view name) const {
    IEntityIndex& base = GetEntityIndex(name);
    auto* typed = dynamic_cast<Index*>(&base);
    if (typed == nullptr) ThrowIndexType(name);
    return *typed;
  }

  // Internal: the entity calls these when its slots change.
  void OnComponentAdded(Entity* e, int index, IComponent* c) { UpdateGroupsAddedOrRemoved(e, index, c); }
  void OnComponentRemoved(Entity* e, int index, IComponent* c) { UpdateGroupsAddedOrRemoved(e, index, c); }
  void OnComponentReplaced(Entity* e, int index, IComponent* prev, IComponent* next);
  void OnEntityReleasedLastOwner(Entity* e);
  void DestroyEntity(Entity* e);

 protected:
  Entity* CreateEntityBase();
  GroupBase& GetGroupBase(const Matcher& matcher);
  void CopyEntities(std::vector<Entity*>& out) const;

  virtual std::unique_ptr<GroupBase> MakeGroup(int id, const Matcher& matcher) = 0;
  virtual void AnnounceEntityCreated(Entity* e) = 0;
  virtual void AnnounceEntityWillBeDestroyed(Entity* e) = 0;
  virtual void AnnounceEntityDestroyed(Entity* e) = 0;
  virtual void AnnounceGroupCreated(GroupBase& g) = 0;

 private:
  friend class Entity;
  friend class GroupBase;
  struct PendingChange {
    GroupBase* group;
    bool added;
  };
  void UpdateGroupsAddedOrRemoved(Entity* e, int index, IComponent* c);
  [[noreturn]] void ThrowIndexType(std::string_view name) const;
  void MaybeCompactEntities() {
    if (entityHoles_ != 0) CompactEntities();
  }
  void CompactEntities();

  std::uint64_t id_;  // unique per context made in this process
  int totalComponents_;
  int startCreationIndex_;
  int nextCreationIndex_;
  ContextInfo info_;
  std::string ownerName_;  // "context <name>", how owner errors name the context
  EntityFactory entityFactory_;

  std::vector<std::unique_ptr<Entity>> allEntities_;  // every entity object ever made
  std::vector<Entity*> entities_;                     // live, in creation order; nullptr holes
  int liveCount_ = 0;
  int entityHoles_ = 0;
  std::vector<Entity*> reusable_;  // last in, first out
  int retainedCount_ = 0;
  Entity* releasing_ = nullptr;  // the entity the context is letting go of at its destruction

  std::vector<std::vector<IComponent*>> pools_;
  std::unordered_map<Matcher, std::unique_ptr<GroupBase>, MatcherHash> groupsByMatcher_;
  std::vector<GroupBase*> groups_;                       // by group id
  std::vector<std::vector<GroupBase*>> groupsForIndex_;  // groups whose matcher involves it
  std::vector<PendingChange> pending_;                   // announcement stack, reused
  std::map<std::string, std::shared_ptr<IEntityIndex>, std::less<>> indices_;
};

template <class E>
class Context : public ContextBase {
 public:
  using EntityFactory = std::function<std::unique_ptr<E>()>;

  Context(
      int totalComponents, int startCreationIndex, ContextInfo contextInfo,
      EntityFactory entityFactory = [] { return std::make_unique<E>(); })
      : ContextBase(totalComponents, startCreationIndex, std::move(contextInfo),
                    [f = std::move(entityFactory)]() -> std::unique_ptr<Entity> { return f(); }) {}

  ~Context() override = default;

  // A new or reused entity: enabled, no components, the next creation index, the context as
  // its only owner. OnEntityCreated runs before this returns.
  E* CreateEntity() { return static_cast<E*>(CreateEntityBase()); }

  // The one group of this matcher (made and filled at the first request).
  Group<E>& GetGroup(const Matcher& matcher) { return static_cast<Group<E>&>(GetGroupBase(matcher)); }

  // Live entities in creation order.
  std::vector<E*> GetEntities() const {
    std::vector<E*> out;
    GetEntities(out);
    return out;
  }
  std::vector<E*>& GetEntities(std::vector<E*>& buffer) const {
    buffer.clear();
    std::vector<Entity*>& tmp = scratch_;
    CopyEntities(tmp);
    for (Entity* e : tmp) buffer.push_back(static_cast<E*>(e));
    return buffer;
  }

  std::unique_ptr<Collector<E>> CreateCollector(const Matcher& matcher, GroupEvent groupEvent = GroupEvent::Added) {
    return std::make_unique<Collector<E>>(GetGroup(matcher), groupEvent);
  }
  std::unique_ptr<Collector<E>> CreateCollector(const TriggerOnEvent& trigger) {
    return CreateCollector(trigger.matcher, trigger.groupEvent);
  }
  std::unique_ptr<Collector<E>> CreateCollector(std::initializer_list<TriggerOnEvent> triggers) {
    std::vector<Group<E>*> groups;
    std::vector<GroupEvent> events;
    for (const TriggerOnEvent& t : triggers) {
      groups.push_back(&GetGroup(t.matcher));
      events.push_back(t.groupEvent);
    }
    return std::make_unique<Collector<E>>(std::move(groups), std::move(events));
  }

  Event<Context&, E*> OnEntityCreated;
  Event<Context&, E*> OnEntityWillBeDestroyed;
  Event<Context&, E*> OnEntityDestroyed;
  Event<Context&, Group<E>&> OnGroupCreated;

 protected:
  std::unique_ptr<GroupBase> MakeGroup(int id, const Matcher& matcher) override {
    return std::make_unique<Group<E>>(*this, id, matcher);
  }
  void AnnounceEntityCreated(Entity* e) override { OnEntityCreated(*this, static_cast<E*>(e)); }
  void AnnounceEntityWillBeDestroyed(Entity* e) override { OnEntityWillBeDestroyed(*this, static_cast<E*>(e)); }
  void AnnounceEntityDestroyed(Entity* e) override { OnEntityDestroyed(*this, static_cast<E*>(e)); }
  void AnnounceGroupCreated(GroupBase& g) override { OnGroupCreated(*this, static_cast<Group<E>&>(g)); }

 private:
  mutable std::vector<Entity*> scratch_;
};

}  // namespace ecs

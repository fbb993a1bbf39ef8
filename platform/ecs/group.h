#pragma once
// Group: the live set of a context's entities that match one matcher, kept up to date by the
// context. Iteration order is the order in which entities joined; it is stable while entities
// come and go. Iterating the group directly is safe while handlers add, remove or destroy
// entities: an entity that leaves is skipped, one that joins during the walk is visited.
// A snapshot (GetEntities into a buffer) is the other safe way.
//
// Announcements (main thread, synchronous, in this order on a replace of a held component):
// OnEntityRemoved(old component), OnEntityAdded(new component), OnEntityUpdated(old, new).
// On an addition or removal that changes membership, only OnEntityAdded or OnEntityRemoved.

#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/ecs/entity.h"
#include "platform/ecs/event.h"
#include "platform/ecs/matcher.h"

namespace ecs {

class ContextBase;

// Something that hears, straight from a group and before its announcements, the entities
// that join or leave it (collectors). Observe must not add or remove observers.
class GroupObserver {
 public:
  virtual ~GroupObserver() = default;
  virtual void Observe(Entity* entity) = 0;
  // The group's context is being destroyed: forget the group, and the entities of that
  // context, without releasing them (the context deletes them).
  virtual void OnGroupDestroyed(GroupBase& group) = 0;
};

class GroupBase {
 public:
  GroupBase(const GroupBase&) = delete;
  GroupBase& operator=(const GroupBase&) = delete;
  virtual ~GroupBase();

  const Matcher& matcher() const noexcept { return matcher_; }
  int count() const noexcept { return count_; }
  bool ContainsEntity(const Entity* entity) const noexcept {
    return entity != nullptr && entity->context_ == context_ &&
           id_ < static_cast<int>(entity->groupPositions_.size()) && entity->groupPositions_[id_] >= 0;
  }
  // "Group(AllOf(AdId))"
  std::string ToString() const;

  // Observers hear an entity joining (Added), leaving (Removed) or both; a replace of a held
  // component counts as leaving and joining again.
  void AddObserver(GroupObserver* observer, GroupEvent groupEvent);
  void RemoveObserver(GroupObserver* observer);
  // Only hears OnGroupDestroyed (entity indices).
  void WatchLifetime(GroupObserver* observer);

  ContextBase& context() const noexcept { return *context_; }

 protected:
  GroupBase(ContextBase& context, int id, Matcher matcher);

  // Iteration over the joined-order slots (nullptr marks an entity that left).
  class Lease {
   public:
    explicit Lease(const GroupBase* g) : group_(g) {
      if (group_) ++group_->leases_;
    }
    Lease(const Lease& o) : Lease(o.group_) {}
    Lease& operator=(const Lease& o) {
      Lease copy(o);
      std::swap(group_, copy.group_);
      return *this;
    }
    ~Lease() {
      if (group_ && --group_->leases_ == 0) const_cast<GroupBase*>(group_)->MaybeCompact();
    }

   private:
    const GroupBase* group_;
  };

  Entity* SingleEntityBase() const;
  void CopyEntities(std::vector<Entity*>& out) const;
  const std::vector<Entity*>& slots() const noexcept { return slots_; }

  // Announcements, implemented by the typed group.
  virtual void AnnounceAdded(Entity* e, int index, IComponent* c) = 0;
  virtual void AnnounceRemoved(Entity* e, int index, IComponent* c) = 0;
  virtual void AnnounceUpdated(Entity* e, int index, IComponent* prev, IComponent* next) = 0;

 private:
  friend class ContextBase;
  enum class Change : std::uint8_t { None, Added, Removed };

  Change HandleEntitySilently(Entity* e);
  void NotifyAdded(Entity* e, int index, IComponent* c) {
    for (std::size_t i = 0; i < addedObservers_.size(); ++i) addedObservers_[i]->Observe(e);
    AnnounceAdded(e, index, c);
  }
  void NotifyRemoved(Entity* e, int index, IComponent* c) {
    for (std::size_t i = 0; i < removedObservers_.size(); ++i) removedObservers_[i]->Observe(e);
    AnnounceRemoved(e, index, c);
  }
  bool AddSilently(Entity* e);
  bool RemoveSilently(Entity* e);
  // Closes the holes of entities that left, keeping the order, once they are half the slots
  // and nobody is walking the group.
  void MaybeCompact() {
    if (leases_ != 0 || holes_ == 0) return;
    if (count_ == 0) {
      slots_.clear();
      holes_ = 0;
    } else if (static_cast<std::size_t>(holes_) * 2 >= slots_.size()) {
      Compact();
    }
  }
  void Compact();

  ContextBase* context_;
  int id_;
  Matcher matcher_;
  std::vector<Entity*> slots_;
  std::vector<GroupObserver*> addedObservers_;
  std::vector<GroupObserver*> removedObservers_;
  std::vector<GroupObserver*> lifetimeWatchers_;  // every observer, once
  int count_ = 0;
  int holes_ = 0;
  mutable int leases_ = 0;
  mutable Entity* single_ = nullptr;
  mutable bool singleValid_ = false;
};

template <class E>
class Group final : public GroupBase {
 public:
  Group(ContextBase& context, int id, Matcher matcher) : GroupBase(context, id, std::move(matcher)) {}

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = E*;
    using difference_type = std::ptrdiff_t;
    using pointer = E* const*;
    using reference = E*;

    iterator() = default;
    E* operator*() const { return static_cast<E*>((*slots_)[i_]); }
    iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    bool operator==(std::default_sentinel_t) const { return i_ >= slots_->size(); }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    friend class Group;
    iterator(const Group* g) : lease_(g), slots_(&g->slots()) { Skip(); }
    void Skip() {
      while (i_ < slots_->size() && (*slots_)[i_] == nullptr) ++i_;
    }
    Lease lease_{nullptr};
    const std::vector<Entity*>* slots_ = nullptr;
    std::size_t i_ = 0;
  };

  iterator begin() const { return iterator(this); }
  std::default_sentinel_t end() const { return {}; }

  bool ContainsEntity(const E* e) const noexcept { return GroupBase::ContainsEntity(e); }

  // None when empty, the entity when it holds one; GroupSingleEntityError naming the group
  // and listing its entities when it holds two or more.
  E* GetSingleEntity() const { return static_cast<E*>(SingleEntityBase()); }

  // Empties the buffer, then copies the group into it in iteration order.
  std::vector<E*>& GetEntities(std::vector<E*>& buffer) const {
    buffer.clear();
    for (Entity* e : slots())
      if (e) buffer.push_back(static_cast<E*>(e));
    return buffer;
  }
  std::vector<E*> GetEntities() const {
    std::vector<E*> out;
    out.reserve(static_cast<std::size_t>(count()));
    GetEntities(out);
    return out;
  }

  Event<Group&, E*, int, IComponent*> OnEntityAdded;
  Event<Group&, E*, int, IComponent*> OnEntityRemoved;
  Event<Group&, E*, int, IComponent*, IComponent*> OnEntityUpdated;  // previous, new

 protected:
  void AnnounceAdded(Entity* e, int index, IComponent* c) override {
    OnEntityAdded(*this, static_cast<E*>(e), index, c);
  }
  void AnnounceRemoved(Entity* e, int index, IComponent* c) override {
    OnEntityRemoved(*this, static_cast<E*>(e), index, c);
  }
  void AnnounceUpdated(Entity* e, int index, IComponent* prev, IComponent* next) override {
    OnEntityUpdated(*this, static_cast<E*>(e), index, prev, next);
  }
};

}  // namespace ecs

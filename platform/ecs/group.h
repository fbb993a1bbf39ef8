#pragma once
// Group: the live set of a context's entities that match one matcher, kept up to date by the
// context. Iteration order is the order in which entities joined; it is stable while entities
// come and go. Iterating the group directly is safe while handlers add, remove or destroy
// entities: an entity that leaves is skipped, one that joins during the walk is visited.
// A snapshot (GetEntities into a buffer) is the other safe way.
//
// A typed walk, `for (auto [e, score] : group.With<ScoreComponent>())`, reads components of
// the matcher's all-of set from columns the group keeps in its own slot order (one pointer
// per member and component), so it never touches the entity objects: it reads two dense
// arrays and the component objects. Same order and the same safety as the plain walk; the
// columns follow every join, leave and replace before anything is announced.
//
// Announcements (main thread, synchronous, in this order on a replace of a held component):
// OnEntityRemoved(old component), OnEntityAdded(new component), OnEntityUpdated(old, new).
// On an addition or removal that changes membership, only OnEntityAdded or OnEntityRemoved.

#include "platform/ecs/entity.h"
#include "platform/ecs/event.h"
#include "platform/ecs/matcher.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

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
  template <class E, class... C>
  friend class GroupWalk;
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

  // The iterator base of both walks: a position over `marks`, an array in slot order that is
  // null at the holes (the slots, or a column). The position is the first member at or after
  // i_: holes are passed over when the iterator is read or compared, so that a step of a
  // range-for is one increment and the walk compiles to one plain loop. A step from a read
  // position moves one slot on, also when that member left meanwhile; an unread one is placed
  // first, so that every step passes one member. The lease keeps the slots from closing up
  // under the walk.
  template <class Derived, class T>
  class WalkIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;

    Derived& operator++() {
      if (!placed_) OnMember();
      ++i_;
      placed_ = false;
      return static_cast<Derived&>(*this);
    }
    Derived operator++(int) {
      Derived t = static_cast<Derived&>(*this);
      ++*this;
      return t;
    }
    bool operator==(std::default_sentinel_t) const { return !OnMember(); }
    bool operator==(const Derived& o) const {
      if (marks_ == nullptr || o.marks_ == nullptr) return marks_ == o.marks_ && i_ == o.i_;
      return Place() == o.Place();
    }

   protected:
    WalkIterator() = default;
    WalkIterator(const GroupBase* g, const std::vector<T*>* marks) : lease_(g), marks_(marks) {}
    // The slot of the position (the end when no member is left).
    std::size_t Place() const {
      OnMember();
      return i_;
    }
    const std::vector<T*>& marks() const { return *marks_; }

   private:
    // Moves to the first member at or after i_; false at the end.
    bool OnMember() const {
      placed_ = true;
      const std::size_t n = marks_->size();
      for (; i_ < n; ++i_)
        if ((*marks_)[i_] != nullptr) return true;
      return false;
    }

    Lease lease_{nullptr};
    const std::vector<T*>* marks_ = nullptr;
    mutable std::size_t i_ = 0;
    mutable bool placed_ = false;
  };

  Entity* SingleEntityBase() const;
  void CopyEntities(std::vector<Entity*>& out) const;
  const std::vector<Entity*>& slots() const noexcept { return slots_; }

  // The objects the members hold at one all-of component index, in slot order, nullptr at
  // the holes of the slots. Made at the first typed walk over that component, kept from then on.
  struct Column {
    int index;
    const std::type_info* type;
    std::vector<IComponent*> objects;
  };
  // The column of the all-of component whose class is `type` (by the context's types table).
  // Throws MatcherError when the matcher requires no component of that class.
  const Column& ColumnOf(const std::type_info& type) const;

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
  // The entity's object at `index` changed in place (a replace): its columns take it up.
  void RefreshColumns(const Entity* e, int index) noexcept;
  // Closes the holes of entities that left, keeping the order, once they are half the slots
  // and nobody is walking the group.
  void MaybeCompact() {
    if (leases_ != 0 || holes_ == 0) return;
    if (count_ == 0) {
      slots_.clear();
      for (auto& column : columns_) column->objects.clear();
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
  // Made on demand by const walks; each column stays where it is once made (walks hold it).
  mutable std::vector<std::unique_ptr<Column>> columns_;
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
class Group;

// The range of a typed walk (Group<E>::With): rows of the member and its components.
template <class E, class... C>
class GroupWalk {
 public:
  using Row = std::tuple<E*, C&...>;

  class iterator : public GroupBase::WalkIterator<iterator, IComponent> {
   public:
    using value_type = Row;
    using reference = Row;

    iterator() = default;
    Row operator*() const { return Read(this->Place(), std::index_sequence_for<C...>{}); }

   private:
    friend class GroupWalk;
    using Columns = std::array<const std::vector<IComponent*>*, sizeof...(C)>;
    // A hole in the slots is one in every column: the first column marks them.
    iterator(const GroupWalk& w)
        : GroupBase::WalkIterator<iterator, IComponent>(w.group_, w.columns_[0]),
          slots_(w.slots_),
          columns_(w.columns_) {}
    template <std::size_t... K>
    Row Read(std::size_t i, std::index_sequence<K...>) const {
      return Row(static_cast<E*>((*slots_)[i]), static_cast<C&>(*(*columns_[K])[i])...);
    }
    const std::vector<Entity*>* slots_ = nullptr;
    Columns columns_{};
  };

  iterator begin() const { return iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

 private:
  friend class Group<E>;
  GroupWalk(const GroupBase* group, const std::vector<Entity*>& slots, typename iterator::Columns columns)
      : group_(group), slots_(&slots), columns_(columns) {}
  const GroupBase* group_;
  const std::vector<Entity*>* slots_;
  typename iterator::Columns columns_;
};

template <class E>
class Group final : public GroupBase {
 public:
  Group(ContextBase& context, int id, Matcher matcher) : GroupBase(context, id, std::move(matcher)) {}

  class iterator : public WalkIterator<iterator, Entity> {
   public:
    using value_type = E*;
    using pointer = E* const*;
    using reference = E*;

    iterator() = default;
    E* operator*() const { return static_cast<E*>(this->marks()[this->Place()]); }

   private:
    friend class Group;
    iterator(const Group* g) : WalkIterator<iterator, Entity>(g, &g->slots()) {}
  };

  iterator begin() const { return iterator(this); }
  std::default_sentinel_t end() const { return {}; }

  // The members with components of the matcher's all-of set, read from the group's columns:
  // `for (auto [e, score] : group.With<ScoreComponent>())`, rows in iteration order, with the
  // same safety as the plain walk. The first walk over a component makes its column (later
  // ones allocate nothing). Throws MatcherError when the matcher does not require C.
  template <class... C>
  GroupWalk<E, C...> With() const {
    static_assert(sizeof...(C) > 0, "name at least one component class");
    return GroupWalk<E, C...>(this, slots(), {&ColumnOf(typeid(C)).objects...});
  }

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

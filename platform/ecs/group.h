#pragma once
// Group: the live set of a context's entities that match one matcher, kept up to date by the
// context. Iteration order is the order in which entities joined; it is stable while entities
// come and go. Iterating the group directly is safe while handlers add, remove or destroy
// entities: an entity that leaves is skipped, one that joins during the walk is visited.
// A snapshot (GetEntities into a buffer) is the other safe way.
//
// A typed walk, `for (auto [e, score] : group.With<ScoreComponent>())`, reads components of
// the matcher's all-of set from columns the group keeps in its own slot order (one pointer
// per member and component), so it never touches the entity objects; where the members'
// objects lie side by side it steps through the objects themselves (see GroupWalk). Same
// order and the same safety as the plain walk; the columns follow every join, leave and
// replace before anything is announced. `group.With<ScoreComponent>().ForEach(fn)` is the same
// walk with a function per row, whose loop over a run the compiler can vectorise.
//
// Announcements (main thread, synchronous, in this order on a replace of a held component):
// OnEntityRemoved(old component), OnEntityAdded(new component), OnEntityUpdated(old, new).
// On an addition or removal that changes membership, only OnEntityAdded or OnEntityRemoved.

#include "platform/ecs/entity.h"
#include "platform/ecs/event.h"
#include "platform/ecs/matcher.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <tuple>
#include <type_traits>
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

  // Slots [begin, end) of members whose objects lie `stride` bytes apart, the first at
  // `first`: a walk steps through them in memory without reading the column.
  struct Run {
    std::size_t begin;
    std::size_t end;
    std::uintptr_t first;
    std::ptrdiff_t stride;
  };
  // The objects the members hold at one all-of component index, in slot order, nullptr at
  // the holes of the slots. Made at the first typed walk over that component, kept from then on.
  struct Column {
    int index;
    const std::type_info* type;
    std::vector<IComponent*> objects;
    // The members' objects as runs; up to date while runsVersion is the group's version.
    // Empty, and not usable, when the objects lie too scattered for runs to pay.
    std::vector<Run> runs;
    std::uint64_t runsVersion = ~std::uint64_t{0};
    bool runsUsable = false;
  };
  // Runs shorter than this on average are not worth keeping: a walk reads the column instead.
  static constexpr std::size_t kShortestMeanRun = 4;
  // The column of the all-of component whose class is `type` (by the context's types table).
  // Throws MatcherError when the matcher requires no component of that class.
  Column& ColumnOf(const std::type_info& type) const;
  // Brings the column's runs up to date with the members (a walk starting).
  void UpdateRuns(Column& column) const noexcept;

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
      ++version_;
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
  // Counts every change of the slots or the columns: a walk stepping through runs made at
  // one version reads the columns once it sees another.
  std::uint64_t version_ = 0;
  mutable int leases_ = 0;
  mutable Entity* single_ = nullptr;
  mutable bool singleValid_ = false;
};

template <class E>
class Group;

// The range of a typed walk (Group<E>::With): rows of the member and its components.
//
// The walk steps through the columns' runs: within a run the next member's objects lie a
// fixed distance on, so a step adds the distance and reads neither the column nor the
// entity. The runs hold for the group's version they were made at; once a handler changes
// the group (a join, a leave, a replace, in this group or through another), the walk reads
// the columns from where it stands, member by member, as the plain walk reads the slots.
template <class E, class... C>
class GroupWalk {
  static constexpr std::size_t kColumns = sizeof...(C);
  using Columns = std::array<GroupBase::Column*, kColumns>;

 public:
  using Row = std::tuple<E*, C&...>;

  // The position is the first member at or after i_, found when the iterator is read,
  // compared or stepped (a step from a read position moves one slot on, also when that
  // member left meanwhile; an unread one is placed first, so that every step passes one
  // member). The lease keeps the slots from closing up under the walk.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using value_type = Row;
    using reference = Row;

    iterator() = default;
    Row operator*() const {
      Placed();
      return Read(std::index_sequence_for<C...>{});
    }
    iterator& operator++() {
      if (!placed_ && !Placed()) return *this;
      placed_ = false;
      ++i_;
#pragma GCC unroll 8
      for (std::size_t k = 0; k < kColumns; ++k) at_[k] += stride_[k];
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    bool operator==(std::default_sentinel_t) const { return !Placed(); }
    bool operator==(const iterator& o) const {
      if (group_ == nullptr || o.group_ == nullptr) return group_ == o.group_ && i_ == o.i_;
      Placed();
      o.Placed();
      return i_ == o.i_;
    }

   private:
    friend class GroupWalk;
    explicit iterator(const GroupWalk& w) : lease_(w.group_), group_(w.group_), slots_(w.slots_), columns_(w.columns_) {
      bool runs = true;
      for (GroupBase::Column* c : columns_) {
        group_->UpdateRuns(*c);
        runs = runs && c->runsUsable;
      }
      byColumn_ = !runs;
      version_ = group_->version_;
    }

    // True when placed on a member; false at the end. Inside a run of an unchanged group
    // that is two comparisons.
    bool Placed() const {
      if (i_ != runEnd_ && version_ == group_->version_) [[likely]]
        return placed_ = true;
      return placed_ = Place();
    }

    bool Place() const {
      if (version_ != group_->version_) byColumn_ = true;  // the runs are stale
      version_ = group_->version_;
      if (byColumn_) {
        const auto& marks = columns_[0]->objects;  // a hole in the slots is one in every column
        const std::size_t n = marks.size();
        while (i_ < n && marks[i_] == nullptr) ++i_;
        if (i_ >= n) return End();
#pragma GCC unroll 8
        for (std::size_t k = 0; k < kColumns; ++k) {
          at_[k] = reinterpret_cast<std::uintptr_t>(columns_[k]->objects[i_]);
          stride_[k] = 0;
        }
        runEnd_ = i_ + 1;
        return true;
      }
      if (!Stretch(columns_, run_, i_, at_, stride_, runEnd_)) return End();
      return true;
    }
    // Looks again at the next read or comparison: members may join.
    bool End() const {
      runEnd_ = i_;
      return false;
    }

    template <std::size_t... K>
    Row Read(std::index_sequence<K...>) const {
      return Row(static_cast<E*>((*slots_)[i_]), static_cast<C&>(*reinterpret_cast<IComponent*>(at_[K]))...);
    }

    GroupBase::Lease lease_{nullptr};
    const GroupBase* group_ = nullptr;
    const std::vector<Entity*>* slots_ = nullptr;
    Columns columns_{};
    mutable std::size_t i_ = 0;
    mutable std::size_t runEnd_ = 0;  // the place of the current run's end (i_ at the start: not placed)
    mutable std::array<std::uintptr_t, kColumns> at_{};
    mutable std::array<std::ptrdiff_t, kColumns> stride_{};
    mutable std::array<std::size_t, kColumns> run_{};
    mutable std::uint64_t version_ = 0;
    mutable bool byColumn_ = false;
    mutable bool placed_ = false;  // read or compared since the last step
  };

  iterator begin() const { return iterator(*this); }
  std::default_sentinel_t end() const { return {}; }

  // Calls fn(c...) for each row, or fn(e, c...) when fn takes the member first, in the order
  // and with the safety of the range-for. Within a run of an unchanged group the call is the
  // body of a counted loop over the objects' addresses, which the compiler can unroll or
  // vectorise when fn leaves the group alone; once fn changes the group the rest is read from
  // the columns member by member.
  template <class F>
  void ForEach(F&& fn) const {
    const GroupBase::Lease lease(group_);
    std::size_t i = 0;
    bool runs = true;
    for (GroupBase::Column* c : columns_) {
      group_->UpdateRuns(*c);
      runs = runs && c->runsUsable;
    }
    if (runs) {
      const std::uint64_t version = group_->version_;
      std::array<std::size_t, kColumns> run{};
      std::array<std::uintptr_t, kColumns> at;
      std::array<std::ptrdiff_t, kColumns> stride;
      std::size_t end = 0;
      while (Stretch(columns_, run, i, at, stride, end)) {
        const std::size_t n = end - i;
        const auto k = std::index_sequence_for<C...>{};
        const std::size_t called = InBlockSteps(stride, k) ? WalkStretch<true>(fn, i, n, at, stride, version, k)
                                                           : WalkStretch<false>(fn, i, n, at, stride, version, k);
        i += called;
        if (called < n || group_->version_ != version) break;
      }
      if (group_->version_ == version) return;
    }
    // Member by member from the columns, as the plain walk reads the slots (members that join
    // meanwhile are visited).
    for (;;) {
      const auto& marks = columns_[0]->objects;  // a hole in the slots is one in every column
      if (i >= marks.size()) return;
      if (marks[i] != nullptr) Call(fn, i, std::index_sequence_for<C...>{});
      ++i;
    }
  }

 private:
  friend class Group<E>;

  // From slot i on, the first member that every column holds in a run: i moves to it, at and
  // stride take each column's object there and its step, end the first of the runs' ends;
  // false when there is none. run holds each column's current run, advanced as i moves on.
  // (Unrolled, so that each column's state is a register of its own, not an array.)
  static bool Stretch(const Columns& columns, std::array<std::size_t, kColumns>& run, std::size_t& i,
                      std::array<std::uintptr_t, kColumns>& at, std::array<std::ptrdiff_t, kColumns>& stride,
                      std::size_t& end) {
    // Every column has a run at each member, and none at a hole; the runs of the columns may
    // end at different members.
    std::size_t first = ~std::size_t{0};
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kColumns; ++k) {
      const auto& runs = columns[k]->runs;
      while (run[k] < runs.size() && runs[run[k]].end <= i) ++run[k];
      if (run[k] == runs.size()) return false;
      const GroupBase::Run& r = runs[run[k]];
      if (i < r.begin) i = r.begin;
      first = std::min(first, r.end);
    }
#pragma GCC unroll 8
    for (std::size_t k = 0; k < kColumns; ++k) {
      const GroupBase::Run& r = columns[k]->runs[run[k]];
      at[k] = r.first + static_cast<std::uintptr_t>(static_cast<std::ptrdiff_t>(i - r.begin) * r.stride);
      stride[k] = r.stride;
    }
    end = first;
    return true;
  }

  // The distance between neighbouring blocks of C's pool: the step within most runs. Known
  // here, it lets the compiler unroll or vectorise a run's loop.
  template <class T>
  static constexpr std::ptrdiff_t kBlockStep = static_cast<std::ptrdiff_t>(
      (sizeof(T) + detail::BlockPool::kGranule - 1) / detail::BlockPool::kGranule * detail::BlockPool::kGranule);
  template <std::size_t... K>
  static bool InBlockSteps(const std::array<std::ptrdiff_t, kColumns>& stride, std::index_sequence<K...>) {
    return ((stride[K] == kBlockStep<C>)&&...);
  }
  template <class T>
  static T& Object(std::uintptr_t at) {
    return static_cast<T&>(*reinterpret_cast<IComponent*>(at));
  }
  template <class F, class... T>
  void Invoke(F& fn, std::size_t slot, T&... c) const {
    if constexpr (std::is_invocable_v<F&, T&...>)
      fn(c...);
    else
      fn(static_cast<E*>((*slots_)[slot]), c...);
  }
  template <class F, std::size_t... K>
  void Call(F& fn, std::size_t slot, std::index_sequence<K...>) const {
    Invoke(fn, slot, Object<C>(reinterpret_cast<std::uintptr_t>(columns_[K]->objects[slot]))...);
  }
  // The object j steps on from `first`. A step in blocks is unsigned, so that the compiler
  // sees the addresses grow with j (a stride may be negative: objects in reverse order).
  template <bool kInBlocks, class T>
  static T& Nth(char* first, std::size_t j, std::ptrdiff_t stride) {
    char* at;
    if constexpr (kInBlocks)
      at = first + j * static_cast<std::size_t>(kBlockStep<T>);
    else
      at = first + static_cast<std::ptrdiff_t>(j) * stride;
    return static_cast<T&>(*reinterpret_cast<IComponent*>(at));
  }
  // The n members of a stretch from slot i, each column's objects `stride` apart (or, with
  // kInBlocks, a block of its pool apart, a distance the compiler knows); the number called,
  // fewer than n when fn changed the group.
  template <bool kInBlocks, class F, std::size_t... K>
  std::size_t WalkStretch(F& fn, std::size_t i, std::size_t n, const std::array<std::uintptr_t, kColumns>& at,
                          const std::array<std::ptrdiff_t, kColumns>& stride, std::uint64_t version,
                          std::index_sequence<K...>) const {
    // Byte pointers plus an offset, a form the compiler's loop analysis follows.
    const std::array<char*, kColumns> first{reinterpret_cast<char*>(at[K])...};
    for (std::size_t j = 0; j < n; ++j) {
      Invoke(fn, i + j, Nth<kInBlocks, C>(first[K], j, stride[K])...);
      if (group_->version_ != version) return j + 1;
    }
    return n;
  }

  GroupWalk(const GroupBase* group, const std::vector<Entity*>& slots, Columns columns)
      : group_(group), slots_(&slots), columns_(columns) {}
  const GroupBase* group_;
  const std::vector<Entity*>* slots_;
  Columns columns_;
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
    return GroupWalk<E, C...>(this, slots(), {&ColumnOf(typeid(C))...});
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

#pragma once
// Entity indices: find entities by a key read from a component, kept up to date from one
// group. A primary index files one entity per key; a multi index a set per key. Keys compare
// by value: text ordinally (std::string), enumerations by value, objects by identity (pass
// them as const void*). Each index retains the entities it files (owner: the index).
//
// The key function gets the entity and the component the group reported: on a replace, the
// old component to unfile and the new one to file. An index may outlive its context: it then
// forgets everything and finds nothing.

#include "platform/ecs/errors.h"
#include "platform/ecs/group.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ecs {

class IEntityIndex {
 public:
  virtual ~IEntityIndex() = default;
  virtual const std::string& name() const noexcept = 0;
  // Subscribe to the group and file what it holds (Activate), or unfile all and stop.
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
};

// The text of a key in error messages.
template <class Key>
std::string KeyToString(const Key& key) {
  if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
    return std::string(std::string_view(key));
  } else if constexpr (std::is_enum_v<Key>) {
    return std::to_string(static_cast<long long>(key));
  } else if constexpr (std::is_arithmetic_v<Key>) {
    return std::to_string(key);
  } else if constexpr (std::is_pointer_v<Key>) {
    std::ostringstream s;
    s << static_cast<const void*>(key);
    return s.str();
  } else {
    return "<key>";
  }
}

// The entities of one key of a multi index, in the order they were filed.
template <class E>
class EntitySet {
 public:
  using value_type = E*;
  using const_iterator = typename std::vector<E*>::const_iterator;
  using iterator = const_iterator;
  const_iterator begin() const noexcept { return items_.begin(); }
  const_iterator end() const noexcept { return items_.end(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  bool contains(const E* e) const noexcept { return std::find(items_.begin(), items_.end(), e) != items_.end(); }
  // A copy, for walks that change the set.
  std::vector<E*> ToVector() const { return items_; }

  bool Insert(E* e) {
    if (contains(e)) return false;
    items_.push_back(e);
    return true;
  }
  bool Erase(const E* e) {
    auto it = std::find(items_.begin(), items_.end(), e);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }

 private:
  std::vector<E*> items_;
};

template <class E, class Key>
class AbstractEntityIndex : public IEntityIndex {
 public:
  using KeyFunction = std::function<Key(E* entity, IComponent* component)>;

  AbstractEntityIndex(std::string name, Group<E>& group, KeyFunction getKey)
      : name_(std::move(name)), group_(&group), getKey_(std::move(getKey)), watch_(this) {
    group.WatchLifetime(&watch_);
  }
  ~AbstractEntityIndex() override {
    if (group_) group_->RemoveObserver(&watch_);
  }
  AbstractEntityIndex(const AbstractEntityIndex&) = delete;
  AbstractEntityIndex& operator=(const AbstractEntityIndex&) = delete;

  const std::string& name() const noexcept override { return name_; }

  void Activate() override {
    if (active_ || group_ == nullptr) return;
    active_ = true;
    added_ = group_->OnEntityAdded.Add([this](Group<E>&, E* e, int, IComponent* c) { File(e, c); });
    removed_ = group_->OnEntityRemoved.Add([this](Group<E>&, E* e, int, IComponent* c) { Unfile(e, c); });
    // File what the group holds already; a single-index group reports its one component.
    const auto& all = group_->matcher().allOfIndices();
    for (E* e : group_->GetEntities()) File(e, all.size() == 1 ? &e->GetComponent(all[0]) : nullptr);
  }

  void Deactivate() override {
    if (!active_) return;
    active_ = false;
    if (group_ == nullptr) return;
    group_->OnEntityAdded.Remove(added_);
    group_->OnEntityRemoved.Remove(removed_);
    Clear();
  }

 protected:
  virtual void File(E* e, IComponent* c) = 0;
  virtual void Unfile(E* e, IComponent* c) = 0;
  virtual void Clear() = 0;
  virtual void Forget() = 0;  // drop everything without releasing: the context is going
  Key KeyOf(E* e, IComponent* c) const { return getKey_(e, c); }

  // Hears the end of the group's context.
  struct Watch final : GroupObserver {
    explicit Watch(AbstractEntityIndex* i) : index(i) {}
    void Observe(Entity*) override {}
    void OnGroupDestroyed(GroupBase&) override {
      index->group_ = nullptr;
      index->active_ = false;
      index->Forget();
    }
    AbstractEntityIndex* index;
  };

  std::string name_;
  Group<E>* group_;
  KeyFunction getKey_;
  Watch watch_;
  bool active_ = false;
  SubscriptionId added_ = 0;
  SubscriptionId removed_ = 0;
};

// A primary index keeps its entries in one open-addressed table (linear probing, at most half
// full, entries moved back on removal, no tombstones): a lookup reads one or two neighbouring
// entries of one array and compares the stored hash before the key, instead of following a
// hash map's bucket and node pointers, which lie wherever the node allocations fell. Removing
// and filing again (a re-keying) allocates nothing; the table only grows.
template <class E, class Key, class Hash = std::hash<Key>>
class PrimaryEntityIndex final : public AbstractEntityIndex<E, Key> {
  using Base = AbstractEntityIndex<E, Key>;

 public:
  PrimaryEntityIndex(std::string name, Group<E>& group, typename Base::KeyFunction getKey)
      : Base(std::move(name), group, std::move(getKey)) {
    this->Activate();
  }
  ~PrimaryEntityIndex() override { this->Deactivate(); }

  // The entity filed under the key, or nullptr.
  E* GetEntity(const Key& key) const {
    if (size_ == 0) return nullptr;
    const std::uint64_t hash = HashOf(key);
    for (std::size_t i = Home(hash);; i = (i + 1) & mask_) {
      const Entry& entry = entries_[i];
      if (entry.entity == nullptr) return nullptr;
      if (entry.hash == hash && entry.key == key) return entry.entity;
    }
  }
  std::size_t size() const noexcept { return size_; }

 protected:
  void File(E* e, IComponent* c) override {
    Key key = this->KeyOf(e, c);
    const std::uint64_t hash = HashOf(key);
    if (E* holder = Find(key, hash)) {
      if (holder == e) return;
      throw EntityIndexError(
          "Entity for key '" + KeyToString(key) + "' already exists in index '" + this->name_ +
              "'! Only one entity for a primary key is allowed.",
          "The entity " + e->Describe() + " was not filed; " + holder->Describe() + " holds the key.");
    }
    if ((size_ + 1) * 2 > entries_.size()) Grow();  // before the retain: a failed growth files nothing
    e->Retain(this, this->name_);
    Place(hash, std::move(key), e);
    ++size_;
  }
  void Unfile(E* e, IComponent* c) override {
    if (size_ == 0) return;
    const Key key = this->KeyOf(e, c);
    const std::uint64_t hash = HashOf(key);
    std::size_t i = Home(hash);
    for (;; i = (i + 1) & mask_) {
      const Entry& entry = entries_[i];
      if (entry.entity == nullptr) return;
      if (entry.hash == hash && entry.key == key) break;
    }
    if (entries_[i].entity != e) return;
    Erase(i);
    e->Release(this, this->name_);
  }
  void Clear() override {
    for (Entry& entry : entries_) {
      E* e = entry.entity;
      if (e == nullptr) continue;
      entry.entity = nullptr;
      --size_;
      e->Release(this, this->name_);
    }
  }
  void Forget() override {
    for (Entry& entry : entries_) entry.entity = nullptr;
    size_ = 0;
  }

 private:
  struct Entry {
    std::uint64_t hash = 0;
    E* entity = nullptr;  // nullptr: a free entry
    Key key{};
  };

  // The hash multiplied by the golden ratio, whose top bits pick the home entry: std::hash of
  // a pointer or a number is the value itself, whose low bits alone would crowd the table.
  static std::uint64_t HashOf(const Key& key) {
    return static_cast<std::uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ull;
  }
  std::size_t Home(std::uint64_t hash) const noexcept { return static_cast<std::size_t>(hash >> shift_); }

  E* Find(const Key& key, std::uint64_t hash) const {
    if (size_ == 0) return nullptr;
    for (std::size_t i = Home(hash);; i = (i + 1) & mask_) {
      const Entry& entry = entries_[i];
      if (entry.entity == nullptr) return nullptr;
      if (entry.hash == hash && entry.key == key) return entry.entity;
    }
  }
  void Place(std::uint64_t hash, Key&& key, E* e) {
    std::size_t i = Home(hash);
    while (entries_[i].entity != nullptr) i = (i + 1) & mask_;
    Entry& entry = entries_[i];
    entry.hash = hash;
    entry.key = std::move(key);
    entry.entity = e;
  }
  // Frees entry i and moves later entries of the run back so that every entry stays
  // reachable from its home without a gap.
  void Erase(std::size_t i) {
    --size_;
    for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      Entry& next = entries_[j];
      if (next.entity == nullptr) break;
      const std::size_t home = Home(next.hash);
      // next stays when its home lies cyclically in (i, j].
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      entries_[i].hash = next.hash;
      entries_[i].key = std::move(next.key);
      entries_[i].entity = next.entity;
      next.entity = nullptr;
      i = j;
    }
    entries_[i].entity = nullptr;
  }
  void Grow() {
    std::vector<Entry> old(entries_.empty() ? 16 : entries_.size() * 2);
    old.swap(entries_);
    mask_ = entries_.size() - 1;
    shift_ = 64 - std::countr_zero(entries_.size());
    for (Entry& entry : old)
      if (entry.entity != nullptr) Place(entry.hash, std::move(entry.key), entry.entity);
  }

  std::vector<Entry> entries_;  // a power of two in size, or empty
  std::size_t mask_ = 0;
  int shift_ = 64;  // 64 - log2 of the table size
  std::size_t size_ = 0;
};

template <class E, class Key, class Hash = std::hash<Key>>
class EntityIndex final : public AbstractEntityIndex<E, Key> {
  using Base = AbstractEntityIndex<E, Key>;

 public:
  EntityIndex(std::string name, Group<E>& group, typename Base::KeyFunction getKey)
      : Base(std::move(name), group, std::move(getKey)) {
    this->Activate();
  }
  ~EntityIndex() override { this->Deactivate(); }

  // The index's own live set for the key; an unknown key gets an empty set, kept from then on.
  const EntitySet<E>& GetEntities(const Key& key) { return map_[key]; }

 protected:
  void File(E* e, IComponent* c) override {
    if (map_[this->KeyOf(e, c)].Insert(e)) e->Retain(this, this->name_);
  }
  void Unfile(E* e, IComponent* c) override {
    auto it = map_.find(this->KeyOf(e, c));
    if (it != map_.end() && it->second.Erase(e)) e->Release(this, this->name_);
  }
  void Clear() override {
    for (auto& [key, set] : map_)
      for (E* e : set) e->Release(this, this->name_);
    map_.clear();
  }
  void Forget() override { map_.clear(); }

 private:
  std::unordered_map<Key, EntitySet<E>, Hash> map_;
};

}  // namespace ecs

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
#include <functional>
#include <optional>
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
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  std::size_t size() const noexcept { return map_.size(); }

 protected:
  void File(E* e, IComponent* c) override {
    Key key = this->KeyOf(e, c);
    auto it = map_.find(key);
    if (it != map_.end()) {
      if (it->second == e) return;
      throw EntityIndexError(
          "Entity for key '" + KeyToString(key) + "' already exists in index '" + this->name_ +
              "'! Only one entity for a primary key is allowed.",
          "The entity " + e->Describe() + " was not filed; " + it->second->Describe() + " holds the key.");
    }
    e->Retain(this, this->name_);
    if (spare_) {
      spare_->key() = std::move(key);
      spare_->mapped() = e;
      map_.insert(std::move(*spare_));
      spare_.reset();
    } else {
      map_.emplace(std::move(key), e);
    }
  }
  void Unfile(E* e, IComponent* c) override {
    auto it = map_.find(this->KeyOf(e, c));
    if (it == map_.end() || it->second != e) return;
    spare_ = map_.extract(it);  // reused by the next File: a re-keying allocates nothing
    e->Release(this, this->name_);
  }
  void Clear() override {
    for (auto& [key, e] : map_) e->Release(this, this->name_);
    map_.clear();
  }
  void Forget() override { map_.clear(); }

 private:
  using Map = std::unordered_map<Key, E*, Hash>;
  Map map_;
  std::optional<typename Map::node_type> spare_;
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

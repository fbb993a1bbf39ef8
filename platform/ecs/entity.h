#pragma once
// Entity: one component slot per component index of its context, with announcements of every
// change, owner reference counting and a creation index. Entities are made and kept by their
// context (Context<E>::CreateEntity); generated entity classes derive from Entity and add the
// typed accessors.
//
// Threads: main thread only; nothing here locks.
//
// Ownership of component objects: AddComponent and ReplaceComponent take the object in all
// cases. An object the entity lets go of (replaced, removed, or refused by a failed call) goes
// to its index's pool in the context, whose objects the context deletes when it is destroyed.
// Shared flag instances (SharedInstance) are never deleted.

#include "platform/ecs/component.h"
#include "platform/ecs/context_info.h"
#include "platform/ecs/event.h"
#include "platform/ecs/matcher.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ecs {

class ContextBase;
class GroupBase;

class Entity {
  // The two fields a component read needs come first, right after the object's start: with
  // the slots just before the object (operator new) a read touches one or two cache lines.
  IComponent** slots_ = nullptr;  // totalComponents_ slots
  int totalComponents_ = 0;

 public:
  Entity();
  virtual ~Entity();
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // An entity made by its context carries its component slots in its own allocation, right
  // before the object, and the entities of a context come from contiguous blocks; so a walk
  // over a group reads the entity and its slot in one place. (An entity made another way
  // gets a slot array of its own.)
  static void* operator new(std::size_t size);
  static void operator delete(void* object) noexcept;

  // --- component slots -------------------------------------------------------------------
  int totalComponents() const noexcept { return totalComponents_; }
  bool HasComponent(int index) const noexcept {
    return index >= 0 && index < totalComponents_ && slots_[index] != nullptr;
  }
  bool HasComponents(std::span<const int> indices) const noexcept {
    for (int i : indices)
      if (!HasComponent(i)) return false;
    return true;
  }
  bool HasAnyComponent(std::span<const int> indices) const noexcept {
    for (int i : indices)
      if (HasComponent(i)) return true;
    return false;
  }
  // Throws EntityDoesNotHaveComponentError naming the component and the entity.
  IComponent& GetComponent(int index) const {
    if (index >= 0 && index < totalComponents_) {
      if (IComponent* c = slots_[index]) return *c;
    }
    ThrowGetFailed(index);
  }
  // The held indices, ascending.
  std::vector<int> GetComponentIndices() const;
  void GetComponentIndices(std::vector<int>& out) const;
  int componentCount() const noexcept { return componentCount_; }

  // Throws EntityIsNotEnabledError or EntityAlreadyHasComponentError.
  void AddComponent(int index, IComponent* component);
  // Adds when the slot is empty; otherwise puts the new object in place, announces the
  // replacement and pools the old one. Throws EntityIsNotEnabledError.
  void ReplaceComponent(int index, IComponent* component);
  // Throws EntityIsNotEnabledError or EntityDoesNotHaveComponentError.
  void RemoveComponent(int index);

  // The top object of the index's pool, else a new one from the context's types table.
  IComponent* CreateComponent(int index);
  // The top object of the index's pool, else new C(). Pooled objects keep their old values.
  template <class C>
  C* CreateComponent(int index) {
    auto& pool = PoolAt(index);
    if (!pool.empty()) {
      IComponent* c = pool.back();
      pool.pop_back();
      return static_cast<C*>(c);
    }
    return new C();
  }
  // A flag object: the top of the index's pool, else the shared instance of C for Tag.
  template <class C, class Tag = void>
  C* CreateFlag(int index) {
    auto& pool = PoolAt(index);
    if (!pool.empty()) {
      IComponent* c = pool.back();
      pool.pop_back();
      return static_cast<C*>(c);
    }
    return &SharedInstance<C, Tag>();
  }
  // The last-in, first-out pool of spare objects of an index in this entity's context.
  std::vector<IComponent*>& ComponentPool(int index);

  // --- life ------------------------------------------------------------------------------
  int creationIndex() const noexcept { return creationIndex_; }
  bool isEnabled() const noexcept { return enabled_; }
  ContextBase* context() const noexcept { return context_; }
  const ContextInfo& contextInfo() const;

  // Takes the entity out of its context, disables it, removes its components in ascending
  // index order (groups hear each removal), silences its announcements and ends the context's
  // ownership. Throws EntityIsNotEnabledError when already destroyed.
  void Destroy();

  // --- owners ----------------------------------------------------------------------------
  // The owner's name only serves the error text. Throws EntityIsAlreadyRetainedByOwnerError.
  void Retain(const void* owner, std::string_view ownerName = {});
  // Throws EntityIsNotRetainedByOwnerError, or EntityIsNotDestroyedError when this is the
  // last owner of a live entity. A destroyed entity whose last owner lets go goes back to its
  // context for reuse.
  void Release(const void* owner, std::string_view ownerName = {});
  int retainCount() const noexcept { return static_cast<int>(owners_.size()); }
  bool IsRetainedBy(const void* owner) const noexcept {
    for (const void* o : owners_)
      if (o == owner) return true;
    return false;
  }
  const std::vector<const void*>& owners() const noexcept { return owners_; }

  // "Entity_3(AdIdComponent, GameComponent)": creation index and the held components' class
  // names (names table entries when the context has no types table).
  std::string ToString() const;
  // "Entity_3 of context App" — the entity as the error texts name it.
  std::string Describe() const;

  // Announcements for other code; they run after the context and its groups have heard.
  // Cleared when the entity is destroyed.
  Event<Entity*, int, IComponent*> OnComponentAdded;
  Event<Entity*, int, IComponent*> OnComponentRemoved;
  Event<Entity*, int, IComponent*, IComponent*> OnComponentReplaced;  // previous, new

 private:
  friend class ContextBase;
  friend class GroupBase;

  // The context says how many slots the next entity it makes needs (operator new reads it).
  static void ReserveSlotsForNextEntity(int count) noexcept;
  void Initialize(ContextBase* context, int totalComponents, int creationIndex);
  void Reactivate(int creationIndex);
  void RemoveAllComponents(std::exception_ptr& firstError);
  void ReleaseComponent(int index, IComponent* component);
  const std::string& ComponentName(int index) const;
  void CheckIndex(int index) const {
    if (index < 0 || index >= totalComponents()) ThrowBadIndex(index);
  }
  [[noreturn]] void ThrowBadIndex(int index) const;
  std::vector<IComponent*>& PoolAt(int index) {
    CheckIndex(index);
    return pools_[index];
  }
  [[noreturn]] void ThrowNotEnabled(std::string_view what, int index) const;
  [[noreturn]] void ThrowGetFailed(int index) const;

  ContextBase* context_ = nullptr;
  std::vector<IComponent*>* pools_ = nullptr;  // the context's pools, one per index
  int slotCapacity_ = 0;                       // slots in the entity's own block (0: none)
  IComponent** inlineSlots_ = nullptr;
  std::unique_ptr<IComponent*[]> ownSlots_;  // when the trailing slots do not fit
  int componentCount_ = 0;
  int creationIndex_ = 0;
  bool enabled_ = false;
  std::vector<const void*> owners_;
  // Position of this entity in each group of its context (by group id), -1 when not held.
  std::vector<std::int32_t> groupPositions_;
  std::int32_t contextPosition_ = -1;
};

inline bool Matcher::Matches(const Entity& entity) const noexcept {
  return entity.HasComponents(allOf_) && (anyOf_.empty() || entity.HasAnyComponent(anyOf_)) &&
         !entity.HasAnyComponent(noneOf_);
}

}  // namespace ecs

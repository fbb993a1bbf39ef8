/*
 * Implements the component slots, owner list and error texts of an entity. A reserved slot count
 * travels through thread-local variables from ReserveSlotsForNextEntity to operator new and on to
 * the constructor; Initialize must then run before any component call, because it sets the slots
 * and the context's pools. Each change writes the slot and the count first, then tells the
 * context, then the entity's own subscribers, and only after that does a displaced object reach
 * its pool, where CreateComponent finds it again. Owners are plain addresses in a list, and the
 * release of the last one hands the entity back to its context.
 */
#include "platform/ecs/entity.h"

#include "platform/ecs/context.h"
#include "platform/ecs/errors.h"

#include <algorithm>
#include <exception>
#include <sstream>

namespace ecs {
namespace {

// Puts a let-go component into its pool when the scope ends, also when an announcement
// handler throws, so the object is never lost.
struct PoolOnExit {
  std::vector<IComponent*>& pool;
  // Null means there is nothing to pool, as when a replacement puts the same object back.
  IComponent* component;
  ~PoolOnExit() {
    if (component) pool.push_back(component);
  }
};

std::string OwnerText(const void* owner, std::string_view ownerName) {
  std::ostringstream s;
  if (!ownerName.empty()) s << ownerName << ' ';
  s << '(' << owner << ')';
  return s.str();
}

}  // namespace

namespace {

// Handed from the context through operator new to the entity's constructor: a new-expression
// allocates and then constructs, with nothing in between.
thread_local int tSlotsForNext = 0;
thread_local IComponent** tPendingSlots = nullptr;
thread_local int tPendingSlotCount = 0;

// An entity block: [slots, rounded up to 16 bytes][size of the block, size of the slots][object].
// The slots sit right before the object, so a component read touches the entity's first
// cache lines only (for a context of few components).
constexpr std::size_t kEntityHeader = 16;
// The header must hold two sizes and be a multiple of the strictest normal alignment, or the
// object behind it would be misaligned.
static_assert(kEntityHeader >= 2 * sizeof(std::size_t) && kEntityHeader % alignof(std::max_align_t) == 0);

}  // namespace

void Entity::ReserveSlotsForNextEntity(int count) noexcept { tSlotsForNext = count > 0 ? count : 0; }

void* Entity::operator new(std::size_t size) {
  const std::size_t slots = static_cast<std::size_t>(tSlotsForNext);
  // The reservation serves one allocation only; an entity made later without a new reservation
  // gets no slots in its block.
  tSlotsForNext = 0;
  // Rounds up to a multiple of 16: with 8-byte pointers, 5 slots take 40 bytes, (40 + 15) / 16 is
  // 3, so 48 bytes are set aside. A 200-byte object then needs 48 + 16 + 200 = 264 bytes.
  const std::size_t slotBytes = (slots * sizeof(IComponent*) + 15) / 16 * 16;
  const std::size_t total = slotBytes + kEntityHeader + size;
  char* block = static_cast<char*>(detail::BlockAllocate(total));
  auto* header = reinterpret_cast<std::size_t*>(block + slotBytes);
  header[0] = total;
  header[1] = slotBytes;
  tPendingSlots = slots ? reinterpret_cast<IComponent**>(block) : nullptr;
  tPendingSlotCount = static_cast<int>(slots);
  return block + slotBytes + kEntityHeader;
}

void Entity::operator delete(void* object) noexcept {
  if (object == nullptr) return;
  // Works back from the object's address: the header lies directly before it, and its second field
  // tells how far before that the block starts. The pointer must therefore come from the operator
  // new above.
  const auto* header = reinterpret_cast<const std::size_t*>(static_cast<char*>(object) - kEntityHeader);
  const std::size_t total = header[0];
  char* block = static_cast<char*>(object) - kEntityHeader - header[1];
  detail::BlockFree(block, total);
}

Entity::Entity() : slotCapacity_(tPendingSlotCount), inlineSlots_(tPendingSlots) {
  // Clearing the hand-over keeps an entity constructed without operator new, such as a local
  // object, from claiming the slots of an earlier one.
  tPendingSlots = nullptr;
  tPendingSlotCount = 0;
}

Entity::~Entity() = default;

void Entity::Initialize(ContextBase* context, int totalComponents, int creationIndex) {
  context_ = context;
  // Keeps the address of the context's pool array, so that array must not be reallocated while the
  // entity is in use.
  pools_ = context->pools_.data();
  totalComponents_ = totalComponents;
  // The block's own slots serve only when enough were reserved; with none or too few, a separate
  // array takes their place.
  if (inlineSlots_ != nullptr && slotCapacity_ >= totalComponents) {
    slots_ = inlineSlots_;
  } else {
    ownSlots_ = std::make_unique<IComponent*[]>(static_cast<std::size_t>(totalComponents));
    slots_ = ownSlots_.get();
  }
  // Slots in the entity's block are raw memory up to here, and a null slot is what marks a
  // component as absent.
  for (int i = 0; i < totalComponents; ++i) slots_[i] = nullptr;
  componentCount_ = 0;
  creationIndex_ = creationIndex;
  enabled_ = true;
}

// Starts another life with a new creation index. Slots, count and context stay as they are, so the
// components must have been removed beforehand.
void Entity::Reactivate(int creationIndex) {
  creationIndex_ = creationIndex;
  enabled_ = true;
}

const ContextInfo& Entity::contextInfo() const { return context_->contextInfo(); }

const std::string& Entity::ComponentName(int index) const {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const std::string unknown = "?";
  const auto* names = context_ ? context_->contextInfo().componentNames : nullptr;
  if (names && index >= 0 && static_cast<std::size_t>(index) < names->size())
    return (*names)[static_cast<std::size_t>(index)];
  return unknown;
}

void Entity::ThrowBadIndex(int index) const {
  {
    throw ComponentIndexError("Component index " + std::to_string(index) + " is out of range for " + Describe() +
                              " with " + std::to_string(totalComponents()) + " components!");
  }
}

void Entity::ThrowGetFailed(int index) const {
  // An index out of range gets the range error here; only a valid index goes on to the
  // missing-component error.
  CheckIndex(index);
  throw EntityDoesNotHaveComponentError("Cannot get component '" + ComponentName(index) + "' from " + Describe() + "!",
                                        "You should check if an entity has the component before getting it.");
}

std::vector<int> Entity::GetComponentIndices() const {
  std::vector<int> out;
  GetComponentIndices(out);
  return out;
}

void Entity::GetComponentIndices(std::vector<int>& out) const {
  out.clear();
  for (int i = 0; i < totalComponents(); ++i)
    if (slots_[i]) out.push_back(i);
}

std::vector<IComponent*>& Entity::ComponentPool(int index) { return PoolAt(index); }

IComponent* Entity::CreateComponent(int index) {
  auto& pool = PoolAt(index);
  if (!pool.empty()) {
    // A pooled object comes back with the values it had when it was let go, so the caller must set
    // its fields again.
    IComponent* c = pool.back();
    pool.pop_back();
    return c;
  }
  const auto* types = context_->contextInfo().componentTypes;
  // The index was checked by PoolAt against the entity's component count, not against this table,
  // so the table needs an entry for every component index.
  if (types == nullptr || (*types)[static_cast<std::size_t>(index)].create == nullptr) {
    throw ContextInfoError("Cannot create component '" + ComponentName(index) + "' for " + Describe() +
                           ": the context has no component type for it!");
  }
  return (*types)[static_cast<std::size_t>(index)].create();
}

// A component the entity does not take (refused by a failed call) goes to the pool, so the
// call changes nothing and loses nothing.
void Entity::ReleaseComponent(int index, IComponent* component) {
  // The comparison with the slot covers a caller adding the very object the entity holds: pooling
  // it would let CreateComponent hand out an object still in use.
  if (component != nullptr && component != slots_[index]) pools_[index].push_back(component);
}

void Entity::ThrowNotEnabled(std::string_view what, int index) const {
  throw EntityIsNotEnabledError(
      "Cannot " + std::string(what) + " component '" + ComponentName(index) + "' on " + Describe() + "!",
      "The entity is no longer enabled: it has been destroyed.");
}

void Entity::AddComponent(int index, IComponent* component) {
  CheckIndex(index);
  if (component == nullptr) throw ComponentIndexError("Cannot add a null component to " + Describe() + "!");
  if (!enabled_) {
    ReleaseComponent(index, component);
    ThrowNotEnabled("add", index);
  }
  auto& slot = slots_[index];
  if (slot != nullptr) {
    ReleaseComponent(index, component);
    throw EntityAlreadyHasComponentError(
        "Cannot add component '" + ComponentName(index) + "' to " + Describe() + "!",
        "You should check if an entity already has the component before adding it or use "
        "entity.Replace" +
            ComponentName(index) + "().");
  }
  // Slot and count change before the announcements, so handlers see the component in place. A
  // handler that throws does not undo the addition.
  slot = component;
  ++componentCount_;
  context_->OnComponentAdded(this, index, component);
  OnComponentAdded(this, index, component);
}

void Entity::ReplaceComponent(int index, IComponent* component) {
  CheckIndex(index);
  if (component == nullptr) throw ComponentIndexError("Cannot replace with a null component on " + Describe() + "!");
  if (!enabled_) {
    ReleaseComponent(index, component);
    ThrowNotEnabled("replace", index);
  }
  auto& slot = slots_[index];
  IComponent* previous = slot;
  // An empty slot makes this an addition: subscribers hear the added event, not the replaced one.
  if (previous == nullptr) {
    slot = component;
    ++componentCount_;
    context_->OnComponentAdded(this, index, component);
    OnComponentAdded(this, index, component);
    return;
  }
  // Replacing a component with itself still announces the change, with the same pointer as
  // previous and new, but pools nothing because the object stays in the slot.
  slot = component;
  // Pooled only when the announcements are over: handlers may still read the old object.
  PoolOnExit pool{pools_[index], previous != component ? previous : nullptr};
  context_->OnComponentReplaced(this, index, previous, component);
  OnComponentReplaced(this, index, previous, component);
}

void Entity::RemoveComponent(int index) {
  CheckIndex(index);
  if (!enabled_) ThrowNotEnabled("remove", index);
  auto& slot = slots_[index];
  IComponent* previous = slot;
  if (previous == nullptr) {
    throw EntityDoesNotHaveComponentError(
        "Cannot remove component '" + ComponentName(index) + "' from " + Describe() + "!",
        "You should check if an entity has the component before removing it.");
  }
  slot = nullptr;
  --componentCount_;
  // The removed object stays out of the pool while handlers run, so one that creates a component
  // for the same index cannot receive and overwrite it.
  PoolOnExit pool{pools_[index], previous};
  context_->OnComponentRemoved(this, index, previous);
  OnComponentRemoved(this, index, previous);
}

// Empties the slots in ascending order. The entity should be disabled first: AddComponent and
// ReplaceComponent then refuse, so no handler can refill a slot the walk has passed.
void Entity::RemoveAllComponents(std::exception_ptr& firstError) {
  IComponent** slots = slots_;  // fixed size: handlers cannot move it
  const int n = totalComponents();
  int i = 0;
  // The count ends the walk early: with components 3 and 7 held out of 50, it stops after slot 7.
  while (componentCount_ > 0) {
    while (i < n && slots[i] == nullptr) ++i;
    if (i == n) break;
    IComponent* previous = slots[i];
    slots[i] = nullptr;
    --componentCount_;
    PoolOnExit pool{pools_[i], previous};
    // A throwing handler skips the remaining handlers of this one component; its object is still
    // pooled and the next slot follows.
    try {
      context_->OnComponentRemoved(this, i, previous);
      OnComponentRemoved(this, i, previous);
    } catch (...) {  // the destruction goes on; the first error is rethrown at its end
      if (!firstError) firstError = std::current_exception();
    }
    ++i;
  }
}

void Entity::Destroy() {
  if (!enabled_) {
    throw EntityIsNotEnabledError("Cannot destroy " + Describe() + "!",
                                  "The entity is no longer enabled: it has been destroyed already.");
  }
  context_->DestroyEntity(this);
}

void Entity::Retain(const void* owner, std::string_view ownerName) {
  // An empty owner list refuses every newcomer, so the first owner of a life cannot enter through
  // this method.
  if (owners_.empty()) {  // destroyed and back in its context for reuse
    throw EntityIsNotEnabledError("Cannot retain " + Describe() + " for owner " + OwnerText(owner, ownerName) +
                                      "! It was destroyed and nobody holds it any more.",
                                  "Retain an entity while it lives or while you still hold it.");
  }
  if (IsRetainedBy(owner)) {
    throw EntityIsAlreadyRetainedByOwnerError(
        "Cannot retain " + Describe() + "! It is already retained by owner " + OwnerText(owner, ownerName) + ".",
        "An owner may retain an entity only once.");
  }
  owners_.push_back(owner);
}

void Entity::Release(const void* owner, std::string_view ownerName) {
  auto it = std::find(owners_.begin(), owners_.end(), owner);
  if (it == owners_.end()) {
    throw EntityIsNotRetainedByOwnerError(
        "Cannot release " + Describe() + "! It is not retained by owner " + OwnerText(owner, ownerName) + ".",
        "An owner may release only an entity it retains.");
  }
  // While the entity is enabled its owner count cannot fall below one here: with two owners the
  // first release passes and the second throws.
  if (owners_.size() == 1 && enabled_) {
    throw EntityIsNotDestroyedError(
        "Cannot release the last owner " + OwnerText(owner, ownerName) + " of " + Describe() + "!",
        "An entity that is not destroyed is always held by its context.");
  }
  *it = owners_.back();  // the order of owners means nothing
  owners_.pop_back();
  // Must stay the last step, since the context may reuse the entity from this call on.
  if (owners_.empty()) context_->OnEntityReleasedLastOwner(this);
}

std::string Entity::ToString() const {
  std::string out = "Entity_" + std::to_string(creationIndex_) + "(";
  const auto* types = context_ ? context_->contextInfo().componentTypes : nullptr;
  bool first = true;
  for (int i = 0; i < totalComponents(); ++i) {
    if (!slots_[i]) continue;
    if (!first) out += ", ";
    first = false;
    // The class name from the types table comes first; a missing table or an empty name falls back
    // to the names table, and then to "?".
    if (types && !(*types)[static_cast<std::size_t>(i)].name.empty())
      out += (*types)[static_cast<std::size_t>(i)].name;
    else
      out += ComponentName(i);
  }
  out += ')';
  return out;
}

std::string Entity::Describe() const {
  std::string out = "Entity_" + std::to_string(creationIndex_);
  if (context_) out += " of context " + context_->name();
  return out;
}

}  // namespace ecs

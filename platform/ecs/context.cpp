#include "platform/ecs/context.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <unordered_set>

namespace ecs {
namespace {

std::atomic<std::uint64_t> nextContextId{1};

struct SharedInstances {
  std::mutex mutex;
  std::unordered_set<const IComponent*> set;
};

SharedInstances& sharedInstances() {
  static SharedInstances s;
  return s;
}

// Deletes each object once (a list may name one twice), shared instances never. The highest
// address goes first: the block pools hand freed blocks out last in, first out, so objects
// made later one after the other get ascending addresses again and a walk over them reads
// memory in order.
void DeleteInAddressOrder(std::vector<IComponent*>& doomed) {
  std::sort(doomed.begin(), doomed.end(), std::greater<>());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  for (IComponent* c : doomed)
    if (!detail::IsSharedInstance(c)) delete c;
}

}  // namespace

namespace detail {

void RegisterSharedInstance(const IComponent* instance) {
  auto& s = sharedInstances();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.set.insert(instance);
}

bool IsSharedInstance(const IComponent* instance) {
  auto& s = sharedInstances();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.set.count(instance) != 0;
}

}  // namespace detail
ContextBase::ContextBase(int totalComponents, int startCreationIndex, ContextInfo contextInfo,
                         EntityFactory entityFactory)
    : id_(nextContextId.fetch_add(1)),
      totalComponents_(totalComponents),
      startCreationIndex_(startCreationIndex),
      nextCreationIndex_(startCreationIndex),
      info_(std::move(contextInfo)),
      entityFactory_(std::move(entityFactory)) {
  if (totalComponents_ < 0) throw ContextInfoError("Context " + info_.name + " needs a component count of 0 or more!");
  if (info_.componentNames == nullptr) {
    throw ContextInfoError("Context " + info_.name + " has no component names table!",
                           "Pass the lookup's componentNames in the context info.");
  }
  if (info_.componentNames->size() != static_cast<std::size_t>(totalComponents_)) {
    throw ContextInfoError("Invalid ContextInfo for '" + info_.name + "'! Expected " +
                               std::to_string(totalComponents_) + " componentName(s) but got " +
                               std::to_string(info_.componentNames->size()) + ".",
                           "The names table must name every component index.");
  }
  if (info_.componentTypes != nullptr && info_.componentTypes->size() != static_cast<std::size_t>(totalComponents_)) {
    throw ContextInfoError("Invalid ContextInfo for '" + info_.name + "'! Expected " +
                               std::to_string(totalComponents_) + " componentType(s) but got " +
                               std::to_string(info_.componentTypes->size()) + ".",
                           "The types table must have one entry per component index.");
  }
  if (!entityFactory_) throw ContextInfoError("Context " + info_.name + " needs an entity factory!");
  ownerName_ = "context " + info_.name;
  pools_.resize(static_cast<std::size_t>(totalComponents_));
  groupsForIndex_.resize(static_cast<std::size_t>(totalComponents_));
}

ContextBase::~ContextBase() {
  // Indices let go of their entities while the groups still exist.
  for (auto& [name, index] : indices_) index->Deactivate();
  indices_.clear();
  groups_.clear();
  groupsByMatcher_.clear();
  const auto* types = info_.componentTypes;
  auto shared = [types](std::size_t index) { return types != nullptr && (*types)[index].shared; };
  std::vector<IComponent*> doomed;
  for (auto& e : allEntities_) {
    for (int i = 0; i < e->totalComponents_; ++i)
      if (e->slots_[i] && !shared(static_cast<std::size_t>(i))) doomed.push_back(e->slots_[i]);
  }
  for (std::size_t i = 0; i < pools_.size(); ++i)
    if (!shared(i)) doomed.insert(doomed.end(), pools_[i].begin(), pools_[i].end());
  DeleteInAddressOrder(doomed);
  // The last entity first, so that the next context's entities, made in order, come back
  // from the free blocks in address order too.
  while (!allEntities_.empty()) allEntities_.pop_back();
}

bool ContextBase::HasEntity(const Entity* entity) const noexcept {
  return entity != nullptr && entity->context_ == this && entity->contextPosition_ >= 0;
}

Entity* ContextBase::CreateEntityBase() {
  Entity* e;
  if (!reusable_.empty()) {
    e = reusable_.back();
    reusable_.pop_back();
    e->Reactivate(nextCreationIndex_++);
  } else {
    Entity::ReserveSlotsForNextEntity(totalComponents_);
    auto made = entityFactory_();
    Entity::ReserveSlotsForNextEntity(0);  // unused when the factory made it another way
    if (!made) throw ContextInfoError("The entity factory of context " + info_.name + " made no entity!");
    e = made.get();
    allEntities_.push_back(std::move(made));
    e->Initialize(this, totalComponents_, nextCreationIndex_++);
  }
  e->owners_.push_back(this);  // the context is the first owner
  e->contextPosition_ = static_cast<std::int32_t>(entities_.size());
  entities_.push_back(e);
  ++liveCount_;
  AnnounceEntityCreated(e);
  return e;
}

void ContextBase::CompactEntities() {
  if (liveCount_ == 0) {
    entities_.clear();
    entityHoles_ = 0;
    return;
  }
  if (static_cast<std::size_t>(entityHoles_) * 2 < entities_.size()) return;
  std::size_t j = 0;
  for (Entity* e : entities_) {
    if (!e) continue;
    e->contextPosition_ = static_cast<std::int32_t>(j);
    entities_[j++] = e;
  }
  entities_.erase(entities_.begin() + static_cast<std::ptrdiff_t>(j), entities_.end());
  entityHoles_ = 0;
}

void ContextBase::DestroyEntity(Entity* e) {
  if (e->context_ != this || e->contextPosition_ < 0) {
    throw ContextDoesNotContainEntityError("Context " + info_.name + " does not contain " + e->Describe() + "!",
                                           "The entity may have been destroyed already.");
  }
  entities_[static_cast<std::size_t>(e->contextPosition_)] = nullptr;
  e->contextPosition_ = -1;
  --liveCount_;
  ++entityHoles_;
  MaybeCompactEntities();
  // A handler that throws does not stop the destruction half-way: it completes, then the
  // first error goes on to the caller.
  std::exception_ptr firstError;
  try {
    AnnounceEntityWillBeDestroyed(e);
  } catch (...) {
    firstError = std::current_exception();
  }
  e->enabled_ = false;
  e->RemoveAllComponents(firstError);
  e->OnComponentAdded.Clear();
  e->OnComponentRemoved.Clear();
  e->OnComponentReplaced.Clear();
  try {
    AnnounceEntityDestroyed(e);
  } catch (...) {
    if (!firstError) firstError = std::current_exception();
  }
  if (!e->IsRetainedBy(this)) {  // someone released the context as owner before
    ++retainedCount_;
  } else {
    if (e->owners_.size() > 1) ++retainedCount_;
    releasing_ = e;
    struct Clear {
      Entity*& r;
      ~Clear() { r = nullptr; }
    } clear{releasing_};
    e->Release(this, ownerName_);
  }
  if (firstError) std::rethrow_exception(firstError);
}

void ContextBase::OnEntityReleasedLastOwner(Entity* e) {
  if (e->enabled_) return;  // cannot happen: Release refuses the last owner of a live entity
  // The context's own release at destruction was never counted as retained.
  if (e != releasing_) --retainedCount_;
  reusable_.push_back(e);  // it left every group when its components went
}

void ContextBase::DestroyAllEntities() {
  // A snapshot with creation indices: an entity that a handler destroyed and a later handler
  // brought back as a new entity is not the one the snapshot meant.
  std::vector<std::pair<Entity*, int>> snapshot;
  snapshot.reserve(static_cast<std::size_t>(liveCount_));
  for (Entity* e : entities_)
    if (e) snapshot.emplace_back(e, e->creationIndex());
  for (auto [e, creation] : snapshot)
    if (e->isEnabled() && e->creationIndex() == creation) e->Destroy();
}

void ContextBase::Reset() {
  DestroyAllEntities();
  ResetCreationIndex();
}

void ContextBase::CopyEntities(std::vector<Entity*>& out) const {
  out.clear();
  for (Entity* e : entities_)
    if (e) out.push_back(e);
}

std::vector<IComponent*>& ContextBase::GetComponentPool(int index) { return pools_[static_cast<std::size_t>(index)]; }

void ContextBase::ClearComponentPool(int index) {
  auto& pool = pools_.at(static_cast<std::size_t>(index));
  const bool shared = info_.componentTypes && (*info_.componentTypes)[static_cast<std::size_t>(index)].shared;
  if (!shared) {
    std::vector<IComponent*> doomed(pool.begin(), pool.end());
    DeleteInAddressOrder(doomed);
  }
  pool.clear();
}

void ContextBase::ClearComponentPools() {
  for (int i = 0; i < totalComponents_; ++i) ClearComponentPool(i);
}

GroupBase& ContextBase::GetGroupBase(const Matcher& matcher) {
  if (matcher.cachedContextId_ == id_) return *matcher.cachedGroup_;
  auto it = groupsByMatcher_.find(matcher);
  if (it != groupsByMatcher_.end()) {
    matcher.cachedContextId_ = id_;
    matcher.cachedGroup_ = it->second.get();
    return *it->second;
  }
  if (matcher.allOfIndices().empty() && matcher.anyOfIndices().empty()) {
    throw MatcherError("Cannot make a group of " + info_.name +
                       " for a matcher without all-of and any-of "
                       "components: " +
                       matcher.ToString());
  }
  for (int i : matcher.indices()) {
    if (i < 0 || i >= totalComponents_) {
      throw MatcherError("Matcher " + matcher.ToString() + " names component index " + std::to_string(i) +
                         ", outside the " + std::to_string(totalComponents_) + " components of " + info_.name + "!");
    }
  }
  const int id = static_cast<int>(groups_.size());
  auto made = MakeGroup(id, matcher);
  GroupBase* g = made.get();
  groupsByMatcher_.emplace(matcher, std::move(made));
  groups_.push_back(g);
  for (Entity* e : entities_)
    if (e) g->HandleEntitySilently(e);
  for (int i : matcher.indices()) groupsForIndex_[static_cast<std::size_t>(i)].push_back(g);
  matcher.cachedContextId_ = id_;
  matcher.cachedGroup_ = g;
  AnnounceGroupCreated(*g);
  return *g;
}

void ContextBase::UpdateGroupsAddedOrRemoved(Entity* e, int index, IComponent* c) {
  const auto& groups = groupsForIndex_[static_cast<std::size_t>(index)];
  const std::size_t n = groups.size();
  if (n == 0) return;
  if (n == 1) {  // one group: nothing to order
    GroupBase* g = groups[0];
    switch (g->HandleEntitySilently(e)) {
      case GroupBase::Change::Added:
        g->NotifyAdded(e, index, c);
        break;
      case GroupBase::Change::Removed:
        g->NotifyRemoved(e, index, c);
        break;
      case GroupBase::Change::None:
        break;
    }
    return;
  }
  // Membership first, for every group, then the announcements: a handler sees all groups
  // already up to date. Changes are kept on this call's stack (nested changes from handlers
  // get their own); past kLocal they spill onto the context's reused stack.
  constexpr std::size_t kLocal = 16;
  PendingChange local[kLocal];
  std::size_t count = 0;
  const std::size_t base = pending_.size();
  bool spilled = false;
  for (std::size_t i = 0; i < n; ++i) {
    GroupBase* g = groups[i];
    const GroupBase::Change change = g->HandleEntitySilently(e);
    if (change == GroupBase::Change::None) continue;
    const PendingChange pc{g, change == GroupBase::Change::Added};
    if (!spilled && count < kLocal) {
      local[count++] = pc;
      continue;
    }
    if (!spilled) {
      pending_.insert(pending_.end(), local, local + count);
      spilled = true;
    }
    pending_.push_back(pc);
  }
  // A handler before this one may have changed the membership again (destroyed the entity,
  // say); announce only what still holds.
  auto announce = [&](const PendingChange& change) {
    const bool holds = change.group->ContainsEntity(e);
    if (change.added && holds)
      change.group->NotifyAdded(e, index, c);
    else if (!change.added && !holds)
      change.group->NotifyRemoved(e, index, c);
  };
  if (!spilled) {
    for (std::size_t i = 0; i < count; ++i) announce(local[i]);
    return;
  }
  struct Restore {
    std::vector<PendingChange>& stack;
    std::size_t base;
    ~Restore() { stack.resize(base); }
  } restore{pending_, base};
  const std::size_t end = pending_.size();
  for (std::size_t i = base; i < end; ++i) announce(pending_[i]);
}

void ContextBase::OnComponentReplaced(Entity* e, int index, IComponent* prev, IComponent* next) {
  const auto& groups = groupsForIndex_[static_cast<std::size_t>(index)];
  const std::size_t n = groups.size();
  // Every column first, so that a handler walking any group reads the new object.
  for (std::size_t i = 0; i < n; ++i)
    if (!groups[i]->columns_.empty()) groups[i]->RefreshColumns(e, index);
  for (std::size_t i = 0; i < n; ++i) {
    GroupBase* g = groups[i];
    if (!g->ContainsEntity(e)) continue;
    g->NotifyRemoved(e, index, prev);
    g->NotifyAdded(e, index, next);
    g->AnnounceUpdated(e, index, prev, next);
  }
}

void ContextBase::AddEntityIndex(std::shared_ptr<IEntityIndex> index) {
  if (!index) throw ContextInfoError("Cannot add a null entity index to context " + info_.name + "!");
  const std::string& name = index->name();
  if (indices_.count(name) != 0) {
    throw ContextEntityIndexDoesAlreadyExistError(
        "Cannot add EntityIndex '" + name + "' to context '" + info_.name + "'!",
        "An EntityIndex with this name has already been added.");
  }
  indices_.emplace(name, std::move(index));
}

IEntityIndex& ContextBase::GetEntityIndex(std::string_view name) const {
  auto it = indices_.find(name);
  if (it == indices_.end()) {
    throw ContextEntityIndexDoesNotExistError(
        "Cannot get EntityIndex '" + std::string(name) + "' from context '" + info_.name + "'!",
        "No EntityIndex with this name has been added.");
  }
  return *it->second;
}

void ContextBase::ThrowIndexType(std::string_view name) const {
  throw ContextEntityIndexTypeError(
      "EntityIndex '" + std::string(name) + "' of context '" + info_.name + "' is of another kind or key type!",
      "Look it up with the index type it was made with.");
}

}  // namespace ecs

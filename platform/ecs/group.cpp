/*
 * Maintains group membership as an append-only slot list with holes, and mirrors it in columns of
 * component pointers that share the same slot numbers. An entity records its slot under the
 * group's id in groupPositions_, so joining, leaving and refreshing find it without a search.
 * Changes to slots or columns raise version_, which makes previously built runs stale. The silent
 * methods only update this state and report what changed; observers and events are notified
 * separately.
 */
#include "platform/ecs/group.h"

#include "platform/ecs/context.h"
#include "platform/ecs/errors.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <new>

namespace ecs {

namespace {

// "ecstest::ScoreComponent" for the error texts.
std::string ClassName(const std::type_info& type) {
  // The demangler allocates its result with malloc, so the text is copied into a string before
  // std::free; on failure the pointer is null, which free accepts, and the raw name is used.
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && readable != nullptr ? readable : type.name();
  std::free(readable);
  return out;
}

}  // namespace

GroupBase::GroupBase(ContextBase& context, int id, Matcher matcher)
    : context_(&context), id_(id), matcher_(std::move(matcher)) {}

GroupBase::~GroupBase() {
  // The list is moved to a local first, so an observer that calls RemoveObserver from
  // OnGroupDestroyed does not alter the vector being walked. The typed group and its events are
  // already destroyed at this point.
  std::vector<GroupObserver*> watchers;
  watchers.swap(lifetimeWatchers_);
  addedObservers_.clear();
  removedObservers_.clear();
  for (GroupObserver* o : watchers) o->OnGroupDestroyed(*this);
}

std::string GroupBase::ToString() const { return "Group(" + matcher_.ToString() + ")"; }

void GroupBase::WatchLifetime(GroupObserver* observer) {
  if (std::find(lifetimeWatchers_.begin(), lifetimeWatchers_.end(), observer) == lifetimeWatchers_.end())
    lifetimeWatchers_.push_back(observer);
}

void GroupBase::AddObserver(GroupObserver* observer, GroupEvent groupEvent) {
  // Only the lifetime list drops duplicates; the two lists below take an observer again on a
  // second call.
  WatchLifetime(observer);
  if (groupEvent == GroupEvent::Added || groupEvent == GroupEvent::AddedOrRemoved) addedObservers_.push_back(observer);
  if (groupEvent == GroupEvent::Removed || groupEvent == GroupEvent::AddedOrRemoved)
    removedObservers_.push_back(observer);
}

void GroupBase::RemoveObserver(GroupObserver* observer) {
  std::erase(addedObservers_, observer);
  std::erase(removedObservers_, observer);
  std::erase(lifetimeWatchers_, observer);
}

GroupBase::Change GroupBase::HandleEntitySilently(Entity* e) {
  // A disabled entity counts as not matching, so destruction leaves by the same path as a lost
  // component. Repeating the call changes nothing and gives None.
  if (e->isEnabled() && matcher_.Matches(*e)) return AddSilently(e) ? Change::Added : Change::None;
  return RemoveSilently(e) ? Change::Removed : Change::None;
}

bool GroupBase::AddSilently(Entity* e) {
  auto& positions = e->groupPositions_;
  if (static_cast<int>(positions.size()) <= id_) {
    // Grown to the context's whole group count at once, with -1 meaning not a member. This group
    // must already be in groups_, or the index below is out of range.
    positions.resize(static_cast<std::size_t>(context_->groups_.size()), -1);
  }
  if (positions[static_cast<std::size_t>(id_)] >= 0) return false;
  positions[static_cast<std::size_t>(id_)] = static_cast<std::int32_t>(slots_.size());
  slots_.push_back(e);
  for (auto& column : columns_) column->objects.push_back(e->slots_[column->index]);
  ++count_;
  ++version_;
  singleValid_ = false;
  return true;
}

bool GroupBase::RemoveSilently(Entity* e) {
  auto& positions = e->groupPositions_;
  if (static_cast<int>(positions.size()) <= id_) return false;
  std::int32_t& pos = positions[static_cast<std::size_t>(id_)];
  if (pos < 0) return false;
  // The slot is nulled rather than erased, so other members' positions and running walks keep
  // their indices.
  slots_[static_cast<std::size_t>(pos)] = nullptr;
  for (auto& column : columns_) column->objects[static_cast<std::size_t>(pos)] = nullptr;
  pos = -1;
  --count_;
  ++holes_;
  ++version_;
  singleValid_ = false;
  // Comes after the counters, which it reads: with 4 slots, the second departure makes 2 * 2 >= 4
  // and closes the holes, unless a lease is held.
  MaybeCompact();
  return true;
}

void GroupBase::RefreshColumns(const Entity* e, int index) noexcept {
  if (static_cast<int>(e->groupPositions_.size()) <= id_) return;
  const std::int32_t pos = e->groupPositions_[static_cast<std::size_t>(id_)];
  if (pos < 0) return;
  for (auto& column : columns_)
    if (column->index == index) {
      column->objects[static_cast<std::size_t>(pos)] = e->slots_[index];
      // Raised only if a column holds this index, so replacing a component nobody walks leaves
      // existing runs valid.
      ++version_;
    }
}

// Since j never passes i, moving in place overwrites nothing unread: A, null, null, B becomes A,
// B, and B's position goes from 3 to 1. No lease may be held, as slot numbers shift.
void GroupBase::Compact() {
  std::size_t j = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Entity* e = slots_[i];
    if (!e) continue;
    e->groupPositions_[static_cast<std::size_t>(id_)] = static_cast<std::int32_t>(j);
    slots_[j] = e;
    for (auto& column : columns_) column->objects[j] = column->objects[i];
    ++j;
  }
  slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(j), slots_.end());
  for (auto& column : columns_)
    column->objects.erase(column->objects.begin() + static_cast<std::ptrdiff_t>(j), column->objects.end());
  holes_ = 0;
  ++version_;
}

void GroupBase::UpdateRuns(Column& column) const noexcept {
  if (column.runsVersion == version_) return;
  // Marked current and unusable before building, so an early return is not retried until the
  // version changes.
  column.runsVersion = version_;
  auto& runs = column.runs;
  runs.clear();
  column.runsUsable = false;
  const auto& objects = column.objects;
  const std::size_t n = objects.size();
  // With 10 slots the limit is 10 / 4 + 1 = 3 runs; needing a fourth abandons them. The limit also
  // keeps push_back within the reserved capacity, so nothing throws out of this noexcept method.
  const std::size_t most = n / kShortestMeanRun + 1;
  if (runs.capacity() < most) {
    // Sized by the column's capacity, so that the runs grow only when the column does.
    try {
      runs.reserve(objects.capacity() / kShortestMeanRun + 1);
    } catch (const std::bad_alloc&) {
      return;  // the walk reads the column
    }
  }
  auto at = [&](std::size_t i) { return reinterpret_cast<std::uintptr_t>(objects[i]); };
  std::size_t i = 0;
  while (i < n) {
    if (objects[i] == nullptr) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // Objects at 0, 32, 64 and 200 give slots [0, 3) with stride 32, then [3, 4) with stride 0,
    // because the member that breaks the stride opens the next run.
    std::ptrdiff_t stride = 0;
    if (j < n && objects[j] != nullptr) {
      stride = static_cast<std::ptrdiff_t>(at(j) - at(i));
      while (j < n && objects[j] != nullptr && static_cast<std::ptrdiff_t>(at(j) - at(j - 1)) == stride) ++j;
    }
    if (runs.size() == most) {
      runs.clear();
      return;
    }
    runs.push_back(Run{i, j, at(i), stride});
    i = j;
  }
  column.runsUsable = true;
}

GroupBase::Column& GroupBase::ColumnOf(const std::type_info& type) const {
  for (const auto& column : columns_)
    if (*column->type == type) return *column;
  const auto* types = context_->contextInfo().componentTypes;
  if (types != nullptr) {
    for (int index : matcher_.allOfIndices()) {
      const ComponentType& entry = (*types)[static_cast<std::size_t>(index)];
      if (entry.type == nullptr || *entry.type != type) continue;
      auto column = std::make_unique<Column>();
      column->index = index;
      column->type = entry.type;
      column->objects.reserve(slots_.capacity());
      // Holes are copied as nulls to keep slot numbers aligned. version_ stays as it is, since
      // existing columns are unaffected and the new one's runsVersion already differs.
      for (Entity* e : slots_) column->objects.push_back(e ? e->slots_[index] : nullptr);
      columns_.push_back(std::move(column));
      return *columns_.back();
    }
  }
  throw MatcherError(
      "Cannot walk " + ToString() + " with " + ClassName(type) +
          (types == nullptr ? ": the context has no types table!" : ": its matcher does not require it!"),
      "A typed walk reads the components of the matcher's all-of set only.");
}

Entity* GroupBase::SingleEntityBase() const {
  if (singleValid_) return single_;
  if (count_ == 0) {
    single_ = nullptr;
  } else if (count_ == 1) {
    single_ = nullptr;
    // A scan is needed because holes may precede the only member.
    for (Entity* e : slots_)
      if (e) {
        single_ = e;
        break;
      }
  } else {
    std::string list;
    for (Entity* e : slots_) {
      if (!e) continue;
      list.push_back('\n');
      list.append(e->ToString());
    }
    // Thrown before singleValid_ is set, so a crowded group is never cached, whereas an empty one
    // caches null.
    throw GroupSingleEntityError("Cannot get the single entity from " + ToString() + "! Group contains " +
                                     std::to_string(count_) + " entities:" + list,
                                 "Make sure a group will only ever contain one entity.");
  }
  singleValid_ = true;
  return single_;
}

void GroupBase::CopyEntities(std::vector<Entity*>& out) const {
  out.clear();
  for (Entity* e : slots_)
    if (e) out.push_back(e);
}

}  // namespace ecs

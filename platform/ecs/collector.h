#pragma once
// Collector: gathers the entities that enter (Added), leave (Removed) or do either
// (AddedOrRemoved) one or more groups. Each entity is gathered once until the collector is
// cleared, and is retained (owner: the collector) while it is held, so a destroyed entity is
// not reused under it. A collector is active from construction.
//
// Threads: main thread only. A collector may outlive its context: when the context goes, the
// collector forgets its groups and their entities and gathers nothing more.

#include "platform/ecs/errors.h"
#include "platform/ecs/group.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ecs {

// Hears a collector begin to hold entities (its count leaves 0).
class GatherListener {
 public:
  virtual void OnGatherBegan() noexcept = 0;

 protected:
  ~GatherListener() = default;
};

template <class E>
class Collector final : public GroupObserver {
 public:
  Collector(Group<E>& group, GroupEvent groupEvent) : Collector({&group}, {groupEvent}) {}

  // One group event per group; CollectorError when the two lists differ in length.
  Collector(std::vector<Group<E>*> groups, std::vector<GroupEvent> groupEvents)
      : groups_(std::move(groups)), groupEvents_(std::move(groupEvents)) {
    if (groups_.size() != groupEvents_.size()) {
      throw CollectorError("Collector needs one group event per group: got " + std::to_string(groups_.size()) +
                               " groups and " + std::to_string(groupEvents_.size()) + " group events!",
                           "Group and group event lists must have the same length.");
    }
    Activate();
  }

  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;
  ~Collector() override { Deactivate(); }

  // Starts gathering (again). Does nothing when active.
  void Activate() {
    if (active_) return;
    active_ = true;
    for (std::size_t i = 0; i < groups_.size(); ++i) groups_[i]->AddObserver(this, groupEvents_[i]);
  }

  // Stops gathering and lets go of everything gathered.
  void Deactivate() {
    if (!active_) return;
    active_ = false;
    for (Group<E>* g : groups_) g->RemoveObserver(this);
    ClearCollectedEntities();
  }

  // Lets go of everything gathered; stays active.
  void ClearCollectedEntities() {
    // Swap out first: releasing may run handlers that gather again.
    std::swap(releasing_, collected_);
    gathered_ = 0;
    for (E* e : releasing_) e->Release(this, "Collector");
    releasing_.clear();
  }

  // One listener (or none): told each time the count leaves 0.
  void SetGatherListener(GatherListener* listener) noexcept { listener_ = listener; }

  bool isActive() const noexcept { return active_; }
  // The number gathered, at a fixed address (a list of systems reads it to pass over a
  // reactive system with nothing to do).
  const std::size_t& gatheredCount() const noexcept { return gathered_; }
  int count() const noexcept { return static_cast<int>(collected_.size()); }
  // In the order gathered.
  const std::vector<E*>& collectedEntities() const noexcept { return collected_; }
  bool Contains(const E* e) const noexcept { return e->IsRetainedBy(this); }

 private:
  void OnGroupDestroyed(GroupBase& group) override {
    for (std::size_t i = groups_.size(); i-- > 0;) {
      if (groups_[i] == &group) {
        groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(i));
        groupEvents_.erase(groupEvents_.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    std::erase_if(collected_, [&](E* e) { return e->context() == &group.context(); });
    gathered_ = collected_.size();
  }

  void Observe(Entity* entity) override {
    if (entity->IsRetainedBy(this)) return;
    entity->Retain(this, "Collector");
    collected_.push_back(static_cast<E*>(entity));
    gathered_ = collected_.size();
    if (gathered_ == 1 && listener_) listener_->OnGatherBegan();
  }

  std::vector<Group<E>*> groups_;
  std::vector<GroupEvent> groupEvents_;
  std::vector<E*> collected_;
  std::vector<E*> releasing_;
  std::size_t gathered_ = 0;  // collected_.size()
  GatherListener* listener_ = nullptr;
  bool active_ = false;
};

}  // namespace ecs

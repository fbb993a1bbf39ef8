#pragma once
// Systems: behaviour in four phases. A class takes part in each phase whose interface it
// implements. Systems is an ordered list of systems that is itself a system of all four
// phases: each phase runs over its members in order of addition, nested lists depth-first.
//
// A member added while a phase runs runs in that same walk; a member removed while a phase
// runs does not run afterwards, and no other member is skipped.
//
// A list is only its members: Execute and Cleanup are final, so the outermost list may run
// them from one flat list of the leaf systems of the whole tree (rebuilt after any change of
// any list), with no call per nested list. A change made while such a run goes on finishes
// the run by the nested walk from where it stands, which keeps the rules above.
//
// The flat run keeps one bit per leaf: set for a leaf that is due. A reactive system is due
// while its collector holds anything (the collector tells every flat run that holds the
// system when it begins to gather), so an idle reactive system costs a frame nothing; a
// system of any other kind is always due.

#include "platform/ecs/collector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ecs {

class ISystem {
 public:
  virtual ~ISystem() = default;
};

class IInitializeSystem : public virtual ISystem {
 public:
  virtual void Initialize() = 0;
};

class IExecuteSystem : public virtual ISystem {
 public:
  virtual void Execute() = 0;
};

class ICleanupSystem : public virtual ISystem {
 public:
  virtual void Cleanup() = 0;
};

class ITearDownSystem : public virtual ISystem {
 public:
  virtual void TearDown() = 0;
};

namespace detail {
// The due bits of a flat run, one per leaf in run order.
struct DueBits {
  std::vector<std::uint64_t> words;
};
}  // namespace detail

class Systems;

// An execute system driven by a collector.
class IReactiveSystem : public IExecuteSystem {
 public:
  virtual void Activate() = 0;    // gathers again from now on
  virtual void Deactivate() = 0;  // gathers nothing and forgets what it had gathered
  virtual void Clear() = 0;       // forgets what it has gathered

  // When Execute does nothing while this count is 0: the count (a list of systems reads it
  // and passes over the system then); null when Execute always has to run. A system that
  // gives one calls NoteDue each time the count leaves 0.
  const std::size_t* idleWhenZero() const noexcept { return idleWhenZero_; }

 protected:
  // Marks the system due in every flat run that holds it.
  void NoteDue() noexcept;

  const std::size_t* idleWhenZero_ = nullptr;

 private:
  friend class Systems;
  // A flat run that holds the system as leaf `leaf`; gone once that run is rebuilt or its
  // list destroyed.
  struct DueWatch {
    std::weak_ptr<detail::DueBits> bits;
    std::size_t leaf;
  };
  void WatchDue(const std::shared_ptr<detail::DueBits>& bits, std::size_t leaf);

  std::vector<DueWatch> dueWatches_;
};

// A non-owning member of a phase list. The list owns its members through the shared
// pointers it was given; the phase lists hold plain pointers so that running a phase costs
// no reference-count traffic.
template <class T>
class SystemRef {
 public:
  SystemRef() = default;
  explicit SystemRef(T* system) noexcept : system_(system) {}
  T* get() const noexcept { return system_; }
  T& operator*() const noexcept { return *system_; }
  T* operator->() const noexcept { return system_; }
  explicit operator bool() const noexcept { return system_ != nullptr; }
  void reset() noexcept { system_ = nullptr; }

 private:
  T* system_ = nullptr;
};

class Systems : public IInitializeSystem, public IExecuteSystem, public ICleanupSystem, public ITearDownSystem {
 public:
  Systems() = default;
  Systems(const Systems&) = delete;
  Systems& operator=(const Systems&) = delete;
  ~Systems() override;

  // Appends the system to each phase list whose interface it has; returns this list.
  Systems& Add(std::shared_ptr<ISystem> system);
  template <class S>
  Systems& Add(std::unique_ptr<S> system) {
    return Add(std::shared_ptr<ISystem>(std::move(system)));
  }
  // Takes the system out of every phase list that holds it. While a phase of this list
  // runs, the list keeps the system alive (so a system may remove itself from inside its own
  // step) until the outermost run ends.
  Systems& Remove(const ISystem& system);

  void Initialize() override;
  void Execute() final;
  void Cleanup() final;
  void TearDown() override;

  // Walk the execute members in order: reactive systems are (de)activated or cleared, nested
  // lists walked by the same rule.
  void ActivateReactiveSystems();
  void DeactivateReactiveSystems();
  void ClearReactiveSystems();

  // The phase lists (a removed member shows as an empty reference while a phase runs).
  const std::vector<SystemRef<IInitializeSystem>>& initializeSystems() const noexcept { return initialize_; }
  const std::vector<SystemRef<IExecuteSystem>>& executeSystems() const noexcept { return execute_; }
  const std::vector<SystemRef<ICleanupSystem>>& cleanupSystems() const noexcept { return cleanup_; }
  const std::vector<SystemRef<ITearDownSystem>>& tearDownSystems() const noexcept { return tearDown_; }

 private:
  template <class T, class F>
  void RunPhase(const std::vector<SystemRef<T>>& list, F step);
  // The members from position `from` on, this list already counted as running.
  template <class T, class F>
  static void RunFrom(const std::vector<SystemRef<T>>& list, std::size_t from, F step);
  // Once no run needs positions to hold: drops the holes of removed members and frees them.
  void CloseHoles() noexcept;

  // The flat form of the execute and cleanup phases of the tree below this list: the leaf
  // systems in run order, and where each stands (for finishing a run by the nested walk).
  struct FlatList {
    Systems* list;
    int parent;                 // index in lists, -1 for the root
    std::size_t indexInParent;  // its position in the parent's phase list
  };
  template <class T>
  struct FlatLeaf {
    T* system;
    const std::size_t* idleWhenZero;  // see IReactiveSystem::idleWhenZero
  };
  struct FlatPlace {
    int list;           // index in lists of the list that holds the leaf
    std::size_t index;  // its position there
  };
  template <class T>
  struct FlatPhase {
    std::vector<FlatList> lists;
    std::vector<FlatLeaf<T>> leaves;
    std::vector<FlatPlace> places;         // one per leaf
    std::shared_ptr<detail::DueBits> due;  // Execute's: one bit per leaf, fresh per build
    std::uint64_t version = 0;             // the structure version it was built at
  };
  template <class T>
  void BuildFlat(FlatPhase<T>& flat, std::vector<SystemRef<T>> Systems::*phase, int parent, std::size_t indexInParent);
  template <class T, class F>
  void RunFlat(FlatPhase<T>& flat, std::vector<SystemRef<T>> Systems::*phase, F step);
  template <class T, class F>
  static void FinishNested(const FlatPhase<T>& flat, std::vector<SystemRef<T>> Systems::*phase, std::size_t leaf,
                           F step);
  // Members removed during a run leave holes; this list's are closed once neither its own
  // run nor any flat run goes on.
  void NoteHoles();
  static void CloseHolesOfIdleLists() noexcept;
  static inline std::vector<Systems*> listsWithHoles_;  // lists with holes to close

  FlatPhase<IExecuteSystem> flatExecute_;
  FlatPhase<ICleanupSystem> flatCleanup_;
  // Bumped by every change of any list's members (or positions): flat forms built before it
  // are stale, and a flat run that sees it move finishes by the nested walk.
  static inline std::uint64_t structureVersion_ = 1;
  static inline int flatRuns_ = 0;  // flat runs going on now, of any list

  std::vector<SystemRef<IInitializeSystem>> initialize_;
  std::vector<SystemRef<IExecuteSystem>> execute_;
  std::vector<SystemRef<ICleanupSystem>> cleanup_;
  std::vector<SystemRef<ITearDownSystem>> tearDown_;
  std::vector<std::shared_ptr<ISystem>> owned_;    // one entry per Add
  std::vector<std::shared_ptr<ISystem>> removed_;  // removed while a run went on; freed at its end
  int running_ = 0;                                // runs of this list going on now (nested runs count)
  bool holes_ = false;                             // members removed during a run, to be closed up
};

// A reactive system over entities of E. Execute(): when the collector gathered anything,
// tests Filter on each gathered entity, keeps (and retains) those that pass, empties the
// collector, calls ExecuteEntities with the kept entities when there are any, and releases
// them after it returns or throws.
template <class E>
class ReactiveSystem : public IReactiveSystem, private GatherListener {
 public:
  explicit ReactiveSystem(std::unique_ptr<Collector<E>> collector) : collector_(std::move(collector)) {
    idleWhenZero_ = &collector_->gatheredCount();
    collector_->SetGatherListener(this);
  }
  ReactiveSystem(const ReactiveSystem&) = delete;
  ReactiveSystem& operator=(const ReactiveSystem&) = delete;
  ~ReactiveSystem() override = default;

  virtual bool Filter(E* entity) = 0;
  virtual void ExecuteEntities(std::vector<E*>& entities) = 0;

  void Activate() override { collector_->Activate(); }
  void Deactivate() override { collector_->Deactivate(); }
  void Clear() override { collector_->ClearCollectedEntities(); }

  // Most frames gather nothing: that check is all the call costs then.
  void Execute() final {
    if (collector_->count() != 0) ExecuteGathered();
  }

  Collector<E>& collector() noexcept { return *collector_; }

 private:
  void OnGatherBegan() noexcept override { NoteDue(); }

  [[gnu::noinline]] void ExecuteGathered() {
    // A nested run (Execute from inside ExecuteEntities) uses its own buffer.
    std::vector<E*> nested;
    std::vector<E*>& kept = running_ ? nested : buffer_;
    struct Release {
      ReactiveSystem* self;
      std::vector<E*>& kept;
      bool outer;
      ~Release() {
        for (E* e : kept) e->Release(self, "ReactiveSystem");
        kept.clear();
        if (outer) self->running_ = false;
      }
    } release{this, kept, !running_};
    running_ = true;
    const std::vector<E*>& gathered = collector_->collectedEntities();
    for (std::size_t i = 0; i < gathered.size(); ++i) {  // Filter may gather more
      E* e = gathered[i];
      if (Filter(e)) {
        if (!e->IsRetainedBy(this)) {
          e->Retain(this, "ReactiveSystem");
          kept.push_back(e);
        }
      }
    }
    collector_->ClearCollectedEntities();
    if (!kept.empty()) ExecuteEntities(kept);
  }

  std::unique_ptr<Collector<E>> collector_;
  std::vector<E*> buffer_;
  bool running_ = false;
};

}  // namespace ecs

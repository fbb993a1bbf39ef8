#include "platform/ecs/systems.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace ecs {

namespace {
constexpr std::size_t kWordBits = 64;
}  // namespace

void IReactiveSystem::NoteDue() noexcept {
  for (const DueWatch& w : dueWatches_)
    if (auto bits = w.bits.lock()) bits->words[w.leaf / kWordBits] |= std::uint64_t{1} << (w.leaf % kWordBits);
}

void IReactiveSystem::WatchDue(const std::shared_ptr<detail::DueBits>& bits, std::size_t leaf) {
  std::erase_if(dueWatches_, [](const DueWatch& w) { return w.bits.expired(); });
  dueWatches_.push_back({bits, leaf});
}

Systems::~Systems() {
  if (holes_) std::erase(listsWithHoles_, this);
}

void Systems::NoteHoles() {
  if (holes_) return;
  holes_ = true;
  listsWithHoles_.push_back(this);
}

void Systems::CloseHolesOfIdleLists() noexcept {
  // One at a time: closing frees removed members, whose destructors may change the lists.
  for (;;) {
    auto& lists = listsWithHoles_;
    auto it = std::find_if(lists.begin(), lists.end(), [](const Systems* l) { return l->running_ == 0; });
    if (it == lists.end()) return;
    (*it)->CloseHoles();
  }
}

Systems& Systems::Add(std::shared_ptr<ISystem> system) {
  if (!system) return *this;
  if (auto* s = dynamic_cast<IInitializeSystem*>(system.get())) initialize_.emplace_back(s);
  if (auto* s = dynamic_cast<IExecuteSystem*>(system.get())) execute_.emplace_back(s);
  if (auto* s = dynamic_cast<ICleanupSystem*>(system.get())) cleanup_.emplace_back(s);
  if (auto* s = dynamic_cast<ITearDownSystem*>(system.get())) tearDown_.emplace_back(s);
  owned_.push_back(std::move(system));
  ++structureVersion_;
  return *this;
}

namespace {

// While a phase runs, a removed member leaves a hole (so no other member is skipped); the
// holes close when the outermost run ends.
template <class T>
void EraseSystem(std::vector<SystemRef<T>>& list, const ISystem& system, bool running) {
  auto same = [&](const SystemRef<T>& s) { return s && static_cast<const ISystem*>(s.get()) == &system; };
  if (!running) {
    std::erase_if(list, same);
    return;
  }
  for (auto& s : list)
    if (same(s)) s.reset();
}

}  // namespace

Systems& Systems::Remove(const ISystem& system) {
  ++structureVersion_;
  // In a flat run every list counts as running: positions must hold until it ends.
  const bool running = running_ > 0 || flatRuns_ > 0;
  EraseSystem(initialize_, system, running);
  EraseSystem(execute_, system, running);
  EraseSystem(cleanup_, system, running);
  EraseSystem(tearDown_, system, running);
  // Ownership ends last: the system may be what is running now, or its destructor may call
  // back into this list.
  std::vector<std::shared_ptr<ISystem>> dropped;
  for (auto it = owned_.begin(); it != owned_.end();) {
    if (it->get() == &system) {
      dropped.push_back(std::move(*it));
      it = owned_.erase(it);
    } else {
      ++it;
    }
  }
  if (running) {
    NoteHoles();
    for (auto& s : dropped) removed_.push_back(std::move(s));
  }
  return *this;
}

void Systems::CloseHoles() noexcept {
  auto empty = [](const auto& s) { return !s; };
  std::erase_if(initialize_, empty);
  std::erase_if(execute_, empty);
  std::erase_if(cleanup_, empty);
  std::erase_if(tearDown_, empty);
  holes_ = false;
  std::erase(listsWithHoles_, this);
  ++structureVersion_;  // positions moved
  // Destructors may touch this list again; let them see it settled.
  std::vector<std::shared_ptr<ISystem>> gone = std::move(removed_);
  removed_.clear();
  gone.clear();
}

// Runs a phase by position; a member removed from inside its own step stays alive until the
// outermost run ends. Members added during the run run in it too.
template <class T, class F>
void Systems::RunPhase(const std::vector<SystemRef<T>>& list, F step) {
  ++running_;
  struct End {
    Systems& self;
    ~End() {
      if (--self.running_ == 0 && self.holes_ && flatRuns_ == 0) self.CloseHoles();
    }
  } end{*this};
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (T* s = list[i].get()) step(*s);
  }
}

template <class T, class F>
void Systems::RunFrom(const std::vector<SystemRef<T>>& list, std::size_t from, F step) {
  for (std::size_t i = from; i < list.size(); ++i) {
    if (T* s = list[i].get()) step(*s);
  }
}

template <class T>
void Systems::BuildFlat(FlatPhase<T>& flat, std::vector<SystemRef<T>> Systems::*phase, int parent,
                        std::size_t indexInParent) {
  const int self = static_cast<int>(flat.lists.size());
  flat.lists.push_back({this, parent, indexInParent});
  const auto& members = this->*phase;
  for (std::size_t i = 0; i < members.size(); ++i) {
    T* s = members[i].get();
    if (!s) continue;
    if (auto* nested = dynamic_cast<Systems*>(s)) {
      nested->BuildFlat(flat, phase, self, i);
      continue;
    }
    // A system that always runs reads a count that is never 0: the run tests one thing.
    // Only Execute is a reactive system's idle step: its other phases always run.
    static constexpr std::size_t kAlwaysDue = 1;
    const std::size_t leaf = flat.leaves.size();
    const std::size_t* idle = nullptr;
    if constexpr (std::is_same_v<T, IExecuteSystem>) {
      if (auto* reactive = dynamic_cast<IReactiveSystem*>(s)) {
        idle = reactive->idleWhenZero();
        if (idle) reactive->WatchDue(flat.due, leaf);
      }
      auto& words = flat.due->words;
      if (words.size() * kWordBits <= leaf) words.push_back(0);
      if (idle == nullptr || *idle != 0) words.back() |= std::uint64_t{1} << (leaf % kWordBits);
    }
    flat.leaves.push_back({s, idle ? idle : &kAlwaysDue});
    flat.places.push_back({self, i});
  }
}

// While a flat run goes on, every list counts as running (flatRuns_), so that a member
// removed anywhere leaves a hole and positions hold. After a change of structure during the
// run the walk goes on from the leaf that made it: the rest of its list, then the rest of
// each enclosing list, nested members by their own walk.
template <class T, class F>
void Systems::RunFlat(FlatPhase<T>& flat, std::vector<SystemRef<T>> Systems::*phase, F step) {
  if (flat.version != structureVersion_) {
    flat.lists.clear();
    flat.leaves.clear();
    flat.places.clear();
    // Only Execute has idle leaves; the old bits' watches lapse with them.
    if constexpr (std::is_same_v<T, IExecuteSystem>) flat.due = std::make_shared<detail::DueBits>();
    BuildFlat(flat, phase, -1, 0);
    flat.version = structureVersion_;
  }
  ++running_;  // a run of this list from inside this run walks it nested
  ++flatRuns_;
  struct End {
    Systems& self;
    ~End() {
      --self.running_;
      if (--flatRuns_ == 0 && !listsWithHoles_.empty()) CloseHolesOfIdleLists();
    }
  } end{*this};
  const std::uint64_t version = structureVersion_;
  const FlatLeaf<T>* leaves = flat.leaves.data();
  if constexpr (!std::is_same_v<T, IExecuteSystem>) {  // every leaf is due: no bits to read
    const std::size_t n = flat.leaves.size();
    for (std::size_t i = 0; i < n; ++i) {
      step(*leaves[i].system);
      if (structureVersion_ != version) {
        FinishNested(flat, phase, i, step);
        return;
      }
    }
    return;
  }
  // A change of structure ends this loop, so the words stay where they are.
  std::uint64_t* words = flat.due->words.data();
  const std::size_t wordCount = flat.due->words.size();
  for (std::size_t w = 0; w < wordCount; ++w) {
    // Read again after every step: a leaf further on may have become due meanwhile.
    for (std::uint64_t pending = words[w]; pending != 0;) {
      const int b = std::countr_zero(pending);
      const std::uint64_t bit = std::uint64_t{1} << b;
      const std::size_t i = w * kWordBits + static_cast<std::size_t>(b);
      const FlatLeaf<T>& leaf = leaves[i];
      if (*leaf.idleWhenZero != 0) {
        step(*leaf.system);
        if (structureVersion_ != version) {
          FinishNested(flat, phase, i, step);
          return;
        }
      }
      if (*leaf.idleWhenZero == 0) words[w] &= ~bit;  // due again when its collector gathers
      pending = words[w] & ~((bit << 1) - 1);
    }
  }
}

// After a change of structure during a flat run: the rest of the leaf's list, then the rest
// of each enclosing list, nested members by their own walk.
template <class T, class F>
void Systems::FinishNested(const FlatPhase<T>& flat, std::vector<SystemRef<T>> Systems::*phase, std::size_t leaf,
                           F step) {
  const std::vector<FlatList>& lists = flat.lists;
  int at = flat.places[leaf].list;
  std::size_t from = flat.places[leaf].index + 1;
  while (at >= 0) {
    const FlatList& l = lists[static_cast<std::size_t>(at)];
    RunFrom(l.list->*phase, from, step);
    from = l.indexInParent + 1;
    at = l.parent;
  }
}

void Systems::Initialize() {
  RunPhase(initialize_, [](IInitializeSystem& s) { s.Initialize(); });
}

void Systems::Execute() {
  auto step = [](IExecuteSystem& s) { s.Execute(); };
  if (running_ > 0)  // run again from inside its own run
    RunPhase(execute_, step);
  else
    RunFlat(flatExecute_, &Systems::execute_, step);
}

void Systems::Cleanup() {
  auto step = [](ICleanupSystem& s) { s.Cleanup(); };
  if (running_ > 0)
    RunPhase(cleanup_, step);
  else
    RunFlat(flatCleanup_, &Systems::cleanup_, step);
}

void Systems::TearDown() {
  RunPhase(tearDown_, [](ITearDownSystem& s) { s.TearDown(); });
}

void Systems::ActivateReactiveSystems() {
  RunPhase(execute_, [](IExecuteSystem& s) {
    if (auto* r = dynamic_cast<IReactiveSystem*>(&s)) r->Activate();
    if (auto* list = dynamic_cast<Systems*>(&s)) list->ActivateReactiveSystems();
  });
}

void Systems::DeactivateReactiveSystems() {
  RunPhase(execute_, [](IExecuteSystem& s) {
    if (auto* r = dynamic_cast<IReactiveSystem*>(&s)) r->Deactivate();
    if (auto* list = dynamic_cast<Systems*>(&s)) list->DeactivateReactiveSystems();
  });
}

void Systems::ClearReactiveSystems() {
  RunPhase(execute_, [](IExecuteSystem& s) {
    if (auto* r = dynamic_cast<IReactiveSystem*>(&s)) r->Clear();
    if (auto* list = dynamic_cast<Systems*>(&s)) list->ClearReactiveSystems();
  });
}

}  // namespace ecs

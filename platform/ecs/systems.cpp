#include "platform/ecs/systems.h"

#include <algorithm>

namespace ecs {

Systems::~Systems() = default;

Systems& Systems::Add(std::shared_ptr<ISystem> system) {
  if (!system) return *this;
  if (auto* s = dynamic_cast<IInitializeSystem*>(system.get())) initialize_.emplace_back(s);
  if (auto* s = dynamic_cast<IExecuteSystem*>(system.get())) execute_.emplace_back(s);
  if (auto* s = dynamic_cast<ICleanupSystem*>(system.get())) cleanup_.emplace_back(s);
  if (auto* s = dynamic_cast<ITearDownSystem*>(system.get())) tearDown_.emplace_back(s);
  owned_.push_back(std::move(system));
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
  const bool running = running_ > 0;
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
    holes_ = true;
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
      if (--self.running_ == 0 && self.holes_) self.CloseHoles();
    }
  } end{*this};
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (T* s = list[i].get()) step(*s);
  }
}

void Systems::Initialize() {
  RunPhase(initialize_, [](IInitializeSystem& s) { s.Initialize(); });
}

void Systems::Execute() {
  RunPhase(execute_, [](IExecuteSystem& s) { s.Execute(); });
}

void Systems::Cleanup() {
  RunPhase(cleanup_, [](ICleanupSystem& s) { s.Cleanup(); });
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

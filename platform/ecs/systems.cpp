#include "platform/ecs/systems.h"

#include <algorithm>

namespace ecs {

Systems& Systems::Add(std::shared_ptr<ISystem> system) {
  if (!system) return *this;
  if (auto s = std::dynamic_pointer_cast<IInitializeSystem>(system)) initialize_.push_back(std::move(s));
  if (auto s = std::dynamic_pointer_cast<IExecuteSystem>(system)) execute_.push_back(std::move(s));
  if (auto s = std::dynamic_pointer_cast<ICleanupSystem>(system)) cleanup_.push_back(std::move(s));
  if (auto s = std::dynamic_pointer_cast<ITearDownSystem>(system)) tearDown_.push_back(std::move(s));
  return *this;
}

namespace {

// While a phase runs, a removed member leaves a hole (so no other member is skipped); the
// holes close when the outermost run ends.
template <class T>
void EraseSystem(std::vector<std::shared_ptr<T>>& list, const ISystem& system, bool running) {
  auto same = [&](const std::shared_ptr<T>& s) { return s && static_cast<const ISystem*>(s.get()) == &system; };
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
  if (running) holes_ = true;
  return *this;
}

// Runs a phase by position; the member is held while it runs, so removing it from inside
// its own step is safe. Members added during the run run in it too.
template <class T, class F>
void Systems::RunPhase(const std::vector<std::shared_ptr<T>>& list, F step) {
  ++running_;
  struct End {
    Systems& self;
    ~End() {
      if (--self.running_ == 0 && self.holes_) {
        auto empty = [](const auto& s) { return !s; };
        std::erase_if(self.initialize_, empty);
        std::erase_if(self.execute_, empty);
        std::erase_if(self.cleanup_, empty);
        std::erase_if(self.tearDown_, empty);
        self.holes_ = false;
      }
    }
  } end{*this};
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::shared_ptr<T> s = list[i];
    if (s) step(*s);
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

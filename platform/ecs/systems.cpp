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

template <class T>
void EraseSystem(std::vector<std::shared_ptr<T>>& list, const ISystem& system) {
  std::erase_if(list, [&](const std::shared_ptr<T>& s) { return static_cast<const ISystem*>(s.get()) == &system; });
}

// Runs a phase by position; the member is held while it runs, so removing it from inside
// its own step is safe.
template <class T, class F>
void RunPhase(const std::vector<std::shared_ptr<T>>& list, F step) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::shared_ptr<T> s = list[i];
    step(*s);
  }
}

}  // namespace

Systems& Systems::Remove(const ISystem& system) {
  EraseSystem(initialize_, system);
  EraseSystem(execute_, system);
  EraseSystem(cleanup_, system);
  EraseSystem(tearDown_, system);
  return *this;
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

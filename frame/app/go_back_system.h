#pragma once
// The back key (Escape). Whoever wants the back key appends an action to the App unique
// GoBackActions and removes it again (by the same target and method) when done; when the
// key goes down, only the last action runs. An action that does nothing blocks the key
// while it is last.
#include "frame/app/app_systems_rows.h"

#include "platform/ecs/systems.h"

class AppContext;
namespace engine {
class Input;
}

class GoBackSystem final : public ecs::IInitializeSystem, public ecs::IExecuteSystem {
 public:
  GoBackSystem(Contexts& contexts, engine::Input& input);
  explicit GoBackSystem(const AppSystemsEnvironment& environment);

  // Sets GoBackActions to a new empty list.
  void Initialize() override;
  // When the back key went down this frame, invokes the last action of the list.
  void Execute() override;

 private:
  AppContext& app_;
  engine::Input& input_;
};

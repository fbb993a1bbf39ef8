#include "frame/app/go_back_system.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/hosting/nested_frame_pass.h"
#include "platform/engine/engine.h"

GoBackSystem::GoBackSystem(Contexts& contexts, engine::Input& input) : app_(contexts.app()), input_(input) {}

GoBackSystem::GoBackSystem(const AppSystemsEnvironment& environment)
    : GoBackSystem(environment.contexts, environment.engine.input()) {}

void GoBackSystem::Initialize() { app_.ReplaceGoBackActions(std::make_shared<std::vector<Action>>()); }

void GoBackSystem::Execute() {
  // The back key went down once in this engine frame, however many passes it has.
  if (NestedFramePass::IsActive()) return;
  if (!input_.keyWentDown(engine::kBackKey) || !app_.hasGoBackActions()) return;
  const auto& actions = app_.goBackActions().Value;
  if (!actions || actions->empty()) return;
  // A copy: the action may remove itself from the list while it runs.
  const Action last = actions->back();
  last();
}

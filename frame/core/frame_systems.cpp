/*
 * Connects the App and Config contexts with the engine. Initialize publishes the shared objects,
 * seeds the random generators and passes on the frame rate; Execute drains the main-thread queue
 * and hands a back-key press to its current owner. The systems hold no pointers to each other and
 * meet other code through context uniques, so a unique must be set before the system that reads it
 * runs.
 */
#include "frame/core/frame_systems.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/core/nested_frame_pass.h"
#include "frame/util/random_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

#include <exception>

QueueOnMainThreadSystem::QueueOnMainThreadSystem(Contexts& contexts, std::thread::id mainThread)
    : app_(contexts.app()), dispatcher_(std::make_shared<ecs::MainThreadDispatcher>(mainThread)) {}

void QueueOnMainThreadSystem::Initialize() { app_.ReplaceMainThreadDispatcher(dispatcher_); }

void QueueOnMainThreadSystem::Execute() {
  if (app_.isAppPaused()) return;
  try {
    dispatcher_->Run();
  } catch (const std::exception& e) {
    ecs::GetLogger("QueueOnMainThreadSystem").Errorf("A queued action failed: {}", e.what());
  } catch (...) {
    ecs::GetLogger("QueueOnMainThreadSystem").Error("A queued action failed with an unknown exception");
  }
}

void QueueOnMainThreadSystem::TearDown() {
  // The check lets TearDown run when Initialize never did or the unique is already gone.
  if (app_.hasMainThreadDispatcher()) app_.RemoveMainThreadDispatcher();
}

void InitRandomSystem::Initialize() {
  int32_t seed = 0;
  if (seedOverride_) {
    seed = *seedOverride_;
    ecs::GetLogger("InitRandomSystem").Debugf("Random streams seeded from the given seed {}", seed);
  } else {
    // Only the low 32 bits count: a tick of 4294967301 (2^32 + 5) gives seed 5, and 2147483648
    // (2^31) gives -2147483648.
    const std::int64_t tick = engine_.clock().tickCountMs();
    ecs::GetLogger("InitRandomSystem").Debugf("Random streams seeded from the tick count {}", tick);
    // The tick count wraps into 32 bits like the system's own signed tick counter.
    seed = static_cast<int32_t>(static_cast<uint32_t>(tick));
  }
  // The order of the three draws below is part of the result: swapping them, or adding one in
  // between, changes the streams that a given seed produces.
  SubtractiveRandom seeds(seed);
  engine_.random().initState(seeds.Next());
  RandomService::App = std::make_shared<RandomService>(seeds.Next());
  RandomService::View = std::make_shared<RandomService>(seeds.Next());
}

TargetFrameRateSystem::TargetFrameRateSystem(Contexts& contexts, engine::Engine& engine)
    : config_(contexts.config()), engine_(engine) {}

void TargetFrameRateSystem::Initialize() {
  // Read once, at Initialize: a configuration that arrives later does not change the rate through
  // this system. The unique may also exist with a null value, which counts as no configuration.
  if (!config_.hasAppConfig() || !config_.appConfig().value) {
    ecs::GetLogger("TargetFrameRateSystem")
        .Debugf("No app configuration; the target frame rate stays {}", engine_.targetFrameRate());
    return;
  }
  engine_.setTargetFrameRate(config_.app()->TargetFrameRate());
}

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
  // `actions` refers into the component, and the action may replace or remove that component, so
  // nothing may read it after this call.
  last();
}

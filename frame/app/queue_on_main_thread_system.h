#pragma once
// The main-thread queue: SDK callbacks and completions of work on other threads reach the
// entity model through the App unique MainThreadDispatcher. Execute runs what was queued,
// in order, unless the app is paused (then actions wait for the first frame after resume).
#include "frame/app/app_systems_rows.h"

#include "platform/ecs/dispatcher.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <thread>

class AppContext;

class QueueOnMainThreadSystem final : public ecs::IInitializeSystem,
                                      public ecs::IExecuteSystem,
                                      public ecs::ITearDownSystem {
 public:
  QueueOnMainThreadSystem(Contexts& contexts, std::thread::id mainThread);
  explicit QueueOnMainThreadSystem(const AppSystemsEnvironment& environment)
      : QueueOnMainThreadSystem(environment.contexts, environment.mainThread) {}

  // Stores the dispatcher as the App unique MainThreadDispatcher.
  void Initialize() override;
  // Runs the queue unless AppPaused is set. An action that throws is logged; the others of
  // the batch still run and the frame goes on.
  void Execute() override;
  // Removes the unique.
  void TearDown() override;

 private:
  AppContext& app_;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher_;
};

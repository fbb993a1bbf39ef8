#pragma once
// The main-thread queue: SDK callbacks and completions of work on other threads reach the
// entity model through the App unique MainThreadDispatcher. Execute runs what was queued,
// in order, unless the app is paused (then actions wait for the first frame after resume).
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/systems.h"

#include <cstdint>
#include <memory>
#include <optional>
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

// Row 7: seeds the random streams. A generator seeded from the system's millisecond tick
// count gives, in this order, the seed of the engine's global generator, of
// RandomService::App and of RandomService::View. RandomService::Game is the hosted game's.
// A run given a seed (the app's --seed) seeds that generator with it instead, so every
// stream of the run follows from the one number.

class InitRandomSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitRandomSystem(engine::Engine& engine) : engine_(engine) {}
  explicit InitRandomSystem(const AppSystemsEnvironment& environment) : InitRandomSystem(environment.engine) {}
  void Initialize() override;

  // The seed of the runs that follow; nullopt: the tick count again.
  static void OverrideSeed(std::optional<std::int32_t> seed) { seedOverride_ = seed; }
  static std::optional<std::int32_t> SeedOverride() { return seedOverride_; }

 private:
  engine::Engine& engine_;
  static inline std::optional<std::int32_t> seedOverride_;
};

// Row 9: sets the engine's target frame rate from the app configuration.

class ConfigContext;

class TargetFrameRateSystem final : public ecs::IInitializeSystem {
 public:
  TargetFrameRateSystem(Contexts& contexts, engine::Engine& engine);
  explicit TargetFrameRateSystem(const AppSystemsEnvironment& environment)
      : TargetFrameRateSystem(environment.contexts, environment.engine) {}

  // Without an app configuration (none loaded) the engine keeps its rate, and the log says so.
  void Initialize() override;

 private:
  ConfigContext& config_;
  engine::Engine& engine_;
};

// The back key (Escape). Whoever wants the back key appends an action to the App unique
// GoBackActions and removes it again (by the same target and method) when done; when the
// key goes down, only the last action runs. An action that does nothing blocks the key
// while it is last.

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

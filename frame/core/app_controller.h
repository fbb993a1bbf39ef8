#pragma once
// The one object the engine drives. It lives on a scene object that survives scene loads,
// owns the main list AppSystems and runs it: Initialize before the first frame, Execute then
// Cleanup every frame. Going to the background sets AppPaused and runs one frame at once,
// so that reactions to the pause happen before the app is suspended; coming back only
// clears the flag. Quit tears the list down; low memory unloads unused resources.
#include "frame/core/app_systems.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/callbacks.h"

#include <memory>

class AppController final : public engine::Behaviour {
 public:
  explicit AppController(AppSystemsRows rows) : rows_(std::move(rows)) {}

  const std::shared_ptr<AppSystems>& appSystems() const { return appSystems_; }
  Contexts* contexts() const { return contexts_; }

  // Adds a controller on a new scene object named "AppController"; the object survives
  // scene loads.
  static AppController& Create(engine::Engine& engine, AppSystemsRows rows);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void onApplicationPause(bool paused) override;
  void onApplicationQuit() override;
  void onDestroy() override;

 private:
  void RunFrame();

  AppSystemsRows rows_;
  Contexts* contexts_ = nullptr;
  std::shared_ptr<AppSystems> appSystems_;
  engine::CallbackId lowMemoryListener_ = 0;
  bool initialized_ = false;
  bool tornDown_ = false;
};

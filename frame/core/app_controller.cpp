#include "frame/core/app_controller.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

#include <thread>

AppController& AppController::Create(engine::Engine& engine, AppSystemsRows rows) {
  engine::SceneObject& object = engine.scene().create("AppController");
  return object.addComponent<AppController>(std::move(rows));
}

void AppController::awake() {
  engine::Engine* eng = engine();
  lowMemoryListener_ = eng->onLowMemory([eng] {
    const std::size_t unloaded = eng->resources().unloadUnused();
    ecs::GetLogger("AppController").Infof("Low memory: unloaded {} unused resources", unloaded);
  });
  sceneObject().markSurvivesSceneLoads();
  contexts_ = &Contexts::sharedInstance();
  appSystems_ = std::make_shared<AppSystems>(*contexts_, std::this_thread::get_id(), *eng, rows_);
  contexts_->app().ReplaceAppSystems(appSystems_);
}

void AppController::start() {
  if (!appSystems_) return;  // building the list failed at creation (logged by the engine)
  initialized_ = true;
  appSystems_->Initialize();
}

void AppController::update() {
  if (initialized_) RunFrame();
}

void AppController::RunFrame() {
  appSystems_->Execute();
  appSystems_->Cleanup();
}

void AppController::onApplicationPause(bool paused) {
  if (!appSystems_) return;
  if (paused) {
    contexts_->app().isAppPaused(true);
    // Before the first frame the list has not been initialised: the flag is all it gets.
    if (initialized_) RunFrame();
  } else {
    contexts_->app().isAppPaused(false);
  }
}

void AppController::onApplicationQuit() {
  if (!appSystems_ || tornDown_) return;
  tornDown_ = true;
  appSystems_->TearDown();
}

void AppController::onDestroy() {
  if (lowMemoryListener_ != 0) {
    if (engine::Engine* eng = engine()) eng->removeListener(lowMemoryListener_);
    lowMemoryListener_ = 0;
  }
  if (!appSystems_) return;
  // The uniques that hold the list and its features go first.
  ReleaseAppSystemsUniques(contexts_->app());
  appSystems_.reset();
}

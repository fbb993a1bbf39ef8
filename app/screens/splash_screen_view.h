#pragma once
// SplashScreenView: covers the app from launch until the first main menu shows, or until a
// popup opens before it (the consent popup that holds the start must be seen and answered).
// It listens for GameReady from its start and then destroys its own object; its listener
// entity goes with it. CreateSplashScreen builds the splash the app shows at launch: a canvas over every
// other one with the backdrop and the game's logo. Main thread only.
#include "entity/app/generated/App.h"
#include "platform/engine/behaviour.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

class SplashScreenView : public engine::Behaviour, public IAnyGameReadyListener {
 public:
  static constexpr int kSortingOrder = 1000;

  void OnAnyGameReady(AppEntity* entity) override;

 protected:
  void start() override;
  void update() override;
  void onDestroy() override;

 private:
  AppEntity* listener_ = nullptr;
};

// The launch splash on its own canvas, at the root of scene.
engine::SceneObject& CreateSplashScreen(engine::Scene& scene);

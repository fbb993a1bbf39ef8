#pragma once
// CustomCameraView: the game camera's view. Besides following the theme (CameraView), it
// takes part in the next-level slide: pushed back by ZAmount at once, sliding back from 0.5 s
// over the transition.
#include "frame/view/camera_view.h"
#include "platform/tween/tween.h"

class CustomCameraView : public CameraView, public IAnyStartNextLevelListener {
 public:
  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnAnyStartNextLevel(GameEntity* entity, std::int32_t value) override;

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  tween::Sequence moveSequence_;
};

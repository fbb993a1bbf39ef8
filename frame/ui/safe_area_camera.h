#pragma once
// SafeAreaCamera: fits an orthographic camera to the screen's safe rectangle. At start it
// remembers the camera's orthographic size and world position; for the current insets (and
// whenever AnySafeArea is heard) it scales the size so that a 9 : 16 picture fits the safe
// rectangle and moves the camera up by half the difference of the insets, in world units, so
// the view is centred on the safe rectangle. Single precision, in the order written.
#include "frame/ui/safe_area.h"

namespace engine {
class Camera;
}

class SafeAreaCamera : public AbstractSafeArea {
 public:
  void start() override;
  void OnAnySafeArea(AppEntity* entity, std::int32_t top, std::int32_t bottom, std::int32_t left,
                     std::int32_t right) override;

 private:
  engine::Camera* _camera = nullptr;
  float _orthoSize = 0.f;
  math::Vec3 _position{0.f, 0.f, 0.f};
};

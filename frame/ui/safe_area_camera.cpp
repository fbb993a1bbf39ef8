/*
 * Fits the camera on the same object to the safe rectangle. Each delivery of insets computes size
 * and position from the values recorded in start, not from the previous result, so repeated events
 * do not add up.
 */
#include "frame/ui/safe_area_camera.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"

void SafeAreaCamera::start() {
  _camera = sceneObject().getComponent<engine::Camera>();
  if (_camera) {
    _orthoSize = _camera->orthographicSize();
    _position = sceneObject().position();
  } else {
    engine::logError("SafeAreaCamera on \"{}\" finds no camera on its object; it does nothing", sceneObject().name());
  }
  // Comes last because the base start may call OnAnySafeArea at once, which needs the camera, size
  // and position recorded above.
  AbstractSafeArea::start();
}

void SafeAreaCamera::OnAnySafeArea(AppEntity*, std::int32_t top, std::int32_t bottom, std::int32_t left,
                                   std::int32_t right) {
  engine::Engine* eng = engine();
  // The listener is registered even when no camera was found, so the handler has to check.
  if (!_camera || !eng) return;
  const SafeAreaMath::CameraFit fit =
      SafeAreaMath::FitCamera(top, bottom, left, right, eng->screen().width(), eng->screen().height(), _orthoSize);
  _camera->setOrthographicSize(fit.OrthographicSize);
  const math::Vec3 position = _position + math::Vec3(0.f, fit.OffsetY, 0.f);
  sceneObject().setPosition(position);
  engine::logDebug("SafeAreaCamera on \"{}\": insets {} top, {} bottom; orthographic size {} (was {}), raised by {}",
                   sceneObject().name(), top, bottom, fit.OrthographicSize, _orthoSize, fit.OffsetY);
}

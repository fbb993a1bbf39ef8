/*
 * Passes the camera's scene object and the configured depth and duration to StartNextLevelSlide
 * when the next level starts.
 */
#include "game/puzzle/views/custom_camera_view.h"

#include "entity/app/config_types.h"
#include "entity/game/contexts.h"
#include "game/puzzle/views/view_support.h"

void CustomCameraView::Link(Contexts& contexts, GameEntity* entity) {
  CameraView::Link(contexts, entity);
  entity->AddAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
}

void CustomCameraView::RemoveListeners(GameEntity* entity) {
  CameraView::RemoveListeners(entity);
  entity->RemoveAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
}

void CustomCameraView::onDestroy() {
  // moveSequence_ is a member so that a slide still running can be stopped here.
  moveSequence_.kill();
  CameraView::onDestroy();
}

void CustomCameraView::OnAnyStartNextLevel(GameEntity*, std::int32_t) {
  const ITwinspotConfig* config = contexts_ ? TwinspotConfigOf(*contexts_) : nullptr;
  // With no contexts or config there is no depth or duration, so the camera stays put.
  if (!config) return;
  StartNextLevelSlide(engine::Behaviour::sceneObject(), config->ZAmount(), config->TransitionDuration(), moveSequence_);
}

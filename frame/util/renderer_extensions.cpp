/*
 * Pushes shader overrides to renderers, either one block to many or a box and its settings on each
 * update. The behaviour's awake picks the renderer and loads its block into block_, which update
 * then edits and reapplies.
 */
#include "frame/util/renderer_extensions.h"

#include "platform/engine/scene_object.h"

namespace RendererExtensions {

void SetPropertyBlock(std::span<engine::Renderer* const> renderers, const engine::MaterialPropertyBlock& block) {
  for (engine::Renderer* r : renderers)
    if (r) r->SetPropertyBlock(block);
}

}  // namespace RendererExtensions

void BoundsBasedOcclusionSampleBehaviour::awake() {
  if (!Renderer) Renderer = sceneObject().getComponent<engine::MeshRenderer>();
  if (Renderer) Renderer->GetPropertyBlock(block_);
}

void BoundsBasedOcclusionSampleBehaviour::update() {
  if (!Renderer) return;
  // Rewritten on each update, so changes to the public fields show without another awake.
  block_.SetFloat(engine::ShaderProperties::BoundsOcclusionCap(), OcclusionCap);
  block_.SetFloat(engine::ShaderProperties::BoundsOcclusionDistance(), OcclusionDistance);
  block_.SetVector(engine::ShaderProperties::BoundsMin(), math::Vec4(SampleBounds.min(), 0.f));
  block_.SetVector(engine::ShaderProperties::BoundsMax(), math::Vec4(SampleBounds.max(), 0.f));
  Renderer->SetPropertyBlock(block_);
}

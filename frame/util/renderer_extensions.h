#pragma once
// Helpers on renderers, and the sample behaviour for objects whose shader darkens by a box.
#include "frame/util/geometry_types.h"
#include "platform/engine/behaviour.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"

#include <span>

namespace RendererExtensions {

// Applies one property block to every renderer of the sequence; null entries are skipped.
void SetPropertyBlock(std::span<engine::Renderer* const> renderers, const engine::MaterialPropertyBlock& block);

}  // namespace RendererExtensions

// Darkens its mesh renderer's object near a box: every frame it writes the box and the two
// settings into the renderer's property block ("_BoundsOcclusionCap",
// "_BoundsOcclusionDistance", "_BoundsMin", "_BoundsMax"; the corners with w = 0) and applies
// it. It starts from the block the renderer had when the behaviour awoke, so other overrides
// (a "_BaseColor") stay.
class BoundsBasedOcclusionSampleBehaviour : public engine::Behaviour {
 public:
  math::Bounds SampleBounds;
  float OcclusionCap = 1.f;
  float OcclusionDistance = 1.f;
  engine::MeshRenderer* Renderer = nullptr;  // the template sets it; the one on the object otherwise

 protected:
  void awake() override;
  void update() override;

 private:
  engine::MaterialPropertyBlock block_;
};

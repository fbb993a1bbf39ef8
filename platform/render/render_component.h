#pragma once
// Base of the behaviours the renderer looks for while it walks the scene; the kind saves it
// a type test per candidate.
#include "platform/engine/behaviour.h"

namespace engine {

class RenderComponent : public Behaviour {
 public:
  enum class Kind { Camera, MeshRenderer, SpriteRenderer, Light, ParticleSystem };
  virtual Kind renderKind() const = 0;
};

}  // namespace engine

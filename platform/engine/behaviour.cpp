/*
 * Tells the scene when a behaviour is switched on, switched off or destroyed, so the scene can run
 * its callbacks and drop it from the ticking list.
 */
#include "platform/engine/behaviour.h"

#include "platform/engine/scene.h"

namespace engine {

Behaviour::~Behaviour() {
  if (tickSlot_ >= 0 && object_) object_->scene().forgetTicking(*this);
}

Scene& Behaviour::scene() const { return object_->scene(); }
Engine* Behaviour::engine() const { return object_->scene().engine(); }

void Behaviour::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Until an object takes the behaviour, only the flag changes.
  if (!object_) return;
  Scene& s = object_->scene();
  ++s.treeRevision_;
  if (enabled) {
    if (object_->activeInHierarchy()) {
      if (!awoken_)
        s.awakeAndEnable(*this);
      else
        s.enable(*this);
    }
  } else {
    s.disable(*this);
  }
}

}  // namespace engine

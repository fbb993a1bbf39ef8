#pragma once
// The physics world simulated by Bullet (single precision, as Debian builds it). Bullet's
// types stay inside bullet_world.cpp.
#include "platform/physics/world.h"

#include <memory>

namespace physics {

std::unique_ptr<World> makeBulletWorld();

}  // namespace physics

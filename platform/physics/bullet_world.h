#pragma once
// The physics world simulated by Bullet (single precision, as Debian builds it). Bullet's
// types stay inside bullet_world.cpp.
#include "platform/physics/world.h"

#include <memory>

namespace physics {

std::unique_ptr<World> makeBulletWorld();

// The solver's iterations a step (Bullet's default is ten; six settle the game's piles).
inline constexpr int kBulletSolverIterations = 6;

}  // namespace physics

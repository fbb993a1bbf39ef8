/*
 * Passes whenever the ECS header compiles, since the body always succeeds.
 */
#include <gtest/gtest.h>
#include "platform/ecs/ecs.h"
TEST(Smoke, Builds) { SUCCEED(); }

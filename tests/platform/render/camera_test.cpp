// Cameras: screen points and rays for both projections, a rotated camera, and the
// conversions' round trip.
#include "platform/render/camera.h"

#include "platform/engine/engine.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace {

struct ProjectionCase {
  const char* name;
  bool orthographic;
  math::Vec3 cameraPosition;
  math::Vec3 cameraEuler;  // degrees
  math::Vec3 world;
  math::Vec3 screen;  // expected: pixels and distance in front
};

// A 1080 x 1920 picture: aspect 0.5625; perspective 60 degrees (tan 30 = 0.57735); orthographic
// size 5.
const ProjectionCase kCases[] = {
    {"PerspectiveCentre", false, {0, 0, -10}, {0, 0, 0}, {0, 0, 0}, {540, 960, 10}},
    {"PerspectiveRight", false, {0, 0, -10}, {0, 0, 0}, {1, 0, 0}, {706.28f, 960, 10}},
    {"PerspectiveUpFar", false, {0, 0, -10}, {0, 0, 0}, {0, 2, 10}, {540, 1126.28f, 20}},
    {"PerspectiveBehind", false, {0, 0, -10}, {0, 0, 0}, {0, 0, -15}, {540, 960, -5}},
    {"PerspectiveTurnedRight", false, {0, 0, 0}, {0, 90, 0}, {10, 0, -1}, {706.28f, 960, 10}},
    {"OrthographicCentre", true, {0, 0, -10}, {0, 0, 0}, {0, 0, 0}, {540, 960, 10}},
    {"OrthographicRightDepthFree", true, {0, 0, -10}, {0, 0, 0}, {1, 0, 3}, {732, 960, 13}},
    {"OrthographicDown", true, {0, 0, -10}, {0, 0, 0}, {0, -2.5f, 40}, {540, 480, 50}},
    {"OrthographicMovedUp", true, {0, 5, -10}, {0, 0, 0}, {0, 0, 0}, {540, 0, 10}},
};

class CameraProjection : public ::testing::TestWithParam<ProjectionCase> {
 protected:
  engine::Camera& MakeCamera(const ProjectionCase& c) {
    auto& object = engine_.scene().create("Camera");
    object.setPosition(c.cameraPosition);
    object.setLocalEulerAngles(c.cameraEuler);
    auto& camera = object.addComponent<engine::Camera>();
    camera.setTargetSize(glm::ivec2(1080, 1920));
    camera.setOrthographic(c.orthographic);
    return camera;
  }
  engine::Engine engine_;
};

TEST_P(CameraProjection, WorldToScreenPoint) {
  const ProjectionCase& c = GetParam();
  const math::Vec3 s = MakeCamera(c).WorldToScreenPoint(c.world);
  EXPECT_NEAR(s.x, c.screen.x, 0.05f);
  EXPECT_NEAR(s.y, c.screen.y, 0.05f);
  EXPECT_NEAR(s.z, c.screen.z, 1e-4f);
}

TEST_P(CameraProjection, ScreenPointRayPassesThroughThePoint) {
  const ProjectionCase& c = GetParam();
  engine::Camera& camera = MakeCamera(c);
  const engine::Ray ray = camera.ScreenPointToRay(math::Vec2(c.screen));
  EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
  // The ray starts on the near plane, in front of the camera.
  const math::Vec3 forward = camera.sceneObject().rotation() * math::Vec3(0, 0, 1);
  EXPECT_NEAR(glm::dot(ray.origin - c.cameraPosition, forward), camera.nearClipPlane(), 1e-4f);
  // The point lies on the ray's line: ahead of it, or behind it for a point behind the camera.
  const float along = glm::dot(c.world - ray.origin, ray.direction);
  EXPECT_EQ(along > 0.f, c.screen.z > 0.f);
  EXPECT_LT(glm::length(ray.GetPoint(along) - c.world), 1e-3f);
  // And the screen point at that depth is the world point again.
  EXPECT_LT(glm::length(camera.ScreenToWorldPoint(c.screen) - c.world), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraProjection, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Camera, FollowsTheEngineScreenAndRefusesBadValues) {
  engine::Engine engine;
  engine.screen().setSize(800, 400);
  auto& camera = engine.scene().create("Camera").addComponent<engine::Camera>();
  EXPECT_FLOAT_EQ(camera.aspect(), 2.f);
  camera.setFieldOfView(0.f);
  camera.setFieldOfView(200.f);
  EXPECT_FLOAT_EQ(camera.fieldOfView(), 60.f);
  camera.setOrthographicSize(-1.f);
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 5.f);
  EXPECT_FALSE(camera.setClipPlanes(5.f, 1.f));
  EXPECT_FLOAT_EQ(camera.nearClipPlane(), 0.3f);
  camera.setCullingMask(1u << 12);
  EXPECT_TRUE(camera.drawsLayer(12));
  EXPECT_FALSE(camera.drawsLayer(0));
  EXPECT_FALSE(camera.drawsLayer(40));
}

}  // namespace

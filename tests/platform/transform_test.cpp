// Transforms: local and world poses through the hierarchy, directions, rotations.
#include <gtest/gtest.h>

#include "platform/world.h"

namespace gallop {
namespace {

// Checks poses against small cases that can be worked out by hand, mostly quarter turns, where
// scale applies first, then rotation, then translation, up through the parents. It also covers
// free rotations, Euler angles, change versions and reparenting. Vectors are compared per
// component with a small tolerance, since rotations leave float rounding behind.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4F) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, WorldPoseComposesThroughParents) {
  World world;
  auto& parent = world.createObject("parent");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 2, 2});
  auto& child = parent.createChild("child");
  child.transform().setLocalPosition({0, 0, 1});

  // Parent faces +X after a quarter turn right; its scale doubles the offset.
  expectNear(parent.transform().forward(), {1, 0, 0});
  // The offset (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0) and is moved by the parent's 10
  // to x = 12.
  expectNear(child.transform().position(), {12, 0, 0});
  expectNear(parent.transform().transformPoint({0, 1, 1}), {12, 2, 0});
  expectNear(parent.transform().inverseTransformPoint({12, 2, 0}), {0, 1, 1});

  child.transform().setPosition({10, 5, 0});
  // The world offset (0, 5, 0) lies on the turn axis, so only the scale of 2 is undone.
  expectNear(child.transform().localPosition(), {0, 2.5F, 0});
}

TEST(TransformTest, DirectionsAndRotateAboutAnAxis) {
  World world;
  auto& o = world.createObject("o");
  expectNear(o.transform().forward(), kForward);
  expectNear(o.transform().right(), kRight);
  expectNear(o.transform().up(), kUp);
  o.transform().rotate(kUp, 90.0F);
  expectNear(o.transform().forward(), {1, 0, 0});
  expectNear(o.transform().right(), {0, 0, -1});
  o.transform().rotate(kRight, -90.0F);  // pitch up about its own right
  // Its own right is now (0, 0, -1). Turning about the world's right instead would leave a forward
  // of (1, 0, 0) unchanged.
  expectNear(o.transform().forward(), {0, 1, 0});
}

TEST(TransformTest, LookRotationAndSlerp) {
  const Quat q = lookRotation({1, 0, 1}, kUp);
  expectNear(q * kForward, glm::normalize(Vec3{1, 0, 1}));
  expectNear(q * kUp, kUp);
  // Looking straight up still yields a valid rotation.
  expectNear(lookRotation(kUp, kUp) * kForward, kUp);

  const Quat a = identityRotation();
  const Quat b = angleAxis(90.0F, kUp);
  expectNear(slerp(a, b, 0.5F) * kForward, glm::normalize(Vec3{1, 0, 1}));
  expectNear(slerp(a, b, 2.0F) * kForward, {1, 0, 0});  // clamped
}

TEST(TransformTest, EulerAnglesRoundTrip) {
  World world;
  auto& o = world.createObject("o");
  o.transform().setEulerAngles({10, 200, 30});
  const Vec3 e = o.transform().eulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  // 200 must come back as 200, not as the equal angle -160.
  EXPECT_NEAR(e.y, 200, 1e-3);
  EXPECT_NEAR(e.z, 30, 1e-3);
}

TEST(TransformTest, WritesBumpTheVersionOfTheObjectAndItsChildren) {
  World world;
  auto& parent = world.createObject("parent");
  auto& child = parent.createChild("child");
  const auto before = child.transform().version();
  parent.transform().setPosition({1, 2, 3});
  // Only the parent was written, yet the child's world pose moved, so anything keyed on the
  // child's version has to see a change.
  EXPECT_GT(child.transform().version(), before);
}

TEST(TransformTest, ReparentingKeepsTheWorldPose) {
  World world;
  auto& a = world.createObject("a");
  a.transform().setPosition({5, 0, 0});
  auto& b = world.createObject("b");
  b.transform().setPosition({1, 1, 1});
  b.setParent(&a);
  expectNear(b.transform().position(), {1, 1, 1});
  // The local position is rewritten to 1 - 5 = -4 on x to keep the world pose.
  expectNear(b.transform().localPosition(), {-4, 1, 1});
  EXPECT_EQ(a.child(0), &b);
}

}  // namespace
}  // namespace gallop

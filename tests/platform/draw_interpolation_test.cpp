// What the renderer draws between physics steps: the world's interpolation fraction and each
// body's pose before the last step.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/world.h"
#include "support/physics_fixture.h"

namespace gallop {
namespace {

TEST(DrawInterpolation, FractionIsTheLeftoverOfTheStep) {
  World world;
  // 0.02 s steps: a 60 Hz frame leaves a third of a step over, two more make a whole one.
  world.step(1.0 / 60.0);
  EXPECT_NEAR(world.interpolation(), 0.8333F, 1e-3F);
  world.step(1.0 / 60.0);
  EXPECT_NEAR(world.interpolation(), 0.6667F, 1e-3F);
  world.step(0.005);
  EXPECT_NEAR(world.interpolation(), 0.9167F, 1e-3F);
  world.step(1.0);  // a long frame drops what eight steps cannot take
  EXPECT_GE(world.interpolation(), 0.0F);
  EXPECT_LE(world.interpolation(), 1.0F);
}

TEST(DrawInterpolation, BodyKeepsItsPoseBeforeTheStep) {
  test::PhysicsFixture f;
  SceneObject& box = f.body("Box", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  auto& body = *box.get<RigidBody>();
  f.frame();
  body.setVelocity({10.0F, 0.0F, 0.0F});
  const Vec3 before = box.transform().position();
  f.frame();
  EXPECT_EQ(body.previousPosition(), before);
  EXPECT_NEAR(box.transform().position().x - before.x, 0.2F, 1e-3F);
  EXPECT_TRUE(body.atStepPose());

  // Game code moving the body after the step: the drawn pose is the transform itself.
  box.transform().setPosition({0.0F, 5.0F, 3.0F});
  EXPECT_FALSE(body.atStepPose());
  f.frame();
  EXPECT_EQ(body.previousPosition(), Vec3(0.0F, 5.0F, 3.0F));
  EXPECT_TRUE(body.atStepPose());
}

}  // namespace
}  // namespace gallop

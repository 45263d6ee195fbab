// Root motion through a simulated rigid body: on flat ground it carries the body at the clip's
// speed, and a jump clip lifts it off the ground before gravity brings it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop {
namespace {

std::shared_ptr<const AnimatorGraph> runAndJump() {
  AnimGraphBuilder b("Horse");
  b.floating("Speed").trigger("Jump");
  auto base = b.layer("Base Layer");
  base.state("Run").tag("Run").clip(AnimClip{"run", 0.6F, true, rootForwardFromParam("Speed")});
  // Up for the first 0.4 s, then the fall is left to gravity.
  base.state("Jump").tag("Jump").clip(AnimClip{"jump", 1.0F, false, [](float t, const AnimParams&) {
                                                 return t < 0.4F ? RootMotion{5.0F, 4.0F, true}
                                                                 : RootMotion{5.0F, 0.0F, false};
                                               }});
  base.transition("Run", "Jump").when("Jump");
  base.transition("Jump", "Run").exitTime(1.0F).duration(0.1F);
  return b.build();
}

struct BodyRootMotionTest : ::testing::Test {
  World world;
  SceneObject* horse = nullptr;
  RigidBody* body = nullptr;
  Animator* anim = nullptr;

  void SetUp() override {
    installPhysics(world);
    SceneObject& ground = world.createObject("Ground");
    ground.transform().setPosition({0.0F, -0.5F, 0.0F});
    ground.add<BoxCollider>(Vec3{400.0F, 1.0F, 400.0F});

    horse = &world.createObject("Horse");
    horse->transform().setPosition({0.0F, 0.5F, 0.0F});
    horse->transform().setEulerAngles({0.0F, 90.0F, 0.0F});  // facing +X
    horse->add<BoxCollider>(Vec3{1.0F, 1.0F, 2.0F});
    body = &horse->add<RigidBody>();
    body->setConstraints(RigidbodyConstraints::FreezeRotation);
    anim = &horse->add<Animator>(runAndJump());
    anim->setApplyRootMotion(true);
    anim->setFloat("Speed", 3.7F);
    world.stepFrames(30);  // settle on the ground, already running
  }
};

TEST_F(BodyRootMotionTest, CarriesTheBodyAtTheClipSpeedOnFlatGround) {
  const Vec3 start = horse->transform().position();
  world.stepFrames(120);
  const Vec3 end = horse->transform().position();
  EXPECT_NEAR((end.x - start.x) / 2.0F, 3.7F, 0.15F);
  EXPECT_NEAR(end.z, start.z, 0.05F);
  EXPECT_NEAR(end.y, 0.5F, 0.05F) << "stays on the ground";
  EXPECT_NEAR(body->velocity().x, 3.7F, 0.15F);

  anim->setFloat("Speed", 6.0F);
  const Vec3 before = horse->transform().position();
  world.stepFrames(60);
  EXPECT_NEAR(horse->transform().position().x - before.x, 6.0F, 0.25F);
}

TEST_F(BodyRootMotionTest, JumpClipLiftsTheBodyAndGravityLandsIt) {
  const float ground = horse->transform().position().y;
  anim->setTrigger("Jump");
  float top = ground;
  bool sawJump = false;
  for (int f = 0; f < 150; ++f) {
    world.step();
    sawJump = sawJump || anim->currentState(0).isTag("Jump");
    top = std::max(top, horse->transform().position().y);
  }
  EXPECT_TRUE(sawJump);
  // 0.4 s at 4 up, then a short ballistic rise: well over a metre.
  EXPECT_GT(top - ground, 1.5F);
  EXPECT_LT(top - ground, 3.0F);
  EXPECT_TRUE(anim->currentState(0).isTag("Run"));
  EXPECT_NEAR(horse->transform().position().y, ground, 0.05F) << "back on the ground";
}

}  // namespace
}  // namespace gallop

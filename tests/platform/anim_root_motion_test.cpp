// Root motion: the clips of layer 0 carry the animator's object, through its rigid body when it
// has one and its transform otherwise.
#include <gtest/gtest.h>

#include <memory>

#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop {
namespace {

// Steps a small world and compares the distance covered, or the velocity written to a body, with
// the clip's root speed times the elapsed time. The fixture supplies a horse running at Speed 4,
// and the tests change the facing, the playback speed, a parameter or the body before they step.
// Expected numbers assume 60 steps to a second, so 60 steps at 4 cover 4 units.
constexpr float kEps = 1e-3F;

// A run whose pace follows "Speed", and a jump that rises for its first half and leaves the
// fall to gravity.
std::shared_ptr<const AnimatorGraph> horseGraph() {
  AnimGraphBuilder b("Horse");
  b.floating("Speed").trigger("Jump").boolean("Stop");
  auto base = b.layer("Base Layer");
  base.state("Run").tag("Run").clip(AnimClip{"run", 1.0F, true, rootForwardFromParam("Speed")});
  base.state("Jump").tag("Jump").clip(AnimClip{"jump", 1.0F, false, [](float t, const AnimParams&) {
                                                 // The clip lasts 1 s, so 0.5 marks the same moment
                                                 // in seconds and as a fraction. The last field is
                                                 // hasVertical: false keeps the 0 beside it from
                                                 // being applied as a vertical speed.
                                                 return t < 0.5F ? RootMotion{5.0F, 4.0F, true}
                                                                 : RootMotion{5.0F, 0.0F, false};
                                               }});
  // No root function, so this state counts as zero speed when it is blended in.
  base.state("Stand").clip(AnimClip{"stand", 1.0F, true, {}});
  base.transition("Run", "Jump").when("Jump");
  base.transition("Jump", "Run").exitTime(1.0F);
  base.fromAnyState("Stand").when("Stop").duration(1.0F);
  return b.build();
}

struct RootMotionTest : ::testing::Test {
  World world;
  // Members are built in declaration order: world must come before horse, and horse before anim.
  SceneObject& horse = world.createObject("Horse");
  Animator& anim = horse.add<Animator>(horseGraph());
  void SetUp() override {
    anim.setApplyRootMotion(true);
    anim.setFloat("Speed", 4.0F);
  }
};

TEST_F(RootMotionTest, WithoutABodyTheTransformMovesAtClipSpeedAlongTheFacing) {
  horse.transform().setEulerAngles({0.0F, 90.0F, 0.0F});  // facing +X
  world.stepFrames(60);
  const Vec3 p = horse.transform().position();
  EXPECT_NEAR(p.x, 4.0F, kEps);
  EXPECT_NEAR(p.y, 0.0F, kEps);
  EXPECT_NEAR(p.z, 0.0F, kEps);
  // rootVelocity is turned into world space, so the speed shows up on x here, while
  // lastRootMotion().forward stays a plain speed along the facing.
  EXPECT_NEAR(anim.rootVelocity().x, 4.0F, kEps);
  EXPECT_FLOAT_EQ(anim.lastRootMotion().forward, 4.0F);
}

TEST_F(RootMotionTest, FacingIsTakenFlatSoAPitchedObjectKeepsItsGroundSpeed) {
  horse.transform().setEulerAngles({-30.0F, 0.0F, 0.0F});  // nose up
  world.stepFrames(30);
  const Vec3 p = horse.transform().position();
  // 0.5 s at 4 gives 2. Using the pitched direction as it is would give 4 x cos 30 x 0.5, about
  // 1.73, and lift the object by 1.
  EXPECT_NEAR(p.z, 2.0F, kEps);
  EXPECT_NEAR(p.y, 0.0F, kEps);
}

TEST_F(RootMotionTest, OffItMovesNothingButStillSamples) {
  anim.setApplyRootMotion(false);
  world.stepFrames(30);
  EXPECT_EQ(horse.transform().position(), Vec3{0.0F});
  EXPECT_EQ(anim.rootVelocity(), Vec3{0.0F});
  EXPECT_FLOAT_EQ(anim.lastRootMotion().forward, 4.0F);
}

TEST_F(RootMotionTest, PlaybackSpeedScalesTheGroundCovered) {
  anim.setSpeed(1.5F);
  world.stepFrames(60);
  EXPECT_NEAR(horse.transform().position().z, 6.0F, kEps);
}

TEST_F(RootMotionTest, JumpClipLiftsTheTransformWhileItSetsTheVertical) {
  anim.setTrigger("Jump");
  world.step();
  ASSERT_TRUE(anim.currentState(0).isTag("Jump"));
  world.stepFrames(29);  // first half: 4 up, 5 forward
  // The entering step and the 29 after it make 30 frames, so the rise is 2. The tolerance of 0.08
  // covers one frame more or less, as a frame rises 4/60, about 0.067.
  EXPECT_NEAR(horse.transform().position().y, 30.0F / 60.0F * 4.0F, 0.08F);
  EXPECT_TRUE(anim.lastRootMotion().hasVertical);
  const float top = horse.transform().position().y;
  world.stepFrames(20);  // second half leaves the vertical alone: no body, no fall
  EXPECT_FALSE(anim.lastRootMotion().hasVertical);
  EXPECT_NEAR(horse.transform().position().y, top, 0.08F);
}

TEST_F(RootMotionTest, CrossFadeBlendsTheRootVelocity) {
  world.step();
  anim.setBool("Stop", true);
  world.step();
  ASSERT_TRUE(anim.isInTransition(0));
  world.stepFrames(29);  // half way through the 1 s fade from 4 to 0
  // The fade opened in the step before, so 29 frames give 29/60 of it: 4 x (1 - 0.483) is about
  // 2.07, inside the tolerance.
  EXPECT_NEAR(anim.lastRootMotion().forward, 2.0F, 0.1F);
  world.stepFrames(31);
  // Stop is still true here, yet the any-state transition does not start Stand again.
  EXPECT_FALSE(anim.isInTransition(0));
  EXPECT_FLOAT_EQ(anim.lastRootMotion().forward, 0.0F);
}

// Without a physics world the body is just its settings: this checks what the animator writes.
TEST_F(RootMotionTest, BodyVelocityFollowsTheFacingAndKeepsItsOwnVertical) {
  auto& body = horse.add<RigidBody>();
  horse.transform().setEulerAngles({0.0F, -90.0F, 0.0F});  // facing -X
  // The -3 has to survive the step; the 7 is sideways to the facing and has to be replaced.
  body.setVelocity({0.0F, -3.0F, 7.0F});
  world.step();
  EXPECT_NEAR(body.velocity().x, -4.0F, kEps);
  EXPECT_NEAR(body.velocity().y, -3.0F, kEps);
  EXPECT_NEAR(body.velocity().z, 0.0F, kEps);
  EXPECT_EQ(horse.transform().position(), Vec3{0.0F}) << "the body moves it, not the animator";

  anim.setTrigger("Jump");
  world.step();
  EXPECT_NEAR(body.velocity().y, 4.0F, kEps) << "the jump clip sets the vertical";
  EXPECT_NEAR(body.velocity().x, -5.0F, kEps);
}

TEST_F(RootMotionTest, BodyOnAParentIsTheOneDriven) {
  SceneObject& rig = world.createObject("Rig");
  auto& body = rig.add<RigidBody>();
  SceneObject& model = world.createObject("Model", &rig);
  auto& childAnim = model.add<Animator>(horseGraph());
  childAnim.setApplyRootMotion(true);
  childAnim.setFloat("Speed", 2.0F);
  world.step();
  // The animator sits on the child and the body on its parent. Neither is turned, so forward is
  // +Z.
  EXPECT_NEAR(body.velocity().z, 2.0F, kEps);
}

TEST_F(RootMotionTest, KinematicBodyIsMovedThroughItsTransform) {
  auto& body = horse.add<RigidBody>();
  body.setKinematic(true);
  world.stepFrames(60);
  EXPECT_NEAR(horse.transform().position().z, 4.0F, kEps);
  // For a kinematic body the velocity is left at zero and the movement goes to the transform.
  EXPECT_EQ(body.velocity(), Vec3{0.0F});
}

}  // namespace
}  // namespace gallop

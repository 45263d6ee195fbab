/*
 * Checks where the follow camera stands and looks after a single 0.02 s frame. Each case places
 * target and camera, sets the damping or mode, steps the world and compares the result with a
 * position worked out by hand. The last case leaves the target unset and expects one error and a
 * camera that stays put.
 */
#include "track/camera_follow.h"

#include <gtest/gtest.h>

#include "platform/math.h"
#include "support/track_fixture.h"

namespace gallop {
namespace {

using test::TrackWorld;

// Compares the forward directions, so a difference in roll doesn't show.
float angleOf(Quat a, Quat b) { return angleBetween(a * kForward, b * kForward); }

// Members initialise in declaration order, so the world must come before the objects it creates.
struct CameraRig {
  TrackWorld w;
  SceneObject& target = w.object("Horse");
  SceneObject& cam = w.object("Camera");
  CameraSmoothFollow& follow = cam.add<CameraSmoothFollow>();

  CameraRig() { follow.target = &target.transform(); }
};

TEST(CameraSmoothFollow, DefaultsCloseTenPercentOfTheGapAndTurnByAFifth) {
  CameraRig rig;
  // Wanted spot: 3 up and 3 behind the target, so 10 units of gap straight along Z.
  rig.cam.transform().setPosition({0.0F, 3.0F, -13.0F});
  const Vec3 behind{0.0F, 3.0F, -3.0F};

  rig.w.frame();  // one 0.02 s step: f = 0.02 × 5 = 0.1
  const Vec3 p = rig.cam.transform().position();
  // A tenth of the 10-unit gap is 1, so z goes from -13 to -12.
  EXPECT_NEAR(p.z, -12.0F, 1e-4F);
  EXPECT_NEAR(p.y, 3.0F, 1e-4F);
  EXPECT_NEAR(glm::length(behind - p), 9.0F, 1e-4F);

  // The rotation went a fifth of the way (0.02 × 10) from identity to facing the target.
  const Quat wanted = lookRotation(rig.target.transform().position() - p, kUp);
  // Measured from the position after the move, because the camera moves first and then turns.
  const float before = angleOf(identityRotation(), wanted);
  EXPECT_NEAR(angleOf(rig.cam.transform().rotation(), wanted), before * 0.8F, 1e-2F);
  EXPECT_NEAR(angleOf(identityRotation(), rig.cam.transform().rotation()), before * 0.2F, 1e-2F);
}

TEST(CameraSmoothFollow, JumpsWhenDampingCoversTheWholeStep) {
  // Both factors must land exactly on the wanted spot; 1.6 taken unclamped would overshoot it.
  for (const float damping : {50.0F, 80.0F}) {  // dt × damping = 1.0 and 1.6
    CameraRig rig;
    rig.follow.damping = damping;
    rig.target.transform().setPosition({4.0F, 1.0F, 2.0F});
    rig.target.transform().setRotation(angleAxis(90.0F, kUp));  // forward is +X
    rig.cam.transform().setPosition({-20.0F, 8.0F, 30.0F});
    rig.w.frame();
    const Vec3 p = rig.cam.transform().position();
    EXPECT_NEAR(p.x, 1.0F, 1e-4F) << damping;  // 3 behind along +X
    EXPECT_NEAR(p.y, 4.0F, 1e-4F) << damping;
    EXPECT_NEAR(p.z, 2.0F, 1e-4F) << damping;
  }
}

TEST(CameraSmoothFollow, InFrontLooksBackAtOnceWithoutSmoothing) {
  CameraRig rig;
  rig.follow.followBehind = false;
  rig.follow.smoothRotation = false;
  rig.follow.damping = 50.0F;
  rig.target.transform().setLocalScale(Vec3{2.0F});  // the offset follows the target's scale
  rig.w.frame();
  const Vec3 p = rig.cam.transform().position();
  // The offsets of 3 double with the scale of 2, and z is positive because the camera now stands
  // in front.
  EXPECT_NEAR(p.z, 6.0F, 1e-4F);
  EXPECT_NEAR(p.y, 6.0F, 1e-4F);
  // The target sits at the origin, so the negated camera position points at it.
  const Vec3 toTarget = glm::normalize(-p);
  EXPECT_LT(angleBetween(rig.cam.transform().forward(), toTarget), 1e-2F);
}

TEST(CameraSmoothFollow, MissingTargetIsReportedOnce) {
  TrackWorld w;
  SceneObject& cam = w.object("Camera");
  cam.add<CameraSmoothFollow>();
  cam.transform().setPosition({1.0F, 2.0F, 3.0F});
  w.frame(3);
  EXPECT_EQ(w.errors().size(), 1U);
  EXPECT_EQ(cam.transform().position(), Vec3(1.0F, 2.0F, 3.0F));
}

}  // namespace
}  // namespace gallop

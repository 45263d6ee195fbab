/*
 * The Waypoint mover is run on a rigid body and checked frame by frame. In a frame it either
 * steers toward the current waypoint at Speed or, when closer than one unit, advances curwayPoint
 * and carries a velocity over; past the end of the route it starts again or stops. Tests place the
 * horse and set the index and velocities before the first frame, so that this frame takes the
 * branch under test.
 */
#include "track/waypoint.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "support/track_fixture.h"

namespace gallop {
namespace {

using test::TrackWorld;

// Two waypoints 10 units apart on X at speed 5 make a leg of about 2 s. Gravity is off so that
// only the mover changes the velocity. The world is declared first because the other members are
// created from it, and doPatrol keeps its default, which is to go round again.
struct Patrol {
  TrackWorld w;
  SceneObject& wp0 = w.object("wp0");
  SceneObject& wp1 = w.object("wp1");
  SceneObject& horse = w.object("Opponent");
  RigidBody& body = horse.add<RigidBody>();
  Waypoint& mover = horse.add<Waypoint>();

  Patrol() {
    body.setUseGravity(false);
    wp0.transform().setPosition({0.0F, 0.0F, 0.0F});
    wp1.transform().setPosition({10.0F, 0.0F, 0.0F});
    mover.waypooints = {&wp0.transform(), &wp1.transform()};
    mover.Speed = 5.0F;
  }
};

void expectNear(Vec3 a, Vec3 b, float tolerance = 1e-4F) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Waypoint, WithinReachMovesOnWithoutANewVelocityThenTravels) {
  Patrol p;
  // Half a unit from wp0 counts as reached, so the first frame only advances the index; steering
  // starts on the next.
  p.horse.transform().setPosition({0.0F, 0.0F, 0.5F});
  p.w.frame();
  EXPECT_EQ(p.mover.curwayPoint, 1);
  expectNear(p.body.velocity(), Vec3{0.0F});

  p.w.frame();
  EXPECT_EQ(p.mover.curwayPoint, 1);
  EXPECT_NEAR(glm::length(p.body.velocity()), 5.0F, 1e-4F);
  // From (0, 0, 0.5) toward (10, 0, 0) nearly all the speed lies along X, about 4.99 of 5.
  EXPECT_GT(p.body.velocity().x, 4.9F);

  // One second later the body has covered about 5 units toward waypoint 1.
  const float x0 = p.horse.transform().position().x;
  p.w.runScaled(1.0);
  EXPECT_NEAR(p.horse.transform().position().x - x0, 5.0F, 0.15F);
  EXPECT_EQ(p.mover.curwayPoint, 1);
}

TEST(Waypoint, ExactlyOneUnitAwayStillSteers) {
  Patrol p;
  // The reach test is strict: a distance of exactly 1 is not yet an arrival, so the index stays at
  // 0.
  p.horse.transform().setPosition({-1.0F, 0.0F, 0.0F});
  p.w.frame();
  EXPECT_EQ(p.mover.curwayPoint, 0);
  expectNear(p.mover.Velocity, {5.0F, 0.0F, 0.0F});
  expectNear(p.mover.Target, {0.0F, 0.0F, 0.0F});
  expectNear(p.mover.MoveDirection, {1.0F, 0.0F, 0.0F});
}

TEST(Waypoint, ReachingAWaypointKeepsTheVelocityOfThatMoment) {
  // With ischeck the body's own velocity (a knock from physics, say) carries through the
  // reaching frame; without it the mover's last velocity does.
  for (const bool ischeck : {false, true}) {
    SCOPED_TRACE(ischeck);
    Patrol p;
    p.mover.ischeck = ischeck;
    p.horse.transform().setPosition({0.0F, 0.0F, 0.2F});
    // The two velocities lie on different axes, so the result shows which of them was carried
    // over.
    p.mover.Velocity = {0.0F, 0.0F, -3.0F};
    p.body.setVelocity({0.0F, 2.0F, 0.0F});
    p.w.frame();
    EXPECT_EQ(p.mover.curwayPoint, 1);
    const Vec3 expected = ischeck ? Vec3{0.0F, 2.0F, 0.0F} : Vec3{0.0F, 0.0F, -3.0F};
    expectNear(p.mover.Velocity, expected);
  }
}

TEST(Waypoint, AfterTheLastWaypointPatrolsOrStops) {
  {
    Patrol p;
    p.horse.transform().setPosition({20.0F, 0.0F, 0.0F});
    // The index is one past the last waypoint, the state that follows reaching it.
    p.mover.curwayPoint = 2;
    p.mover.Velocity = {1.0F, 0.0F, 0.0F};
    p.w.frame();
    EXPECT_EQ(p.mover.curwayPoint, 0);
    expectNear(p.mover.Velocity, {1.0F, 0.0F, 0.0F});  // left as it was for that frame
    p.w.frame();
    EXPECT_LT(p.mover.Velocity.x, -4.9F);  // heading back to waypoint 0
  }
  {
    Patrol p;
    p.mover.doPatrol = false;
    p.horse.transform().setPosition({12.0F, 0.0F, 0.0F});
    p.mover.curwayPoint = 1;
    // Starting 2 units away at speed 5, the horse comes within one unit after about 0.2 s.
    p.w.runScaled(0.6);  // reaches waypoint 1 and stops there
    EXPECT_EQ(p.mover.curwayPoint, 2);
    for (int i = 0; i < 10; ++i) {
      p.w.frame();
      expectNear(p.body.velocity(), Vec3{0.0F});
      EXPECT_EQ(p.mover.curwayPoint, 2);
    }
    // It halts where it came within reach, not on the waypoint itself.
    EXPECT_LT(glm::length(p.horse.transform().position() - Vec3{10.0F, 0.0F, 0.0F}), 1.0F);
  }
}

TEST(Waypoint, TurnsTowardItsDirectionOfTravel) {
  Patrol p;
  p.horse.transform().setPosition({0.0F, 0.0F, -20.0F});
  p.mover.waypooints = {&p.wp1.transform()};
  p.horse.transform().setPosition({-10.0F, 0.0F, 0.0F});  // wp1 lies along +X: 90 degrees off
  p.w.frame();
  // Fraction 0.02 × 3 of the way.
  EXPECT_NEAR(angleBetween(p.horse.transform().forward(), kForward), 90.0F * 0.06F, 0.05F);
  // The horse covers 15 of the 20 units, so its direction is still +X. Each 0.02 s step leaves 94%
  // of the remaining angle, which is far below one degree after 150 steps.
  p.w.runScaled(3.0);
  EXPECT_LT(angleBetween(p.horse.transform().forward(), kRight), 2.0F);
}

TEST(Waypoint, StartingPutsTheGameBackAtNormalSpeed) {
  // Both near-frozen scales and a faster one must be reset by the mover's first frame.
  for (const double frozen : {0.00001, 0.000001, 1.2}) {
    Patrol p;
    p.w.world().time().setTimeScale(frozen);
    p.w.frame();
    EXPECT_EQ(p.w.world().time().timeScale(), 1.0) << frozen;
  }
}

TEST(Waypoint, BadWiringIsReportedOnce) {
  {
    TrackWorld w;
    w.object("NoBody").add<Waypoint>();
    w.frame(3);
    EXPECT_EQ(w.errors().size(), 1U);
  }
  {
    Patrol p;
    // The route has an entry, but it is null; the case below has a valid route and a negative
    // index. Each must give one error over three frames.
    p.mover.waypooints = {nullptr};
    p.w.frame(3);
    EXPECT_EQ(p.w.errors().size(), 1U);
  }
  {
    Patrol p;
    p.mover.curwayPoint = -1;
    p.w.frame(3);
    EXPECT_EQ(p.w.errors().size(), 1U);
  }
}

}  // namespace
}  // namespace gallop

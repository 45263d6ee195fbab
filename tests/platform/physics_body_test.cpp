// Rigid bodies on the physics world: falling and resting, freezes, drag, forces, teleports
// and kinematic bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/physics_fixture.h"

namespace gallop {
namespace {

using test::EnterRecorder;
using test::PhysicsFixture;
using RC = RigidbodyConstraints;

// Drops, pushes and teleports bodies in a small physics scene and compares where they end up with
// values worked out by hand. One fixture frame is one physics step of this length, so frame counts
// turn into seconds: 50 frames are 1 s. Game code writes transforms, velocities or forces between
// frames, the next step takes them in, and the resulting pose is read back from the transform. The
// later tests cover colliders that are refused, hidden bodies and components with no physics world
// at all.
constexpr float kStep = 0.02F;

// Shared by the resting and gliding tests, which build different colliders from the same flag.
struct RestCase {
  const char* name;
  bool capsule;
  float restHeight;  // height of the object's origin once resting on the ground
};

class RestTest : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestTest, DroppedBodyComesToRestOnMeshGround) {
  const RestCase& c = GetParam();
  PhysicsFixture f;
  f.ground();
  SceneObject& o = f.object("Falling", {2.0F, 4.0F, -3.0F});
  auto& rb = o.add<RigidBody>();
  if (c.capsule) {
    // Upright, like a horse: it would topple without the freeze.
    rb.setConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    o.add<CapsuleCollider>(0.5F, 2.0F);
  } else {
    o.add<BoxCollider>(Vec3{1.0F});
  }
  // After 0.2 s it must be falling but not yet landed; the 150 frames that follow give it 3 s to
  // land and settle.
  f.frame(10);
  EXPECT_LT(o.transform().position().y, 4.0F);  // it falls
  EXPECT_LT(rb.velocity().y, -1.0F);
  f.frame(150);
  const Vec3 p = o.transform().position();
  EXPECT_NEAR(p.y, c.restHeight, 0.05F);
  EXPECT_NEAR(p.x, 2.0F, 0.1F);  // the landing may nudge it a little, no more
  EXPECT_NEAR(p.z, -3.0F, 0.1F);
  EXPECT_LT(glm::length(rb.velocity()), 0.05F);
  const float before = p.y;
  // One more second, to catch a body that slowly sinks or creeps upwards.
  f.frame(50);
  EXPECT_NEAR(o.transform().position().y, before, 0.01F);  // and stays there
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestTest,
                         ::testing::Values(RestCase{"Box", false, 0.5F}, RestCase{"Capsule", true, 1.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

// A runner driven across the ground, the way the race's movers drive the horses, crosses many
// triangle seams at an angle: it keeps its height and stays on its line.
class GlideTest : public ::testing::TestWithParam<RestCase> {};

TEST_P(GlideTest, DrivenBodyGlidesOverTriangleSeams) {
  const RestCase& c = GetParam();
  PhysicsFixture f;
  f.ground();
  // Starts just above its resting height, so the settling frames bring only a tiny drop.
  SceneObject& o = f.object("Runner", {-12.0F, c.restHeight + 0.02F, -12.0F});
  o.transform().setRotation(angleAxis(45.0F, kUp));  // along the diagonal it runs on
  auto& rb = o.add<RigidBody>();
  rb.setConstraints(RC::FreezeRotation);
  if (c.capsule) {
    // Lying along Z and raised by its radius, so its lowest point is at the object's origin. The
    // box is raised by half its height of 1.5 for the same reason.
    o.add<CapsuleCollider>(0.45F, 2.3F, CapsuleDirection::Z, Vec3{0.0F, 0.45F, 0.0F});
  } else {
    o.add<BoxCollider>(Vec3{1.0F, 1.5F, 2.5F}, Vec3{0.0F, 0.75F, 0.0F});
  }
  auto& rec = o.add<EnterRecorder>();
  f.frame(25);  // settle
  // Extremes that the first frame is bound to replace.
  float lowest = 1e9F;
  float highest = -1e9F;
  for (int i = 0; i < 200; ++i) {
    // Sets the driving speed afresh each frame but passes the vertical part through, so gravity
    // and ground contact still decide the height.
    rb.setVelocity({6.0F, rb.velocity().y, 6.0F});
    f.frame();
    lowest = std::min(lowest, o.transform().position().y);
    highest = std::max(highest, o.transform().position().y);
  }
  const Vec3 p = o.transform().position();
  // 200 frames at 6 units/s are 4 s, or about 24 units along each axis from -12; the limit of 8
  // leaves room for some loss.
  EXPECT_GT(p.x, 8.0F);  // it got across a good part of the ground
  EXPECT_NEAR(p.x, p.z, 0.05F);  // no sideways kick at a seam
  EXPECT_NEAR(lowest, c.restHeight, 0.02F);
  EXPECT_NEAR(highest, c.restHeight, 0.02F);
  // A box's contact with the mesh may drop out for a step at a seam and come back as a new
  // enter; a capsule's stays.
  if (c.capsule) {
    // The single enter is from the first landing; a second would mean that the contact broke on
    // the way.
    EXPECT_EQ(rec.collisionCount(), 1);
  }
}

// Both colliders end at the origin, so both runners rest at height 0.
INSTANTIATE_TEST_SUITE_P(Shapes, GlideTest,
                         ::testing::Values(RestCase{"Box", false, 0.0F}, RestCase{"Capsule", true, 0.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsBody, RaisingAMeshGroundLiftsWhatRestsOnAnyPartOfIt) {
  PhysicsFixture f;
  SceneObject& ground = f.ground();
  std::vector<SceneObject*> boxes;
  // Two opposite corners and the middle, so a lift that reached only part of the mesh would leave
  // a box behind.
  for (const Vec3 at : {Vec3{-17.0F, 0.6F, -17.0F}, Vec3{0.5F, 0.6F, 0.5F}, Vec3{17.0F, 0.6F, 17.0F}}) {
    SceneObject& box = f.body("Box", at);
    box.get<RigidBody>()->setConstraints(RC::FreezeRotation);
    boxes.push_back(&box);
  }
  f.frame(50);
  ground.transform().setPosition({0.0F, 0.2F, 0.0F});
  f.frame(100);
  // Ground raised to 0.2 plus the box's half height of 0.5.
  for (const SceneObject* box : boxes) EXPECT_NEAR(box->transform().position().y, 0.7F, 0.05F);
}

TEST(PhysicsBody, FreezingXAndZKeepsYFreeAndClearingXKeepsZFrozen) {
  PhysicsFixture f;
  SceneObject& o = f.body("Horse", {0.0F, 10.0F, 0.0F});
  auto& rb = *o.get<RigidBody>();
  rb.setConstraints(RC::FreezePositionX | RC::FreezePositionZ | RC::FreezeRotation);
  f.frame();
  rb.setVelocity({3.0F, 0.0F, 3.0F});
  // Frozen axes are dropped as soon as the velocity is set, without waiting for a step.
  EXPECT_EQ(rb.velocity(), Vec3(0.0F));
  f.frame(10);
  Vec3 p = o.transform().position();
  EXPECT_FLOAT_EQ(p.x, 0.0F);
  EXPECT_FLOAT_EQ(p.z, 0.0F);
  EXPECT_LT(p.y, 10.0F);  // gravity still acts

  // Clears just the X bit; Z and the rotation freeze must stay.
  rb.setConstraints(rb.constraints() & ~RC::FreezePositionX);
  EXPECT_EQ(rb.constraints(), RC::FreezePositionZ | RC::FreezeRotation);
  rb.setVelocity({3.0F, 0.0F, 3.0F});
  f.frame(10);
  p = o.transform().position();
  // 3 units/s over 10 steps of 0.02 s is about 0.6.
  EXPECT_GT(p.x, 0.5F);
  EXPECT_FLOAT_EQ(p.z, 0.0F);
}

TEST(PhysicsBody, FrozenRotationAxesStayPut) {
  PhysicsFixture f;
  SceneObject& o = f.body("Spinner", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  auto& rb = *o.get<RigidBody>();
  // With no drag the turn about Y keeps its 1 rad/s, so the final angle can be calculated: 25
  // steps give 0.5 rad, about 28.6 degrees.
  rb.setAngularDrag(0.0F);
  rb.setConstraints(RC::FreezeRotationX | RC::FreezeRotationZ);
  f.frame();
  // The X and Z parts must have no effect, as those axes are frozen.
  rb.setAngularVelocity({2.0F, 1.0F, 2.0F});
  f.frame(25);
  const Vec3 fwd = o.transform().forward();
  EXPECT_NEAR(fwd.y, 0.0F, 1e-4F);  // no pitch or roll
  EXPECT_NEAR(o.transform().up().y, 1.0F, 1e-4F);
  EXPECT_NEAR(o.transform().eulerAngles().y, glm::degrees(0.5F), 0.5F);  // 1 rad/s for 0.5 s
}

TEST(PhysicsBody, DragScalesVelocityEveryStep) {
  PhysicsFixture f;
  SceneObject& o = f.body("Sled", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  auto& rb = *o.get<RigidBody>();
  rb.setDrag(5.0F);
  f.frame();
  rb.setVelocity({10.0F, 0.0F, 0.0F});
  f.frame();
  // Drag divides the speed by 1 + drag * step: 10 / 1.1 is about 9.09.
  EXPECT_NEAR(rb.velocity().x, 10.0F / (1.0F + 5.0F * kStep), 1e-3F);
  const float x = o.transform().position().x;
  // The move uses the speed after drag, so the body covers about 0.18 in the step and not 0.2.
  EXPECT_NEAR(x, 10.0F / (1.0F + 5.0F * kStep) * kStep, 1e-3F);
}

// One force mode with the speed it should give.
struct ForceCase {
  const char* name;
  ForceMode mode;
  float expected;  // velocity along X after one step, for 10 units on a 2 kg body
};

class ForceTest : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceTest, AddForceChangesVelocityByMode) {
  PhysicsFixture f;
  SceneObject& o = f.body("Cart", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  auto& rb = *o.get<RigidBody>();
  rb.setMass(2.0F);
  f.frame();
  rb.addForce({10.0F, 0.0F, 0.0F}, GetParam().mode);
  f.frame();
  EXPECT_NEAR(rb.velocity().x, GetParam().expected, 1e-4F);
  f.frame();
  // A second step without a new call must leave the speed alone, so the force was used up in the
  // first.
  EXPECT_NEAR(rb.velocity().x, GetParam().expected, 1e-4F);  // applied once
}

// Force and Acceleration act over one step, Impulse and VelocityChange at once; Force and Impulse
// are divided by the mass. For 10 units on 2 kg that gives 0.1, 0.2, 5 and 10.
INSTANTIATE_TEST_SUITE_P(Modes, ForceTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0F / 2.0F * kStep},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 10.0F * kStep},
                                           ForceCase{"Impulse", ForceMode::Impulse, 5.0F},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsBody, TransformWritesReachTheBodyBeforeTheNextStep) {
  PhysicsFixture f;
  SceneObject& o = f.body("Runner", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  auto& rb = *o.get<RigidBody>();
  f.frame();
  rb.setVelocity({1.0F, 0.0F, 0.0F});
  f.frame(5);
  // Game code teleports and turns the object between steps; the body keeps its velocity.
  o.transform().setPosition({20.0F, 1.0F, 7.0F});
  // The turn does not bend the motion: velocity is in world space, so the next step still moves
  // the body along X, from 20 to 20.02.
  o.transform().setEulerAngles({0.0F, 90.0F, 0.0F});
  f.frame();
  EXPECT_NEAR(o.transform().position().x, 20.0F + kStep, 1e-4F);
  EXPECT_NEAR(o.transform().position().z, 7.0F, 1e-4F);
  EXPECT_NEAR(o.transform().eulerAngles().y, 90.0F, 0.01F);
  EXPECT_NEAR(rb.velocity().x, 1.0F, 1e-4F);
}

TEST(PhysicsBody, MovingTheParentOfABodyMovesTheBody) {
  PhysicsFixture f;
  SceneObject& root = f.object("Rig", {0.0F, 0.0F, 0.0F});
  SceneObject& o = f.body("Horse", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  o.setParent(&root);
  f.frame(2);
  // Only the parent is written, yet the body has to follow: its world position moves by 30 while
  // its local position stays the same.
  root.transform().setPosition({0.0F, 0.0F, 30.0F});
  f.frame();
  EXPECT_NEAR(o.transform().position().z, 30.0F, 1e-4F);
  EXPECT_NEAR(o.transform().localPosition().z, 0.0F, 1e-4F);
}

TEST(PhysicsBody, BodyMovedToAnotherParentIsNoLongerAtItsStepPose) {
  PhysicsFixture f;
  SceneObject& rig = f.object("Rig");
  rig.transform().setRotation(identityRotation());  // with the placing, two writes: as many as a move adds
  SceneObject& o = f.body("Horse", {0.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  o.setParent(&rig);
  f.frame(2);
  auto& rb = *o.get<RigidBody>();
  ASSERT_TRUE(rb.atStepPose());
  // Game code wrote the transform: the pose there is no longer the one the step left.
  o.setParent(nullptr);
  EXPECT_FALSE(rb.atStepPose());
  f.frame();
  EXPECT_TRUE(rb.atStepPose());
  EXPECT_NEAR(o.transform().position().y, 5.0F, 1e-4F);
}

TEST(PhysicsBody, KinematicBodyFollowsItsTransformAndCarriesWhatRestsOnIt) {
  PhysicsFixture f;
  SceneObject& platform = f.object("Platform", {0.0F, 0.0F, 0.0F});
  auto& prb = platform.add<RigidBody>();
  prb.setKinematic(true);
  platform.add<BoxCollider>(Vec3{10.0F, 1.0F, 10.0F});
  SceneObject& box = f.body("Crate", {0.0F, 1.5F, 0.0F});
  f.frame(50);
  EXPECT_NEAR(platform.transform().position().y, 0.0F, 1e-6F);  // gravity does not act on it
  // Half the platform's thickness plus half the crate: 0.5 + 0.5.
  EXPECT_NEAR(box.transform().position().y, 1.0F, 0.05F);

  // Raise the platform a little at a time: the crate rides up on it.
  for (int i = 0; i < 50; ++i) {
    // Steps of 0.02 add up to a rise of 1 over the loop, which takes the crate from 1 to about 2.
    platform.transform().setPosition({0.0F, 0.02F * static_cast<float>(i + 1), 0.0F});
    f.frame();
  }
  EXPECT_NEAR(platform.transform().position().y, 1.0F, 1e-5F);
  EXPECT_NEAR(box.transform().position().y, 2.0F, 0.08F);
}

TEST(PhysicsBody, MovePositionTakesAKinematicBodyThere) {
  PhysicsFixture f;
  SceneObject& o = f.object("Door", {0.0F, 1.0F, 0.0F});
  auto& rb = o.add<RigidBody>();
  rb.setKinematic(true);
  o.add<BoxCollider>();
  f.frame();
  // The transform is checked only after the next step, which covers the whole distance at once.
  rb.movePosition({0.0F, 1.0F, 2.0F});
  f.frame();
  EXPECT_NEAR(o.transform().position().z, 2.0F, 1e-5F);
}

TEST(PhysicsBody, GravityIsSettableAndSwitchablePerBody) {
  PhysicsFixture f;
  // Replaces the downward pull instead of adding to it, so the Drifter keeps its height and
  // reaches 5 units/s along Z after 1 s.
  f.physics().setGravity({0.0F, 0.0F, 5.0F});
  SceneObject& a = f.body("Drifter", {0.0F, 5.0F, 0.0F});
  // The last argument switches gravity off for this body, so it must not move at all.
  SceneObject& b = f.body("Floater", {10.0F, 5.0F, 0.0F}, Vec3{1.0F}, false);
  f.frame(50);
  EXPECT_NEAR(a.get<RigidBody>()->velocity().z, 5.0F, 1e-3F);
  EXPECT_NEAR(a.transform().position().y, 5.0F, 1e-5F);
  EXPECT_EQ(b.get<RigidBody>()->velocity(), Vec3(0.0F));
  EXPECT_EQ(b.transform().position(), Vec3(10.0F, 5.0F, 0.0F));
}

TEST(PhysicsBody, ChildCollidersMoveWithTheirBody) {
  PhysicsFixture f;
  f.ground();
  SceneObject& horse = f.object("Horse", {0.0F, 3.0F, 0.0F});
  horse.add<RigidBody>().setConstraints(RC::FreezeRotation);
  // The position is in world space: 2 under a parent at 3 makes the local height -1, which is
  // checked again at the end.
  SceneObject& legs = f.object("Legs", {0.0F, 2.0F, 0.0F}, "Untagged", &horse);
  legs.add<BoxCollider>(Vec3{1.0F, 2.0F, 1.0F});  // its bottom is 2 below the body's origin
  f.frame(150);
  EXPECT_NEAR(horse.transform().position().y, 2.0F, 0.05F);
  EXPECT_NEAR(legs.transform().localPosition().y, -1.0F, 1e-4F);  // the child keeps its place
}

TEST(PhysicsBody, BadMeshIsRefusedWithAnErrorAndTakesNoPart) {
  PhysicsFixture f;
  // A copy, so that the broken index below does not reach the mesh it was taken from.
  auto mesh = std::make_shared<Mesh>(*test::flatGroundMesh().get());
  mesh->indices.back() = 9999;
  SceneObject& g = f.object("BrokenGround");
  g.add<MeshCollider>(mesh);
  SceneObject& o = f.body("Crate", {0.0F, 1.0F, 0.0F});
  f.frame(60);
  EXPECT_LT(o.transform().position().y, -1.0F);  // fell through
  const auto errors = f.errors();
  // One error in all, although the collider is there for 60 frames.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0], "Mesh collider on \"BrokenGround\" has an index past its vertices; it takes no part in physics");
  // The crate's box is the one collider counted; the refused mesh is not.
  EXPECT_EQ(f.physics().summary().colliders, 1);
}

// Bullet's compressed search tree numbers a mesh's triangles in 21 bits: a mesh with more
// crashed it while its edges were worked out. It is refused like any other bad mesh.
TEST(PhysicsBody, MeshTooLargeForThePhysicsWorldIsRefusedWithAnError) {
  PhysicsFixture f;
  // 1024 × 1024 cells of two triangles: 2^21, one past the most.
  SceneObject& g = f.object("EndlessGround");
  g.add<MeshCollider>(test::flatGroundMesh(4000.0F, 1024));
  f.frame(2);
  const auto errors = f.errors();
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0],
            "Mesh collider on \"EndlessGround\" has 2097152 triangles, more than the physics world takes in one mesh "
            "(2097151); it takes no part in physics");
}

TEST(PhysicsBody, MeshColliderOnABodyIsRefused) {
  PhysicsFixture f;
  SceneObject& o = f.object("Boulder", {0.0F, 5.0F, 0.0F});
  o.add<RigidBody>();
  o.add<MeshCollider>(test::flatGroundMesh(2.0F, 1));
  f.frame(3);
  const auto errors = f.errors();
  // Refusing the collider leaves the body in place, and the error is not repeated in the following
  // frames.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0], "Mesh collider on \"Boulder\" is part of a rigid body; mesh colliders are static only");
  EXPECT_LT(o.transform().position().y, 5.0F);  // the body itself still falls
}

TEST(PhysicsBody, HiddenBodyTakesNoPartAndResumesWhenShown) {
  PhysicsFixture f;
  SceneObject& o = f.body("Ghost", {0.0F, 5.0F, 0.0F});
  f.frame(5);
  o.setActive(false);
  const Vec3 held = o.transform().position();
  f.frame(20);
  EXPECT_EQ(o.transform().position(), held);
  // A hidden body is taken out of the physics world, not just held still, and is counted again
  // once shown.
  EXPECT_EQ(f.physics().summary().bodies, 0);
  o.setActive(true);
  f.frame(5);
  EXPECT_LT(o.transform().position().y, held.y);
  EXPECT_EQ(f.physics().summary().bodies, 1);
}

TEST(PhysicsBody, ComponentsWorkWithoutAPhysicsWorld) {
  // A bare world without the fixture, so nothing here sets up physics.
  World w;
  SceneObject& o = w.createObject("Loose");
  auto& rb = o.add<RigidBody>();
  o.add<BoxCollider>();
  rb.setConstraints(RC::FreezePositionY);
  rb.setVelocity({1.0F, 2.0F, 3.0F});
  w.stepFrames(3);
  // The freeze still removes the Y part of the velocity, but with nothing to step the body the
  // position stays at the origin.
  EXPECT_EQ(rb.velocity(), Vec3(1.0F, 0.0F, 3.0F));
  EXPECT_EQ(o.transform().position(), Vec3(0.0F));
}

}  // namespace
}  // namespace gallop

// Trigger and collision enter callbacks: when they fire, who receives them, and which
// colliders take no part.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/physics_fixture.h"

namespace gallop {
namespace {

using test::EnterRecord;
using test::EnterRecorder;
using test::PhysicsFixture;

// Gives the object's first recorder, dereferenced without a null check, so the object must already
// carry an EnterRecorder. With several on one object, the later ones have to be reached through
// their own reference.
EnterRecorder& rec(SceneObject& o) { return *o.get<EnterRecorder>(); }

// Keeps arrival order and duplicates and mixes trigger and collision records, so comparing with a
// one-name vector checks at once who was met, how often and in what order.
std::vector<std::string> others(const EnterRecorder& r) {
  std::vector<std::string> out;
  for (const EnterRecord& e : r.enters) out.push_back(e.other);
  return out;
}

// A gravity-free body sliding along X at `speed`.
SceneObject& slider(PhysicsFixture& f, std::string name, Vec3 at, float speed) {
  // A box of side 1, so its faces lie 0.5 either side of `at`; the distances in the tests below
  // count on that.
  SceneObject& o = f.body(std::move(name), at, Vec3{1.0F}, false);
  o.get<RigidBody>()->setVelocity({speed, 0.0F, 0.0F});
  return o;
}

TEST(PhysicsTrigger, EnterFiresOnceThroughAndAgainAfterComingBack) {
  PhysicsFixture f;
  SceneObject& gate = f.trigger("Gate", {0.0F, 1.0F, 0.0F}, {2.0F, 2.0F, 2.0F});
  SceneObject& horse = slider(f, "Horse", {-4.0F, 1.0F, 0.0F}, 5.0F);
  // A frame is 0.02 s, so speed 5 covers 0.1 m per frame and 60 frames cover 6 m. The gate spans x
  // = -1 to 1, so at x = 2 the horse's rear face, at 1.5, is clear of it and the overlap has
  // ended.
  f.frame(60);  // from x = -4 through the gate to x = 2
  EXPECT_GT(horse.transform().position().x, 1.6F);
  EXPECT_EQ(rec(gate).triggerCount(), 1);
  EXPECT_EQ(rec(horse).triggerCount(), 1);
  EXPECT_EQ(others(rec(gate)), std::vector<std::string>{"Horse"});
  EXPECT_EQ(others(rec(horse)), std::vector<std::string>{"Gate"});

  // The same 6 m backwards. Only because the first overlap ended does this crossing count as a
  // second enter.
  horse.get<RigidBody>()->setVelocity({-5.0F, 0.0F, 0.0F});
  f.frame(60);
  EXPECT_LT(horse.transform().position().x, -1.6F);
  EXPECT_EQ(rec(gate).triggerCount(), 2);
  EXPECT_EQ(rec(horse).triggerCount(), 2);
  EXPECT_EQ(rec(gate).collisionCount(), 0);  // a trigger never collides
}

// The horse starts inside, which already counts as an enter. It drifts from x = -2 to 0, then back
// to -2 with z reaching 1, well within the zone's 5 m half-width, so the overlap is never broken
// and the count stays at 1.
TEST(PhysicsTrigger, StayingInsideDoesNotFireAgain) {
  PhysicsFixture f;
  SceneObject& zone = f.trigger("Zone", {0.0F, 1.0F, 0.0F}, {10.0F, 4.0F, 10.0F});
  SceneObject& horse = slider(f, "Horse", {-2.0F, 1.0F, 0.0F}, 1.0F);
  f.frame(100);
  horse.get<RigidBody>()->setVelocity({-1.0F, 0.0F, 0.5F});
  f.frame(100);
  EXPECT_EQ(rec(zone).triggerCount(), 1);
}

TEST(PhysicsTrigger, ChildColliderReportsItsOwnObjectToBothSidesAndTheBody) {
  PhysicsFixture f;
  SceneObject& cube = f.trigger("JumpMarker", {0.0F, 1.0F, 0.0F});
  cube.setTag("cube");
  // The body sits on the parent and the collider on the child, each with its own recorder and tag,
  // so the records show which of the two objects a callback names.
  SceneObject& horse = f.object("Opponent", {-4.0F, 1.0F, 0.0F}, "AIjump");
  auto& rb = horse.add<RigidBody>();
  rb.setUseGravity(false);
  horse.add<EnterRecorder>();
  SceneObject& hitbox = f.object("Hitbox", {-4.0F, 1.0F, 0.0F}, "IsAiHorse", &horse);
  hitbox.add<BoxCollider>();
  hitbox.add<EnterRecorder>();
  f.frame();
  rb.setVelocity({5.0F, 0.0F, 0.0F});
  f.frame(40);

  ASSERT_EQ(rec(cube).enters.size(), 1U);
  // The other side is named after the object that holds the collider, not the one that holds the
  // body, so tag checks in a handler see the child's tag.
  EXPECT_EQ(rec(cube).enters[0].other, "Hitbox");
  EXPECT_EQ(rec(cube).enters[0].otherTag, "IsAiHorse");
  // The collider's own object and the body's object both hear of it.
  ASSERT_EQ(rec(hitbox).enters.size(), 1U);
  EXPECT_EQ(rec(hitbox).enters[0].otherTag, "cube");
  ASSERT_EQ(rec(horse).enters.size(), 1U);
  EXPECT_EQ(rec(horse).enters[0].other, "JumpMarker");
  // The child rode along with the body.
  EXPECT_NEAR(hitbox.transform().position().x, horse.transform().position().x, 1e-5F);
}

TEST(PhysicsTrigger, EachChildOfACompoundBodyReportsAsItArrives) {
  PhysicsFixture f;
  SceneObject& gate = f.trigger("Gate", {0.0F, 1.0F, 0.0F}, {0.2F, 2.0F, 2.0F});
  SceneObject& horse = f.object("Horse", {-3.0F, 1.0F, 0.0F});
  horse.add<RigidBody>().setUseGravity(false);
  // Listed tail first, so the head is not the first child of the body's shape.
  SceneObject& tail = f.object("Tail", {-4.5F, 1.0F, 0.0F}, "Tail", &horse);
  tail.add<BoxCollider>();
  SceneObject& head = f.object("Head", {-1.5F, 1.0F, 0.0F}, "Head", &horse);
  head.add<BoxCollider>();
  f.frame();
  horse.get<RigidBody>()->setVelocity({5.0F, 0.0F, 0.0F});
  // Twelve frames move the body 1.2 m. The head's front goes from -1 to 0.2, past the thin gate at
  // -0.1 to 0.1, while the tail's front only reaches -2.8.
  f.frame(12);  // the head (front at -1 + 1.2) is through the gate's plane; the tail is not
  EXPECT_EQ(others(rec(gate)), std::vector<std::string>{"Head"});
  // After 42 frames the body has moved 4.2 m: the tail's front is at 0.2, and the head's rear, at
  // 2.2, has long left. The tail gets its own enter although the same body already reported one.
  f.frame(30);
  EXPECT_EQ(others(rec(gate)), (std::vector<std::string>{"Head", "Tail"}));
}

TEST(PhysicsTrigger, TriggerCarriedByABodyMeetsStaticColliders) {
  PhysicsFixture f;
  SceneObject& post = f.object("Post", {0.0F, 1.0F, 3.0F});
  post.add<BoxCollider>();
  post.add<EnterRecorder>();
  // The horse's own box stays within z = -0.5 to 0.5 and passes the post, which begins at z = 2.5.
  // Only the carried zone can meet it.
  SceneObject& horse = slider(f, "Horse", {-4.0F, 1.0F, 0.0F}, 5.0F);
  SceneObject& side = f.object("MountZone", {-4.0F, 1.0F, 3.0F}, "Untagged", &horse);
  side.add<BoxCollider>(Vec3{1.0F}, Vec3{0.0F}, true);
  side.add<EnterRecorder>();
  f.frame(40);
  EXPECT_EQ(others(rec(side)), std::vector<std::string>{"Post"});
  EXPECT_EQ(others(rec(post)), std::vector<std::string>{"MountZone"});
  // The body's object hears of its child trigger's enter too, though its own collider touched
  // nothing.
  EXPECT_EQ(rec(horse).triggerCount(), 1);
  EXPECT_EQ(rec(post).collisionCount(), 0);
}

// Game code shifting a carried trigger, or the object it hangs from, while the body is on the
// move: the trigger takes its new place in the body.
struct ShiftCase {
  // Becomes the suffix of the generated test's name, so it must be unique and made of characters
  // that gtest accepts there.
  const char* name;
  // True moves the arm between body and trigger, false the trigger itself. Both start at local
  // zero, so either shift puts the trigger in the same place.
  bool shiftParent;
};
class ShiftInBodyTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftInBodyTest, TriggerShiftedWithinAMovingBodyMeetsWhatIsAtItsNewPlace) {
  PhysicsFixture f;
  SceneObject& post = f.object("Post", {2.0F, 1.0F, 3.0F});
  post.add<BoxCollider>();
  SceneObject& horse = slider(f, "Horse", {-4.0F, 1.0F, 0.0F}, 5.0F);
  SceneObject& arm = f.object("Arm", {-4.0F, 1.0F, 0.0F}, "Untagged", &horse);
  SceneObject& zone = f.object("Zone", {-4.0F, 1.0F, 0.0F}, "Untagged", &arm);
  zone.add<BoxCollider>(Vec3{1.0F}, Vec3{0.0F}, true);
  zone.add<EnterRecorder>();
  // The body is now at x = -3, and the trigger still shares its z of 0. Unshifted it would pass
  // the post, whose near face is at z = 2.5.
  f.frame(10);
  EXPECT_TRUE(rec(zone).enters.empty());
  (GetParam().shiftParent ? arm : zone).transform().setLocalPosition({0.0F, 0.0F, 3.0F});
  // Six more metres carry the body to x = 3. The trigger, now at z = 3, sweeps across the post at
  // x = 2.
  f.frame(60);
  EXPECT_EQ(others(rec(zone)), std::vector<std::string>{"Post"});
}

INSTANTIATE_TEST_SUITE_P(Shifted, ShiftInBodyTest,
                         ::testing::Values(ShiftCase{"Trigger", false}, ShiftCase{"Parent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsTrigger, ColliderDisabledDuringOverlapReportsNothingMore) {
  PhysicsFixture f;
  SceneObject& hurdle = f.trigger("Hurdle", {0.0F, 1.0F, 0.0F}, {1.0F, 2.0F, 4.0F});
  // Like a hurdle: it reacts once, then switches its own collider off.
  rec(hurdle).onTrigger = [&](Collider&) { hurdle.get<BoxCollider>()->setEnabled(false); };
  SceneObject& horse = slider(f, "Horse", {-3.0F, 1.0F, 0.0F}, 2.0F);
  f.frame(60);  // inside
  // The horse's front is at -0.1, inside the hurdle's -0.5 to 0.5. Switching the collider off in
  // the handler does not cost the horse its own enter for this pair.
  EXPECT_EQ(rec(hurdle).triggerCount(), 1);
  EXPECT_EQ(rec(horse).triggerCount(), 1);
  for (int pass = 0; pass < 2; ++pass) {
    // Moves 4 m out to x = -4.6 and 4 m back to -0.6, the place where the first enter had already
    // fired. A collider still in play would report again.
    horse.get<RigidBody>()->setVelocity({pass == 0 ? -4.0F : 4.0F, 0.0F, 0.0F});
    f.frame(50);
  }
  EXPECT_EQ(rec(hurdle).triggerCount(), 1);
  EXPECT_EQ(rec(horse).triggerCount(), 1);
  EXPECT_EQ(f.physics().summary().overlaps, 0);
}

TEST(PhysicsTrigger, HidingAndShowingDuringAnOverlapForgetsTheOverlap) {
  PhysicsFixture f;
  SceneObject& zone = f.trigger("Zone", {0.0F, 1.0F, 0.0F}, {6.0F, 4.0F, 6.0F});
  SceneObject& horse = slider(f, "Horse", {0.0F, 1.0F, 0.0F}, 0.0F);
  f.frame(5);
  EXPECT_EQ(rec(zone).triggerCount(), 1);
  // Hiding drops the pair without a callback. The horse stands still throughout, so the second
  // enter below can only come from showing the zone again.
  zone.setActive(false);
  f.frame(5);
  EXPECT_EQ(rec(horse).triggerCount(), 1);
  zone.setActive(true);  // still overlapping: a fresh enter
  f.frame(5);
  EXPECT_EQ(rec(zone).triggerCount(), 2);
  EXPECT_EQ(rec(horse).triggerCount(), 2);
}

TEST(PhysicsTrigger, HandlerThatHidesAnotherTriggerStopsItsEnterInTheSameStep) {
  PhysicsFixture f;
  SceneObject& body = f.trigger("HurdleBody", {0.0F, 1.0F, 0.0F}, {1.0F, 2.0F, 4.0F});
  SceneObject& clear = f.trigger("HurdleClear", {0.0F, 1.0F, 0.0F}, {1.0F, 2.0F, 4.0F});
  // Both triggers fill the same box, so the horse reaches them in the same step. The result
  // depends on HurdleBody being reported first: its handler then cancels the HurdleClear enter for
  // both sides.
  rec(body).onTrigger = [&](Collider&) { clear.setActive(false); };
  SceneObject& horse = slider(f, "Horse", {-3.0F, 1.0F, 0.0F}, 3.0F);
  f.frame(40);
  EXPECT_EQ(rec(body).triggerCount(), 1);
  EXPECT_EQ(rec(clear).triggerCount(), 0);
  EXPECT_EQ(others(rec(horse)), std::vector<std::string>{"HurdleBody"});
}

TEST(PhysicsTrigger, MovingAStaticTriggerOntoABodyReportsAtTheNextStep) {
  PhysicsFixture f;
  SceneObject& pickup = f.trigger("Pickup", {10.0F, 1.0F, 0.0F});
  SceneObject& horse = slider(f, "Horse", {0.0F, 1.0F, 0.0F}, 0.0F);
  f.frame(5);
  EXPECT_TRUE(rec(pickup).enters.empty());
  // Neither object has any velocity; the overlap arises purely from the transform, and a single
  // frame must be enough to pick it up.
  pickup.transform().setPosition({0.2F, 1.0F, 0.0F});
  f.frame();
  EXPECT_EQ(others(rec(pickup)), std::vector<std::string>{"Horse"});
  EXPECT_EQ(others(rec(horse)), std::vector<std::string>{"Pickup"});
}

// All three boxes overlap from the start, trigger with trigger and trigger with solid, but no pair
// has a body on either side, so no enter is due.
TEST(PhysicsTrigger, TwoStaticCollidersNeverReport) {
  PhysicsFixture f;
  SceneObject& a = f.trigger("A", {0.0F, 0.0F, 0.0F}, {2.0F, 2.0F, 2.0F});
  SceneObject& b = f.trigger("B", {0.5F, 0.0F, 0.0F}, {2.0F, 2.0F, 2.0F});
  SceneObject& c = f.object("Wall", {0.0F, 0.5F, 0.0F});
  c.add<BoxCollider>(Vec3{2.0F});
  c.add<EnterRecorder>();
  f.frame(10);
  EXPECT_TRUE(rec(a).enters.empty());
  EXPECT_TRUE(rec(b).enters.empty());
  EXPECT_TRUE(rec(c).enters.empty());
}

TEST(PhysicsTrigger, OnlyLiveEnabledComponentsAreCalled) {
  PhysicsFixture f;
  SceneObject& gate = f.trigger("Gate", {0.0F, 1.0F, 0.0F}, {2.0F, 2.0F, 2.0F});
  // Kept by reference because `rec` only finds the gate's first recorder.
  auto& off = gate.add<EnterRecorder>();
  off.setEnabled(false);
  SceneObject& horse = slider(f, "Horse", {-3.0F, 1.0F, 0.0F}, 5.0F);
  f.frame(30);
  EXPECT_EQ(rec(gate).triggerCount(), 1);  // the first recorder
  EXPECT_TRUE(off.enters.empty());
  EXPECT_EQ(rec(horse).triggerCount(), 1);
}

TEST(PhysicsTrigger, DisabledBodyTakesItsCollidersOut) {
  PhysicsFixture f;
  SceneObject& gate = f.trigger("Gate", {0.0F, 1.0F, 0.0F}, {2.0F, 2.0F, 2.0F});
  SceneObject& horse = slider(f, "Horse", {0.0F, 1.0F, 0.0F}, 0.0F);
  horse.get<RigidBody>()->setEnabled(false);
  f.frame(10);
  EXPECT_TRUE(rec(gate).enters.empty());
  // Only the gate is left. The horse's collider is itself still enabled, but it goes out with its
  // body instead of staying behind as a static one.
  EXPECT_EQ(f.physics().summary().colliders, 1);
  horse.get<RigidBody>()->setEnabled(true);
  f.frame(2);
  EXPECT_EQ(rec(gate).triggerCount(), 1);
}

TEST(PhysicsCollision, DroppedBodyReportsOneContactWithTheGround) {
  PhysicsFixture f;
  SceneObject& ground = f.ground();
  SceneObject& crate = f.body("Crate", {0.0F, 3.0F, 0.0F});
  // Three seconds, while the fall takes about 0.7 s. The crate then rests on the ground for the
  // remaining time, and that lasting contact must not report again.
  f.frame(150);
  ASSERT_EQ(rec(crate).enters.size(), 1U);
  // A reference into the recorder's vector, valid only as long as no further enter is recorded; no
  // frame runs after this.
  const EnterRecord& hit = rec(crate).enters[0];
  EXPECT_FALSE(hit.trigger);
  EXPECT_EQ(hit.other, "Ground");
  EXPECT_EQ(hit.otherTag, "Ground");
  // Fell about 2.5 m: the ground comes up at the crate at about 7 m/s.
  EXPECT_NEAR(hit.relativeVelocity.y, std::sqrt(2.0F * 9.81F * 2.5F), 0.5F);
  ASSERT_FALSE(hit.contacts.empty());
  // The normal points from the other collider towards the receiver: up for the crate, down for the
  // ground.
  EXPECT_NEAR(hit.contacts[0].normal.y, 1.0F, 1e-3F);
  EXPECT_NEAR(hit.contacts[0].point.y, 0.0F, 0.05F);  // on the ground

  ASSERT_EQ(rec(ground).enters.size(), 1U);
  EXPECT_EQ(rec(ground).enters[0].other, "Crate");
  // Relative velocity is the other's minus the receiver's own, so the two sides get the same value
  // with opposite signs.
  EXPECT_NEAR(rec(ground).enters[0].relativeVelocity.y, -hit.relativeVelocity.y, 1e-4F);
  ASSERT_FALSE(rec(ground).enters[0].contacts.empty());
  EXPECT_NEAR(rec(ground).enters[0].contacts[0].normal.y, -1.0F, 1e-3F);
  // On the crate, which sank into the ground during the step of impact.
  EXPECT_NEAR(rec(ground).enters[0].contacts[0].point.y, -0.1F, 0.1F);
}

// Collects the other body of every collision.
struct BodyWatcher : Component {
  // Borrowed pointers, compared by identity only; the scene objects own the bodies.
  std::vector<RigidBody*> bodies;
  void onCollisionEnter(const Collision& c) override { bodies.push_back(c.rigidbody); }
};

TEST(PhysicsCollision, TwoBodiesBothHearAndNameTheOtherBody) {
  PhysicsFixture f;
  SceneObject& a = slider(f, "Left", {-3.0F, 1.0F, 0.0F}, 4.0F);
  SceneObject& b = slider(f, "Right", {3.0F, 1.0F, 0.0F}, -4.0F);
  auto& wa = a.add<BodyWatcher>();
  // The facing sides start 5 m apart and close at 8 m/s, so they meet after about 0.63 s, or 32
  // frames.
  f.frame(40);
  EXPECT_EQ(others(rec(a)), std::vector<std::string>{"Right"});
  EXPECT_EQ(others(rec(b)), std::vector<std::string>{"Left"});
  // Right's -4 minus Left's own 4 gives -8.
  EXPECT_NEAR(rec(a).enters[0].relativeVelocity.x, -8.0F, 0.2F);
  EXPECT_EQ(wa.bodies, std::vector<RigidBody*>{b.get<RigidBody>()});
  EXPECT_LT(a.get<RigidBody>()->velocity().x, 4.0F);  // they pushed each other
}

TEST(PhysicsCollision, ObstacleHitAgainAfterBouncingOffReportsAgain) {
  PhysicsFixture f;
  SceneObject& wall = f.object("Rock", {0.0F, 1.0F, 0.0F}, "Obstacle");
  wall.add<BoxCollider>(Vec3{1.0F, 2.0F, 4.0F});
  wall.add<EnterRecorder>();
  SceneObject& horse = slider(f, "Horse", {-3.0F, 1.0F, 0.0F}, 5.0F);
  for (int hit = 0; hit < 3; ++hit) {
    // Set anew each round because the impact takes the speed away. The front is 2 m from the rock,
    // about 20 frames, and the last 10 are spent in contact; the way back then opens a gap,
    // without which the next hit would be the same contact.
    horse.get<RigidBody>()->setVelocity({5.0F, 0.0F, 0.0F});
    f.frame(30);
    horse.get<RigidBody>()->setVelocity({-5.0F, 0.0F, 0.0F});
    f.frame(20);
  }
  EXPECT_EQ(rec(wall).collisionCount(), 3);
  EXPECT_EQ(rec(horse).collisionCount(), 3);
  EXPECT_EQ(rec(horse).enters[0].otherTag, "Obstacle");
}

TEST(PhysicsSummaryTest, ListsBodiesCollidersAndCurrentPairs) {
  PhysicsFixture f;
  f.ground();
  f.trigger("Finish", {0.0F, 1.0F, 0.0F}, {4.0F, 4.0F, 4.0F});
  f.trigger("FarAway", {50.0F, 1.0F, 0.0F});
  f.body("Crate", {0.0F, 1.0F, 0.0F});
  // The crate falls 0.5 m and settles inside Finish. Finish also overlaps the ground, but that
  // pair has no body and is not counted.
  f.frame(60);
  const PhysicsSummary s = f.physics().summary();
  EXPECT_EQ(s.bodies, 1);
  EXPECT_EQ(s.colliders, 4);
  EXPECT_EQ(s.contacts, 1);
  EXPECT_EQ(s.overlaps, 1);
  EXPECT_EQ(s.steps, 60);
  // The summary is const, so sorting needs a copy.
  auto pairs = s.pairs;
  // False sorts before true, which puts the contact first. With one pair of each kind the order is
  // fully determined.
  std::sort(pairs.begin(), pairs.end(), [](const PhysicsPair& x, const PhysicsPair& y) { return x.trigger < y.trigger; });
  ASSERT_EQ(pairs.size(), 2U);
  EXPECT_EQ(pairs[0], (PhysicsPair{"Ground", "Crate", false}));
  EXPECT_EQ(pairs[1], (PhysicsPair{"Finish", "Crate", true}));
}

TEST(PhysicsScenes, ReloadingASceneMidOverlapStartsClean) {
  World w;
  installPhysics(w);
  int enters = 0;
  struct Counter : Component {
    // Points to a count outside the world, because the component goes with its scene while the
    // total must outlast the reload.
    int* n = nullptr;
    void onTriggerEnter(Collider&) override { ++*n; }
  };
  w.setScenes({{"race", [&](World& world) {
                  SceneObject& zone = world.createObject("Zone");
                  zone.add<BoxCollider>(Vec3{4.0F}, Vec3{0.0F}, true);
                  zone.add<Counter>().n = &enters;
                  SceneObject& horse = world.createObject("Horse");
                  horse.add<RigidBody>().setUseGravity(false);
                  horse.add<BoxCollider>();
                }}});
  w.loadSceneNow(0);
  w.stepFrames(5, 0.02);
  EXPECT_EQ(enters, 1);
  // Requested while the zone and horse still overlap. The new pair must report once more, neither
  // silenced nor doubled by the old one, which makes 2 in total.
  w.loadScene(0);
  w.stepFrames(5, 0.02);
  EXPECT_EQ(enters, 2);
  // Two colliders rather than four: those of the first load have left the physics world.
  EXPECT_EQ(w.service<PhysicsWorld>()->summary().colliders, 2);
}

}  // namespace
}  // namespace gallop

// The horse's mounted and unmounted paths with a rider on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/horse_fixture.h"

namespace gallop::test {
namespace {

HorseWorld::Options riderless() {
  HorseWorld::Options o;
  o.physics = false;
  o.rootMotion = false;
  o.playerControlled = false;
  return o;
}

float yawDegrees(const SceneObject& o) {
  const Vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

std::string mountedTag(const Animator& rider) { return rider.currentState(rider.layerIndex("Mounted")).tag; }

// Just after the rider stepped back into its zone: getting off, and the horse let go of as
// soon as the rider starts down.
void expectGettingOff(HorseWorld& w, const Rider& rider, const Animator& riderAnim) {
  EXPECT_FALSE(rider.isMounted());
  w.frame(2);
  EXPECT_EQ(mountedTag(riderAnim), "Unmounting");
  EXPECT_FALSE(w.horse().Mounted);
  EXPECT_TRUE(w.errors().empty());
}

TEST(MountedTest, TheHorseWaitsWhileTheRiderGetsOnThenMovesAndTurns) {
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>();
  Animator& riderAnim = *rider.object().get<Animator>();
  w.input().setAxis("Horizontal1", 1.0F);
  w.begin();
  EXPECT_EQ(rider.horse, &w.horse());

  rider.Mount(true);
  EXPECT_TRUE(w.horse().Mounted);
  EXPECT_TRUE(w.horse().Mountedside);
  w.frame();
  EXPECT_EQ(w.horse().RiderAnimator.get(), &riderAnim);
  EXPECT_EQ(mountedTag(riderAnim), "Mounting");
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 0.0F);

  // Still getting on: no parameters written, but a mounted horse already turns.
  w.runFor(kRiderMountLength * 0.5F);
  EXPECT_EQ(mountedTag(riderAnim), "Mounting");
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 0.0F);
  EXPECT_FLOAT_EQ(riderAnim.getFloat("Speed"), 0.0F);
  EXPECT_GT(yawDegrees(w.horseObject()), 0.0F);

  w.runFor(kRiderMountLength);
  EXPECT_EQ(mountedTag(riderAnim), "Mounted");
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  // The rider gets the same parameters.
  EXPECT_FLOAT_EQ(riderAnim.getFloat("Speed"), 3.7F);
  EXPECT_TRUE(riderAnim.getBool("Galloping"));
  EXPECT_TRUE(w.errors().empty());
}

TEST(MountedTest, TheRiderLinkIsDroppedOnceTheRiderIsOff) {
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>();
  Animator& riderAnim = *rider.object().get<Animator>();
  w.begin();
  rider.Mount(false);
  EXPECT_FALSE(w.horse().Mountedside);
  w.runFor(kRiderMountLength + 0.5F);
  ASSERT_EQ(mountedTag(riderAnim), "Mounted");

  rider.Dismount();
  EXPECT_TRUE(w.horse().Mounted);  // until the rider starts getting off
  w.frame(2);
  EXPECT_FALSE(w.horse().Mounted);
  EXPECT_EQ(mountedTag(riderAnim), "Unmounting");
  EXPECT_EQ(w.horse().RiderAnimator.get(), &riderAnim);  // kept while getting off

  w.runFor(kRiderUnmountLength + 0.1F);
  EXPECT_EQ(mountedTag(riderAnim), "Unmounted");
  EXPECT_FALSE(w.horse().RiderAnimator);

  // Not mounted any more: no turning.
  w.input().setAxis("Horizontal1", 1.0F);
  const float yaw = yawDegrees(w.horseObject());
  w.runFor(0.5);
  EXPECT_FLOAT_EQ(yawDegrees(w.horseObject()), yaw);
}

TEST(MountedTest, RiderWinsOverTheMountedRiderController) {
  HorseWorld w(riderless());
  RiderControllerMounted& mounted = w.addRider<RiderControllerMounted>("MountedRider");
  Rider& rider = w.addRider<Rider>("Rider");
  w.begin();
  mounted.Mount(true);
  w.frame();
  EXPECT_EQ(w.horse().RiderAnimator.get(), rider.object().get<Animator>());
}

TEST(MountedTest, TheMountedRiderControllerServesWhenAlone) {
  HorseWorld w(riderless());
  RiderControllerMounted& mounted = w.addRider<RiderControllerMounted>("MountedRider");
  w.begin();
  mounted.Mount(true);
  w.frame();
  EXPECT_EQ(w.horse().RiderAnimator.get(), mounted.object().get<Animator>());
}

TEST(MountedTest, ARiderWithoutShiftStopsTheBlurEvenWhileSprinting) {
  AnimGraphBuilder b("ShiftlessRider");
  b.floating("Speed").boolean("Mount");
  auto layer = b.layer("Mounted");
  layer.state("Seated").tag("Mounted");
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>("Rider", b.build());
  w.begin();
  rider.Mount(true);
  w.input().press("LeftShift");
  w.frame(3);
  EXPECT_TRUE(w.horse().Shift);
  EXPECT_TRUE(w.anim().getBool("Shift"));
  // The horse's read-back starts the blur, the rider's stops it again.
  EXPECT_TRUE(w.race().isInvoking("delay_effoff"));
  EXPECT_FALSE(w.race().isInvoking("delay_eff"));
  EXPECT_FLOAT_EQ(rider.object().get<Animator>()->getFloat("Speed"), 6.0F);
}

TEST(MountedTest, ARiderWithoutTheMountedLayerIsReportedOnce) {
  AnimGraphBuilder b("LayerlessRider");
  b.floating("Speed");
  b.layer("Base Layer").state("Seated");
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>("Rider", b.build());
  w.begin();
  rider.Mount(true);
  w.frame(5);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  w.horse().Mounted = false;  // no unmounting state to wait for
  w.frame(5);
  EXPECT_FALSE(w.horse().RiderAnimator);
  const auto errors = w.errors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(),
                       "HorseController: the rider's animator has no layer \"Mounted\""),
            1);
}

TEST(MountedTest, MountAndDismountAreIgnoredWhenAlreadyDone) {
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>();
  w.begin();
  rider.Dismount();
  EXPECT_FALSE(w.horse().Mounted);
  rider.Mount(true);
  rider.Mount(false);  // already on: the side stays
  EXPECT_TRUE(w.horse().Mountedside);
}

TEST(MountedTest, ARiderWithoutAHorseIsReported) {
  World world;
  SceneObject& o = world.createObject("Rider");
  o.add<Animator>(buildRiderGraph());
  Rider& rider = o.add<Rider>();
  world.step();
  rider.Mount(true);
  EXPECT_FALSE(rider.isMounted());
  EXPECT_EQ(world.log().texts().back(), "Rider: no horse to sit on");
}

// ---- mounting through the volumes beside the horse ----------------------------------------------

TEST(MountZoneTest, ARiderSteppingInGetsOnFromThatSideAndOffAgain) {
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>();
  rider.object().setTag("Rider");
  Collider& feet = rider.object().add<BoxCollider>(Vec3{0.4F, 1.7F, 0.4F}, Vec3{0.0F, 0.85F, 0.0F});
  Animator& riderAnim = *rider.object().get<Animator>();
  SceneObject& right = w.world().createObject("RightMount", &w.horseObject());
  MountZone& zone = right.add<MountZone>();
  zone.rightSide = true;
  w.begin();

  zone.onTriggerEnter(feet);
  EXPECT_TRUE(rider.isMounted());
  EXPECT_TRUE(w.horse().Mounted);
  EXPECT_TRUE(w.horse().Mountedside);
  w.frame();
  EXPECT_EQ(mountedTag(riderAnim), "Mounting");
  w.runFor(kRiderMountLength + 0.2F);
  EXPECT_EQ(mountedTag(riderAnim), "Mounted");

  // Back into the volume: off again.
  zone.onTriggerEnter(feet);
  expectGettingOff(w, rider, riderAnim);
}

TEST(MountZoneTest, OnlyRidersAndTheZonesOwnRiderGetOn) {
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>();
  Rider& other = w.addRider<Rider>("Other");
  rider.object().setTag("Rider");
  other.object().setTag("Rider");
  Collider& riderFeet = rider.object().add<BoxCollider>(Vec3{0.4F, 1.7F, 0.4F});
  Collider& otherFeet = other.object().add<BoxCollider>(Vec3{0.4F, 1.7F, 0.4F});
  SceneObject& stranger = w.world().createObject("Stranger");
  Collider& strangerFeet = stranger.add<BoxCollider>(Vec3{0.4F, 1.7F, 0.4F});
  SceneObject& left = w.world().createObject("LeftMount", &w.horseObject());
  MountZone& zone = left.add<MountZone>();
  zone.rider = &rider;
  w.begin();

  zone.onTriggerEnter(strangerFeet);  // untagged, and no rider at all
  zone.onTriggerEnter(otherFeet);     // a rider, but not this horse's
  EXPECT_FALSE(w.horse().Mounted);
  EXPECT_FALSE(other.isMounted());
  zone.onTriggerEnter(riderFeet);
  EXPECT_TRUE(rider.isMounted());
  EXPECT_FALSE(w.horse().Mountedside);  // the left side
}

// A zone that watches its rider needs no collider: the rider walking up on foot gets on the
// moment it steps in, from the zone's side, and not again while it stands there; walking out
// and back in while on gets it off.
TEST(MountZoneTest, AWatchedZoneSeesItsRiderWalkInWithoutAnyCollider) {
  HorseWorld w(riderless());
  Rider& rider = w.addRider<Rider>();
  Animator& riderAnim = *rider.object().get<Animator>();
  rider.object().transform().setLocalPosition({3.0F, 0.0F, 0.15F});
  RiderWalk& walk = rider.object().add<RiderWalk>();
  walk.to = {0.85F, 0.0F, 0.15F};
  walk.pace = 1.5F;
  SceneObject& right = w.world().createObject("RightMount", &w.horseObject());
  right.transform().setLocalPosition({0.85F, 0.0F, 0.15F});
  MountZone& zone = right.add<MountZone>();
  zone.rightSide = true;
  zone.rider = &rider;
  zone.watch = true;
  w.begin();
  EXPECT_FALSE(rider.isMounted());

  // 3 m out, the box's edge 1.15 m out: some 1.2 s of walking.
  w.runFor(1.0);
  EXPECT_FALSE(rider.isMounted()) << "still outside the box";
  w.runFor(0.3);
  EXPECT_TRUE(rider.isMounted());
  EXPECT_TRUE(w.horse().Mounted);
  EXPECT_TRUE(w.horse().Mountedside);
  EXPECT_TRUE(zone.contains(rider.object().transform().position()));
  w.runFor(kRiderMountLength + 0.5F);
  EXPECT_TRUE(walk.arrived());
  EXPECT_EQ(mountedTag(riderAnim), "Mounted");
  EXPECT_TRUE(rider.isMounted()) << "standing in the box is no second step in";

  // Out of the box and back in: off again.
  rider.object().transform().setLocalPosition({2.0F, 0.0F, 0.15F});
  w.frame();
  rider.object().transform().setLocalPosition({0.85F, 0.0F, 0.15F});
  w.frame();
  expectGettingOff(w, rider, riderAnim);
}

TEST(MountZoneTest, TheWatchedBoxFollowsTheHorse) {
  HorseWorld w(riderless());
  SceneObject& left = w.world().createObject("LeftMount", &w.horseObject());
  left.transform().setLocalPosition({-0.85F, 0.0F, 0.15F});
  MountZone& zone = left.add<MountZone>();
  w.horseObject().transform().setPosition({10.0F, 0.0F, 5.0F});
  w.horseObject().transform().setRotation(angleAxis(90.0F, kUp));  // facing +X: its left is +Z
  const struct {
    Vec3 at;
    bool inside;
  } cases[] = {
      {{10.15F, 1.0F, 5.85F}, true},    // beside the saddle, hip high
      {{10.15F, 2.1F, 5.85F}, false},   // above a standing rider's head
      {{10.15F, 1.0F, 4.15F}, false},   // the other side
      {{10.15F, 1.0F, 6.3F}, false},    // a stride too far out
      {{10.5F, 0.05F, 5.6F}, true},     // near the edge, on the ground
  };
  for (const auto& c : cases) EXPECT_EQ(zone.contains(c.at), c.inside) << c.at.x << " " << c.at.y << " " << c.at.z;
}

// A horse for show has no controller: its rider still gets on and off, and nothing is reported.
TEST(MountedTest, ARiderOnAHorseForShowOnlyPlaysItsStates) {
  World world;
  SceneObject& horse = world.createObject("ShowHorse");
  SceneObject& o = world.createObject("Rider", &horse);
  Animator& anim = o.add<Animator>(buildRiderGraph());
  Rider& rider = o.add<Rider>();
  rider.forShow = true;
  world.step(1.0 / 60.0);
  rider.Mount(true);
  EXPECT_TRUE(rider.isMounted());
  world.runFor(0.2, 1.0 / 60.0);
  EXPECT_EQ(mountedTag(anim), "Mounting");
  rider.Dismount();
  world.runFor(0.2, 1.0 / 60.0);
  EXPECT_EQ(mountedTag(anim), "Unmounting");
  for (const auto& line : world.log().captured()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace gallop::test

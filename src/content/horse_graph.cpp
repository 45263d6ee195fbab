/*
 * Builds two animation state graphs, one for the horse and one for its rider, out of named states,
 * clips and conditions on shared parameters. The horse's moving clips carry root motion worked out
 * from "Speed", so its graph decides both what is played and how far the animal travels. The
 * rider's clips have none, as the rider is carried. States are declared before the transitions
 * that join them, and transitions find states and parameters by name, so a rename has to be made
 * in both places. A call returns a freshly built graph, which callers can keep and share.
 */
#include "content/horse_graph.h"

#include <string>

#include "horse/horse_behaviours.h"
#include "horse/rider.h"

namespace gallop {

namespace {

constexpr float kMoving = 0.1F;  // "Speed" above this leaves the idles

// Parameters both graphs share: everything the horse controller writes.
void horseParameters(AnimGraphBuilder& b) {
  // These strings are the link to whatever writes the parameters, so a spelling such as
  // "FowardPressed" must stay unless its writers change with it.
  b.boolean("Jumping")
      .floating("Speed")
      .floating("Horizontal")
      .boolean("Shift")
      .boolean("Galloping")
      .boolean("Trotting")
      .trigger("Death")
      .boolean("Swimming")
      .boolean("Stand")
      .boolean("FowardPressed")
      .boolean("Mount")
      .boolean("MountSide")
      .floating("Inclination")
      .boolean("Falling")
      .boolean("FallingBack")
      .boolean("Sleep")
      .boolean("HorseAttack")
      .integer("HorseInt")
      .floating("HorseFloat");
}

// The pace follows "Speed" while the clip's length stays fixed: at 3.7 the horse does 11.1 m/s, so
// one 0.6 s loop covers about 6.7 m.
AnimClip gallopClip() {
  return AnimClip{"Gallop", 0.6F, true, rootForwardFromParam("Speed", kHorseRootSpeedPerSpeed)};
}

// Keeps the gallop's pace and rises on a ballistic arc; once the clip has played through it
// leaves the vertical to physics, so a late landing falls rather than being pushed down.
AnimClip jumpClip() {
  // Hashed once here and captured, so the name is not hashed again each time the motion is
  // sampled.
  const int speedId = animHash("Speed");
  RootMotionFn motion = [speedId](float t, const AnimParams& p) {
    RootMotion rm;
    // Set outside the test below, so the horse keeps going forward even when the arc is over.
    rm.forward = p.getFloat(speedId) * kHorseRootSpeedPerSpeed;
    if (t < 1.0F) {
      // `t` runs from 0 to 1 over the clip. Half-way is 0.45 s, where 9 - 20 * 0.45 = 0 is the top
      // of the arc; near the end it is 9 - 18 = -9 m/s, which brings the horse back to its
      // take-off height.
      const float seconds = t * kHorseJumpLength;
      rm.vertical = kHorseJumpTakeOff - kHorseJumpGravity * seconds;
      rm.hasVertical = true;
    }
    return rm;
  };
  // The length must be the same constant that turns `t` into seconds above, or the arc would no
  // longer close.
  return AnimClip{"Jump", kHorseJumpLength, false, std::move(motion)};
}

// An empty motion function: the clip itself moves the figure nowhere.
AnimClip stillClip(std::string name, float length, bool loop) {
  return AnimClip{std::move(name), length, loop, {}};
}

}  // namespace

std::shared_ptr<const AnimatorGraph> buildHorseGraph() {
  AnimGraphBuilder b("Horse");
  horseParameters(b);
  b.integer("HorseType").integer("IdleIndex");

  auto base = b.layer("Base Layer");

  // Idles: two blend states take turns, each counting a cycle toward sleep, with a visit to
  // one of four random idles in between.
  base.state("IdleBlend").tag("Idle").clip(stillClip("Idle", 2.0F, true)).behaviour<BlendIdle>();
  base.state("IdleBlend2").tag("Idle").clip(stillClip("Idle", 2.0F, true)).behaviour<BlendIdle>();
  // A short hub between the blend states and the four idles. It has no exit by time: "IdleIndex"
  // must come to lie between 1 and 4, or the horse waits here until it moves off or dies.
  base.state("IdlePick").tag("Idle").group("Idles").clip(stillClip("IdlePick", 0.1F, false));
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "Idle" + std::to_string(i);
    base.state(name).tag("Idle").group("Idles").clip(
        stillClip(name, 1.5F + 0.25F * static_cast<float>(i), false));
  }
  // Tied to the group, so it covers "IdlePick" and the four numbered idles together.
  base.groupBehaviour<RandomIdles>("Idles");
  base.state("Sleep").tag("Sleep").clip(stillClip("Sleep", 3.0F, true));

  base.state("Locomotion").tag("Locomotion").clip(gallopClip());
  base.state("Jump").tag("Jump").clip(jumpClip()).behaviour<FallingBehavior>();
  base.state("Fall").tag("Fall").clip(stillClip("Fall", 1.2F, false)).behaviour<FallingBehavior>();
  base.state("Recover")
      .tag("Recover")
      .clip(AnimClip{"Recover", 1.5F, false, rootForward(1.0F)})
      .behaviour<FallingBehavior>();
  // The names built here are built again for the attack transitions below, so both loops must run
  // over the same count.
  for (int i = 0; i < 3; ++i) {
    const std::string name = "Attack" + std::to_string(i);
    base.state(name).tag("Attack").clip(
        AnimClip{name, 0.8F, false, rootForwardFromParam("Speed", kHorseRootSpeedPerSpeed)});
  }
  base.state("Death0").tag("Death").clip(stillClip("Death0", 1.5F, false));
  base.state("Death1").tag("Death").clip(stillClip("Death1", 1.8F, false));
  base.defaultState("IdleBlend");

  // Idle cycle.
  base.transition("IdleBlend", "IdlePick").exitTime(1.0F).duration(0.2F);
  // Closes the ring: "IdleBlend", "IdlePick", one numbered idle, "IdleBlend2" and back to
  // "IdleBlend".
  base.transition("IdleBlend2", "IdleBlend").exitTime(1.0F).duration(0.2F);
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "Idle" + std::to_string(i);
    base.transition("IdlePick", name).equals("IdleIndex", i);
    base.transition(name, "IdleBlend2").exitTime(1.0F).duration(0.2F);
  }
  // Sleep is entered from the two blend states only, so a numbered idle under way is played out
  // first.
  for (const char* idle : {"IdleBlend", "IdleBlend2"}) {
    base.transition(idle, "Sleep").when("Sleep").duration(0.3F);
  }
  base.transition("Sleep", "IdleBlend").whenNot("Sleep").duration(0.3F);

  // Off at a gallop from any idle, and back when the speed drops.
  for (const char* idle :
       {"IdleBlend", "IdleBlend2", "IdlePick", "Idle1", "Idle2", "Idle3", "Idle4", "Sleep"}) {
    // No exit time is set, so an idle is cut short as soon as the speed allows. With "Sleep" in
    // the list, a sleeping horse can set off while its "Sleep" parameter is still true.
    base.transition(idle, "Locomotion").greater("Speed", kMoving).duration(0.2F);
  }
  base.transition("Locomotion", "IdleBlend").less("Speed", kMoving).duration(0.3F);

  // The jump starts in the frame of the press, without a cross-fade, so its arc begins at
  // once.
  base.transition("Locomotion", "Jump").when("Jumping");
  // "Falling" can break the jump off at any point; otherwise the horse returns to the gallop once
  // the clip has played through.
  base.transition("Jump", "Fall").when("Falling").duration(0.1F);
  base.transition("Jump", "Locomotion").exitTime(1.0F).duration(0.1F);

  // Two separate transitions make an "or": either flag starts the fall. The conditions chained on
  // the way out make an "and": both flags must be clear and the 1.2 s clip finished before the
  // horse recovers.
  base.transition("Locomotion", "Fall").when("Falling").duration(0.1F);
  base.transition("Locomotion", "Fall").when("FallingBack").duration(0.1F);
  base.transition("Fall", "Recover").whenNot("Falling").whenNot("FallingBack").exitTime(1.0F).duration(0.2F);
  base.transition("Recover", "Locomotion").exitTime(1.0F).duration(0.2F);

  for (int i = 0; i < 3; ++i) {
    const std::string name = "Attack" + std::to_string(i);
    // "HorseInt" chooses among attacks 0 to 2 here and among deaths 0 and 1 below, so it has to
    // hold the right number for the one being asked for.
    base.transition("Locomotion", name).when("HorseAttack").equals("HorseInt", i).duration(0.1F);
    base.transition(name, "Locomotion").exitTime(1.0F).duration(0.2F);
  }

  // Death from anywhere, once: the variant follows "HorseInt".
  base.fromAnyState("Death0").when("Death").equals("HorseInt", 0).canTransitionToSelf(false).duration(0.2F);
  // Refusing a transition to itself keeps a death clip from starting over while it plays.
  base.fromAnyState("Death1").when("Death").equals("HorseInt", 1).canTransitionToSelf(false).duration(0.2F);

  return b.build();
}

// The two layers run side by side: one follows the horse's jump, the other tracks whether the
// rider is on, off or in between.
std::shared_ptr<const AnimatorGraph> buildRiderGraph() {
  AnimGraphBuilder b("Rider");
  horseParameters(b);

  auto base = b.layer("Base Layer");
  base.state("Ride").tag("Ride").clip(stillClip("Ride", 0.6F, true));
  // As long as the horse's jump clip, so a full jump ends for both at the same time.
  base.state("RideJump").tag("Jump").clip(stillClip("RideJump", kHorseJumpLength, false));
  base.transition("Ride", "RideJump").when("Jumping");
  base.transition("RideJump", "Ride").exitTime(1.0F).duration(0.1F);

  auto mounted = b.layer("Mounted");
  mounted.state("Unmounted").tag("Unmounted").clip(stillClip("Stand", 1.0F, true));
  mounted.state("Mounting").tag("Mounting").clip(stillClip("Mounting", kRiderMountLength, false));
  mounted.state("OnHorse").tag("Mounted").clip(stillClip("OnHorse", 1.0F, true));
  mounted.state("Unmounting")
      .tag("Unmounting")
      .clip(stillClip("Unmounting", kRiderUnmountLength, false))
      .behaviour<RiderUnmountBehaviour>();
  mounted.defaultState("Unmounted");
  // "Mount" is a held flag, not a trigger. While it stays true the rider goes through the 1.2 s
  // "Mounting" to "OnHorse"; clearing it at either point leads to "Unmounting".
  mounted.transition("Unmounted", "Mounting").when("Mount");
  mounted.transition("Mounting", "OnHorse").exitTime(1.0F);
  // Changing one's mind half-way on gets off again.
  mounted.transition("Mounting", "Unmounting").whenNot("Mount");
  mounted.transition("OnHorse", "Unmounting").whenNot("Mount");
  // The reverse also holds: setting the flag again while getting off turns the rider back to
  // mounting.
  mounted.transition("Unmounting", "Mounting").when("Mount");
  mounted.transition("Unmounting", "Unmounted").exitTime(1.0F);

  return b.build();
}

}  // namespace gallop

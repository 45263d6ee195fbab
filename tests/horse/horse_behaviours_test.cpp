// The horse's animation-state behaviours: idle blending and sleep, random idles, and the
// hand-over between root motion and physics around jumps, falls and recoveries.
#include <gtest/gtest.h>

#include <set>

#include "horse/horse_behaviours.h"
#include "support/horse_fixture.h"

namespace gallop::test {
namespace {

// Checks the horse's state behaviours in two ways: some tests call a behaviour's callback by hand
// on a fresh object, others run frames and let the animator fire the behaviours of its own graph.
// Either way the outcome is read back from the controller's fields, the animator's parameters and
// the body's drag and constraints, which HorseWorld holds together. With physics off, a fall
// starts and ends when the test sets the falling field.
HorseWorld::Options onTheSpot() {
  HorseWorld::Options o;
  o.physics = false;  // root motion moves the transform; the body is only a settings holder
  return o;
}

// ---- BlendIdle ------------------------------------------------------------------------------

TEST(BlendIdleTest, CountsIdleCyclesAndSendsTheHorseToSleepPastTheLimit) {
  HorseWorld w(onTheSpot());
  w.begin();
  HorseController& h = w.horse();
  h.GoToSleep = 3;
  // Cleared after begin(), because the start step and the animator's own idle state write this
  // count too.
  h.sleepCount = 0;
  BlendIdle blend;
  const AnimStateInfo state = w.anim().currentState(0);
  // With GoToSleep at 3, the first three entries raise the count to 1, 2 and 3 and the horse stays
  // awake; the fourth finds the limit reached, sets sleep and puts the count back to 0.
  for (int i = 1; i <= 3; ++i) {
    blend.onStateEnter(w.anim(), state, 0);
    EXPECT_EQ(h.sleepCount, i);
    EXPECT_FALSE(h.sleep);
    const float f = w.anim().getFloat("HorseFloat");
    EXPECT_GE(f, 0.0F);
    EXPECT_LE(f, 4.0F);
  }
  blend.onStateEnter(w.anim(), state, 0);
  EXPECT_TRUE(h.sleep);
  EXPECT_EQ(h.sleepCount, 0);
}

TEST(BlendIdleTest, OnAnAnimatorWithoutAHorseItReportsOnceAndDoesNothing) {
  World world;
  SceneObject& o = world.createObject("Prop");
  Animator& a = o.add<Animator>(buildHorseGraph());
  world.stepFrames(2);  // the default idle state's BlendIdle has run
  BlendIdle blend;
  // A second BlendIdle object on the same animator must stay quiet: the count of exactly 1 below
  // covers both objects.
  blend.onStateEnter(a, a.currentState(0), 0);
  const auto texts = world.log().texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(),
                       "Horse state behaviour: no HorseController on the animator's object"),
            1);
}

TEST(BlendIdleTest, AnIdleHorseFallsAsleepAndIsWokenByTheNextFrame) {
  HorseWorld::Options o = onTheSpot();
  o.playerControlled = false;  // stands idle: nothing writes "Speed"
  HorseWorld w(o);
  w.horse().GoToSleep = 1;
  // Without stand, each controller frame would put sleepCount back to 0 and the limit would not be
  // passed.
  w.horse().stand = true;
  bool slept = false;
  for (int i = 0; i < 60 * 20 && !slept; ++i) {
    w.frame();
    slept = w.anim().getBool("Sleep") || w.horse().sleep;
    if (w.horse().sleep) {
      w.frame();
      EXPECT_FALSE(w.horse().sleep);
    }
  }
  EXPECT_TRUE(slept);
}

// ---- RandomIdles ----------------------------------------------------------------------------

TEST(RandomIdlesTest, PicksOneOfFourIdlesOnEntering) {
  HorseWorld w(onTheSpot());
  w.begin();
  RandomIdles idles;
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    idles.onStateMachineEnter(w.anim(), 0);
    seen.insert(w.anim().getInteger("IdleIndex"));
  }
  // Comparing whole sets catches an index outside 1 to 4 as well as one that was not drawn; with
  // an even draw, 200 tries leave practically no chance of missing one.
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

TEST(RandomIdlesTest, LeavingStandsTheHorseWhenItHasSpeed) {
  struct Case {
    float speed;
    bool stand;
  };
  // The rule is "not zero" rather than a threshold: -1 and 0.001 both stand the horse.
  for (const Case c : {Case{0.0F, false}, Case{3.7F, true}, Case{-1.0F, true}, Case{0.001F, true}}) {
    HorseWorld w(onTheSpot());
    w.begin();
    w.anim().setFloat("Speed", c.speed);
    // Starts as the opposite of the expected value, so a callback that wrote nothing would fail.
    w.anim().setBool("Stand", !c.stand);
    RandomIdles().onStateMachineExit(w.anim(), 0);
    EXPECT_EQ(w.anim().getBool("Stand"), c.stand) << "speed " << c.speed;
  }
}

TEST(RandomIdlesTest, TheIdleGroupPlaysTheChosenIdle) {
  HorseWorld::Options o = onTheSpot();
  o.playerControlled = false;
  HorseWorld w(o);
  w.runFor(2.5);  // the first blend cycle, then into the group
  const AnimStateInfo s = w.anim().currentState(0);
  const int index = w.anim().getInteger("IdleIndex");
  ASSERT_GE(index, 1);
  ASSERT_LE(index, 4);
  EXPECT_TRUE(s.isName("Idle" + std::to_string(index))) << s.name;
}

// ---- FallingBehavior ------------------------------------------------------------------------

class FallingTest : public ::testing::Test {
 protected:
  FallingTest() : w(onTheSpot()) {}

  void gallop() {
    w.runFor(0.5);
    ASSERT_TRUE(w.anim().currentState(0).isName("Locomotion"));
  }
  void jump() {
    w.input().tap("Jump");
    w.frame();
    ASSERT_TRUE(w.anim().currentState(0).isTag("Jump"));
  }
  // Frames until the layer plays a state of that tag (or `seconds` have gone).
  bool until(std::string_view tag, double seconds) {
    // Each check follows a frame and looks at the current state alone, not at one being blended
    // in.
    const double end = w.world().time().time() + seconds;
    while (w.world().time().time() < end) {
      w.frame();
      if (w.anim().currentState(0).isTag(tag)) return true;
    }
    return false;
  }

  HorseWorld w;
};

TEST_F(FallingTest, APlainJumpHandsBackToRootMotionWithoutDrag) {
  gallop();
  jump();
  EXPECT_FLOAT_EQ(w.horse().horsefloat, 1.0F);
  // Wrong values on purpose: horseInt 2, drag 5 and root motion off must each be put right by the
  // time the jump is over.
  w.horse().horseInt = 2;
  w.body()->setDrag(5.0F);
  w.anim().setApplyRootMotion(false);
  ASSERT_TRUE(until("Locomotion", 2.0));
  EXPECT_EQ(w.horse().horseInt, 0);  // cleared late in the jump
  EXPECT_TRUE(w.anim().applyRootMotion());
  EXPECT_FLOAT_EQ(w.body()->drag(), 0.0F);
}

TEST_F(FallingTest, FallingOutOfAJumpFreesTheBodyAndRecovers) {
  gallop();
  jump();
  w.horse().falling = true;
  ASSERT_TRUE(until("Fall", 1.0));
  EXPECT_FALSE(w.anim().applyRootMotion());
  EXPECT_EQ(w.body()->constraints(),
            RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);

  // Stays down while falling; the jump's exit left root motion off.
  w.runFor(2.0);
  EXPECT_TRUE(w.anim().currentState(0).isTag("Fall"));
  EXPECT_FALSE(w.anim().applyRootMotion());

  w.horse().falling = false;
  ASSERT_TRUE(until("Recover", 1.0));
  // Starts from 0 so that the climb toward 3 can be checked frame by frame.
  w.body()->setDrag(0.0F);
  float drag = 0.0F;
  // Stops at 0.45, short of the half-way point where root motion returns; the later loop runs on
  // to 0.55, so rounding to whole frames cannot blur the switch.
  while (w.anim().currentState(0).isTag("Recover") && w.anim().currentState(0).normalizedTime < 0.45F) {
    w.frame();
    EXPECT_FALSE(w.anim().applyRootMotion());
    EXPECT_GT(w.body()->drag(), drag);  // easing toward 3
    EXPECT_LT(w.body()->drag(), 3.0F);
    drag = w.body()->drag();
  }
  EXPECT_GT(drag, 2.5F);
  while (w.anim().currentState(0).isTag("Recover") && w.anim().currentState(0).normalizedTime < 0.55F)
    w.frame();
  w.frame();
  EXPECT_TRUE(w.anim().applyRootMotion());  // from half-way on

  ASSERT_TRUE(until("Locomotion", 2.0));
  EXPECT_TRUE(w.anim().applyRootMotion());
  EXPECT_FLOAT_EQ(w.body()->drag(), 0.0F);
}

TEST_F(FallingTest, FallingAtAGallopSwitchesRootMotionOffAndDropsTheDrag) {
  gallop();
  w.body()->setDrag(2.0F);
  w.horse().falling = true;
  w.frame();
  // One frame in, the layer may still be blending into the fall, so the next state counts too.
  ASSERT_TRUE(w.anim().currentState(0).isTag("Fall") || w.anim().nextState(0).isTag("Fall"));
  EXPECT_FALSE(w.anim().applyRootMotion());
  EXPECT_FLOAT_EQ(w.body()->drag(), 0.0F);
}

TEST_F(FallingTest, EnteringAFallWithRootMotionAlreadyOffKeepsTheDrag) {
  gallop();
  // Drag is dropped along with switching root motion off; with that already done, the 2 set here
  // must survive the fall.
  w.anim().setApplyRootMotion(false);
  w.body()->setDrag(2.0F);
  w.horse().falling = true;
  w.frame(3);
  EXPECT_FLOAT_EQ(w.body()->drag(), 2.0F);
}

}  // namespace
}  // namespace gallop::test

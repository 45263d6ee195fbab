// The player horse controller on a small fixture: start step, input, gaits and stamina,
// parameter writes, turning, tilt switch and the jump window.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

#include "support/horse_fixture.h"

namespace gallop::test {
namespace {

// Drives the player's controller through HorseWorld: a test sets fields, stored values or input,
// runs frames, and reads the controller, the animator's parameters, the stamina bar and the log.
// begin() runs the start steps and a first frame, so whatever the start step should see has to be
// set before it. Input, stamina and parameter writes go by frames, while turning and swimming go
// by physics steps, so those tests step the world by 0.02 s. With physics and root motion both
// off, a change of heading or position comes from the controller itself.
HorseWorld::Options still() {
  HorseWorld::Options o;
  o.physics = false;
  o.rootMotion = false;
  return o;
}

// Heading about the vertical axis, from the forward vector: 0 along +Z, positive toward +X, so
// facing +X gives atan2(1, 0), or 90 degrees. It jumps at 180, which the small turns measured here
// do not reach.
float yawDegrees(const SceneObject& o) {
  const Vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// ---- start step -----------------------------------------------------------------------------

struct TiltCase {
  const char* name;
  // An empty value leaves the key out of the store, which is a different case from a stored 0.
  std::optional<int> stored;
  bool tilt;
};

class StartStep : public ::testing::TestWithParam<TiltCase> {};

TEST_P(StartStep, AppliesTheStoredSteeringChoice) {
  HorseWorld w(still());
  // Written before begin(), because the start step is what reads the choice.
  if (GetParam().stored) w.world().store().setInt("IsTilt", *GetParam().stored);
  w.begin();
  EXPECT_EQ(w.horse().istilt, GetParam().tilt);
  // Button steering shows the on-screen buttons; tilt steering hides them and marks tilt.
  EXPECT_EQ(w.buttons().activeSelf(), !GetParam().tilt);
  EXPECT_EQ(w.tilthigh().activeSelf(), GetParam().tilt);
  // Applying the stored choice does not write it back.
  EXPECT_EQ(w.world().store().hasKey("IsTilt"), GetParam().stored.has_value());
}

// The stored 7 shows that tilt is not tied to exactly 1. The lambda turns each case's name into
// the test's suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Tilt, StartStep,
                         ::testing::Values(TiltCase{"Absent", std::nullopt, false},
                                           TiltCase{"Zero", 0, false}, TiltCase{"One", 1, true},
                                           TiltCase{"Other", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartStepTest, TakesItsPartsAndSetsUpTheBody) {
  HorseWorld w;
  w.horse().horseType = HorseController::HorseMeshType::PolyArt;
  // These fields and the drag get values the start step has to replace, so the checks below cannot
  // pass on defaults.
  w.horse().sleepCount = 9;
  w.horse().stand = true;  // so the frame step keeps the count
  w.body()->setDrag(4.0F);
  w.begin();
  EXPECT_EQ(w.horse().anim, &w.anim());
  EXPECT_EQ(w.horse().hashs, &w.ids());
  EXPECT_EQ(w.horse().horseRigidBody, w.body());
  EXPECT_EQ(w.anim().getInteger("HorseType"), 3);
  EXPECT_FLOAT_EQ(w.body()->drag(), 0.0F);
  EXPECT_FLOAT_EQ(w.body()->angularDrag(), 25.0F);
  EXPECT_EQ(w.horse().sleepCount, 1);  // reset, then the first idle cycle of the animator
  EXPECT_TRUE(w.errors().empty());
}

// ---- input ----------------------------------------------------------------------------------

TEST(InputTest, SteeringAxisFollowsTheTiltSwitchFromTheNextFrame) {
  // The two axes hold different values, so the number read tells which one was used: 0.5 for tilt,
  // -0.75 for the buttons.
  HorseWorld w(still());
  w.input().setAxis("Horizontal", 0.5F);
  w.input().setAxis("Horizontal1", -0.75F);
  w.begin();
  EXPECT_FLOAT_EQ(w.horse().horizontal, -0.75F);  // "IsTilt" absent: buttons

  // The switch stores the choice and hides the buttons at once, but the horizontal field changes
  // only when the next frame reads the axis.
  w.horse().TiltON();
  EXPECT_EQ(w.world().store().getInt("IsTilt"), 1);
  EXPECT_FALSE(w.buttons().activeSelf());
  w.frame();
  EXPECT_FLOAT_EQ(w.horse().horizontal, 0.5F);

  w.horse().TiltOff();
  EXPECT_EQ(w.world().store().getInt("IsTilt"), 0);
  EXPECT_TRUE(w.buttons().activeSelf());
  EXPECT_FALSE(w.tilthigh().activeSelf());
  w.frame();
  EXPECT_FLOAT_EQ(w.horse().horizontal, -0.75F);
}

TEST(InputTest, EveryFrameGallopsForward) {
  HorseWorld w(still());
  w.begin();
  // No input was given, so these three come from the controller's own frame step.
  EXPECT_TRUE(w.horse().galoping);
  EXPECT_TRUE(w.horse().fowardPressed);
  EXPECT_FLOAT_EQ(w.horse().vertical, 1.0F);
}

TEST(InputTest, JumpAndAttackLastOneFramePerPress) {
  HorseWorld w(still());
  w.begin();
  w.input().tap("Jump");
  w.input().tap("Fire1");
  w.horse().sleepCount = 4;
  w.frame();
  EXPECT_TRUE(w.horse().jump);
  EXPECT_TRUE(w.horse().attack);
  EXPECT_EQ(w.horse().sleepCount, 0);
  // Either sign will do: the parameter may still be set, or the animator may already have moved
  // into the jump.
  EXPECT_TRUE(w.anim().getBool("Jumping") || w.anim().currentState(0).isTag("Jump"));
  // Nothing is tapped for this frame, so both flags and their parameters must fall back by
  // themselves.
  w.frame();
  EXPECT_FALSE(w.horse().jump);
  EXPECT_FALSE(w.horse().attack);
  EXPECT_FALSE(w.anim().getBool("Jumping"));
  EXPECT_FALSE(w.anim().getBool("HorseAttack"));
}

TEST(InputTest, JumpClosesTheSecondTutorialPromptOnly) {
  HorseWorld w(still());
  w.begin();

  // Not showing: nothing changes.
  w.world().time().setTimeScale(0.5);
  // With the prompt hidden, the scale has to stay at 0.5; a jump that restored time regardless
  // would make it 1.
  w.input().tap("Jump");
  w.frame();
  EXPECT_DOUBLE_EQ(w.world().time().timeScale(), 0.5);
  EXPECT_FALSE(w.tut2().activeSelf());

  // Showing: closed and time resumes.
  w.tut2().setActive(true);
  // Slows time by hand, as no race script opened the prompt here, so that the return to 1 can be
  // seen.
  w.world().time().setTimeScale(GController::kPromptScale);
  w.input().tap("Jump");
  w.frame();
  EXPECT_FALSE(w.tut2().activeSelf());
  EXPECT_DOUBLE_EQ(w.world().time().timeScale(), 1.0);
}

TEST(InputTest, AttackPicksOneOfThreeVariantsAndKeyKOneOfTwo) {
  HorseWorld w(still());
  w.begin();
  std::set<int> attackOnly;
  std::set<int> both;
  // With an even draw, missing one of three variants in 60 taps has a chance of about 3 x
  // (2/3)^60, under one in a billion, so comparing exact sets is steady.
  for (int i = 0; i < 60; ++i) {
    w.input().tap("Fire1");
    w.frame();
    attackOnly.insert(w.horse().horseInt);
  }
  for (int i = 0; i < 60; ++i) {
    w.input().tap("Fire1");
    // Both inputs land in the same frame. The draw for K overwrites the one for the attack, so a 2
    // must not turn up, while attack itself still becomes true.
    w.input().tap("K");
    w.frame();
    EXPECT_TRUE(w.horse().attack);
    both.insert(w.horse().horseInt);
    EXPECT_EQ(w.anim().getInteger("HorseInt"), w.horse().horseInt);
  }
  EXPECT_EQ(attackOnly, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(both, (std::set<int>{0, 1}));  // key K has the last word
}

TEST(InputTest, KeyKFiresDeath) {
  HorseWorld w(still());
  w.begin();
  w.frame(5);
  w.input().tap("K");
  w.frame(2);
  // Two frames after the key, the layer may still be blending, so the next state is accepted as
  // well.
  EXPECT_TRUE(w.anim().currentState(0).isTag("Death") || w.anim().nextState(0).isTag("Death"));
}

// ---- gaits and stamina ----------------------------------------------------------------------

TEST(StaminaTest, SprintCostsOneOverWaitTimePerScaledSecond) {
  HorseWorld w(still());
  // At a waitTime of 2 the sprint uses 1/2 of the bar per second, so the 30 frames below cost 0.5
  // x 0.5 = 0.25.
  w.horse().waitTime = 2.0F;
  w.begin();
  w.input().press("LeftShift");
  const float before = w.stamina().fillAmount();
  w.frame(30);  // half a second
  EXPECT_NEAR(before - w.stamina().fillAmount(), 0.25F, 1e-4F);
  EXPECT_TRUE(w.horse().Shift);
  EXPECT_FLOAT_EQ(w.horse().speed, 6.0F);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 6.0F);
  EXPECT_TRUE(w.anim().getBool("Shift"));
  // The blur's start and stop are delayed calls that exclude each other: sprinting leaves only
  // delay_eff pending, and letting go leaves only delay_effoff.
  EXPECT_TRUE(w.race().isInvoking("delay_eff"));
  EXPECT_FALSE(w.race().isInvoking("delay_effoff"));

  // Near-frozen time costs next to nothing, and the horse barely turns.
  w.world().time().setTimeScale(GController::kFrozenScale);
  w.input().setAxis("Horizontal1", 1.0F);
  const float frozen = w.stamina().fillAmount();
  const float yaw = yawDegrees(w.horseObject());
  // Ten seconds of frames pass, but hardly any scaled time, and both the stamina cost and the
  // turning go by scaled time.
  w.frame(600);
  EXPECT_NEAR(w.stamina().fillAmount(), frozen, 1e-5F);
  EXPECT_NEAR(yawDegrees(w.horseObject()), yaw, 0.3F);  // at most one physics step
  w.input().setAxis("Horizontal1", 0.0F);

  // Letting go: back to the gallop, the blur is stopped, the bar stays.
  w.world().time().setTimeScale(1.0);
  w.input().release("LeftShift");
  // Read after the release but before the frame, to show that a frame without sprint neither
  // drains the bar nor refills it.
  const float kept = w.stamina().fillAmount();
  w.frame();
  EXPECT_FALSE(w.horse().Shift);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  EXPECT_TRUE(w.race().isInvoking("delay_effoff"));
  EXPECT_FALSE(w.race().isInvoking("delay_eff"));
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), kept);
}

TEST(StaminaTest, AnEmptyBarRefusesTheSprint) {
  HorseWorld w(still());
  w.stamina().setFillAmount(0.0F);
  // Held from before begin(), so the very first frame already has to refuse the sprint and keep
  // the gallop's 3.7 instead of 6.
  w.input().press("LeftShift");
  w.begin();
  w.frame();
  EXPECT_FALSE(w.horse().Shift);
  EXPECT_FLOAT_EQ(w.horse().speed, 3.7F);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  EXPECT_TRUE(w.race().isInvoking("delay_effoff"));
  EXPECT_FALSE(w.race().isInvoking("delay_eff"));
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 0.0F);
}

TEST(StaminaTest, ALongFrameEmptiesALowBarWithoutGoingBelowZero) {
  HorseWorld w(still());
  w.begin();
  // Just less than one long frame costs: a third of a second over 30 s is about 0.011, so without
  // a floor the bar would end near -0.001.
  w.stamina().setFillAmount(0.01F);
  w.input().press("LeftShift");
  w.frameOf(1.0);                // capped at a third of a second: a third of a hundredth of 30 s
  EXPECT_TRUE(w.horse().Shift);  // the bar was above zero when the frame began
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 0.0F);
  w.frame();
  EXPECT_FALSE(w.horse().Shift);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 0.0F);
}

TEST(StaminaTest, AZeroWaitTimeEmptiesTheBarInsteadOfDividingByZero) {
  HorseWorld w(still());
  // Dividing by this would give an infinite cost, or NaN in a frame of no length. The first
  // sprinting frame empties the bar instead, and the second then refuses the sprint.
  w.horse().waitTime = 0.0F;
  w.begin();
  w.input().press("LeftShift");
  w.frame();
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 0.0F);
  w.frame();
  EXPECT_FALSE(w.horse().Shift);
}

// ---- parameter writes -----------------------------------------------------------------------

TEST(LinkingAnimatorTest, WritesEveryFieldToItsParameter) {
  HorseWorld w(still());
  w.begin();
  HorseController& h = w.horse();
  // These fields are ones the frame step passes on as they are. Speed, Galloping and FowardPressed
  // are set by the controller each frame, so the test only reads them.
  h.trotting = true;
  h.swimming = true;
  h.stand = true;
  h.fallingback = true;
  h.inclination = 0.25F;
  h.horseInt = 2;
  w.frame();
  const Animator& a = w.anim();
  EXPECT_FLOAT_EQ(a.getFloat("Speed"), 3.7F);
  EXPECT_FALSE(a.getBool("Shift"));
  EXPECT_TRUE(a.getBool("Galloping"));
  EXPECT_TRUE(a.getBool("Trotting"));
  EXPECT_TRUE(a.getBool("Stand"));
  EXPECT_FALSE(a.getBool("Jumping"));
  EXPECT_TRUE(a.getBool("FowardPressed"));
  EXPECT_TRUE(a.getBool("Swimming"));
  EXPECT_FLOAT_EQ(a.getFloat("Inclination"), 0.25F);
  EXPECT_FALSE(a.getBool("Falling"));
  EXPECT_TRUE(a.getBool("FallingBack"));
  EXPECT_FALSE(a.getBool("Sleep"));
  EXPECT_FALSE(a.getBool("HorseAttack"));
  EXPECT_EQ(a.getInteger("HorseInt"), 2);
}

TEST(LinkingAnimatorTest, StandingKeepsTheIdleCountOtherwiseItIsReset) {
  HorseWorld w(still());
  w.begin();
  // BlendIdle adds to this count across idle cycles, so a frame that cleared it while standing
  // would keep the horse from reaching GoToSleep.
  w.horse().stand = true;
  w.horse().sleepCount = 3;
  w.frame();
  EXPECT_EQ(w.horse().sleepCount, 3);
  w.horse().stand = false;
  w.frame();
  EXPECT_EQ(w.horse().sleepCount, 0);
}

TEST(LinkingAnimatorTest, SleepIsClearedByTheNextFrame) {
  HorseWorld w(still());
  w.begin();
  // Set between frames, the flag must be gone from both the field and the parameter after a single
  // frame.
  w.horse().Sleep(true);
  w.frame();
  EXPECT_FALSE(w.horse().sleep);
  EXPECT_FALSE(w.anim().getBool("Sleep"));
}

TEST(LinkingAnimatorTest, HorseFloatOnlyDuringFallsAndJumps) {
  HorseWorld w(still());
  w.begin();
  w.horse().horsefloat = 2.5F;
  // A marker unlike horsefloat's 2.5, so a write during the gallop would show.
  w.anim().setFloat("HorseFloat", 7.0F);
  w.frame();
  EXPECT_FLOAT_EQ(w.anim().getFloat("HorseFloat"), 7.0F);  // galloping: left alone

  // Falling: written every frame and no turning at all.
  w.input().setAxis("Horizontal1", 1.0F);
  w.horse().falling = true;
  const float yaw = yawDegrees(w.horseObject());
  for (int i = 0; i < 10; ++i) {
    w.horse().horsefloat = 0.1F * static_cast<float>(i);
    // The marker -1 lies outside the 0 to 0.9 that the loop writes, so each pass proves a fresh
    // write in that frame.
    w.anim().setFloat("HorseFloat", -1.0F);
    w.frame();
    EXPECT_FLOAT_EQ(w.anim().getFloat("HorseFloat"), 0.1F * static_cast<float>(i));
  }
  // The steering axis was held full over for all ten frames, and the heading still has to be
  // unchanged.
  EXPECT_FLOAT_EQ(yawDegrees(w.horseObject()), yaw);
}

// ---- the jump window ------------------------------------------------------------------------

TEST(IsJumpingTest, TrueInTheFirstPlayThroughOfTheJumpState) {
  HorseWorld w(still());
  w.begin();
  w.runFor(0.5);  // into the gallop
  EXPECT_FALSE(w.horse().isJumping(1.0F, true));
  // Zeroed so that the 1 read after the jump starts can only have been set on the way in.
  w.horse().horsefloat = 0.0F;
  w.input().tap("Jump");
  w.frame();  // the animator enters the jump at the end of this frame
  ASSERT_TRUE(w.anim().currentState(0).isTag("Jump"));
  EXPECT_TRUE(w.horse().isJumping(1.0F, true));
  EXPECT_FLOAT_EQ(w.horse().horsefloat, 1.0F);  // set by the jump behaviour
  w.anim().setFloat("HorseFloat", 0.0F);
  w.frame();
  EXPECT_FLOAT_EQ(w.anim().getFloat("HorseFloat"), 1.0F);  // forwarded while jumping

  // Half-way: below 0.9 but not above it; later the other way round.
  w.runFor(kHorseJumpLength * 0.5F);
  const float t = w.anim().currentState(0).normalizedTime;
  // Guards the checks below: they make sense only while the time lies between their limits of 0.2
  // and 0.9.
  ASSERT_GT(t, 0.4F);
  ASSERT_LT(t, 0.6F);
  // The second argument picks the side: true asks whether the jump's normalizedTime is below the
  // limit, false whether it is above. Near 0.5, a limit of 0.9 gives true then false, and 0.2
  // gives the reverse.
  EXPECT_TRUE(w.horse().isJumping(0.9F, true));
  EXPECT_FALSE(w.horse().isJumping(0.9F, false));
  EXPECT_TRUE(w.horse().isJumping(0.2F, false));
  EXPECT_FALSE(w.horse().isJumping(0.2F, true));

  // Together with the half above this makes one and a half jump lengths, enough to be out of the
  // state, where both kinds of question are answered with false.
  w.runFor(kHorseJumpLength);  // landed
  EXPECT_FALSE(w.horse().isJumping(1.0F, true));
  EXPECT_FALSE(w.anim().currentState(0).isTag("Jump"));
}

// ---- turning --------------------------------------------------------------------------------

struct TurnCase {
  const char* name;
  float turnSpeed;
  float axis;
  bool swimming;
  // Expected rate, positive to the right: turn speed x axis x 3, so 10 x 0.5 x 3 = 15.
  float degreesPerSecond;
};

class Turning : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turning, TurnsAtRateTimesThreeDegreesPerSecond) {
  const TurnCase& c = GetParam();
  HorseWorld w(still());
  w.horse().TurnSpeed = c.turnSpeed;
  // Kept different from every turnSpeed in the table, so the swimming case shows which speed was
  // used: 2 x 1 x 3 = 6, not 15.
  w.horse().SwimTurnSpeed = 2.0F;
  w.horse().swimming = c.swimming;
  w.input().setAxis("Horizontal1", c.axis);
  w.world().step(0.0);  // start steps, no physics step yet
  const float before = yawDegrees(w.horseObject());
  // Steps of exactly 0.02 s give 50 physics steps in one second; frames of a sixtieth would not
  // line up with them and would blur the measured rate.
  for (int i = 0; i < 50; ++i) w.world().step(0.02);  // one physics step each: one second
  EXPECT_NEAR(yawDegrees(w.horseObject()) - before, c.degreesPerSecond, 1e-3F);
}

INSTANTIATE_TEST_SUITE_P(Rates, Turning,
                         ::testing::Values(TurnCase{"FullRight", 5.0F, 1.0F, false, 15.0F},
                                           TurnCase{"FullLeft", 5.0F, -1.0F, false, -15.0F},
                                           TurnCase{"HalfAtTen", 10.0F, 0.5F, false, 15.0F},
                                           TurnCase{"Centred", 5.0F, 0.0F, false, 0.0F},
                                           TurnCase{"Swimming", 5.0F, 1.0F, true, 6.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TurningTest, APositiveAxisTurnsTowardTheRight) {
  HorseWorld w(still());
  w.input().setAxis("Horizontal1", 1.0F);
  w.runFor(1.0);
  // The horse starts out facing +Z with +X on its right, so a positive x means it has turned
  // right.
  EXPECT_GT(w.horseObject().transform().forward().x, 0.0F);
}

TEST(TurningTest, SwimmingPushesForwardAtHalfTheSwimSpeed) {
  HorseWorld w(still());
  w.horse().swimming = true;
  w.horse().swimSpeed = 4.0F;
  w.world().step(0.0);
  for (int i = 0; i < 50; ++i) w.world().step(0.02);
  // Half of swimSpeed 4 for one second is 2 units along +Z; with root motion off, the push is the
  // only thing moving the horse.
  EXPECT_NEAR(w.horseObject().transform().position().z, 2.0F, 1e-3F);
}

TEST(TurningTest, ARiderlessHorseNeitherTurnsNorMoves) {
  HorseWorld w(still());
  // Speed then stays at 0 instead of 3.7, which is what keeps the animator in its idle states.
  w.horse().PlayerControlled = false;
  w.input().setAxis("Horizontal1", 1.0F);
  w.input().press("LeftShift");
  w.runFor(1.0);
  EXPECT_FLOAT_EQ(yawDegrees(w.horseObject()), 0.0F);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 0.0F);
  EXPECT_TRUE(w.anim().currentState(0).isTag("Idle"));
  // Input, stamina and the tutorial still work without movement.
  EXPECT_FLOAT_EQ(w.horse().horizontal, 1.0F);
  EXPECT_LT(w.stamina().fillAmount(), 1.0F);
}

// ---- missing wiring -------------------------------------------------------------------------

TEST(WiringTest, MissingPartsAreReportedOnceAndSkipped) {
  HorseWorld w(still());
  // Both references go before begin(), so the start step, the held sprint, the jump and TiltON()
  // all have to cope without them.
  w.horse().gController = nullptr;
  w.horse().Stamina = nullptr;
  w.input().press("LeftShift");
  w.begin();
  w.input().tap("Jump");
  w.frame(3);
  w.horse().TiltON();
  EXPECT_TRUE(w.horse().istilt);
  EXPECT_EQ(w.world().store().getInt("IsTilt"), 1);
  // With no bar to draw on, the sprint is refused just as it is with an empty one.
  EXPECT_FALSE(w.horse().Shift);
  const auto errors = w.errors();
  // Exactly one line each, although begin(), three more frames and TiltON() have run since.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "HorseController: gController is not set"), 1);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), "HorseController: Stamina is not set"), 1);
}

TEST(WiringTest, AHorseWithoutItsComponentsRunsWithoutThem) {
  World world;
  SceneObject& o = world.createObject("Horse");
  // Added to a bare object in a plain World, so the animator, body and HashIDs that HorseWorld
  // supplies are all absent.
  HorseController& h = o.add<HorseController>();
  h.PlayerControlled = true;
  world.input().tap("Jump");
  world.stepFrames(5);
  EXPECT_TRUE(h.galoping);
  const auto& lines = world.log().captured();
  // Returns how many lines match the whole text, not just whether one does, so a message repeated
  // in each of the five frames would fail.
  auto has = [&](std::string_view text) {
    return std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; });
  };
  EXPECT_EQ(has("HorseController: no animator on the horse"), 1);
  EXPECT_EQ(has("HorseController: no rigid body on the horse"), 1);
  EXPECT_EQ(has("HorseController: no HashIDs on the horse"), 1);
}

}  // namespace
}  // namespace gallop::test

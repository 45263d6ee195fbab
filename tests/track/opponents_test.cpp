/*
 * Runs the two opponent drivers, HorseAi and Horse3, against jump markers and checks them through
 * the animator's flags, the body's constraints and the graph's current state. A marker is a
 * trigger volume tagged "cube"; touching it sets the driver's check flag, which swaps the running
 * flags for the jumping ones until a timed routine clears it. Horse3 also keeps a cycle timer t
 * that switches sprinting on near the end of each cycle. A driver needs one frame after it is
 * added before its flags can be read, since its start and first update run there.
 */
#include "track/opponents.h"

#include <gtest/gtest.h>

#include "content/opponent_graph.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "support/track_fixture.h"
#include "track/waypoint.h"

namespace gallop {
namespace {

using test::TrackWorld;

// An opponent as the race scene builds one: body, box, animator with the opponents' graph.
SceneObject& opponent(TrackWorld& w, std::string name) {
  SceneObject& o = w.racer(std::move(name), "IsAiHorse");
  o.add<Animator>(makeOpponentGraph());
  return o;
}

// The driver gets its own object as Horse; two drivers in one world must not share it.
HorseAi& withHorseAi(SceneObject& o) {
  auto& ai = o.add<HorseAi>();
  ai.Horse = &o;
  return ai;
}

Horse3& withHorse3(SceneObject& o, Transform& player) {
  auto& h = o.add<Horse3>();
  h.PlayerHorse = &player;
  return h;
}

// A snapshot of three animator flags, compared as a whole so that a test also notices a flag that
// should have stayed put.
struct Params {
  bool run, idle, jump;
  bool operator==(const Params&) const = default;
};
Params params(const SceneObject& o) {
  const Animator& a = *o.get<Animator>();
  return {a.getBool("Run"), a.getBool("Idle"), a.getBool("Jump")};
}

// Scaled seconds from the frame that first shows the jump until the frame that first shows
// the horse running again.
double jumpLength(TrackWorld& w, SceneObject& horse, const SceneObject& marker,
                  double secondMarkerAfter = -1.0, const SceneObject* second = nullptr) {
  // enter() already runs the frame that shows the jump, so the clock is read after it.
  w.enter(horse, marker);
  const double start = w.world().time().time();
  EXPECT_FALSE(params(horse).run);
  w.leave(horse);
  bool secondDone = false;
  while (!params(horse).run) {
    // A second marker is optional: a null pointer skips this. The slack keeps rounding from
    // delaying it by a frame.
    if (second && !secondDone && w.world().time().time() - start >= secondMarkerAfter - 1e-9) {
      w.enter(horse, *second);
      w.leave(horse);
      secondDone = true;
      // enter() and leave() have already run two frames, so the run flag is checked again before
      // another one.
      continue;
    }
    w.frame();
    // Ends the wait if the jump never finishes; the 5 s result then breaks the caller's upper
    // bound.
    if (w.world().time().time() - start > 5.0) break;
  }
  return w.world().time().time() - start;
}

TEST(OpponentDrivers, AJumpMarkerHoldsTheJumpForItsTime) {
  TrackWorld w;
  SceneObject& marker = w.volume("Jump marker", {0.0F, 0.0F, 0.0F}, "cube");
  SceneObject& player = w.object("Player");

  SceneObject& a = opponent(w, "Opponent A");
  withHorseAi(a);
  w.frame();
  // HorseAi leaves "Idle" on while running, whereas Horse3 below turns it off.
  EXPECT_EQ(params(a), (Params{true, true, false}));
  // 0.5 s, plus the frame the routine ends in and the frame that reads the cleared flag.
  const double aiJump = jumpLength(w, a, marker);
  EXPECT_GE(aiJump, 0.5);
  EXPECT_LE(aiJump, 0.5 + 2 * TrackWorld::kFrame + 1e-6);
  EXPECT_EQ(params(a), (Params{true, true, false}));

  SceneObject& b = opponent(w, "Opponent B");
  withHorse3(b, player.transform());
  w.frame();
  EXPECT_EQ(params(b), (Params{true, false, false}));
  w.enter(b, marker);
  EXPECT_EQ(params(b), (Params{false, true, false}));  // "Jump" is not Horse3's
  w.leave(b);
  // leave() ran one frame after the jump began, so one frame is taken off to start at the marker.
  const double start = w.world().time().time() - TrackWorld::kFrame;
  while (!params(b).run) w.frame();
  const double horse3Jump = w.world().time().time() - start;
  EXPECT_GE(horse3Jump, 1.0);
  // The two extra frames allow up to 1.04 s: one in which the routine ends and one in which the
  // flag is read.
  EXPECT_LE(horse3Jump, 1.0 + 2 * TrackWorld::kFrame + 1e-6);
  EXPECT_EQ(params(b), (Params{true, false, false}));
}

TEST(OpponentDrivers, ASecondMarkerWithinTheJumpIsCutShort) {
  struct Case {
    bool horse3;
    double jump;  // seconds a jump lasts
  };
  // For a 0.5 s jump the second marker comes at 0.3 s and would by itself hold the jump until 0.8
  // s; the bound is about 0.54 s.
  for (const Case c : {Case{false, HorseAi::kJumpSeconds}, Case{true, Horse3::kJumpSeconds}}) {
    SCOPED_TRACE(c.horse3 ? "Horse3" : "HorseAi");
    TrackWorld w;
    SceneObject& first = w.volume("Marker 1", {0.0F, 0.0F, 0.0F}, "cube");
    SceneObject& second = w.volume("Marker 2", {30.0F, 0.0F, 0.0F}, "cube");
    SceneObject& player = w.object("Player");
    SceneObject& horse = opponent(w, "Opponent");
    if (c.horse3) {
      withHorse3(horse, player.transform());
    } else {
      withHorseAi(horse);
    }
    w.frame();
    // The second marker comes 60 % into the first jump; its own jump would end at 1.6 × the
    // jump time, but the routines the first jump started end it with the first one.
    const double total = jumpLength(w, horse, first, 0.6 * c.jump, &second);
    EXPECT_LE(total, c.jump + 2 * TrackWorld::kFrame + 1e-6);
  }
}

TEST(OpponentDrivers, OnlyJumpMarkersCount) {
  TrackWorld w;
  // The volume works as a trigger like a marker does, but its tag isn't "cube".
  SceneObject& notAMarker = w.volume("Hurdle", {0.0F, 0.0F, 0.0F}, "IsHorse");
  SceneObject& player = w.object("Player");
  SceneObject& a = opponent(w, "Opponent A");
  HorseAi& ai = withHorseAi(a);
  SceneObject& b = opponent(w, "Opponent B");
  Horse3& h3 = withHorse3(b, player.transform());
  w.cross(a, notAMarker);
  w.cross(b, notAMarker);
  EXPECT_FALSE(ai.check);
  EXPECT_FALSE(h3.check);
  EXPECT_EQ(params(a), (Params{true, true, false}));
  EXPECT_EQ(params(b), (Params{true, false, false}));
}

TEST(OpponentDrivers, EachDriverMovesOnlyItsOwnHorse) {
  TrackWorld w;
  SceneObject& marker = w.volume("Jump marker", {0.0F, 0.0F, 0.0F}, "cube");
  SceneObject& a = opponent(w, "Opponent A");
  SceneObject& b = opponent(w, "Opponent B");
  HorseAi& aiA = withHorseAi(a);
  HorseAi& aiB = withHorseAi(b);
  w.enter(a, marker);
  EXPECT_TRUE(aiA.check);
  EXPECT_FALSE(aiB.check);
  // The marker reached one horse, so a flag kept in common by the drivers would show up in the
  // other's snapshot.
  EXPECT_EQ(params(a), (Params{false, true, true}));
  EXPECT_EQ(params(b), (Params{true, true, false}));
}

TEST(OpponentDrivers, FreeTheBodyAlongXAndZOnly) {
  using C = RigidbodyConstraints;
  for (const bool horse3 : {false, true}) {
    SCOPED_TRACE(horse3 ? "Horse3" : "HorseAi");
    TrackWorld w;
    SceneObject& player = w.object("Player");
    SceneObject& horse = opponent(w, "Opponent");
    RigidBody& body = *horse.get<RigidBody>();
    // Position starts frozen on all three axes, and the driver has to release two of them.
    body.setConstraints(C::FreezePosition | C::FreezeRotationX | C::FreezeRotationZ);
    if (horse3) {
      withHorse3(horse, player.transform());
    } else {
      withHorseAi(horse);
    }
    w.frame();
    // Y stays frozen and the rotation bits are unchanged, so the driver must clear the X and Z
    // position bits and not replace the whole mask.
    EXPECT_EQ(body.constraints(), C::FreezePositionY | C::FreezeRotationX | C::FreezeRotationZ);
  }
}

TEST(Horse3, SprintsAtTheEndOfEveryCycle) {
  // Frames of 1/64 s add up exactly, so the window edges land on whole frames.
  constexpr double kStep = 1.0 / 64.0;
  struct Case {
    bool r;
    float from;
    float cycle;
  };
  for (const Case c : {Case{false, 6.0F, 8.0F}, Case{true, 10.0F, 13.0F}}) {
    SCOPED_TRACE(c.r ? "long cycle" : "short cycle");
    TrackWorld w;
    SceneObject& player = w.object("Player");
    player.transform().setPosition({3.0F, 0.0F, 4.0F});
    SceneObject& horse = opponent(w, "Opponent");
    // Moved from its parking spot to the origin, so that the player at (3, 0, 4) is exactly 5
    // away.
    horse.transform().setPosition({0.0F, 0.0F, 0.0F});
    horse.get<RigidBody>()->setKinematic(true);
    Horse3& h = withHorse3(horse, player.transform());
    h.r = c.r;
    const Animator& anim = *horse.get<Animator>();

    int resets = 0;
    float previous = 0.0F;
    // Two cycles and one second more: 17 s or 1088 frames for the short cycle, 27 s or 1728 for
    // the long one. A reset comes every 513 or 833 frames, so two fit and a third doesn't.
    const int frames = static_cast<int>((2.0F * c.cycle + 1.0F) * 64.0F);
    for (int i = 0; i < frames; ++i) {
      w.world().step(kStep);
      const bool sprint = anim.getBool("Sprint");
      // The first frame already brings t to 1/64, so zero marks a reset.
      if (h.t == 0.0F) {
        ++resets;
        // The timer may reach the cycle length itself; it falls back to zero on the step that
        // would go past it.
        EXPECT_GT(previous + static_cast<float>(kStep), c.cycle);
        EXPECT_FALSE(sprint) << "frame " << i;
      } else {
        EXPECT_EQ(sprint, h.t >= c.from && h.t <= c.cycle) << "t " << h.t;
      }
      previous = h.t;
    }
    EXPECT_EQ(resets, 2);
    EXPECT_FLOAT_EQ(h.distance, 5.0F);
  }
}

TEST(Horse3, SprintWindowEdges) {
  struct Case {
    bool r;
    float tBefore;  // t before the frame
    bool sprint;
    float tAfter;
  };
  constexpr float kStep = 1.0F / 64.0F;
  // Both window edges belong to the sprint: stepping to 6.0 or 8.0 sprints, and a step from 8.0
  // resets t and stops it. With r set the window is 10 to 13, so 8.0 just counts on. These values
  // are exact in binary, which allows comparing for equality.
  const Case cases[] = {
      {false, 6.0F - 2 * kStep, false, 6.0F - kStep},
      {false, 6.0F - kStep, true, 6.0F},
      {false, 8.0F - kStep, true, 8.0F},
      {false, 8.0F, false, 0.0F},
      {true, 10.0F - kStep, true, 10.0F},
      {true, 13.0F - kStep, true, 13.0F},
      {true, 13.0F, false, 0.0F},
      {true, 8.0F, false, 8.0F + kStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "r " << c.r << ", t " << c.tBefore);
    TrackWorld w;
    SceneObject& player = w.object("Player");
    SceneObject& horse = opponent(w, "Opponent");
    Horse3& h = withHorse3(horse, player.transform());
    h.r = c.r;
    w.world().step(kStep);  // start
    // Starts from the opposite value, so the frame must write the flag and can't pass by leaving
    // it alone.
    horse.get<Animator>()->setBool("Sprint", !c.sprint);
    h.t = c.tBefore;
    w.world().step(kStep);
    EXPECT_EQ(h.t, c.tAfter);
    EXPECT_EQ(horse.get<Animator>()->getBool("Sprint"), c.sprint);
  }
}

TEST(HorseAi, RoutineSSwitchesTheMoverAndAnimatorOnAfterASecond) {
  TrackWorld w;
  SceneObject& horse = opponent(w, "Opponent");
  Animator& anim = *horse.get<Animator>();
  Waypoint& mover = horse.add<Waypoint>();
  // Both are switched off before the routine starts, so a later "enabled" must come from the
  // routine.
  anim.setEnabled(false);
  mover.setEnabled(false);
  HorseAi& ai = withHorseAi(horse);
  w.frame();
  ai.startRoutine(ai.s());
  w.runScaled(0.9);
  EXPECT_FALSE(anim.enabled());
  EXPECT_FALSE(mover.enabled());
  // 0.9 s and 0.12 s make 1.02 s, one frame past the second the routine waits.
  w.runScaled(0.12);
  EXPECT_TRUE(anim.enabled());
  EXPECT_TRUE(mover.enabled());
}

TEST(OpponentGraph, PlaysTheStatesTheDriversAskFor) {
  TrackWorld w;
  SceneObject& marker = w.volume("Jump marker", {0.0F, 0.0F, 0.0F}, "cube");
  SceneObject& player = w.object("Player");
  SceneObject& a = opponent(w, "Opponent A");
  withHorseAi(a);
  SceneObject& b = opponent(w, "Opponent B");
  Horse3& h = withHorse3(b, player.transform());
  const Animator& animA = *a.get<Animator>();
  const Animator& animB = *b.get<Animator>();

  // Gives the graph 0.4 s to leave its entry state and settle.
  w.frame(20);
  EXPECT_TRUE(animA.currentState(0).isName("Run"));
  EXPECT_TRUE(animB.currentState(0).isName("Run"));
  EXPECT_TRUE(animA.lastRootMotion().forward == 0.0F);  // the mover carries them

  w.enter(a, marker);
  w.enter(b, marker);
  // Ten frames are 0.2 s, long enough to reach the jump state and shorter than either driver's
  // jump.
  w.frame(10);
  EXPECT_TRUE(animA.currentState(0).isTag("Jump"));
  EXPECT_TRUE(animB.currentState(0).isTag("Jump"));
  w.leave(a);
  w.leave(b);
  // Outlasts Horse3's jump of one second and the way back to the run state.
  w.runScaled(1.5);
  EXPECT_TRUE(animA.currentState(0).isName("Run"));
  EXPECT_TRUE(animB.currentState(0).isName("Run"));

  // Puts the timer at the start of the 6 to 8 window; twenty frames later it is near 6.4, still
  // sprinting.
  h.t = 6.0F;
  w.frame(20);
  EXPECT_TRUE(animB.currentState(0).isName("Sprint"));
  // The sprint state carries the "Run" tag, so a check by tag still counts the horse as running.
  EXPECT_TRUE(animB.currentState(0).isTag("Run"));
}

}  // namespace
}  // namespace gallop

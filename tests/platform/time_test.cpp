// Scaled time, the physics step, delayed calls and routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/world.h"

namespace gallop {
namespace {

// Steps a World frame by frame and checks what a frame does with time: its length is clamped and
// scaled, physics steps are cut from it, and delayed calls and routines fall due on the scaled
// clock. Small components record what reached them, and the tests compare those records with times
// worked out by hand. Input edges and queued callbacks go through the same frame loop. Due work is
// noticed at frame boundaries, so the timing checks allow a frame or so of slack.
constexpr double kFrame = 1.0 / 60.0;

TEST(TimeTest, DeltaIsClampedThenScaled) {
  World world;
  world.time().setTimeScale(2.0);
  world.step(1.0);
  // The 1 s frame is first cut to 1/3 s and then doubled. Scaling before clamping would give 1/3
  // instead. The unscaled delta keeps the full second.
  EXPECT_NEAR(world.time().deltaTime(), 2.0 / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(world.time().unscaledDeltaTime(), 1.0);
  world.step(0.1);
  EXPECT_NEAR(world.time().time(), 2.0 / 3.0 + 0.2, 1e-12);
}

TEST(TimeTest, PhysicsStepsFollowScaledTimeAtMostEightAFrame) {
  struct Steps : Component {
    int n = 0;
    void fixedUpdate() override { ++n; }
  };
  World world;
  auto& s = world.createObject("s").add<Steps>();
  world.step(0.0);  // start
  world.step(0.1);  // 0.1 s scaled: five steps
  // Five steps from 0.1 s means one step per 0.02 s of scaled time.
  EXPECT_EQ(s.n, 5);
  world.time().setTimeScale(1e-6);
  world.stepFrames(600);  // 10 s unscaled, 10 µs scaled
  EXPECT_EQ(s.n, 5);
  world.time().setTimeScale(10.0);
  world.step(1.0 / 3.0);  // 3.3 s scaled would be 166 steps; capped
  EXPECT_EQ(s.n, 5 + Time::kMaxStepsPerFrame);
}

struct Caller : Component {
  std::vector<std::string> fired;
  void schedule(const std::string& name, double delay) {
    invoke(name, delay, [this, name] { fired.push_back(name); });
  }
};

// 3 s of scaled delay at 1.2 lasts 3 / 1.2 = 2.5 s unscaled. The 4 s bound ends the loop if the
// call never fires, and firedAt then stays at -1 and fails the check.
TEST(DelayedCallTest, ThreeSecondsAtScaleOnePointTwoFireAfterTwoAndAHalfUnscaled) {
  World world;
  auto& c = world.createObject("c").add<Caller>();
  world.time().setTimeScale(1.2);
  c.schedule("DelayRestart", 3.0);
  double firedAt = -1.0;
  while (world.time().unscaledTime() < 4.0 && firedAt < 0.0) {
    world.step(kFrame);
    if (!c.fired.empty()) firedAt = world.time().unscaledTime();
  }
  EXPECT_NEAR(firedAt, 2.5, kFrame + 1e-9);
}

TEST(DelayedCallTest, AtAFrozenScaleItPracticallyNeverFires) {
  World world;
  auto& c = world.createObject("c").add<Caller>();
  world.time().setTimeScale(0.000001);
  c.schedule("DelayRestart", 3.0);
  world.runFor(600.0, 0.1);  // ten minutes of real time
  // 600 s at this scale adds only 0.0006 s of scaled time towards the 3 s delay, so the call is
  // still pending.
  EXPECT_TRUE(c.fired.empty());
  EXPECT_TRUE(c.isInvoking("DelayRestart"));
}

TEST(DelayedCallTest, CancelByNameRemovesEveryPendingCallOfThatNameAndNoOthers) {
  World world;
  auto& c = world.createObject("c").add<Caller>();
  auto& other = world.createObject("other").add<Caller>();
  c.schedule("delay_eff", 0.5);
  c.schedule("delay_eff", 0.6);
  // This name begins with the cancelled one, so it survives only if names are compared whole. The
  // call on the other component shows that cancelling is limited to the component it is made on.
  c.schedule("delay_effoff", 0.5);
  other.schedule("delay_eff", 0.5);
  c.cancelInvoke("delay_eff");
  EXPECT_FALSE(c.isInvoking("delay_eff"));
  world.runFor(1.0);
  EXPECT_EQ(c.fired, (std::vector<std::string>{"delay_effoff"}));
  EXPECT_EQ(other.fired, (std::vector<std::string>{"delay_eff"}));
}

TEST(DelayedCallTest, CallsFireInDueOrderAndSurviveDeactivationNotDestruction) {
  World world;
  auto& obj = world.createObject("c");
  auto& c = obj.add<Caller>();
  // Scheduled in the opposite order to their due times, so firing in insertion order would fail.
  c.schedule("late", 0.2);
  c.schedule("early", 0.1);
  obj.setActive(false);
  world.runFor(0.5);
  EXPECT_EQ(c.fired, (std::vector<std::string>{"early", "late"}));

  auto& doomed = world.createObject("d").add<Caller>();
  bool fired = false;
  doomed.invoke("x", 0.1, [&] { fired = true; });
  doomed.object().destroy();
  world.runFor(0.5);
  EXPECT_FALSE(fired);
}

TEST(DelayedCallTest, ACallMayCancelAnotherDueInTheSameFrame) {
  World world;
  auto& c = world.createObject("c").add<Caller>();
  // Both calls are due at 0.1 s and this one was scheduled first. The second must still be
  // cancellable once the frame has begun firing due calls, or its name would end up in fired.
  c.invoke("first", 0.1, [&] { c.cancelInvoke("second"); });
  c.schedule("second", 0.1);
  world.runFor(0.5);
  EXPECT_TRUE(c.fired.empty());
}

// ---- routines ----

struct Runner : Component {
  std::vector<std::pair<std::string, double>> marks;
  // Each wait counts from the moment the routine reaches it, so the marks fall about 0, 1 and 3
  // scaled seconds after the beginning.
  Routine body() {
    marks.emplace_back("begin", time().time());
    co_await wait(1.0);
    marks.emplace_back("after 1", time().time());
    co_await wait(2.0);
    marks.emplace_back("after 3", time().time());
  }
  void start() override { startRoutine(body()); }
};

TEST(RoutineTest, WaitsInScaledTime) {
  World world;
  auto& r = world.createObject("r").add<Runner>();
  world.time().setTimeScale(2.0);
  world.runFor(2.0);
  ASSERT_EQ(r.marks.size(), 3U);
  EXPECT_EQ(r.marks[0].first, "begin");
  // At scale 2 a frame covers 2 * kFrame of scaled time. Two waits can each overrun by up to one
  // such frame, which gives the tolerance of about 0.067 s.
  EXPECT_NEAR(r.marks[1].second - r.marks[0].second, 1.0, 2 * 2 * kFrame);
  EXPECT_NEAR(r.marks[2].second - r.marks[0].second, 3.0, 2 * 2 * kFrame);
  EXPECT_EQ(r.routineCount(), 0U);
}

TEST(RoutineTest, StopsWhenItsObjectDeactivatesAndDoesNotResumeOnReactivation) {
  World world;
  auto& parent = world.createObject("p");
  auto& r = parent.createChild("r").add<Runner>();
  world.runFor(0.5);
  ASSERT_EQ(r.marks.size(), 1U);
  parent.setActive(false);
  // The count drops within setActive on the parent, before another frame runs.
  EXPECT_EQ(r.routineCount(), 0U);
  world.runFor(0.2);
  parent.setActive(true);
  world.runFor(5.0);
  // Five more seconds would cover both waits, so a single mark shows that the routine neither
  // resumed nor was started afresh by start().
  EXPECT_EQ(r.marks.size(), 1U);
}

TEST(RoutineTest, ARoutineMayDeactivateItsOwnObject) {
  struct SelfStopper : Component {
    int after = 0;
    Routine body() {
      co_await wait(0.1);
      object().setActive(false);
      ++after;  // runs on to its next suspension, then is gone
      co_await wait(0.1);
      ++after;
    }
    void start() override { startRoutine(body()); }
  };
  World world;
  auto& s = world.createObject("s").add<SelfStopper>();
  world.runFor(1.0);
  EXPECT_EQ(s.after, 1);
}

TEST(RoutineTest, StoppedWhenTheObjectIsDestroyed) {
  World world;
  auto& r = world.createObject("r").add<Runner>();
  world.runFor(0.5);
  r.object().destroy();
  world.runFor(5.0);
  // The world is asked by name here because r refers to a component that went away with its
  // object.
  EXPECT_EQ(world.find("r"), nullptr);
}

// ---- input edges through the frame ----

TEST(InputFrameTest, APressBetweenFramesIsDownInExactlyOneFrame) {
  World world;
  // Pressed before the first step, so the down edge belongs to the first of the five frames while
  // held stays true through all of them.
  world.input().press("Jump");
  int downFrames = 0;
  for (int i = 0; i < 5; ++i) {
    world.step();
    downFrames += world.input().down("Jump") ? 1 : 0;
    EXPECT_TRUE(world.input().held("Jump"));
  }
  EXPECT_EQ(downFrames, 1);
  world.input().release("Jump");
  world.step();
  EXPECT_FALSE(world.input().held("Jump"));
  EXPECT_TRUE(world.input().up("Jump"));
  world.step();
  EXPECT_FALSE(world.input().up("Jump"));
}

TEST(TaskQueueTest, ServiceCallbacksArriveAtTheStartOfAFrameAfterTheirLatency) {
  World world;
  struct Probe : Component {
    bool seenInUpdate = false;
    bool* flag = nullptr;
    void update() override {
      if (flag && *flag) seenInUpdate = true;
    }
  };
  bool delivered = false;
  auto& p = world.createObject("p").add<Probe>();
  p.flag = &delivered;
  world.mainQueue().postAfter(0.25, [&] { delivered = true; });
  world.runFor(0.2);
  EXPECT_FALSE(delivered);
  world.runFor(0.1);
  EXPECT_TRUE(delivered);
  EXPECT_TRUE(p.seenInUpdate);
}

}  // namespace
}  // namespace gallop

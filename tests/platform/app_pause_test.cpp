// The app in the background: no frames and no game time, while service callbacks still arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/world.h"

namespace gallop {
namespace {

// Runs a World with a counting component, switches setAppPaused on and off and compares what moved
// on. During a pause, step and runFor still advance unscaled time and deliver mainQueue callbacks,
// but no frame is taken, so game time, updates, delayed calls and routines stand still. Pauses are
// held by cause, and the component hook runs only when the app as a whole goes away or comes back.
constexpr double kFrame = 1.0 / 60.0;

// Counts what the world runs for it: frame and physics steps, a delayed call, a routine.
struct Busy : Component {
  int updates = 0;
  int fixedUpdates = 0;
  bool delayedFired = false;
  bool routineDone = false;
  std::vector<bool> pauses;
  void start() override {
    // This call and the routine both wait 1 s of game time, so a pause has to stretch both by the
    // same amount.
    invoke("later", 1.0, [this] { delayedFired = true; });
    startRoutine(body());
  }
  Routine body() {
    co_await wait(1.0);
    routineDone = true;
  }
  void update() override { ++updates; }
  void fixedUpdate() override { ++fixedUpdates; }
  void onApplicationPause(bool paused) override { pauses.push_back(paused); }
};

TEST(AppPause, InTheBackgroundOnlyServiceCallbacksRunAndRealTimeGoesOn) {
  World world;
  auto& b = world.createObject("b").add<Busy>();
  // Half of the 1 s delay is used up before the pause.
  world.runFor(0.5, kFrame);
  const int updates = b.updates;
  const int fixedUpdates = b.fixedUpdates;
  const double gameTime = world.time().time();
  const long long frames = world.frame();
  const double realTime = world.time().unscaledTime();

  world.setAppPaused(true);
  int delivered = 0;
  double deliveredAt = -1.0;
  world.mainQueue().postAfter(1.5, [&] {
    ++delivered;
    deliveredAt = world.time().unscaledTime();
  });
  world.runFor(2.0, kFrame);

  EXPECT_EQ(delivered, 1) << "a callback's delay runs in real time, also in the background";
  // A callback is delivered on a step, so it can come up to one frame after its due time.
  EXPECT_NEAR(deliveredAt, realTime + 1.5, kFrame + 1e-9);
  EXPECT_NEAR(world.time().unscaledTime(), realTime + 2.0, 1e-6);
  EXPECT_EQ(b.updates, updates);
  EXPECT_EQ(b.fixedUpdates, fixedUpdates);
  EXPECT_DOUBLE_EQ(world.time().time(), gameTime);
  EXPECT_DOUBLE_EQ(world.time().deltaTime(), 0.0);
  EXPECT_EQ(world.frame(), frames);
  EXPECT_FALSE(b.delayedFired) << "2 s have passed in real time, but only 0.5 s of game time";
  EXPECT_FALSE(b.routineDone);

  world.setAppPaused(false);
  // Game time reaches about 0.9 s, still short of the delay; the 0.2 s that follow take it to 1.1
  // s.
  world.runFor(0.4, kFrame);
  EXPECT_GT(b.updates, updates);
  EXPECT_GT(b.fixedUpdates, fixedUpdates);
  EXPECT_FALSE(b.delayedFired);
  world.runFor(0.2, kFrame);
  EXPECT_TRUE(b.delayedFired) << "the delay ends after its remaining game time";
  EXPECT_TRUE(b.routineDone);
  EXPECT_EQ(b.pauses, (std::vector<bool>{true, false}));
}

TEST(AppPause, ACallbackThatResumesTheAppLetsThatFrameRunAndOneThatPausesStopsIt) {
  World world;
  auto& b = world.createObject("b").add<Busy>();
  world.step(kFrame);
  world.setAppPaused(true, AppPauseCause::Covered);
  world.step(kFrame);
  const int updates = b.updates;
  // The covering ad closes: its callback brings the app back and the frame goes on.
  world.mainQueue().post([&] { world.setAppPaused(false, AppPauseCause::Covered); });
  // Callbacks run before the world decides whether to take the frame, so a resume inside one
  // counts for this very step.
  world.step(kFrame);
  EXPECT_EQ(b.updates, updates + 1);
  // An ad opens: the frame that delivers it is not taken.
  world.mainQueue().post([&] { world.setAppPaused(true, AppPauseCause::Covered); });
  world.step(kFrame);
  EXPECT_EQ(b.updates, updates + 1);
}

TEST(AppPause, TheAppIsBackOnlyWhenNothingHoldsItAway) {
  using C = AppPauseCause;
  struct Change {
    C cause;
    bool paused;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;
    // The hook calls expected on the component, in order; these can be fewer than the changes
    // made.
    std::vector<bool> hooks;
    bool pausedAtEnd;
  };
  // A cause is either held or not and is not counted: Left set twice is ended by one release. Two
  // different causes both have to be released, so after Covered, Left and the end of Left the app
  // is still paused, and the hook has run only once.
  const Case cases[] = {
      {"the player leaves and returns", {{C::Left, true}, {C::Left, false}}, {true, false}, false},
      {"focus returns while an ad covers the app",
       {{C::Covered, true}, {C::Left, true}, {C::Left, false}},
       {true},
       true},
      {"... and the ad closes after it",
       {{C::Covered, true}, {C::Left, true}, {C::Left, false}, {C::Covered, false}},
       {true, false},
       false},
      {"the ad closes while the window is away",
       {{C::Covered, true}, {C::Left, true}, {C::Covered, false}},
       {true},
       true},
      {"focus lost twice (minimised, then focus)", {{C::Left, true}, {C::Left, true}, {C::Left, false}}, {true, false}, false},
      {"a resume without a pause", {{C::Left, false}, {C::Covered, false}}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    auto& b = world.createObject("b").add<Busy>();
    world.step(kFrame);
    for (const Change& ch : c.changes) world.setAppPaused(ch.paused, ch.cause);
    // No step lies between the changes and this check, so the hooks must have run inside
    // setAppPaused.
    EXPECT_EQ(b.pauses, c.hooks);
    EXPECT_EQ(world.appPaused(), c.pausedAtEnd);
  }
}

TEST(AppPause, ASceneLoadAskedForBeforeThePauseWaitsForTheReturn) {
  World world;
  std::vector<std::string> built;
  world.setScenes({{"a", [&](World&) { built.push_back("a"); }}, {"b", [&](World&) { built.push_back("b"); }}});
  world.loadSceneNow(0);
  world.step(kFrame);
  // loadScene only asks for the change, which is made by the next frame taken; loadSceneNow above
  // switches at once.
  world.loadScene(1);
  world.setAppPaused(true);
  // A second of steps passes without a frame, so the request stays pending and is not lost.
  world.runFor(1.0, kFrame);
  EXPECT_EQ(world.activeSceneIndex(), 0);
  EXPECT_TRUE(world.loadPending());
  world.setAppPaused(false);
  world.step(kFrame);
  EXPECT_EQ(world.activeSceneIndex(), 1);
  EXPECT_EQ(built, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace gallop

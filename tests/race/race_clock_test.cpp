// The racers' race clocks and the HUD progress bar.
#include <gtest/gtest.h>

#include "support/race_fixture.h"

namespace gallop::test {
namespace {

TEST(RaceClock, ReadsMinutesAndSecondsWithTwoDecimals) {
  RaceFixture f;
  f.loadRace(2);
  f.endIntro();
  TimerController& clock = *f.race().playerClock;
  struct Case {
    float t;
    const char* text;
  };
  for (const Case c : {Case{65.437F, "1:5.44"}, Case{7.1F, "0:7.10"}, Case{59.996F, "0:60.00"},
                       Case{0.0F, "0:0.00"}, Case{600.5F, "10:0.50"}}) {
    clock.startTime = static_cast<float>(f.world().time().time()) - c.t;
    f.world().step(0.0);  // a frame that moves no time
    EXPECT_EQ(clock.compTime, c.text) << c.t;
  }
}

TEST(RaceClock, StartsWhenItsRacerAppearsAndStopsAtTheFinish) {
  RaceFixture f;
  f.loadRace(2);
  RaceScene& r = f.race();
  EXPECT_EQ(r.opponentClocks[0]->compTime, "");
  f.runScaled(1.2);  // the intro, at 1.2
  f.endIntro();
  TimerController& clock = *r.opponentClocks[0];
  EXPECT_NEAR(clock.startTime, f.world().time().time(), 0.05);
  f.runScaled(5.0);
  EXPECT_EQ(clock.compTime, "0:5.00");

  clock.Finnish();
  EXPECT_TRUE(clock.finished);
  f.runScaled(3.0);
  EXPECT_EQ(clock.compTime, "0:5.00");
  EXPECT_EQ(r.opponentClocks[1]->compTime, "0:8.00");
}

TEST(RaceClock, StartingAClockEndsTheIntroSpeed) {
  RaceFixture f;
  f.loadRace(2);
  ASSERT_DOUBLE_EQ(f.world().time().timeScale(), GController::kIntroScale);
  f.race().opponents[0]->parent()->setActive(true);
  f.frame();
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), 1.0);
}

TEST(ProgressBar, MeasuresTheTrackAndCountsOnlyChangesOfHeight) {
  RaceFixture f;
  f.loadRace(2);
  f.endIntro();
  RaceScene& r = f.race();
  EXPECT_FLOAT_EQ(r.progress->dist, 60.0F);
  EXPECT_FLOAT_EQ(r.progressBar->maxValue(), 60.0F);

  // Level ground: however far it goes, the bar stays put.
  Transform& horse = r.horseAndrider->transform();
  for (int i = 0; i < 30; ++i) {
    horse.translate(Vec3{0, 0, 1.0F}, Space::World);
    f.frame();
  }
  EXPECT_FLOAT_EQ(r.progressBar->value(), 0.0F);

  // A slope: one step per frame that changes the height, whatever the distance.
  for (int i = 0; i < 20; ++i) {
    horse.translate(Vec3{0, 0.01F * static_cast<float>(i % 2 == 0 ? 1 : -1), 5.0F}, Space::World);
    f.frame();
  }
  EXPECT_NEAR(r.progressBar->value(), 2.0F, 1e-4);
  EXPECT_NEAR(r.progress->currentDist, 2.0F, 1e-4);

  // The bar stops at its maximum; the count goes on.
  for (int i = 0; i < 700; ++i) {
    horse.translate(Vec3{0, 0.5F, 0}, Space::World);
    f.frame();
  }
  EXPECT_FLOAT_EQ(r.progressBar->value(), 60.0F);
  EXPECT_GT(r.progress->currentDist, 60.0F);
}

TEST(ProgressBar, MissingMarkerIsReportedOnce) {
  RaceFixture f;
  f.onBuildRace = [](World&, RaceScene& r) { r.progress->points[4] = nullptr; };
  f.loadRace(2);
  f.endIntro();
  f.frame(3);
  EXPECT_EQ(f.loggedCount("distance: points has an unset marker"), 1);
}

}  // namespace
}  // namespace gallop::test

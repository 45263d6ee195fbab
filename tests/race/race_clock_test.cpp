// The racers' race clocks and the HUD progress bar.
#include <gtest/gtest.h>

#include <cmath>

#include "race/race_format.h"
#include "race/records.h"

#include "support/race_fixture.h"

namespace gallop::test {
namespace {

TEST(RaceClock, ReadsMinutesAndTwoDigitSecondsWithTwoDecimals) {
  RaceFixture f;
  f.loadRace(2);
  f.endIntro();
  TimerController& clock = *f.race().playerClock;
  struct Case {
    float t;
    const char* text;
  };
  // Every screen shows times this way: the results, "New best", the records.
  for (const Case c : {Case{65.437F, "1:05.44"}, Case{7.1F, "0:07.10"}, Case{59.996F, "1:00.00"},
                       Case{0.0F, "0:00.00"}, Case{600.5F, "10:00.50"}, Case{68.94F, "1:08.94"}}) {
    clock.startTime = static_cast<float>(f.world().time().time()) - c.t;
    f.world().step(0.0);  // a frame that moves no time
    EXPECT_EQ(clock.compTime, c.text) << c.t;
    EXPECT_EQ(clock.minutes + ":" + clock.seconds, c.text) << c.t;
    EXPECT_EQ(formatRaceTime(c.t), c.text) << c.t;
    EXPECT_EQ(formatRecordTime(c.t), c.text) << c.t;
    ASSERT_TRUE(parseRaceClock(c.text)) << c.text;
    EXPECT_EQ(formatRaceTime(*parseRaceClock(c.text)), c.text) << "read back, the time keeps its hundredths";
  }
}

// The HUD's hurdle count ("09/22"): two digits at least, every digit of a larger number, a
// sign before a negative one.
TEST(RaceClock, CountsReadWithTwoDigits) {
  const std::pair<int, const char*> cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {99, "99"}, {100, "100"},
                                              {1234, "1234"}, {-5, "-5"}, {-12, "-12"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(twoDigits(value), text) << value;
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
  EXPECT_EQ(clock.compTime, "0:05.00");

  clock.Finnish();
  EXPECT_TRUE(clock.finished);
  f.runScaled(3.0);
  EXPECT_EQ(clock.compTime, "0:05.00");
  EXPECT_NEAR(clock.elapsed(), 5.0, 1e-3);
  EXPECT_EQ(r.opponentClocks[1]->compTime, "0:08.00");
}

TEST(RaceClock, StartingAClockEndsTheIntroSpeed) {
  RaceFixture f;
  f.loadRace(2);
  ASSERT_DOUBLE_EQ(f.world().time().timeScale(), GController::kIntroScale);
  f.race().opponents[0]->parent()->setActive(true);
  f.frame();
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), 1.0);
}

TEST(ProgressBar, ShowsTheShareOfTheCourseRunWhateverTheFrameRate) {
  // The same runs along the course in frames of 1/20 s and of 1/144 s: the bar follows the
  // ground covered, not the frames, and is full at the line.
  for (const double step : {1.0 / 20.0, 1.0 / 144.0}) {
    SCOPED_TRACE(step);
    RaceFixture f;
    f.loadRace(2);
    f.endIntro();
    RaceScene& r = f.race();
    EXPECT_FLOAT_EQ(r.progress->dist, RaceFixture::kCourseLength);
    EXPECT_FLOAT_EQ(r.progressBar->maxValue(), RaceFixture::kCourseLength);
    EXPECT_FLOAT_EQ(r.progressBar->value(), 0.0F);

    Transform& horse = r.horseAndrider->transform();
    const auto runTo = [&](float z) {
      // Up and down the way, as over a hill: only the ground covered counts.
      const float from = horse.position().z;
      const int frames = static_cast<int>(std::ceil((z - from) / (8.0 * step)));
      for (int i = 1; i <= frames; ++i) {
        horse.setPosition({0.0F, 0.3F * static_cast<float>(i % 2), from + (z - from) * static_cast<float>(i) / frames});
        f.world().step(step);
      }
    };
    runTo(25.0F);
    EXPECT_NEAR(r.progressBar->normalizedValue(), 0.25F, 1e-3);
    runTo(80.0F);
    EXPECT_NEAR(r.progressBar->normalizedValue(), 0.80F, 1e-3);
    EXPECT_NEAR(r.runs[0]->covered(), 80.0F, 1e-3);
    // Crossing the line fills it; running on past it, it stays full.
    r.runs[0]->finish();
    f.world().step(step);
    EXPECT_FLOAT_EQ(r.progressBar->normalizedValue(), 1.0F);
    runTo(95.0F);
    EXPECT_FLOAT_EQ(r.progressBar->normalizedValue(), 1.0F);
  }
}

TEST(ProgressBar, AHorseWithoutItsProgressIsReportedOnce) {
  RaceFixture f;
  f.onBuildRace = [](World& w, RaceScene& r) { w.createObject("Stray").add<distance>().progressbarr = r.progressBar; };
  f.loadRace(2);
  f.endIntro();
  f.frame(3);
  EXPECT_EQ(f.loggedCount("distance: no RaceProgress on Stray"), 1);
}

}  // namespace
}  // namespace gallop::test

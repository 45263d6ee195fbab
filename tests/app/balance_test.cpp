// The difficulty curve of the shipped levels, held in place by a few races of the balance
// report: a change to the levels or the riders that breaks the curve fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "tools/balance.h"

namespace gallop {
namespace {

constexpr double kAny = std::numeric_limits<double>::infinity();

double lapsOf(int level) { return level >= 16 ? 3.0 : level >= 11 ? 2.0 : 1.0; }

struct CurveCase {
  const char* name;
  int level;
  const char* rider;
  std::uint64_t seed;
  bool completed;
  int failReason;  // when not completed
  int placeLow, placeHigh;
  double secondsLow, secondsHigh;
  double nearestLow, nearestHigh;  // s between the player and the nearest opponent at the line
  double lastHigh;                 // s the last opponent may come in after the player
};

void PrintTo(const CurveCase& c, std::ostream* os) { *os << c.name; }

// Figures from the report with some room, so small changes to the riding pass and a level
// that turns easy, hard, short, long or lonely does not.
const CurveCase kCases[] = {
    // The first race forgives a rider who never sprints; the perfect one is well clear.
    {"FirstRaceForgivesNoSprint", 2, "nosprint", 1, true, 0, 1, 3, 62, 78, 0, 4, kAny},
    {"FirstRacePerfect", 2, "perfect", 1, true, 0, 1, 3, 42, 52, -4, 4, 35},
    // A skilled rider takes the single-lap levels in under a minute and a half.
    {"SkilledEarly", 3, "skilled", 1, true, 0, 1, 2, 40, 55, -4, 5, 30},
    {"SkilledTenth", 10, "skilled", 1, true, 0, 1, 2, 60, 75, -4, 4, 30},
    // Lap levels: the perfect rider wins by a length or two from a field that laps with it.
    {"LapPerfect", 11, "perfect", 1, true, 0, 1, 1, 100, 110, 0.2, 4, 22},
    {"LapLostWithoutSprint", 12, "nosprint", 1, false, 2, 4, 6, 135, 155, -30, 0, kAny},
    {"LateNoviceLosesOnPlace", 17, "novice", 1, false, 2, 4, 6, 125, 145, -5, 5, kAny},
    // The finale: the perfect rider wins it, but not by much.
    {"FinalePerfect", 20, "perfect", 1, true, 0, 1, 1, 132, 142, 0.2, 3, 22},
};

class Curve : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Curve, RaceMatchesTheReport) {
  const CurveCase& c = GetParam();
  RaceRequest request;
  request.level = c.level;
  request.rider = c.rider;
  request.seed = c.seed;
  const RaceOutcome o = playRace(GALLOP_DATA_DIR, request);
  ASSERT_TRUE(o.finished) << o.error;
  ASSERT_TRUE(o.error.empty()) << o.error;
  EXPECT_EQ(o.completed, c.completed);
  if (!c.completed) {
    EXPECT_EQ(o.failReason, c.failReason);
  }
  EXPECT_GE(o.place, c.placeLow);
  EXPECT_LE(o.place, c.placeHigh);
  EXPECT_GE(o.seconds, c.secondsLow);
  EXPECT_LE(o.seconds, c.secondsHigh);
  EXPECT_GE(o.gapNearest, c.nearestLow);
  EXPECT_LE(o.gapNearest, c.nearestHigh);
  EXPECT_LE(o.gapLast, c.lastHigh);
}

INSTANTIATE_TEST_SUITE_P(Levels, Curve, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

// On a lap level the report's gaps are what then happens on the track: the race goes on
// behind the results, and the finish order records each opponent crossing its last lap where
// the report put it, not laps later.
TEST(Curve, LapLevelReportAgreesWithTheFinishOrder) {
  for (const int level : {11, 17}) {
    SCOPED_TRACE(level);
    RaceRequest request;
    request.level = level;
    request.rider = "perfect";
    request.seed = 3;
    request.watchField = true;
    const RaceOutcome o = playRace(GALLOP_DATA_DIR, request);
    ASSERT_TRUE(o.finished) << o.error;
    ASSERT_TRUE(o.completed);
    ASSERT_EQ(o.fieldAtLine.size(), 5U) << "every opponent finishes";
    double nearest = kAny, last = -kAny;
    for (const double t : o.fieldAtLine) {
      const double gap = t - o.seconds;
      if (std::abs(gap) < std::abs(nearest)) nearest = gap;
      last = std::max(last, gap);
    }
    EXPECT_NEAR(nearest, o.gapNearest, 0.5) << "the nearest opponent, at the line and in the report";
    EXPECT_NEAR(last, o.gapLast, 1.0) << "the last opponent, at the line and in the report";
    // Nobody needs more than the race's laps: the last opponent is in well within a lap.
    EXPECT_LT(last, o.seconds / lapsOf(level));
  }
}

TEST(Curve, UnknownRiderIsAnErrorNotARace) {
  RaceRequest request;
  request.level = 2;
  request.rider = "jockey";
  const RaceOutcome o = playRace(GALLOP_DATA_DIR, request);
  EXPECT_FALSE(o.finished);
  EXPECT_NE(o.error.find("unknown rider"), std::string::npos) << o.error;
}

// The report's aims are judged over every race of their levels, and a race time aim holds
// for each level's mean.
TEST(Curve, AimsAreJudgedOverTheirLevels) {
  std::vector<RaceOutcome> outcomes;
  const auto add = [&](int level, const char* rider, bool completed, double seconds, bool finished = true) {
    RaceOutcome o;
    o.level = level;
    o.rider = rider;
    o.finished = finished;
    o.completed = completed;
    o.failReason = completed ? 0 : 2;
    o.seconds = seconds;
    if (!finished) o.error = "the player did not reach the line";
    outcomes.push_back(o);
  };
  // Skilled on 16–20: 9 of 10 finished races completed, above the 80 % ceiling; the race that
  // never finished is not counted either way.
  for (int i = 0; i < 10; ++i) add(16 + i % 5, "skilled", i != 3, 120.0);
  add(16, "skilled", false, 0.0, false);
  // One skilled level of 1–10 averages 95 s: over the 90 s aim though another is at 50 s.
  add(4, "skilled", true, 50.0);
  add(9, "skilled", true, 100.0);
  add(9, "skilled", true, 90.0);

  const std::vector<CurveCheck> checks = checkCurve(outcomes);
  const auto find = [&](int first, CurveTarget::Measure m) -> const CurveCheck* {
    for (const CurveCheck& c : checks) {
      if (c.target.rider == "skilled" && c.target.first == first && c.target.measure == m) return &c;
    }
    return nullptr;
  };
  const CurveCheck* late = find(16, CurveTarget::Measure::Completed);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->races, 10);
  EXPECT_DOUBLE_EQ(late->value, 0.9);
  EXPECT_FALSE(late->met);

  const CurveCheck* early = find(1, CurveTarget::Measure::Completed);
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->met);

  const CurveCheck* times = find(1, CurveTarget::Measure::Seconds);
  ASSERT_NE(times, nullptr);
  EXPECT_DOUBLE_EQ(times->value, 50.0);
  EXPECT_DOUBLE_EQ(times->upper, 95.0);
  EXPECT_FALSE(times->met);

  // Nobody raced the novice's or the perfect rider's levels: those aims are not judged.
  for (const CurveCheck& c : checks) EXPECT_NE(c.target.rider, "novice");
}

}  // namespace
}  // namespace gallop

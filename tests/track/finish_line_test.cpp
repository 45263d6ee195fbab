/*
 * Drives horses through trigger volumes and checks what the two finish-line components record and
 * decide. Both keep names and clock times in arrival order and hand one decision to the race
 * controller when the player arrives. LapsComp counts entries per racer in static counters and
 * judges the player's place alone, while trigCube ends the race on the first crossing and also
 * weighs hurdles. Level, rank and barriers are static too, so a case builds a fresh world first,
 * which resets the race state, then sets its own values before the first frame runs.
 */
#include "track/finish_line.h"

#include <gtest/gtest.h>

#include "menu/menu_manager.h"
#include "platform/ui.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "support/track_fixture.h"

namespace gallop {
namespace {

using test::TrackWorld;
using Strings = std::vector<std::string>;

// ---- lap levels -------------------------------------------------------------------------

struct LapLine {
  // Members initialise in declaration order: the volume needs the world, and the component needs
  // the volume.
  TrackWorld w;
  SceneObject& line = w.volume("Finish", {0.0F, 0.0F, 0.0F});
  LapsComp& laps;

  // Level 12: element 1 of the per-level arrays.
  LapLine(std::int32_t lapCount, std::int32_t place) : laps(line.add<LapsComp>()) {
    // The controller has to exist before a frame runs, because the line writes the lap labels
    // through it and reports its decision there.
    w.race();
    MenuManager::currentLevel = 12;
    // The 9 in element 0 is a decoy: reading the wrong element would show 9 laps, or let the
    // player pass from far behind.
    laps.lapsValue = {9, lapCount};
    laps.posval = {9, place};
  }
};

// The lap counter starts at 1 and goes up on each entry. With three laps, entries one and two show
// 2 and 3, and the third takes the counter to 4, past the lap count, which is the finish.
TEST(LapsComp, ThreeLapsRecordThePlayerOnItsThirdEntry) {
  LapLine f(3, 0);
  SceneObject& player = f.w.racer("PlayerHorse", "Player");
  f.w.frame();
  EXPECT_EQ(LapsComp::instance.get(), &f.laps);
  EXPECT_TRUE(f.w.race().lapsObject->activeSelf());
  EXPECT_EQ(f.w.race().CurentLap->text, "1");
  EXPECT_EQ(f.w.race().totalLaps->text, "3");

  for (const char* lap : {"2", "3"}) {
    f.w.cross(player, f.line);
    EXPECT_EQ(f.w.race().CurentLap->text, lap);
    EXPECT_EQ(f.w.race().totalLaps->text, "3");
    EXPECT_TRUE(f.laps.Positions.empty());
    EXPECT_TRUE(f.w.decisions().empty());
  }

  // Only enters, without leaving, so the checks see the state at the end of the crossing frame.
  // The clock has stopped by then, so its text can be compared with the recorded time.
  f.w.enter(player, f.line);
  const std::string clockAtLine = player.get<TimerController>()->compTime;
  // Finished: the counter has passed the laps, the display stays on the last of them.
  EXPECT_EQ(LapsComp::counterLaps, 4);
  EXPECT_EQ(f.w.race().CurentLap->text, "3");
  EXPECT_EQ(f.laps.Positions, Strings{"Player"});  // the tag, not the object's name
  ASSERT_EQ(f.laps.timeVal.size(), 1U);
  EXPECT_EQ(f.laps.timeVal[0], clockAtLine);
  EXPECT_FALSE(clockAtLine.empty());
  EXPECT_TRUE(player.get<TimerController>()->finished);
  EXPECT_EQ(f.w.decisions(), Strings{"complete"});
}

// With one lap, a racer's first crossing is already its finish, so the number of rivals sent ahead
// equals the player's index in Positions.
TEST(LapsComp, PlaceTargetDecidesWhateverTheHurdles) {
  struct Case {
    std::int32_t place;  // posval: 0-based index of the worst passing place
    int opponentsAhead;
    const char* decision;
  };
  // Place 2 with two rivals ahead puts the player at index 2, which still passes; a third rival
  // makes it index 3, which fails.
  for (const Case c : {Case{0, 0, "complete"}, Case{0, 1, "fail"}, Case{2, 0, "complete"},
                       Case{2, 2, "complete"}, Case{2, 3, "fail"}}) {
    LapLine f(1, c.place);
    MenuManager::barriers = 5;  // no hurdle cleared: plays no part on a lap level
    SceneObject& player = f.w.racer("PlayerHorse", "Player");
    // Each rival needs its own tag, since laps are counted per tag; the shared object name makes
    // no difference.
    for (int i = 1; i <= c.opponentsAhead; ++i) {
      f.w.cross(f.w.racer("Rival", "Opponent" + std::to_string(i)), f.line);
    }
    f.w.cross(player, f.line);
    SCOPED_TRACE(testing::Message() << "place " << c.place << ", behind " << c.opponentsAhead);
    EXPECT_EQ(f.w.decisions(), Strings{c.decision});
    if (std::string(c.decision) == "fail") {
      EXPECT_EQ(f.w.failReason(), 2);
    }
    // The player is listed even when the decision is a failure, hence the extra one.
    EXPECT_EQ(f.laps.Positions.size(), static_cast<std::size_t>(c.opponentsAhead) + 1);
  }
}

// Each opponent tag has its own counter, also starting at 1. With two laps, the first crossing
// gives 2 and the second gives 3, which finishes; an opponent's finish hands nothing to the race
// controller.
TEST(LapsComp, OpponentsAreRecordedFromTheirLastLapOnly) {
  LapLine f(2, 0);
  SceneObject& first = f.w.racer("Horse A", "Opponent1");
  SceneObject& second = f.w.racer("Horse B", "Opponent4");

  f.w.cross(second, f.line);  // its first of two laps: not a finish
  f.w.cross(first, f.line);
  EXPECT_TRUE(f.laps.Positions.empty());
  // One line for each opponent's first crossing.
  EXPECT_EQ(f.w.loggedCount("opponent reache=2"), 2);

  f.w.cross(first, f.line);  // finishes
  EXPECT_TRUE(f.w.logged("opponent reache=3"));
  EXPECT_TRUE(first.get<TimerController>()->finished);
  EXPECT_FALSE(second.get<TimerController>()->finished);

  f.w.cross(first, f.line);  // past the line again: it has finished, and is listed once
  EXPECT_EQ(f.laps.Positions, (Strings{"Opponent1"}));
  EXPECT_EQ(f.laps.timeVal.size(), 1U);
  // Still 3 after the third crossing: a finished opponent is no longer counted, so its log line
  // does not repeat either.
  EXPECT_EQ(LapsComp::counterLaps1, 3);
  EXPECT_EQ(LapsComp::counterLaps4, 2);
  EXPECT_EQ(f.w.loggedCount("opponent reache=3"), 1);
  EXPECT_TRUE(f.w.decisions().empty());
}

TEST(LapsComp, APlayerPastTheLineAgainIsNotListedOrDecidedAgain) {
  LapLine f(1, 0);
  SceneObject& player = f.w.racer("PlayerHorse", "Player");
  f.w.cross(player, f.line);
  // The finishing entry took the counter from 1 to 2; this one must leave it there, and add no
  // second entry or decision.
  f.w.cross(player, f.line);
  EXPECT_EQ(f.laps.Positions, (Strings{"Player"}));
  EXPECT_EQ(f.w.decisions(), (Strings{"complete"}));
  // The completion leaves the counters alone: the opponents still out finish as the line
  // counts them.
  EXPECT_EQ(LapsComp::counterLaps, 2);
}

TEST(LapsComp, LevelsWithoutAnEntryAreReportedOnceAndIgnored) {
  struct Case {
    int level;
    std::vector<std::int32_t> lapsValue;
    std::vector<std::int32_t> posval;
    const char* totalLaps;  // what the start writes into the label ("-": nothing)
  };
  // The array element is the level minus 11. Level 10 gives -1 and level 13 gives 2, which is past
  // a two-element lap array. Level 12 gives 1, so {1, 1} has a lap count to display but {0} has no
  // place target.
  const Case cases[] = {
      {5, {2, 2}, {0, 0}, "-"},  // below the first lap level
      {10, {2}, {0}, "-"},
      {13, {2, 2}, {0, 0, 0}, "-"},  // lap counts stop short
      {12, {1, 1}, {0}, "1"},        // place targets stop short: the player cannot be decided
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    TrackWorld w;
    // A marker set before the start runs, so a label left untouched can be told from one that was
    // written.
    w.race().totalLaps->text = "-";
    MenuManager::currentLevel = c.level;
    SceneObject& line = w.volume("Finish", {0.0F, 0.0F, 0.0F});
    LapsComp& laps = line.add<LapsComp>();
    laps.lapsValue = c.lapsValue;
    laps.posval = c.posval;
    SceneObject& player = w.racer("PlayerHorse", "Player");
    // Three crossings would be enough to finish any of these lap counts, so a counter still at 1
    // shows they were ignored, and a single error shows the report is not repeated.
    for (int i = 0; i < 3; ++i) w.cross(player, line);

    EXPECT_EQ(LapsComp::counterLaps, 1);
    EXPECT_TRUE(laps.Positions.empty());
    EXPECT_TRUE(w.decisions().empty());
    EXPECT_EQ(w.errors().size(), 1U);
    EXPECT_TRUE(w.race().lapsObject->activeSelf());  // the start still shows what it can
    EXPECT_EQ(w.race().totalLaps->text, c.totalLaps);
    EXPECT_EQ(w.race().CurentLap->text, "1");
  }
}

// An opponent's finish needs only the lap count. The missing place target is not reported at the
// start or for an opponent, but when the player crosses.
TEST(LapsComp, OpponentsStillCountWhenOnlyThePlaceTargetIsMissing) {
  TrackWorld w;
  w.race();
  MenuManager::currentLevel = 12;
  SceneObject& line = w.volume("Finish", {0.0F, 0.0F, 0.0F});
  LapsComp& laps = line.add<LapsComp>();
  laps.lapsValue = {1, 1};
  laps.posval = {0};
  w.cross(w.racer("Rival", "Opponent5"), line);
  EXPECT_EQ(laps.Positions, Strings{"Opponent5"});
  EXPECT_TRUE(w.errors().empty());
}

TEST(LapsComp, DelayCompleteHandsOverToTheRaceController) {
  LapLine f(3, 0);
  // Lets the component start before it is called directly; no racer crosses, so the decision can
  // only come from the call.
  f.w.frame();
  f.laps.DelayComplete();
  EXPECT_EQ(f.w.decisions(), Strings{"complete"});
}

// ---- single-lap levels ------------------------------------------------------------------

struct SingleLine {
  TrackWorld w;
  SceneObject& line = w.volume("Finish", {0.0F, 0.0F, 0.0F});
  trigCube& cube = line.add<trigCube>();

  SingleLine(int level, int rank, int barriers, int cleared) {
    // The cleared count lives on the controller, so race() has to create it first; the other
    // targets are static members.
    w.race().gc->hurdlesTouched = cleared;
    MenuManager::currentLevel = level;
    MenuManager::rank = rank;
    MenuManager::barriers = barriers;
  }
  // Opponents arrive first, then the player.
  void arriveAfter(int opponents) {
    // These rivals share one tag and differ by name. The player comes in at place opponents + 1.
    for (int i = 1; i <= opponents; ++i) {
      w.cross(w.racer("Opponent " + std::to_string(i), "AIjump"), line);
    }
    w.cross(w.racer("Player", "Player"), line);
  }
};

// Unlike posval, rank is a 1-based limit: rank 3 accepts place 3, and rank 2 rejects it. Past
// level 1 the rank is tested first, and only then do too few cleared hurdles give reason 1.
TEST(trigCube, RankAndHurdleTargets) {
  struct Case {
    int level;
    int rank;
    int place;
    int barriers;
    int cleared;
    const char* decision;
    int reason;
    const char* logLine;  // nullptr: no "curent : " line
  };
  const Case cases[] = {
      {5, 3, 3, 4, 4, "complete", 0, nullptr},      {5, 3, 3, 4, 3, "fail", 1, nullptr},
      {5, 3, 1, 0, 0, "complete", 0, nullptr},      {5, 2, 3, 4, 4, "fail", 2, "curent : 4"},
      {5, 2, 3, 4, 0, "fail", 2, "curent : 4"},      // the rank test comes first
      {1, 2, 3, 4, 4, "complete", 0, "curent : 0"},  // level 1: only the hurdles count
      {1, 2, 3, 4, 3, "fail", 1, "curent : 0"},     {1, 0, 1, 0, 0, "complete", 0, "curent : 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", rank " << c.rank << ", place " << c.place
                                    << ", hurdles " << c.cleared << "/" << c.barriers);
    SingleLine f(c.level, c.rank, c.barriers, c.cleared);
    f.arriveAfter(c.place - 1);
    EXPECT_EQ(f.w.decisions(), Strings{c.decision});
    if (c.reason) {
      EXPECT_EQ(f.w.failReason(), c.reason);
    }
    if (c.logLine) {
      EXPECT_EQ(f.w.loggedCount(c.logLine), 1);
    } else {
      // The logged number is the level minus 1, so a level 5 case that passes the rank test must
      // not log "curent : 4".
      EXPECT_EQ(f.w.loggedCount("curent : " + std::to_string(c.level - 1)), 0);
    }
  }
}

TEST(trigCube, RecordsNamesAndStopsOnlyTheOpponentsClocks) {
  SingleLine f(4, 6, 0, 0);
  SceneObject& rival = f.w.racer("Opponent 3", "AIjump");
  SceneObject& player = f.w.racer("Player", "Player");
  // Twenty frames are 0.4 s, which gives the clocks a reading before anyone arrives.
  f.w.frame(20);
  f.w.cross(rival, f.line);
  EXPECT_EQ(trigCube::instance.get(), &f.cube);
  auto* rivalClock = rival.get<TimerController>();
  // Can be read after the crossing because the rival's clock stops at the line; the player's keeps
  // running and has to be read beforehand.
  const std::string rivalTime = rivalClock->compTime;
  EXPECT_TRUE(rivalClock->finished);

  auto* playerClock = player.get<TimerController>();
  // The line is crossed in the physics step, before the clocks read the new frame's time.
  const std::string playerTime = playerClock->compTime;
  f.w.enter(player, f.line);
  f.w.frame(20);
  EXPECT_FALSE(playerClock->finished);
  EXPECT_NE(playerClock->compTime, playerTime);  // still running
  EXPECT_EQ(rivalClock->compTime, rivalTime);    // stopped at the line

  // This line records object names, where LapsComp records tags.
  EXPECT_EQ(f.cube.Positions, (Strings{"Opponent 3", "Player"}));
  EXPECT_EQ(f.cube.timeVal, (Strings{rivalTime, playerTime}));
}

TEST(FinishLines, OtherTagsPassWithoutEffect) {
  for (const char* tag : {"IsHorse", "IsAiHorse", "Untagged"}) {
    SCOPED_TRACE(tag);
    TrackWorld w;
    w.race();
    // Level 11 selects element 0, so the one-element arrays below are complete and only the tag
    // can make the lap line ignore the horse.
    MenuManager::currentLevel = 11;
    SceneObject& single = w.volume("Single", {0.0F, 0.0F, 0.0F});
    trigCube& cube = single.add<trigCube>();
    // The volumes are 4 units wide, so 20 units apart the horse is never in both.
    SceneObject& lap = w.volume("Lap", {20.0F, 0.0F, 0.0F});
    LapsComp& laps = lap.add<LapsComp>();
    laps.lapsValue = {1};
    laps.posval = {0};
    // The name is the player's on purpose: the lines must go by the tag.
    SceneObject& horse = w.racer("Player", tag);
    w.cross(horse, single);
    w.cross(horse, lap);
    EXPECT_TRUE(cube.Positions.empty());
    EXPECT_TRUE(laps.Positions.empty());
    EXPECT_EQ(LapsComp::counterLaps, 1);
    EXPECT_FALSE(horse.get<TimerController>()->finished);
    EXPECT_TRUE(w.decisions().empty());
  }
}

// race() is never called here, so there is no controller to take the decision. The arrival is
// still recorded, and the failed handover leaves exactly one error.
TEST(trigCube, MissingRaceControllerIsReportedNotDereferenced) {
  TrackWorld w;
  SceneObject& line = w.volume("Finish", {0.0F, 0.0F, 0.0F});
  trigCube& cube = line.add<trigCube>();
  MenuManager::currentLevel = 3;
  MenuManager::rank = 3;
  w.cross(w.racer("Player", "Player"), line);
  EXPECT_EQ(cube.Positions, Strings{"Player"});
  EXPECT_EQ(w.errors().size(), 1U);
}

}  // namespace
}  // namespace gallop

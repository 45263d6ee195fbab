// Completion: coins, unlocking, the results table, the rating request and the stars.
#include <gtest/gtest.h>

#include <climits>
#include <regex>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "race/progress.h"
#include "support/race_fixture.h"

namespace gallop::test {
namespace {

// Drives GController::CompleteLevel on a loaded race and reads back what it changed: panels,
// stored coins and level, table rows, stars, ads and analytics. A test builds a Completing for one
// level, sets the finishing order, calls CompleteLevel and then inspects the scene. The order has
// to be set first, because the table rows and the star count come from it. The table shown here is
// the one expected when only the player has finished: the player, then the opponents in the fixed
// sequence 2, 4, 1, 3, 5.
const std::vector<std::string> kFixedOrder = {"Player",     "Opponent 2", "Opponent 4",
                                              "Opponent 1", "Opponent 3", "Opponent 5"};
// The text of a row that no name reached; held as a string so that it can stand beside names in
// the expected lists.
const std::string kPh(GController::kPlaceholder);

struct Completing : RaceFixture {
  explicit Completing(int level) {
    loadRace(level);
    endIntro();
    world().runFor(1.0, kFrame);  // let the ad service have its interstitial ready
  }
  double scale() { return world().time().timeScale(); }
  // Lets the star effect finish its reveal.
  int starsShown() {
    // The reveal needs race time, so this moves the clock on by two scaled seconds; checks of the
    // state right after completion must come before it.
    runScaled(2.0);
    return race().stars->revealed();
  }
};


TEST(CompleteLevel, LevelOneKeepsTheRecordedTimeAndGivesThreeStars) {
  Completing f(1);
  GController& gc = f.gc();
  // The lap counters are static and outlive a scene. They start away from 1 here so that the reset
  // to 1 can be seen.
  LapsComp::counterLaps = 2;
  LapsComp::counterLaps4 = 3;
  const int shows = f.interstitialShows();
  f.setFinishOrder({"Player"});
  gc.CompleteLevel();

  EXPECT_TRUE(gc.completePanel->activeSelf());
  EXPECT_FALSE(gc.hud->activeSelf());
  EXPECT_TRUE(f.world().audio().paused());
  EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);
  EXPECT_EQ(gc.game_coins, 400);
  EXPECT_EQ(f.store().getInt(progress::kLevels), 1);
  EXPECT_EQ(LapsComp::counterLaps, 1);
  EXPECT_EQ(LapsComp::counterLaps4, 1);

  // Level one is raced without opponents, so the five rows below the player are not filled with
  // names.
  EXPECT_EQ(texts(gc.compitatorsName), (std::vector<std::string>{"Player", kPh, kPh, kPh, kPh, kPh}));
  EXPECT_EQ(gc.compitatorsTime[0]->text, RaceFixture::recordedTime(0));
  EXPECT_EQ(gc.compitatorsName[0]->color, Color::green());
  EXPECT_EQ(gc.compitatorsTime[0]->color, Color::green());
  EXPECT_TRUE(gc.fxcam->activeSelf());
  // This is the count handed to the star effect; starsShown() below checks that as many were
  // really revealed.
  EXPECT_EQ(f.race().stars->ea, 3);
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
  EXPECT_EQ(f.starsShown(), 3);

  // Read only after starsShown() has run the world on, against a count taken before the finish, so
  // exactly one new interstitial belongs to this completion.
  EXPECT_EQ(f.interstitialShows(), shows + 1);
  EXPECT_TRUE(f.bannerVisible(ads::AdSize::Banner));
}

TEST(CompleteLevel, LevelFiveWinnerGetsAGreenRowAndInventedOpponents) {
  Completing f(5);
  GController& gc = f.gc();
  f.setFinishOrder({"Player"});
  gc.CompleteLevel();
  EXPECT_EQ(texts(gc.compitatorsName), kFixedOrder);
  expectInventedTimes(gc.compitatorsTime);
  EXPECT_EQ(gc.compitatorsName[0]->color, Color::green());
  EXPECT_EQ(gc.compitatorsTime[0]->color, Color::green());
  // Only the winner's row turns green; the rows filled in below it stay white.
  EXPECT_EQ(gc.compitatorsName[1]->color, Color::white());
  EXPECT_EQ(f.race().stars->ea, 3);
  EXPECT_EQ(f.store().getInt(progress::kLevels), 5);
  EXPECT_EQ(f.starsShown(), 3);
}

TEST(CompleteLevel, StarsFollowThePlayersPlace) {
  struct Case {
    std::vector<std::string> order;
    int stars;
    std::vector<std::string> rows;
  };
  // Finishers come first, then the fixed sequence 2, 4, 1, 3, 5 fills on. In the first case it
  // gives 2, 4 and 1, then meets Opponent 3, who is already in row 0, and the sixth row stays a
  // placeholder. In the second it gives 2 and 4 and stops at Opponent 1.
  const std::vector<Case> cases = {
      {{"Opponent 3", "Player"}, 2, {"Opponent 3", "Player", "Opponent 2", "Opponent 4", "Opponent 1", kPh}},
      {{"Opponent 5", "Opponent 1", "Player"},
       1,
       {"Opponent 5", "Opponent 1", "Player", "Opponent 2", "Opponent 4", kPh}},
  };
  for (const Case& c : cases) {
    // A fresh race for each case, because a second completion in the same race behaves differently
    // from the first.
    Completing f(5);
    GController& gc = f.gc();
    f.race().stars->ea = 1;  // the scene's count for one star
    f.setFinishOrder(c.order);
    gc.CompleteLevel();
    EXPECT_EQ(texts(gc.compitatorsName), c.rows);
    // Green marks a win only, so in second or third place even the player's own row is white.
    for (Text* t : gc.compitatorsName) EXPECT_EQ(t->color, Color::white()) << t->text;
    EXPECT_TRUE(gc.fxcam->activeSelf());
    EXPECT_EQ(f.race().stars->ea, c.stars);
    EXPECT_EQ(f.starsShown(), c.stars);
  }
}

// Opponent 2 opens the fixed sequence and already holds row 0. The fill does not step over a
// finisher, so rows 2 to 5 all stay placeholders although four opponents are still unlisted.
TEST(CompleteLevel, CursorStallsOnAnOpponentThatAlreadyFinished) {
  Completing f(5);
  GController& gc = f.gc();
  f.setFinishOrder({"Opponent 2", "Player"});
  gc.CompleteLevel();
  EXPECT_EQ(texts(gc.compitatorsName), (std::vector<std::string>{"Opponent 2", "Player", kPh, kPh, kPh, kPh}));
  // The whole time column is passed in, so times are expected beside placeholder names too.
  expectInventedTimes(gc.compitatorsTime);
}

// Six rows meet a sequence of only five names: rows 0 to 4 are filled and nothing is left for row
// 5. Running out is a normal end, so no error may be logged.
TEST(CompleteLevel, EmptyFinishOrderLeavesTheSixthRowAPlaceholder) {
  Completing f(5);
  GController& gc = f.gc();
  f.setFinishOrder({});
  gc.CompleteLevel();
  EXPECT_EQ(texts(gc.compitatorsName), (std::vector<std::string>{"Opponent 2", "Opponent 4", "Opponent 1",
                                                                 "Opponent 3", "Opponent 5", kPh}));
  // No player entry: no stars.
  EXPECT_FALSE(gc.fxcam->activeSelf());
  EXPECT_TRUE(f.errors().empty());
}

TEST(CompleteLevel, LevelThreeAsksForARatingFirst) {
  // Both answers lead to the same results panel; they differ in the stored click, the opened page
  // and the interstitial.
  for (const char* answer : {"RateUs", "RateUsClose"}) {
    SCOPED_TRACE(answer);
    Completing f(3);
    GController& gc = f.gc();
    f.setFinishOrder({"Player"});
    const int shows = f.interstitialShows();
    gc.CompleteLevel();
    EXPECT_TRUE(gc.rateusPanel->activeSelf());
    EXPECT_FALSE(gc.completePanel->activeSelf());
    EXPECT_FALSE(gc.hud->activeSelf());
    EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);  // already added
    EXPECT_FALSE(gc.fxcam->activeSelf());
    f.world().runFor(2.0, RaceFixture::kFrame);
    // While the request waits for an answer only the banner is up; the interstitial is held back.
    EXPECT_EQ(f.interstitialShows(), shows);
    EXPECT_TRUE(f.bannerVisible(ads::AdSize::Banner));
    EXPECT_FALSE(f.bannerVisible(ads::AdSize::MediumRectangle));

    (std::string_view(answer) == "RateUs" ? f.race().rateUs : f.race().rateUsClose)->click();
    // Either answer closes the request and carries out the rest of the completion: the panel, the
    // stars and the normal race speed.
    EXPECT_FALSE(gc.rateusPanel->activeSelf());
    EXPECT_TRUE(gc.completePanel->activeSelf());
    EXPECT_TRUE(gc.fxcam->activeSelf());
    EXPECT_EQ(f.race().stars->ea, 3);
    EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
    f.world().runFor(2.0, RaceFixture::kFrame);
    if (std::string_view(answer) == "RateUs") {
      EXPECT_EQ(f.store().getInt(progress::kRateClick), 1);
      EXPECT_EQ(f.world().pages().opened(), (std::vector<std::string>{f.settings().pages.store_page}));
      // Opening the store page takes the place of the interstitial, while declining still brings
      // one.
      EXPECT_EQ(f.interstitialShows(), shows);
    } else {
      EXPECT_EQ(f.store().getInt(progress::kRateClick), 0);
      EXPECT_TRUE(f.world().pages().opened().empty());
      EXPECT_EQ(f.interstitialShows(), shows + 1);
    }
    // The coins were added before the request, so answering it must not pay a second time.
    EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);
  }
}

TEST(CompleteLevel, LevelThreeAfterRatingGoesStraightToTheResults) {
  Completing f(3);
  // The same value that the RateUs answer stores, so one accepted request is enough to keep later
  // completions from asking.
  f.store().setInt(progress::kRateClick, 1);
  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  EXPECT_TRUE(f.gc().completePanel->activeSelf());
  EXPECT_FALSE(f.gc().rateusPanel->activeSelf());
}

TEST(CompleteLevel, SecondCallAddsNoCoinsButSendsTheEventAgain) {
  Completing f(5);
  GController& gc = f.gc();
  f.setFinishOrder({"Player"});
  gc.CompleteLevel();
  f.world().runFor(2.0, RaceFixture::kFrame);
  // Counted after two seconds, when the first completion's interstitial is already included.
  const int shows = f.interstitialShows();
  // Marker text that only a rewrite of the rows by the second call can remove.
  for (Text* t : gc.compitatorsTime) t->text = "old";
  LapsComp::counterLaps = 2;

  gc.CompleteLevel();
  EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);
  EXPECT_EQ(f.events("level_complete").size(), 2U);
  expectInventedTimes(gc.compitatorsTime);
  // The first completion resets the counters, a repeated one does not: the 2 set above survives.
  EXPECT_EQ(LapsComp::counterLaps, 2);
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows);
}

TEST(CompleteLevel, UnlocksOnlyForwards) {
  struct Case {
    int stored, level, after;
  };
  // Completing level 6 with 5 stored raises the value to 6, while replaying level 3 keeps 5. The
  // level 3 case stops at the rating request, so the level must already be stored before the
  // answer.
  for (const Case c : {Case{5, 6, 6}, Case{5, 5, 5}, Case{5, 3, 5}, Case{0, 1, 1}, Case{19, 20, 20}}) {
    Completing f(c.level);
    f.store().setInt(progress::kLevels, c.stored);
    f.setFinishOrder({"Player"});
    f.gc().CompleteLevel();
    EXPECT_EQ(f.store().getInt(progress::kLevels), c.after) << c.stored << " " << c.level;
  }
}

TEST(CompleteLevel, CoinsStopAtTheLargestBalance) {
  Completing f(2);
  // Adding 400 to this balance would pass INT_MAX by 300, and signed overflow is undefined, so
  // both the stored and the shown balance must stop at the limit.
  f.store().setInt(progress::kGameCoins, INT_MAX - 100);
  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  EXPECT_EQ(f.store().getInt(progress::kGameCoins), INT_MAX);
  EXPECT_EQ(f.gc().game_coins, INT_MAX);
}

TEST(CompleteLevel, ExtraFinishersBeyondTheTableAreReportedOnce) {
  Completing f(5);
  GController& gc = f.gc();
  // Seven entries for six rows: the one at index 6 has no place in either column.
  f.setFinishOrder({"Opponent 1", "Opponent 3", "Player", "Opponent 5", "Opponent 4", "Opponent 2", "Opponent 1"});
  gc.CompleteLevel();
  // Repeated on purpose: each column's message must still be logged only once.
  gc.CompleteLevel();
  EXPECT_EQ(texts(gc.compitatorsName), (std::vector<std::string>{"Opponent 1", "Opponent 3", "Player",
                                                                 "Opponent 5", "Opponent 4", "Opponent 2"}));
  EXPECT_EQ(f.loggedCount("GController: compitatorsName has no row 6"), 1);
  EXPECT_EQ(f.loggedCount("GController: compitatorsTime has no row 6"), 1);
}

TEST(FinishOrder, LapLevelsReadTheLapCountersLists) {
  Completing f(12);
  GController& gc = f.gc();
  // An assertion that ends the test, since the order set below only means something if this is the
  // counter in use.
  ASSERT_EQ(LapsComp::instance.get(), f.race().lapCounters[1]);
  // The lap display is wired for the lap counter.
  EXPECT_TRUE(gc.lapsObject->activeSelf());
  EXPECT_EQ(gc.CurentLap->text, "1");
  EXPECT_EQ(gc.totalLaps->text, "3");
  // Spelled without a space, unlike the names in the fixed sequence, and expected in the table
  // just as it was recorded.
  f.setFinishOrder({"Opponent3", "Player"});
  // Whatever the single-lap recorders hold is not this race's order.
  for (trigCube* line : f.race().finishLines) line->Positions = {"Player"};
  gc.CompleteLevel();
  EXPECT_EQ(gc.compitatorsName[0]->text, "Opponent3");
  EXPECT_EQ(gc.compitatorsName[1]->text, "Player");
  EXPECT_EQ(f.race().stars->ea, 2);

  // LevelFail does not fill its table while the completion panel shows, so the panel has to be
  // hidden first.
  gc.completePanel->setActive(false);
  gc.LevelFail(2);
  EXPECT_EQ(gc.oppFailName[1]->text, "Player");
  EXPECT_EQ(gc.oppFailName[1]->color, Color::red());
  // Compares addresses: the controller must hand out the counter's own list and not an equal one
  // from elsewhere.
  EXPECT_EQ(&gc.finishOrder().Positions, &f.race().lapCounters[1]->Positions);
}

}  // namespace
}  // namespace gallop::test

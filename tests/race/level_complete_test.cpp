// Completion: coins, unlocking, the results table, the rating request and the stars.
#include <gtest/gtest.h>

#include <climits>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "race/progress.h"
#include "support/race_fixture.h"

namespace gallop::test {
namespace {

using Rows = std::vector<std::string>;

// Runs the end of a won race through CompleteLevel and checks what it leaves behind: panels,
// stored progress, results table, stars and ads. A Completing loads a level, ends the intro and
// only then lets a second pass, so the tests start from a running race. They next give the finish
// order, since CompleteLevel builds the table from it. The fixture's times follow that order: the
// first name gets 0:10.00 and the next one 0:11.00. The lap counters are static, so tests write
// them through the class rather than through the scene.
struct Completing : RaceFixture {
  explicit Completing(int level) {
    loadRace(level);
    endIntro();
    world().runFor(1.0, kFrame);  // let the ad service have its interstitial ready
  }
  double scale() { return world().time().timeScale(); }
  // Lets the star effect finish its reveal.
  int starsShown() {
    // This moves the world on, so whatever must hold right after CompleteLevel has to be read
    // before calling it.
    runScaled(2.0);
    return race().stars->revealed();
  }
};


TEST(CompleteLevel, LevelOneListsThePlayerAloneWithItsTimeAndGivesThreeStars) {
  Completing f(1);
  GController& gc = f.gc();
  // Two unlike values, so that a reset or a mix-up of the counters inside CompleteLevel would show
  // in the checks below.
  LapsComp::counterLaps = 2;
  LapsComp::counterLaps4 = 3;
  // Taken before the call, because the check is on the increase and not on the total.
  const int shows = f.interstitialShows();
  f.setFinishOrder({"Player"});
  gc.CompleteLevel();

  EXPECT_TRUE(gc.completePanel->activeSelf());
  EXPECT_FALSE(gc.hud->activeSelf());
  EXPECT_TRUE(f.world().audio().paused());
  // The balance lives twice, in the store and in game_coins, and both must hold the same sum after
  // the payment.
  EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);
  EXPECT_EQ(gc.game_coins, 400);
  EXPECT_EQ(f.store().getInt(progress::kLevels), 1);
  // The race goes on behind the panel: the lap counters are set back on the way out.
  EXPECT_EQ(LapsComp::counterLaps, 2);
  EXPECT_EQ(LapsComp::counterLaps4, 3);

  // Raced alone (the opponents never came out): one row, the player's time at the line.
  EXPECT_EQ(texts(gc.compitatorsName), (Rows{"Player", "", "", "", "", ""}));
  EXPECT_EQ(texts(gc.compitatorsTime), (Rows{"0:10.00", "", "", "", "", ""}));
  EXPECT_EQ(gc.compitatorsName[0]->color, Color::green());
  EXPECT_EQ(gc.compitatorsTime[0]->color, Color::green());
  EXPECT_TRUE(gc.fxcam->activeSelf());
  // The place at the line decides the count: alone means first, and first means three stars.
  EXPECT_EQ(f.race().stars->ea, 3);
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
  EXPECT_EQ(f.starsShown(), 3);

  // Read after starsShown(), whose two scaled seconds also give the interstitial time to appear.
  EXPECT_EQ(f.interstitialShows(), shows + 1);
  EXPECT_TRUE(f.bannerVisible(ads::AdSize::Banner));
}

// Opponents out on the straight course at `metres` after `seconds` on their clocks.
void placeOpponents(Completing& f, const std::vector<float>& metres, double seconds) {
  // Entry i belongs to opponents[i], which the table calls "Opponent i+1". The loop does not check
  // the scene's size, so metres must not be longer than the list of opponents.
  for (std::size_t i = 0; i < metres.size(); ++i) {
    f.race().opponents[i]->transform().setPosition({0.0F, 0.0F, metres[i]});
    f.setClock(*f.race().opponentClocks[i], seconds);
  }
}

TEST(CompleteLevel, ArrivalsInCrossingOrderThenTheRestByExpectedTime) {
  // 30 s into the race: 50 m of 100 is a pace for 1:00, 40 m for 1:15, 20 m for 2:30; a
  // horse that has hardly moved gives no time to expect.
  struct Case {
    // The names handed to setFinishOrder; names and times below are the table expected from them,
    // row by row.
    Rows order;
    Rows names;
    Rows times;
    int stars;
  };
  // The expected time is the clock's seconds times the course length over the metres run: 30 × 100
  // / 80 = 37.5 for Opponent 2, the quickest still out. Crossing the line overrides that estimate:
  // Opponent 3, at 20 m, would be due at 2:30.0, yet in the second case it leads with 0:10.00.
  // Opponent 4, at 2 m, gets a dash and sorts behind those with an estimate.
  const std::vector<Case> cases = {
      {{"Player"},
       {"Player", "Opponent 2", "Opponent 1", "Opponent 5", "Opponent 3", "Opponent 4"},
       {"0:10.00", "\u2248 0:37.5", "\u2248 1:00.0", "\u2248 1:15.0", "\u2248 2:30.0", "-"},
       3},
      {{"Opponent 3", "Player"},
       {"Opponent 3", "Player", "Opponent 2", "Opponent 1", "Opponent 5", "Opponent 4"},
       {"0:10.00", "0:11.00", "\u2248 0:37.5", "\u2248 1:00.0", "\u2248 1:15.0", "-"},
       2},
      {{"Opponent 5", "Opponent 1", "Player"},
       {"Opponent 5", "Opponent 1", "Player", "Opponent 2", "Opponent 3", "Opponent 4"},
       {"0:10.00", "0:11.00", "0:12.00", "\u2248 0:37.5", "\u2248 2:30.0", "-"},
       1},
  };
  for (const Case& c : cases) {
    // The orders hold one, two and three names, so the size alone tells which case failed.
    SCOPED_TRACE(c.order.size());
    Completing f(5);
    GController& gc = f.gc();
    // Set beforehand so that the 3 and 2 of the first two cases can only come from CompleteLevel.
    f.race().stars->ea = 1;  // the scene's count for one star
    placeOpponents(f, {50.0F, 80.0F, 20.0F, 2.0F, 40.0F}, 30.0);
    f.setFinishOrder(c.order);
    gc.CompleteLevel();
    EXPECT_EQ(texts(gc.compitatorsName), c.names);
    EXPECT_EQ(texts(gc.compitatorsTime), c.times);
    EXPECT_EQ(f.race().stars->ea, c.stars);
    EXPECT_EQ(f.starsShown(), c.stars);
    // Fatal on failure, because the next line indexes into the results.
    ASSERT_EQ(gc.results().size(), 6U);
    // Each order ends with the player, so the last arrival's index is the player's row: three
    // arrivals put it at index 2.
    EXPECT_TRUE(gc.results()[c.order.size() - 1].player);
    EXPECT_TRUE(f.errors().empty());
  }
}

TEST(CompleteLevel, NoPlayerAtTheLineGivesNoStars) {
  Completing f(5);
  GController& gc = f.gc();
  // At 30 s these give 1:00.0, 0:37.5, 2:30.0, 0:50.0 and 1:15.0 for Opponents 1 to 5, which
  // yields the order 2, 4, 1, 5, 3 expected below.
  placeOpponents(f, {50.0F, 80.0F, 20.0F, 60.0F, 40.0F}, 30.0);
  f.setFinishOrder({});
  gc.CompleteLevel();
  // The player too is out on the course, at the start: nothing to expect of it yet.
  EXPECT_EQ(texts(gc.compitatorsName),
            (Rows{"Opponent 2", "Opponent 4", "Opponent 1", "Opponent 5", "Opponent 3", "Player"}));
  // The star effect's camera stays off when the player is not among the arrivals.
  EXPECT_FALSE(gc.fxcam->activeSelf());
  EXPECT_TRUE(f.errors().empty());
}

TEST(CompleteLevel, LevelThreeAsksForARatingFirst) {
  // Both buttons lead on to the results; they differ in the stored answer, the page opened and the
  // interstitial. A fresh fixture for each keeps the first answer out of the second run.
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
    // Two seconds pass with the request open and no interstitial comes, so it is held back until
    // the player answers.
    EXPECT_EQ(f.interstitialShows(), shows);
    EXPECT_TRUE(f.bannerVisible(ads::AdSize::Banner));
    EXPECT_FALSE(f.bannerVisible(ads::AdSize::MediumRectangle));

    (std::string_view(answer) == "RateUs" ? f.race().rateUs : f.race().rateUsClose)->click();
    EXPECT_FALSE(gc.rateusPanel->activeSelf());
    EXPECT_TRUE(gc.completePanel->activeSelf());
    EXPECT_TRUE(gc.fxcam->activeSelf());
    EXPECT_EQ(f.race().stars->ea, 3);
    EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
    f.world().runFor(2.0, RaceFixture::kFrame);
    // Agreeing stores the answer, opens the store page and skips the interstitial. Closing stores
    // nothing, opens no page and lets the interstitial follow.
    if (std::string_view(answer) == "RateUs") {
      EXPECT_EQ(f.store().getInt(progress::kRateClick), 1);
      EXPECT_EQ(f.world().pages().opened(), (std::vector<std::string>{f.settings().pages.store_page}));
      EXPECT_EQ(f.interstitialShows(), shows);
    } else {
      EXPECT_EQ(f.store().getInt(progress::kRateClick), 0);
      EXPECT_TRUE(f.world().pages().opened().empty());
      EXPECT_EQ(f.interstitialShows(), shows + 1);
    }
    // Still 400: the coins were paid before the request, and going on to the results must not pay
    // them again.
    EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);
  }
}

TEST(CompleteLevel, LevelThreeAfterRatingGoesStraightToTheResults) {
  Completing f(3);
  // Has to be stored before CompleteLevel, which chooses between the request and the results.
  f.store().setInt(progress::kRateClick, 1);
  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  EXPECT_TRUE(f.gc().completePanel->activeSelf());
  EXPECT_FALSE(f.gc().rateusPanel->activeSelf());
}

TEST(CompleteLevel, SecondCallAddsNoCoinsButSendsTheEventAgainAndRewritesTheTable) {
  Completing f(5);
  GController& gc = f.gc();
  f.setFinishOrder({"Player"});
  gc.CompleteLevel();
  // Lets the first call's interstitial come and go into the count, so that the comparison at the
  // end concerns the second call alone.
  f.world().runFor(2.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  // A marker text: a row that reads 0:11.00 afterwards must have been written by the second call.
  for (Text* t : gc.compitatorsTime) t->text = "old";
  f.setFinishOrder({"Player", "Opponent 4"});

  gc.CompleteLevel();
  EXPECT_EQ(f.store().getInt(progress::kGameCoins), 400);
  EXPECT_EQ(f.events("level_complete").size(), 2U);
  EXPECT_EQ(gc.compitatorsName[1]->text, "Opponent 4");
  EXPECT_EQ(gc.compitatorsTime[1]->text, "0:11.00");
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows);
}

TEST(CompleteLevel, UnlocksOnlyForwards) {
  struct Case {
    // The stored level ends as the larger of the two numbers: replaying level 3 with 5 stored
    // keeps 5, while finishing 6 raises it to 6.
    int stored, level, after;
  };
  for (const Case c : {Case{5, 6, 6}, Case{5, 5, 5}, Case{5, 3, 5}, Case{0, 1, 1}, Case{19, 20, 20}}) {
    Completing f(c.level);
    // Written after the race has loaded, so CompleteLevel must compare with the value stored at
    // that moment.
    f.store().setInt(progress::kLevels, c.stored);
    f.setFinishOrder({"Player"});
    f.gc().CompleteLevel();
    EXPECT_EQ(f.store().getInt(progress::kLevels), c.after) << c.stored << " " << c.level;
  }
}

TEST(CompleteLevel, CoinsStopAtTheLargestBalance) {
  Completing f(2);
  // Only 100 more coins fit. Signed overflow is undefined in C++, so the limit has to be applied
  // without ever forming the too-large int.
  f.store().setInt(progress::kGameCoins, INT_MAX - 100);
  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  EXPECT_EQ(f.store().getInt(progress::kGameCoins), INT_MAX);
  EXPECT_EQ(f.gc().game_coins, INT_MAX);
}

TEST(CompleteLevel, ARacerListedTwiceHasOneRow) {
  Completing f(5);
  GController& gc = f.gc();
  // Seven entries for six racers. The first crossing counts, so Opponent 1 keeps row 0 and 0:10.00
  // despite its repeat at the end.
  f.setFinishOrder({"Opponent 1", "Opponent 3", "Player", "Opponent 5", "Opponent 4", "Opponent 2", "Opponent 1"});
  gc.CompleteLevel();
  // The table is rebuilt, not extended: a second call must leave the same six rows.
  gc.CompleteLevel();
  EXPECT_EQ(texts(gc.compitatorsName),
            (Rows{"Opponent 1", "Opponent 3", "Player", "Opponent 5", "Opponent 4", "Opponent 2"}));
  EXPECT_EQ(gc.compitatorsTime[0]->text, "0:10.00");
  EXPECT_TRUE(f.errors().empty());
}

TEST(FinishOrder, LapLevelsReadTheLapCountersLists) {
  Completing f(12);
  GController& gc = f.gc();
  // The rest of the test compares against lapCounters[1], which holds only if this is the counter
  // that level 12 made current.
  ASSERT_EQ(LapsComp::instance.get(), f.race().lapCounters[1]);
  // The lap display is wired for the lap counter.
  EXPECT_TRUE(gc.lapsObject->activeSelf());
  EXPECT_EQ(gc.CurentLap->text, "1");
  EXPECT_EQ(gc.totalLaps->text, "3");
  // The lap counter lists the opponents by their tags; the table names them.
  f.race().opponents[2]->setTag("Opponent3");
  f.setFinishOrder({"Opponent3", "Player"});
  // Whatever the single-lap recorders hold is not this race's order.
  for (trigCube* line : f.race().finishLines) line->Positions = {"Player"};
  gc.CompleteLevel();
  EXPECT_EQ(gc.compitatorsName[0]->text, "Opponent 3");
  EXPECT_EQ(gc.compitatorsName[1]->text, "Player");
  EXPECT_EQ(f.race().stars->ea, 2);

  // LevelFail keeps its panel hidden while the completion panel shows, so that one is put away
  // first.
  gc.completePanel->setActive(false);
  gc.LevelFail(2);
  EXPECT_EQ(gc.oppFailName[1]->text, "Player");
  EXPECT_EQ(gc.oppFailName[1]->color, Color::red());
  // Compares addresses, not contents: finishOrder() must refer to the lap counter's own list, so
  // later arrivals are seen too.
  EXPECT_EQ(&gc.finishOrder().Positions, &f.race().lapCounters[1]->Positions);
}

}  // namespace
}  // namespace gallop::test

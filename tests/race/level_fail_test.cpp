// Failure: the reason, the failure table, the hurdle count and the frozen race.
#include <gtest/gtest.h>


#include "menu/menu_manager.h"
#include "support/race_fixture.h"

namespace gallop::test {
namespace {

// Ends races through LevelFail and checks the reason, the failure table, the hurdle count, the
// events and the frozen time scale. A Failing loads a level, ends the intro and lets a second
// pass; the tests then set the targets and the finish order before calling LevelFail, which reads
// them. Its argument picks the reason: 1 for hurdles, 2 for rank, while the other values tried
// leave the text as it was. The targets in MenuManager are static, shared beyond one fixture, so a
// test that depends on them sets them itself.
struct Failing : RaceFixture {
  explicit Failing(int level = 5) {
    loadRace(level);
    endIntro();
    world().runFor(1.0, kFrame);
  }
};


TEST(LevelFail, BehindTheTargetRank) {
  Failing f;
  GController& gc = f.gc();
  // The player comes in fourth below, one place short of this target.
  MenuManager::rank = 3;
  MenuManager::barriers = 5;
  // Equal to the target, so the hurdle count must stay white although the race is lost.
  gc.hurdlesTouched = 5;
  const int shows = f.interstitialShows();
  // Drops what loading and the intro logged, leaving only the lines LevelFail writes.
  f.log().clearCaptured();
  // Indices 1 and 3 are Opponents 2 and 4. At 30 s, 50 m gives 30 × 100 / 50 = 60 s and 60 m gives
  // 50 s, so Opponent 4 is listed ahead of Opponent 2.
  for (int i : {1, 3}) {
    f.race().opponents[static_cast<std::size_t>(i)]->transform().setPosition({0.0F, 0.0F, i == 1 ? 50.0F : 60.0F});
    f.setClock(*f.race().opponentClocks[static_cast<std::size_t>(i)], 30.0);
  }
  f.setFinishOrder({"Opponent 1", "Opponent 3", "Opponent 5", "Player"});
  gc.LevelFail(2);

  EXPECT_EQ(gc.reason->text, "Target rank not achieved ");
  EXPECT_TRUE(gc.failPanel->activeSelf());
  EXPECT_FALSE(gc.hud->activeSelf());
  EXPECT_TRUE(f.world().audio().paused());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kFrozenScale);
  EXPECT_EQ(f.events("level_fail").size(), 1U);

  // Those at the line in their order with their times, the player in red; the two still
  // out, 30 s in, by the time their pace gives them.
  EXPECT_EQ(texts(gc.oppFailName), (std::vector<std::string>{"Opponent 1", "Opponent 3", "Opponent 5", "Player",
                                                             "Opponent 4", "Opponent 2"}));
  EXPECT_EQ(texts(gc.failTime), (std::vector<std::string>{"0:10.00", "0:11.00", "0:12.00", "0:13.00",
                                                          "\u2248 0:50.0", "\u2248 1:00.0"}));
  // Row 3 is the player's; both its name and its time are red, and the other five rows stay white.
  for (std::size_t i = 0; i < gc.oppFailName.size(); ++i) {
    const Color expected = i == 3 ? Color::red() : Color::white();
    EXPECT_EQ(gc.oppFailName[i]->color, expected) << i;
    EXPECT_EQ(gc.failTime[i]->color, expected) << i;
  }
  // The cleared count is padded to two digits, but the total is not.
  EXPECT_EQ(gc.hurdlesTextFailpanel->text, "05/5");
  EXPECT_EQ(gc.hurdlesTextFailpanel->color, Color::white());
  std::vector<std::string> diagnostics;
  for (const auto& l : f.log().captured()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (l.text.rfind("chal", 0) == 0 && l.level == LogLevel::Info) diagnostics.push_back(l.text);
  }
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"chal ra?0", "chal ra?1"}));

  // Ads run in unscaled time, so they still come while the race is frozen.
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows + 1);
  EXPECT_TRUE(f.bannerVisible(ads::AdSize::Banner));
}

TEST(LevelFail, TooFewHurdles) {
  Failing f;
  GController& gc = f.gc();
  MenuManager::rank = 3;
  MenuManager::barriers = 5;
  gc.hurdlesTouched = 3;
  f.setFinishOrder({"Player"});
  gc.LevelFail(1);
  // The reason pads both numbers, unlike the count on the panel checked next.
  EXPECT_EQ(gc.reason->text, "Target not achieved, Barriers to crossed 03 / 05");
  EXPECT_EQ(gc.hurdlesTextFailpanel->text, "03/5");
  EXPECT_EQ(gc.hurdlesTextFailpanel->color, Color::red());
  EXPECT_EQ(gc.oppFailName[0]->text, "Player");
  EXPECT_EQ(gc.failTime[0]->text, "0:10.00");
  // Red marks the player's row in this table even when the player came first.
  EXPECT_EQ(gc.oppFailName[0]->color, Color::red());
}

TEST(LevelFail, OtherReasonsLeaveTheTextAlone) {
  Failing f;
  GController& gc = f.gc();
  gc.reason->text = "earlier";
  // None of these values has a reason of its own, yet each call still sends its event, which makes
  // three.
  for (int value : {0, 3, -1}) {
    gc.LevelFail(value);
    EXPECT_EQ(gc.reason->text, "earlier") << value;
  }
  EXPECT_EQ(f.events("level_fail").size(), 3U);
}

TEST(LevelFail, SecondCallRewritesButShowsNothingNew) {
  Failing f;
  GController& gc = f.gc();
  MenuManager::barriers = 4;
  gc.hurdlesTouched = 1;
  f.setFinishOrder({"Opponent 1", "Player"});
  gc.LevelFail(2);
  // The first call's interstitial must be out before the shows are counted, or it would be taken
  // for the second call's.
  f.world().runFor(3.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  for (Text* t : gc.failTime) t->text = "old";

  gc.LevelFail(1);
  // The second reason replaces the first, with 1 of 4 hurdles written as 01 / 04.
  EXPECT_EQ(gc.reason->text, "Target not achieved, Barriers to crossed 01 / 04");
  EXPECT_EQ(f.events("level_fail").size(), 2U);
  EXPECT_EQ(gc.failTime[1]->text, "0:11.00");
  f.world().runFor(3.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows);
}

TEST(LevelFail, WhileTheCompletionPanelShows) {
  Failing f;
  GController& gc = f.gc();
  f.setFinishOrder({"Player"});
  gc.CompleteLevel();
  // Lets the interstitial of the completion pass before the baseline is taken.
  f.world().runFor(3.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  for (Text* t : gc.failTime) t->text = "old";

  gc.LevelFail(2);
  // The completion panel wins, but the reason, the event, the table and the freeze below still
  // happen.
  EXPECT_FALSE(gc.failPanel->activeSelf());
  EXPECT_TRUE(gc.completePanel->activeSelf());
  EXPECT_EQ(gc.reason->text, "Target rank not achieved ");
  EXPECT_EQ(f.events("level_fail").size(), 1U);
  // The hidden table is written all the same.
  EXPECT_EQ(gc.oppFailName[0]->text, "Player");
  EXPECT_EQ(gc.failTime[0]->text, "0:10.00");
  EXPECT_EQ(gc.hurdlesTextFailpanel->text, "");
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kFrozenScale);
  f.world().runFor(3.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows);
}

TEST(LevelFail, HurdlesShownNeverPassTheirTotal) {
  struct Case {
    // The shown count is the smaller of cleared and the total that applies to the level.
    int level, cleared, onCourse;
    const char* shown;
  };
  // Single-lap levels count against the target; lap levels against the course's hurdles.
  for (const Case c : {Case{5, 7, 8, "05/5"}, Case{5, 3, 8, "03/5"}, Case{12, 19, 19, "19/19"},
                       Case{12, 25, 19, "19/19"}}) {
    Failing f(c.level);
    GController& gc = f.gc();
    // Using the level number keeps the two totals apart. Level 5 has a target of 5 and 8 hurdles
    // on the course, so 7 cleared reads 05/5. Level 12 has a target of 12 but shows 19, so 25
    // cleared reads 19/19.
    MenuManager::barriers = c.level;
    gc.hurdlesOnCourse = c.onCourse;
    gc.hurdlesTouched = c.cleared;
    f.setFinishOrder({"Player"});
    gc.LevelFail(2);
    EXPECT_EQ(gc.hurdlesTextFailpanel->text, c.shown) << c.level << " " << c.cleared;
  }
}

}  // namespace
}  // namespace gallop::test

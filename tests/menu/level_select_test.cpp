// The level list: unlocking, scroll position, choosing a level, its goals and starting the race.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

#include "support/menu_fixture.h"

namespace gallop {
namespace {

using testing::MenuFixture;

// Drives the menu scene through MenuFixture and reads back what the player sees and what the race
// will use. Several tests store a count of finished levels under "levels" and then open the menu,
// which opens one level more than that count and marks it. Level_No goes from the list to the
// details panel and leaves the choice in the static fields currentLevel, rank and barriers. The
// last test follows such a choice through the ad and the delay into the race scene.
TEST(LevelUnlock, CompletedLastLevelIsStoredBackAsNineteen) {
  MenuFixture f;
  f.store().setInt("levels", 20);
  f.openMenu();
  // There are twenty levels, and 19 finished ones already open the last (19 + 1 = 20). A stored 20
  // is brought down so that the marker lands on level 20.
  EXPECT_EQ(f.store().getInt("levels"), 19);
  for (int level = 1; level <= 20; ++level) {
    EXPECT_TRUE(f.scene().levelOpen(level)) << level;
    EXPECT_FALSE(f.scene().lockIcon(level)->activeSelf()) << level;
    EXPECT_EQ(f.scene().marker(level)->activeSelf(), level == 20) << level;
  }
  f.menu().slidebar();
  EXPECT_FLOAT_EQ(f.menu().LevelSlider->value(), 0.99F);
}

TEST(LevelUnlock, OpensEveryLevelUpToTheNewest) {
  MenuFixture f;
  f.store().setInt("levels", 6);
  f.openMenu();
  for (int level = 1; level <= 20; ++level) {
    // Six finished levels make 6 + 1 = 7 the newest, so the locks begin at 8.
    EXPECT_EQ(f.scene().levelOpen(level), level <= 7) << level;
    EXPECT_EQ(f.scene().lockIcon(level)->activeSelf(), level > 7) << level;
    EXPECT_EQ(f.scene().marker(level)->activeSelf(), level == 7) << level;
  }
  EXPECT_EQ(f.store().getInt("levels"), 6);
}

TEST(LevelUnlock, DamagedNegativeProgressStillOpensLevelOne) {
  MenuFixture f;
  f.store().setInt("levels", -3);
  f.openMenu();
  EXPECT_TRUE(f.scene().levelOpen(1));
  EXPECT_FALSE(f.scene().levelOpen(2));
  EXPECT_TRUE(f.scene().marker(1)->activeSelf());
  // Progress below zero is logged but left in the store, unlike the 20 above, which is rewritten.
  EXPECT_EQ(f.store().getInt("levels"), -3);
  EXPECT_TRUE(f.logged("MenuManager: stored \"levels\" -3 is out of range; only level 1 is opened"));
}

TEST(LevelSlidebar, ScrollsToTheRegionOfTheNewestLevel) {
  constexpr float kUnchanged = 0.5F;
  const std::vector<std::pair<int, float>> cases = {
      {0, 0.0F},   {5, 0.0F},   {6, 0.33F},  {10, 0.33F},      {11, 0.66F},
      {15, 0.66F}, {16, 0.99F}, {20, 0.99F}, {21, kUnchanged}, {INT_MAX, kUnchanged},
  };
  MenuFixture f;
  f.openMenu();
  for (const auto& [levels, value] : cases) {
    f.store().setInt("levels", levels);
    // Going back to a value that no region uses shows whether slidebar() wrote at all: 5 expects
    // the same 0.0 as the 0 before it, and 21 must leave the 0.5 alone.
    f.menu().LevelSlider->setValue(kUnchanged);
    f.menu().slidebar();
    EXPECT_FLOAT_EQ(f.menu().LevelSlider->value(), value) << levels;
  }
}

TEST(LevelDetailsPanel, GoalsAndLabelsByLevel) {
  // The field and the laps are the level data's: five opponents from level 2 on, laps from
  // level 11.
  struct Case {
    int level;
    int rank;
    int barriers;
    const char* opponents;
    const char* laps;
  };
  // The rows take levels from both sides of a change in the goals: rank 3 at level 4 and 2 at 5, 2
  // at 10 and 3 at 11, 3 at 17 and 2 at 18.
  const std::vector<Case> cases = {
      {1, 1, 1, "0", "1"},     {2, 3, 2, "5", "1"},     {4, 3, 4, "5", "1"},     {5, 2, 5, "5", "1"},
      {10, 2, 10, "5", "1"},   {11, 3, 11, "5", "2"},   {12, 3, 12, "5", "2"},   {17, 3, 17, "5", "3"},
      {18, 2, 18, "5", "3"},   {19, 2, 19, "5", "3"},   {20, 1, 20, "5", "3"},
  };
  MenuFixture f;
  f.store().setInt("levels", 19);
  f.openMenu();
  MenuManager& m = f.menu();
  const LevelDetails& d = *f.scene().details;
  for (const Case& c : cases) {
    // Each round starts from the list; otherwise the panel checks at its end would pass on what
    // the previous level left.
    m.levelPanel->setActive(true);
    m.leveldetails->setActive(false);
    m.Level_No(c.level);
    EXPECT_EQ(MenuManager::currentLevel, c.level);
    EXPECT_EQ(MenuManager::rank, c.rank) << c.level;
    EXPECT_EQ(MenuManager::barriers, c.barriers) << c.level;
    EXPECT_EQ(d.rank->text, std::to_string(c.rank)) << c.level;
    EXPECT_EQ(d.barriers->text, std::to_string(c.barriers)) << c.level;
    EXPECT_EQ(d.level->text, std::to_string(c.level)) << c.level;
    EXPECT_EQ(d.opponent->text, c.opponents) << c.level;
    EXPECT_EQ(d.laps->text, c.laps) << c.level;
    ASSERT_NE(d.field, nullptr);
    if (c.level == 1) {
      EXPECT_EQ(d.field->text, "You ride alone");
    } else {
      EXPECT_EQ(std::count(d.field->text.begin(), d.field->text.end(), ','), 4) << d.field->text;
    }
    EXPECT_FALSE(m.levelPanel->activeSelf());
    EXPECT_TRUE(m.leveldetails->activeSelf());
  }
}

TEST(LevelDetailsPanel, LevelOutsideTheTableKeepsTheGoals) {
  MenuFixture f;
  f.openMenu();
  MenuManager& m = f.menu();
  // Leaves rank 3 and 12 barriers behind, the goals that must survive when the panel is shown for
  // a level without data.
  m.Level_No(12);
  m.leveldetails->setActive(false);
  // Only a caller going round the level buttons can get here.
  MenuManager::currentLevel = 21;
  // Showing the panel again refills its labels from the static fields, so the 21 reaches them
  // without Level_No.
  m.leveldetails->setActive(true);
  const LevelDetails& d = *f.scene().details;
  EXPECT_EQ(MenuManager::rank, 3);
  EXPECT_EQ(MenuManager::barriers, 12);
  EXPECT_EQ(d.rank->text, "3");
  EXPECT_EQ(d.barriers->text, "12");
  EXPECT_EQ(d.level->text, "21");
  EXPECT_EQ(d.opponent->text, "-");
  EXPECT_EQ(d.laps->text, "-");
}

TEST(LevelChoice, MarkersFollowTheChosenLevel) {
  MenuFixture f;
  f.store().setInt("levels", 5);
  f.openMenu();
  MenuManager& m = f.menu();
  // Returns every marked level, so a comparison with one number also proves that the earlier
  // marker went out.
  const auto marked = [&] {
    std::vector<int> out;
    for (int level = 1; level <= 20; ++level) {
      if (f.scene().marker(level)->activeSelf()) out.push_back(level);
    }
    return out;
  };
  EXPECT_EQ(marked(), std::vector<int>{6});
  m.MenuFunc("Start");
  m.MenuFunc("SelectHorse");

  f.scene().levelButton(3)->get<Button>()->click();
  EXPECT_EQ(MenuManager::currentLevel, 3);
  EXPECT_EQ(marked(), std::vector<int>{3});
  EXPECT_TRUE(m.leveldetails->activeSelf());

  m.BackFunc();
  EXPECT_TRUE(m.levelPanel->activeSelf());
  EXPECT_FALSE(m.leveldetails->activeSelf());
  f.scene().levelButton(2)->get<Button>()->click();
  EXPECT_EQ(MenuManager::currentLevel, 2);
  EXPECT_EQ(marked(), std::vector<int>{2});

  m.BackFunc();
  m.Level_No(6);  // the newest level again
  EXPECT_EQ(marked(), std::vector<int>{6});
}

TEST(LevelChoice, NumberOutsideTheListIsLoggedAndIgnored) {
  MenuFixture f;
  f.openMenu();
  MenuManager& m = f.menu();
  m.MenuFunc("Start");
  m.MenuFunc("SelectHorse");
  m.Level_No(4);
  m.BackFunc();
  // Set after Level_No(4), which writes a rank of its own, and to a number outside the goals
  // tested above, so a refused level that still wrote its goals would show.
  MenuManager::rank = 7;
  for (int num : {0, -1, 21, INT_MIN, INT_MAX}) {
    m.Level_No(num);
    EXPECT_EQ(MenuManager::currentLevel, 4) << num;
    EXPECT_TRUE(m.levelPanel->activeSelf()) << num;
    EXPECT_FALSE(m.leveldetails->activeSelf()) << num;
    EXPECT_TRUE(f.scene().marker(4)->activeSelf()) << num;
    EXPECT_TRUE(f.logged("MenuManager: there is no level " + std::to_string(num))) << num;
  }
  EXPECT_EQ(MenuManager::rank, 7);
}

TEST(LevelStart, ShowsAnInterstitialAndLoadsTheRaceThreeSecondsAfterItCloses) {
  MenuFixture f;
  f.openMenu();
  MenuManager& m = f.menu();
  m.Level_No(1);
  const int showsBefore = f.ads.sim.network->stats().shows;
  f.scene().startButton->click();
  EXPECT_TRUE(m.loadingPanel->activeSelf());
  ASSERT_TRUE(f.ads.sim.network->showing().has_value());
  EXPECT_EQ(*f.ads.sim.network->showing(), ads::SimFullScreenKind::Interstitial);
  EXPECT_EQ(f.ads.sim.network->stats().shows, showsBefore + 1);
  const int loads = f.w().loadCount();

  // The ad covers the app for its display time (1 s here); the loading delay waits behind it.
  f.run(0.1);
  const double gameTime = f.w().time().time();
  f.run(0.8);
  EXPECT_TRUE(f.w().appPaused());
  EXPECT_DOUBLE_EQ(f.w().time().time(), gameTime) << "no game time passes behind the ad";
  f.run(0.2);
  EXPECT_FALSE(f.ads.sim.network->showing().has_value());
  EXPECT_FALSE(f.w().appPaused());

  // The ad closed about 1 s after the click, so some 0.1 s of the delay has already run; 2.8 s
  // more makes 2.9, just short of three, and the 0.3 s after that goes past it.
  f.run(2.8);
  EXPECT_EQ(f.w().activeSceneIndex(), testing::kMenuScene);
  EXPECT_EQ(f.w().loadCount(), loads);
  f.run(0.3);
  EXPECT_EQ(f.w().activeSceneIndex(), testing::kRaceScene);
  EXPECT_NE(f.w().find("RacePlaceholder"), nullptr);
  EXPECT_EQ(MenuManager::currentLevel, 1);
  EXPECT_EQ(MenuManager::rank, 1);
  EXPECT_EQ(MenuManager::barriers, 1);
  EXPECT_FALSE(MenuManager::mManager) << "the menu controller went with its scene";
}

}  // namespace
}  // namespace gallop

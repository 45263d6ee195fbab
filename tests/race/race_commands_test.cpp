// The pause and results commands, the settings panel, steering HUD, prompts and sprint blur.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "support/race_fixture.h"

namespace gallop::test {
namespace {

// A racing level-2 race with the intro over.
struct Racing : RaceFixture {
  Racing() {
    loadRace(2);
    endIntro();
  }
  double scale() { return world().time().timeScale(); }
};

TEST(RaceCommands, PauseAndResume) {
  Racing f;
  GController& gc = f.gc();
  // Clicking the scene's button covers its wiring to the controller as well as the command.
  f.race().pauseButton->click();
  EXPECT_DOUBLE_EQ(f.scale(), GController::kFrozenScale);
  EXPECT_FALSE(gc.hud->activeSelf());
  EXPECT_TRUE(gc.pausePanel->activeSelf());
  // The world runs on real time here, so the ad can appear although the race is almost stopped.
  f.world().runFor(1.0, RaceFixture::kFrame);
  EXPECT_TRUE(f.bannerVisible(ads::AdSize::MediumRectangle));

  // Switched on by hand so that the command can be seen to switch it off.
  gc.fxcam->setActive(true);
  f.race().pauseResume->click();
  EXPECT_FALSE(gc.fxcam->activeSelf());
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
  EXPECT_FALSE(gc.pausePanel->activeSelf());
  EXPECT_TRUE(gc.hud->activeSelf());
  f.world().runFor(1.0, RaceFixture::kFrame);
  EXPECT_FALSE(f.bannerVisible(ads::AdSize::MediumRectangle));
}

TEST(RaceCommands, RestartFromThePauseMenuShowsAnInterstitialAndReloadsAfterThreeSeconds) {
  Racing f;
  GController& gc = f.gc();
  // These statics survive a scene load, so the restart itself has to put them back. Three are
  // changed here, but all six are checked below.
  LapsComp::counterLaps = 3;
  LapsComp::counterLaps3 = 2;
  LapsComp::counterLaps5 = 4;
  f.race().pauseButton->click();
  gc.fxcam->setActive(true);
  // Both counts are taken after the pause, so only the restart can raise them.
  const int shows = f.interstitialShows();
  const int loads = f.world().loadCount();

  f.race().pauseRestart->click();
  EXPECT_FALSE(gc.fxcam->activeSelf());
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
  EXPECT_FALSE(gc.pausePanel->activeSelf());
  EXPECT_FALSE(gc.failPanel->activeSelf());
  EXPECT_FALSE(gc.completePanel->activeSelf());
  EXPECT_TRUE(gc.loadingPanel->activeSelf());
  for (int c : {LapsComp::counterLaps, LapsComp::counterLaps1, LapsComp::counterLaps2, LapsComp::counterLaps3,
                LapsComp::counterLaps4, LapsComp::counterLaps5}) {
    EXPECT_EQ(c, 1);
  }

  // The interstitial covers the app (1 s here): the 3 s wait counts only the game's own time,
  // from the ad's close.
  EXPECT_EQ(f.interstitialShows(), shows + 1);
  // The app counts as paused from the frame after the interstitial is shown.
  f.frame();
  ASSERT_TRUE(f.world().appPaused());
  const double gameTime = f.world().time().time();
  // Stays inside the ad's one second: game time must stand still and nothing may load.
  f.world().runFor(0.9, RaceFixture::kFrame);
  EXPECT_DOUBLE_EQ(f.world().time().time(), gameTime);
  EXPECT_EQ(f.world().loadCount(), loads);
  // Bounded to 30 frames, so an ad that never closes fails the assertion below instead of hanging
  // the test.
  for (int i = 0; i < 30 && f.world().appPaused(); ++i) f.frame();
  ASSERT_FALSE(f.world().appPaused());

  // The wait is tested from both sides: nothing has loaded at 2.9 s, and one more tenth completes
  // the 3 s.
  f.runScaled(2.9);
  EXPECT_EQ(f.world().loadCount(), loads);
  EXPECT_TRUE(gc.loadingPanel->activeSelf());
  f.runScaled(0.1);
  EXPECT_EQ(f.world().loadCount(), loads + 1);
  EXPECT_EQ(f.world().activeSceneIndex(), kRaceScene);
  f.frame();
  EXPECT_EQ(MenuManager::currentLevel, 2);
  // Asks the fixture for the controller again, because gc refers to the one in the scene that was
  // just replaced.
  EXPECT_FALSE(f.gc().loadingPanel->activeSelf());
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows + 1);
}

TEST(RaceCommands, RestartFromAResultsPanelShowsNoInterstitial) {
  Racing f;
  f.setFinishOrder({"Player"});
  f.gc().LevelFail(2);
  // Lets the failure's own interstitial come and go, so that it is already in the count taken
  // next.
  f.world().runFor(3.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  const int loads = f.world().loadCount();
  f.race().failRestart->click();
  EXPECT_FALSE(f.gc().failPanel->activeSelf());
  // The failure froze the race; the restart's wait runs at normal speed.
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
  f.runScaled(3.0);
  EXPECT_EQ(f.world().loadCount(), loads + 1);
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows);
}

TEST(RaceCommands, HomeFromThePauseMenuShowsAnInterstitialAndTheBanner) {
  Racing f;
  f.race().pauseButton->click();
  f.gc().fxcam->setActive(true);
  f.world().runFor(1.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  f.race().pauseHome->click();
  EXPECT_FALSE(f.gc().fxcam->activeSelf());
  // The load is only requested at this point; the scene changes once the ad has closed.
  EXPECT_TRUE(f.world().loadPending());
  EXPECT_EQ(f.interstitialShows(), shows + 1);
  // The interstitial covers the app (1 s here): the load waits behind it, as all game work does.
  f.frame();
  EXPECT_TRUE(f.world().appPaused());
  f.world().runFor(0.9, RaceFixture::kFrame);
  EXPECT_EQ(f.world().activeSceneIndex(), kRaceScene);
  // 0.9 s and 0.2 s together pass the ad's one second, so the waiting load goes through.
  f.world().runFor(0.2, RaceFixture::kFrame);
  EXPECT_EQ(f.world().activeSceneIndex(), kSplashScene);
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows + 1);
  EXPECT_TRUE(f.bannerVisible(ads::AdSize::Banner));
  EXPECT_FALSE(f.bannerVisible(ads::AdSize::MediumRectangle));
}

TEST(RaceCommands, HomeFromAResultsPanelShowsNeither) {
  Racing f;
  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  f.world().runFor(3.0, RaceFixture::kFrame);
  // Completing has put the banner up already. It is hidden so that a banner seen later could only
  // come from the home command.
  f.adService()->hideBanner();
  f.world().runFor(0.5, RaceFixture::kFrame);
  ASSERT_FALSE(f.bannerVisible(ads::AdSize::Banner));
  const int shows = f.interstitialShows();

  f.race().completeHome->click();
  // One frame is enough, as no interstitial holds the load back.
  f.frame();
  EXPECT_EQ(f.world().activeSceneIndex(), kSplashScene);
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows);
  EXPECT_FALSE(f.bannerVisible(ads::AdSize::Banner));
}

TEST(RaceCommands, NextReturnsToTheMenusLevelList) {
  Racing f;
  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  f.world().runFor(1.2, RaceFixture::kFrame);  // the results' interstitial, closed
  ASSERT_FALSE(f.world().appPaused());
  f.gc().fxcam->setActive(true);
  f.race().completeNext->click();
  // The flag is static, so it is still there after this scene has gone.
  EXPECT_TRUE(GController::isNext);
  EXPECT_FALSE(f.gc().fxcam->activeSelf());
  f.frame();
  EXPECT_EQ(f.world().activeSceneIndex(), kMenuScene);
  EXPECT_EQ(MenuManager::currentLevel, 2);  // it never starts the next level by itself
  f.world().runFor(1.0, RaceFixture::kFrame);
  EXPECT_FALSE(f.bannerVisible(ads::AdSize::MediumRectangle));
}

TEST(RaceCommands, UnknownNamesDoNothing) {
  Racing f;
  GController& gc = f.gc();
  // Ads under way settle first, so that the count below stays still unless a name triggers
  // something.
  f.world().runFor(1.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  const auto stored = f.store().all();
  // Collects the visibility of eight objects in a fixed order, so one comparison covers them all.
  const auto panels = [&] {
    std::vector<bool> v;
    for (SceneObject* o : {gc.hud, gc.pausePanel, gc.completePanel, gc.failPanel, gc.rateusPanel, gc.loadingPanel,
                           gc.fxcam, gc.SettingPanel}) {
      v.push_back(o->activeSelf());
    }
    return v;
  };
  const auto before = panels();

  // Names must match exactly: a different case or a trailing space makes "Pause" an unknown name,
  // and so does the empty string.
  for (const char* name : {"pause", "PAUSE", "Pause ", "restart", "home", "next", "", "Quit", "rateus"}) {
    gc.Button_String(name);
    f.frame();
    EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale) << name;
    EXPECT_EQ(panels(), before) << name;
  }
  // The cast gives the null pointer the type of a C string; it must be ignored like an unknown
  // name.
  gc.Button_String(static_cast<const char*>(nullptr));
  f.frame();
  EXPECT_EQ(panels(), before);

  // Longer than the three seconds a restart waits, so a reload started by mistake would have shown
  // by now.
  f.world().runFor(4.0, RaceFixture::kFrame);
  EXPECT_EQ(f.world().activeSceneIndex(), kRaceScene);
  // The one load is the fixture's own.
  EXPECT_EQ(f.world().loadCount(), 1);
  EXPECT_FALSE(GController::isNext);
  EXPECT_EQ(f.store().all(), stored);
  EXPECT_EQ(f.interstitialShows(), shows);
  EXPECT_TRUE(f.world().pages().opened().empty());
}

TEST(RaceSettings, PanelFreezesTheRaceAndClosesPromptThree) {
  Racing f;
  GController& gc = f.gc();
  gc.tut3->setActive(true);
  gc.settingsOn();
  EXPECT_FALSE(gc.tut3->activeSelf());
  EXPECT_TRUE(gc.SettingPanel->activeSelf());
  // The panel uses the prompts' time scale, not the frozen scale of the pause menu.
  EXPECT_DOUBLE_EQ(f.scale(), GController::kPromptScale);
  gc.settingsOff();
  EXPECT_FALSE(gc.SettingPanel->activeSelf());
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
}

TEST(RaceSettings, SteeringHudFollowsTheChoice) {
  Racing f;
  GController& gc = f.gc();
  gc.TiltON();
  EXPECT_FALSE(gc.Buttons->activeSelf());
  EXPECT_FALSE(gc.btnhigh->activeSelf());
  EXPECT_TRUE(gc.tilthigh->activeSelf());
  gc.TiltOff();
  EXPECT_TRUE(gc.Buttons->activeSelf());
  EXPECT_TRUE(gc.btnhigh->activeSelf());
  EXPECT_FALSE(gc.tilthigh->activeSelf());
}

TEST(RacePrompts, ClosingOnlyActsOnAShownPrompt) {
  Racing f;
  GController& gc = f.gc();
  // Closing a prompt that is not up leaves a paused race paused.
  gc.TimeScaleZero();
  gc.tutOneClose();
  gc.tuttwoClose();
  EXPECT_DOUBLE_EQ(f.scale(), GController::kFrozenScale);

  // Sets up by hand what a shown prompt looks like, including its time scale, so that this time
  // closing has something to undo.
  gc.tut2->setActive(true);
  f.world().time().setTimeScale(GController::kPromptScale);
  gc.tuttwoClose();
  EXPECT_FALSE(gc.tut2->activeSelf());
  EXPECT_DOUBLE_EQ(f.scale(), GController::kRaceScale);
}

TEST(RaceAds, ShowinterAsksForAnInterstitial) {
  Racing f;
  f.world().runFor(1.0, RaceFixture::kFrame);
  const int shows = f.interstitialShows();
  f.gc().showinter();
  f.world().runFor(2.0, RaceFixture::kFrame);
  EXPECT_EQ(f.interstitialShows(), shows + 1);
}

// ---- sprint blur -------------------------------------------------------------------------

// Feeds the blur as the player horse does: one call per frame for `seconds` of race time.
void sprint(Racing& f, bool sprinting, double seconds) {
  // The end is in race time, not real time. The small margin accepts a sum of frames that rounding
  // leaves just short of it, which would otherwise cost one frame too many. Race time has to be
  // moving, or the loop does not end.
  const double end = f.world().time().time() + seconds - 1e-9;
  while (f.world().time().time() < end) {
    if (sprinting) {
      f.gc().Speed_blur();
    } else {
      f.gc().Speed_Bluroff();
    }
    f.frame();
  }
}

TEST(SprintBlur, ShowsHalfASecondIntoASprintAndGoesHalfASecondAfter) {
  Racing f;
  SceneObject* blur = f.gc().speed_effect;
  // 0.45 s and then 0.1 s bracket the half-second delay, and the two calls after the sprint do the
  // same for hiding.
  sprint(f, true, 0.45);
  EXPECT_FALSE(blur->activeSelf());
  sprint(f, true, 0.1);
  EXPECT_TRUE(blur->activeSelf());
  sprint(f, false, 0.45);
  EXPECT_TRUE(blur->activeSelf());
  sprint(f, false, 0.1);
  EXPECT_FALSE(blur->activeSelf());
  // No delayed call may be left behind that could change the blur later.
  EXPECT_FALSE(f.gc().isInvoking("delay_eff"));
}

TEST(SprintBlur, ShortSprintShowsNothing) {
  Racing f;
  SceneObject* blur = f.gc().speed_effect;
  // Five sprints of 0.4 s add up to 2 s. A delay that carried over from one to the next would show
  // the blur in the second round, so each break must cancel it.
  for (int i = 0; i < 5; ++i) {
    sprint(f, true, 0.4);
    EXPECT_FALSE(blur->activeSelf());
    sprint(f, false, 0.3);
    EXPECT_FALSE(blur->activeSelf());
  }
  // Runs on for another second to catch a delayed call that was not cancelled.
  sprint(f, false, 1.0);
  EXPECT_FALSE(blur->activeSelf());
}

TEST(SprintBlur, ShortPauseInASprintKeepsItShown) {
  Racing f;
  SceneObject* blur = f.gc().speed_effect;
  sprint(f, true, 0.6);
  ASSERT_TRUE(blur->activeSelf());
  // The mirror case: the pauses also add up to 2 s, but each 0.2 s of sprinting must cancel the
  // pending hide.
  for (int i = 0; i < 5; ++i) {
    sprint(f, false, 0.4);
    EXPECT_TRUE(blur->activeSelf());
    sprint(f, true, 0.2);
    EXPECT_TRUE(blur->activeSelf());
  }
}

}  // namespace
}  // namespace gallop::test

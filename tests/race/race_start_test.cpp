// Race-scene start, the intro hand-off, the HUD counter, music and analytics.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "race/progress.h"
#include "support/race_fixture.h"

namespace gallop::test {
namespace {

// What the race looked like the moment the chosen level's set-up was shown.
struct Snapshot {
  // Every default here differs from what the test expects, so a probe that never ran cannot pass
  // for a correct start.
  bool taken = false;
  bool audioPaused = true;
  double timeScale = 0.0;
  bool gcSet = false;
  bool introShown = false;
  bool mainCamShown = true;
  bool levelStartSent = false;
  std::string rankText;
  bool bodyMaterialSet = true;
  float musicVolume = -1.0F;
};

// Sits under one level's set-up, so onEnable fires in the middle of the race start, when that
// set-up is switched on. It copies the state at that instant, which is gone by the time loadRace
// returns. The snapshot is held by reference and must be alive whenever the probe is enabled.
class LevelProbe : public Component {
 public:
  explicit LevelProbe(Snapshot& out) : out_(out) {}
  void onEnable() override {
    World& w = world();
    // Looked up in the scene rather than through GController::gc, so that gcSet can tell whether
    // the static reference already points to it.
    GController* gc = w.findObjectOfType<GController>();
    out_.taken = true;
    out_.audioPaused = w.audio().paused();
    out_.timeScale = w.time().timeScale();
    out_.gcSet = GController::gc.get() == gc;
    out_.introShown = gc->StartanimSand->activeSelf();
    out_.mainCamShown = gc->mainCam->activeSelf();
    // Accumulates over the events sent so far, so one level_start among others is enough.
    for (const auto& e : w.analytics().events()) out_.levelStartSent |= e.name == "level_start";
    out_.rankText = gc->rank->text;
    // A null material means that the chosen horse's look has not been applied yet.
    out_.bodyMaterialSet = gc->playerBody->get<Renderer>()->material() != nullptr;
    out_.musicVolume = gc->gameplaymusic->volume();
  }

 private:
  Snapshot& out_;
};

TEST(RaceStart, RunsItsStepsInOrder) {
  RaceFixture f;
  Snapshot atLevel;
  // Must be set before loadRace, which builds the scene. Children count from 0, so child(3) is the
  // set-up of level 4.
  f.onBuildRace = [&](World&, RaceScene& r) {
    r.levels->child(3)->createChild("Probe").add<LevelProbe>(atLevel);
  };
  // Paused on purpose: the start itself has to resume the audio.
  f.world().audio().setPaused(true);
  MenuManager::rank = 3;
  // The setting works as a mute flag: 0 lets the music play and 1 silences it.
  f.store().setInt(progress::kMusic, 0);
  RaceScene& r = f.loadRace(4, 2);
  GController& gc = f.gc();

  // Steps 1 to 9 had run when the level's set-up appeared; 11 to 13 had not.
  ASSERT_TRUE(atLevel.taken);
  EXPECT_FALSE(atLevel.audioPaused);
  EXPECT_DOUBLE_EQ(atLevel.timeScale, GController::kIntroScale);
  EXPECT_TRUE(atLevel.gcSet);
  EXPECT_TRUE(atLevel.introShown);
  EXPECT_FALSE(atLevel.mainCamShown);
  EXPECT_TRUE(atLevel.levelStartSent);
  EXPECT_EQ(atLevel.rankText, "3");
  EXPECT_FALSE(atLevel.bodyMaterialSet);
  // Still full volume here, but 0.05 at the end, which shows that the music setting is applied
  // after the level appears.
  EXPECT_FLOAT_EQ(atLevel.musicVolume, 1.0F);

  // And afterwards, the whole sequence.
  EXPECT_EQ(gc.hurdlesTouched, 0);
  EXPECT_FALSE(gc.hud->activeSelf());
  EXPECT_FALSE(gc.loadingPanel->activeSelf());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kIntroScale);
  EXPECT_TRUE(gc.playerAnimSand->activeSelf());
  EXPECT_TRUE(gc.oppAnimSand->activeSelf());
  EXPECT_TRUE(gc.jumpbtn->activeSelf());
  // Exactly one of the twenty set-ups may be active, the one at index 3.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(r.levels->child(k)->activeSelf(), k == 3) << "level " << k + 1;
  EXPECT_EQ(r.playerBodyRenderer->material()->name, "Horse2");
  EXPECT_FALSE(f.bannerVisible(ads::AdSize::Banner));
  EXPECT_FALSE(f.bannerVisible(ads::AdSize::MediumRectangle));
  EXPECT_FLOAT_EQ(r.music->volume(), 0.05F);
  // The message is evaluated only when the check fails, and then the list has a first entry to
  // read.
  EXPECT_TRUE(f.errors().empty()) << f.errors().front();
}

TEST(RaceStart, TrackLookAlternatesFromRaceToRace) {
  RaceFixture f;
  struct Look {
    const char* track;
    const char* side;
  };
  // The first race after launch uses the second pair.
  const Look expected[] = {{"RaceTrack2", "SideTrack2"}, {"RaceTrack1", "SideTrack1"}, {"RaceTrack2", "SideTrack2"}};
  f.loadRace(2);
  for (const Look& look : expected) {
    EXPECT_EQ(f.race().racetrack->material()->name, look.track);
    EXPECT_EQ(f.race().sidetrack->material()->name, look.side);
    // The next race comes from a restart: the same level, a fresh scene.
    f.gc().Button_String("Restart");
    // The restart is not immediate: it needs scaled time to pass before the new scene is there to
    // inspect.
    f.runScaled(3.0);
    f.frame();
  }
  // One load at the beginning and one restart in each of the three rounds, the last included.
  EXPECT_EQ(f.world().loadCount(), 4);
}

TEST(RaceStart, LevelOneIsRacedAloneWithTheFirstPrompt) {
  RaceFixture f;
  RaceScene& r = f.loadRace(1);
  GController& gc = f.gc();
  EXPECT_FALSE(gc.oppAnimSand->activeSelf());
  EXPECT_FALSE(gc.jumpbtn->activeSelf());

  f.endIntro();
  EXPECT_FALSE(gc.oppHorsesSand->activeSelf());
  EXPECT_FALSE(gc.tut1->activeSelf());
  // The prompt is due about one scaled second after the intro: nothing at 0.9, and shown once
  // another 0.15 makes 1.05.
  f.runScaled(0.9);
  EXPECT_FALSE(gc.tut1->activeSelf());
  f.runScaled(0.15);
  ASSERT_TRUE(gc.tut1->activeSelf());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kFrozenScale);

  // Nearly frozen: a long real wait changes nothing.
  f.world().runFor(30.0, RaceFixture::kFrame);
  EXPECT_TRUE(gc.tut1->activeSelf());
  EXPECT_FALSE(gc.oppHorsesSand->activeSelf());
  EXPECT_FALSE(r.opponents.front()->live());

  // Closing the prompt is what brings the race back to its normal speed.
  gc.tutOneClose();
  EXPECT_FALSE(gc.tut1->activeSelf());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kRaceScale);
}

TEST(RaceStart, SprintingClosesTheFirstPrompt) {
  RaceFixture f;
  f.loadRace(1);
  f.endIntro();
  f.runScaled(1.05);
  ASSERT_TRUE(f.gc().tut1->activeSelf());
  // Sprinting takes the place of the close button, so it must also undo the freeze and not just
  // hide the prompt.
  f.gc().Speed_blur();
  EXPECT_FALSE(f.gc().tut1->activeSelf());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kRaceScale);
}

TEST(RaceStart, OtherLevelsShowTheOpponentsAndNoPrompt) {
  RaceFixture f;
  RaceScene& r = f.loadRace(2);
  GController& gc = f.gc();
  EXPECT_TRUE(gc.oppAnimSand->activeSelf());
  // The playable horse stays hidden during the intro, while playerAnimSand stands in for it;
  // endIntro swaps the two.
  EXPECT_FALSE(r.horseAndrider->activeSelf());

  f.endIntro();
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kRaceScale);
  EXPECT_TRUE(gc.mainCam->activeSelf());
  EXPECT_TRUE(gc.hud->activeSelf());
  EXPECT_FALSE(gc.playerAnimSand->activeSelf());
  EXPECT_TRUE(r.horseAndrider->activeSelf());
  EXPECT_FALSE(gc.StartanimSand->activeSelf());
  EXPECT_FALSE(gc.oppAnimSand->activeSelf());
  EXPECT_TRUE(gc.levels->activeSelf());
  EXPECT_TRUE(gc.oppHorsesSand->activeSelf());
  // The fade is off the screen and left opaque for the next use.
  EXPECT_FALSE(r.fadeImage->object().activeSelf());
  EXPECT_FLOAT_EQ(r.fadeImage->opacity(), 1.0F);
  EXPECT_FALSE(r.fade->object().activeSelf());

  // Well past the second after which level one would have shown its prompt and frozen the race.
  f.runScaled(2.0);
  EXPECT_FALSE(gc.tut1->activeSelf());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kRaceScale);
}

TEST(RaceHud, HurdleCounterHasAtLeastTwoDigitsAndNeverPassesItsTotal) {
  RaceFixture f;
  f.loadRace(2);
  GController& gc = f.gc();
  struct Case {
    int touched, barriers;
    const char* text;
  };
  // The count is capped at the total before both are padded: 105 of 7 reads 07/07, while 104 of
  // 105 keeps its three digits.
  for (const Case c : {Case{3, 12, "03/12"}, Case{105, 7, "07/07"}, Case{0, 0, "00/00"}, Case{104, 105, "104/105"}}) {
    gc.hurdlesTouched = c.touched;
    MenuManager::barriers = c.barriers;
    // The text is refreshed by the frame, not by the assignments above.
    f.frame();
    EXPECT_EQ(gc.hurdlesText->text, c.text);
  }
}

TEST(RaceMusic, FollowsTheStoredSettingAtRaceStart) {
  RaceFixture f;
  f.store().setInt(progress::kMusic, 1);
  f.loadRace(2);
  // Muting acts twice, on the race's own source and on the whole Music category, and both must be
  // restored on the next start.
  EXPECT_FLOAT_EQ(f.race().music->volume(), 0.0F);
  EXPECT_FLOAT_EQ(f.world().audio().categoryVolume(AudioCategory::Music), 0.0F);
  // Changing the setting mid-race waits for the next start.
  f.store().setInt(progress::kMusic, 0);
  f.frame(10);
  EXPECT_FLOAT_EQ(f.race().music->volume(), 0.0F);
  f.loadRace(2);
  EXPECT_FLOAT_EQ(f.race().music->volume(), 0.05F);
  EXPECT_FLOAT_EQ(f.world().audio().categoryVolume(AudioCategory::Music), 1.0F);
}

TEST(RaceAnalytics, PayloadIsTheLevelUnderTheCarrierKey) {
  RaceFixture f;
  f.loadRace(4);
  AdsManager* ads = f.adService();
  ASSERT_NE(ads, nullptr);
  // With an empty version the key would be the bare prefix, and the comparisons below would prove
  // less.
  ASSERT_FALSE(ads->versionNo.empty());
  const std::string key = "Carrier" + ads->versionNo;

  auto starts = f.events("level_start");
  ASSERT_EQ(starts.size(), 1U);
  // Compares the whole parameter list, so an additional entry would fail as well as a wrong level.
  EXPECT_EQ(starts[0].params, (AnalyticsParams{{key, 4}}));

  f.setFinishOrder({"Player"});
  f.gc().CompleteLevel();
  // A failure after a completion still sends its event, so a single race can check both payloads.
  f.gc().LevelFail(2);
  auto completes = f.events("level_complete");
  auto fails = f.events("level_fail");
  ASSERT_EQ(completes.size(), 1U);
  ASSERT_EQ(fails.size(), 1U);
  EXPECT_EQ(completes[0].params, (AnalyticsParams{{key, 4}}));
  EXPECT_EQ(fails[0].params, (AnalyticsParams{{key, 4}}));
}

TEST(RaceStart, BadSelectionIsReportedOnceAndSkipped) {
  RaceFixture f;
  // Both are past the end: there are twenty set-ups, and no material at index 7.
  f.loadRace(25, 7);
  GController& gc = f.gc();
  // The rest of the start still ran.
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kIntroScale);
  EXPECT_FALSE(gc.hud->activeSelf());
  for (int k = 0; k < 20; ++k) EXPECT_FALSE(f.race().levels->child(k)->activeSelf());
  // A bad index leaves the body without a material instead of falling back to some other horse.
  EXPECT_EQ(f.race().playerBodyRenderer->material(), nullptr);
  EXPECT_EQ(f.loggedCount("GController: levels has no set-up for level 25"), 1);
  EXPECT_EQ(f.loggedCount("GController: selectedMat has no material 7"), 1);

  // The same bad selection in a new scene adds no second line, so the record of what was reported
  // outlives the scene.
  f.loadRace(25, 7);
  EXPECT_EQ(f.loggedCount("GController: levels has no set-up for level 25"), 1);
  EXPECT_EQ(f.loggedCount("GController: selectedMat has no material 7"), 1);

  // Below the range this time: level 0 would be index -1. The numbers are part of the message, so
  // a different bad selection gets a report of its own.
  f.loadRace(0, -1);
  EXPECT_EQ(f.loggedCount("GController: levels has no set-up for level 0"), 1);
  EXPECT_EQ(f.loggedCount("GController: selectedMat has no material -1"), 1);
}

}  // namespace
}  // namespace gallop::test

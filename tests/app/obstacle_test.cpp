// A horse that runs into a rock and is not steered clear is knocked past it, a hit on its
// health bar, rather than left galloping on the spot inside the rock.
#include <gtest/gtest.h>

#include "horse/horse_controller.h"
#include "race/race_controller.h"
#include "support/test_session.h"
#include "track/track_triggers.h"

namespace gallop::test {
namespace {

TEST(Obstacles, AHorseThatRunsIntoARockIsKnockedPastIt) {
  // Level 3's rock stands in the line a horse left to itself gallops; so does level 1's.
  for (const int level : {3, 1}) {
    ScriptedSession s;
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s.script("until-scene menu\n"), 0);
    s.world().store().setInt("levels", 19);
    ASSERT_EQ(s.script("menu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel " + std::to_string(level) +
                       "\nframes 2\nstart-level\nuntil-scene race\n"),
              0);
    GController* gc = GController::gc.get();
    ASSERT_NE(gc, nullptr);
    Failed* hits = gc->horseAndrider->getInChildren<Failed>(true);
    ASSERT_NE(hits, nullptr);
    // No input at all, the tutorial's prompts closed as they come.
    float lastZ = -1.0F;
    int stillFor = 0;
    for (int frame = 0; frame < 60 * 120 && !gc->completePanel->live() && !gc->failPanel->live(); ++frame) {
      if (gc->tut1->live()) gc->tutOneClose();
      if (gc->tut2->live()) s.world().input().tap("Jump");
      if (gc->tut3->live()) gc->settingsOn();
      if (gc->SettingPanel->live()) gc->settingsOff();
      s.frame();
      HorseController* horse = gc->horseAndrider->getInChildren<HorseController>(true);
      ASSERT_NE(horse, nullptr);
      const float z = horse->object().transform().position().z;
      stillFor = std::abs(z - lastZ) < 0.001F && s.world().time().timeScale() == 1.0 ? stillFor + 1 : 0;
      lastZ = z;
      ASSERT_LT(stillFor, 60 * 5) << "level " << level << ": the horse stands still at z " << z << " after "
                                  << hits->Counter << " rock hits";
    }
    EXPECT_GE(hits->Counter, 1) << "level " << level << ": the rock was not in the way after all";
    EXPECT_TRUE(gc->completePanel->live() || gc->failPanel->live()) << "level " << level << ": the race never ended";
  }
}

}  // namespace
}  // namespace gallop::test

// The race scene's fade and the splash scene.
#include <gtest/gtest.h>

#include "support/race_fixture.h"

namespace gallop::test {
namespace {

// Runs the splash and race scenes through the fixture and checks their timing and hand-over. The
// splash puts a frozen time scale back to 1 in its first frame, without which its own 3.5 s wait
// would hardly advance. The race fade follows scaled time, and the static references must empty
// when their scene is unloaded.
TEST(Splash, MovesOnAfterThreeAndAHalfSecondsEvenFromAFrozenGame) {
  RaceFixture f;
  f.world().time().setTimeScale(GController::kFrozenScale);
  f.world().loadSceneNow(kSplashScene);
  f.frame();
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), 1.0);
  f.world().runFor(3.4, RaceFixture::kFrame);
  EXPECT_EQ(f.world().activeSceneIndex(), kSplashScene);
  f.world().runFor(0.15, RaceFixture::kFrame);
  EXPECT_EQ(f.world().activeSceneIndex(), kMenuScene);
}

TEST(Fade, FadesRunInScaledTime) {
  RaceFixture f;
  RaceScene& r = f.loadRace(2);
  Image& image = *r.fadeImage;

  // During the intro (1.2) a 2 s fade-in takes 2 / 1.2 s of real time.
  r.fade->fade_in();
  EXPECT_FLOAT_EQ(image.opacity(), 0.0F);
  f.world().runFor(1.5, RaceFixture::kFrame);
  // 1.5 s at 1.2 is 1.8 of the 2 scaled seconds, about 0.9 opacity. The next 0.2 s brings it to
  // 2.04 and ends the fade.
  EXPECT_GT(image.opacity(), 0.85F);
  EXPECT_LT(image.opacity(), 1.0F);
  f.world().runFor(0.2, RaceFixture::kFrame);
  EXPECT_FLOAT_EQ(image.opacity(), 1.0F);

  f.world().time().setTimeScale(1.0);
  r.fade->Fade_out();
  EXPECT_FLOAT_EQ(image.opacity(), 1.0F);
  f.runScaled(0.5);
  EXPECT_NEAR(image.opacity(), 0.5F, 0.02F);
  f.runScaled(0.5);
  EXPECT_FLOAT_EQ(image.opacity(), 0.0F);

  r.fade->object_close();
  EXPECT_FALSE(r.fade->Image_object->activeSelf());
  // Closing also restores full opacity, although the fade-out had just left it at 0.
  EXPECT_FLOAT_EQ(image.opacity(), 1.0F);
  r.fade->object_open();
  EXPECT_TRUE(r.fade->Image_object->activeSelf());
}

TEST(Fade, GameStartHandsOverToTheRace) {
  RaceFixture f;
  RaceScene& r = f.loadRace(2);
  EXPECT_EQ(fadeinout::instance.get(), r.fade);
  r.fade->Game_start();
  EXPECT_FALSE(r.fadeImage->object().activeSelf());
  EXPECT_FALSE(r.fade->object().activeSelf());
  EXPECT_DOUBLE_EQ(f.world().time().timeScale(), GController::kRaceScale);
  EXPECT_TRUE(f.gc().hud->activeSelf());
  EXPECT_TRUE(r.horseAndrider->activeSelf());
}

TEST(ClassReferences, ReadAsNoneOnceTheirSceneIsGone) {
  RaceFixture f;
  f.loadRace(2);
  ASSERT_TRUE(GController::gc);
  ASSERT_TRUE(fadeinout::instance);
  // Loading another scene destroys the objects these statics refer to, so they must test false
  // rather than dangle.
  f.world().loadSceneNow(kMenuScene);
  EXPECT_FALSE(GController::gc);
  EXPECT_FALSE(fadeinout::instance);
  EXPECT_FALSE(trigCube::instance);
}

}  // namespace
}  // namespace gallop::test

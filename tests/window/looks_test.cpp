// The game's looks as a player sees them: the race from the follow camera and from the
// rider's own eyes. Pictures are read back from a hidden window and kept under the build's
// artefacts (ui/looks_*.png).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "content/horse_rig.h"
#include "content/race_parts.h"
#include "horse/horse_gait.h"
#include "menu/menu_manager.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"
#include "track/camera_view.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

class Looks : public UiWindowTest {
 protected:
  void TearDown() override {
    RaceCameraView::preferred = CameraView::Follow;
    UiWindowTest::TearDown();
  }
  // A running race of `level` with every level open.
  bool race(int level) {
    open(960, 540);
    world().store().setInt(progress::kLevels, 19);
    return toRace(level);
  }
  GController& gc() { return *GController::gc.get(); }
  // The mean colour of a part of the picture given in shares of its width and height.
  Rgb meanOf(const Picture& p, double x0, double y0, double x1, double y1) const {
    return mean(p, Pixels{static_cast<int>(x0 * width_), static_cast<int>(y0 * height_), static_cast<int>(x1 * width_),
                          static_cast<int>(y1 * height_)});
  }
};

int luminance(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

// The garage shows each of the four horses in its own coat: the barrel's colour is reddish
// brown for the chestnut, near black for the midnight, golden for the palomino and a neutral
// grey for the dapple grey, and no two pictures are alike.
TEST_F(Looks, TheGarageShowsEachCoatInItsOwnColour) {
  open(800, 450);
  ASSERT_TRUE(toMenu());
  ASSERT_EQ(script("menu Start\nframes 30\n"), 0);
  std::vector<Picture> coats;
  std::vector<Rgb> barrel;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      ASSERT_EQ(script("menu Next\nframes 20\n"), 0);
    }
    coats.push_back(shot("looks_coat_" + std::to_string(i)));
    // The rump, left of the saddle cloth.
    barrel.push_back(meanOf(coats.back(), 0.41, 0.37, 0.46, 0.44));
  }
  const Rgb chestnut = barrel[0], midnight = barrel[1], palomino = barrel[2], grey = barrel[3];
  EXPECT_GT(chestnut.r, chestnut.b + 30) << "chestnut";
  EXPECT_LT(std::max({midnight.r, midnight.g, midnight.b}), 85) << "midnight";
  EXPECT_GT(palomino.r, palomino.b + 40) << "palomino";
  EXPECT_GT(luminance(palomino), luminance(chestnut) + 35) << "palomino against chestnut";
  EXPECT_LT(std::abs(grey.r - grey.b), 25) << "grey";
  EXPECT_GT(luminance(grey), luminance(midnight) + 50) << "grey against midnight";
  const Pixels horse{width_ * 3 / 10, height_ * 3 / 10, width_ * 7 / 10, height_ * 11 / 20};
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_GT(changed(coats[a], coats[b], horse), 0.1) << a << " and " << b;
  }
}

// A horse in each gait: a show horse is led along in front of a camera at the pace of each
// gait in turn, and each picture of it differs from the others where the horse stands.
TEST_F(Looks, AHorseInEachGaitStandsDifferently) {
  open(640, 360);
  ASSERT_TRUE(toMenu());
  for (UiCanvas* c : world().findObjectsOfType<UiCanvas>(false)) c->object().setActive(false);
  SceneObject& stage = world().createObject("GaitStage");
  stage.transform().setPosition({0.0F, -200.0F, 0.0F});
  SceneObject& horse = stage.createChild("Horse");
  HorseLook look = raceAssets().playerLook;
  look.coat = raceAssets().horseSkins.front();  // the chestnut
  const HorseRigParts rig = buildShowHorse(horse, look, true);
  ASSERT_NE(rig.gait, nullptr);
  SceneObject& eye = horse.createChild("Camera");
  Camera& cam = eye.add<Camera>();
  cam.depth = 50.0F;
  cam.clearFlags = CameraClearFlags::SolidColor;
  cam.clearColor = Color::fromHex("#203040");
  eye.transform().setLocalPosition({4.5F, 1.3F, 0.0F});
  eye.transform().lookAt(horse.transform().position() + Vec3{0.0F, 1.1F, 0.0F});

  struct Pace {
    const char* name;
    float metres;  // a second
    Gait gait;
  };
  const std::array<Pace, 6> paces{Pace{"idle", 0.0F, Gait::Idle},     Pace{"walk", 1.5F, Gait::Walk},
                                  Pace{"trot", 3.9F, Gait::Trot},     Pace{"canter", 6.9F, Gait::Canter},
                                  Pace{"gallop", 11.1F, Gait::Gallop}, Pace{"sprint", 18.0F, Gait::Sprint}};
  std::vector<Picture> pictures;
  const Pixels where{width_ / 4, height_ / 6, width_ * 3 / 4, height_ * 5 / 6};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    for (int i = 0; i < 90; ++i) {
      horse.transform().translate(kForward * (pace.metres / 60.0F), Space::World);
      frames(1);
      eye.transform().lookAt(horse.transform().position() + Vec3{0.0F, 1.1F, 0.0F});
    }
    EXPECT_EQ(rig.gait->shape().gait, pace.gait);
    pictures.push_back(shot(std::string("looks_gait_") + pace.name));
    // The horse is there: the coat's colour fills part of the middle.
    EXPECT_GT(share(pictures.back(), where, [](Rgb c) { return c.r > c.b + 25 && c.r > 60; }), 0.03);
  }
  for (std::size_t a = 0; a < pictures.size(); ++a) {
    for (std::size_t b = a + 1; b < pictures.size(); ++b) {
      EXPECT_GT(changed(pictures[a], pictures[b], where), 0.01) << paces[a].name << " and " << paces[b].name;
    }
  }
}



// V switches the race between the follow camera and the rider's eyes: from the saddle the
// horse's neck and head fill the bottom middle of the picture, the track runs on ahead, and
// none of the rider's own head is in the way. V again brings the follow camera back.
TEST_F(Looks, TheRiderViewLooksOutBetweenTheEarsAndSwitchesBack) {
  ASSERT_TRUE(race(3));
  RaceCameraView* views = gc().mainCam->get<RaceCameraView>();
  ASSERT_NE(views, nullptr);
  ASSERT_EQ(views->view(), CameraView::Follow);
  frames(90);
  const Picture follow = shot("looks_follow");
  key(SDLK_v);
  EXPECT_EQ(views->view(), CameraView::FirstPerson);
  frames(30);
  const Picture rider = shot("looks_first_person");
  const Pixels bottomMiddle{width_ * 2 / 5, height_ * 3 / 4, width_ * 3 / 5, height_};
  EXPECT_GT(changed(follow, rider, bottomMiddle), 0.5);
  key(SDLK_v);
  EXPECT_EQ(views->view(), CameraView::Follow);
  EXPECT_EQ(RaceCameraView::preferred, CameraView::Follow);
}

}  // namespace
}  // namespace gallop::ui_test

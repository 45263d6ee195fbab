// The game's looks as a player sees them: the race from the follow camera and from the
// rider's own eyes. Pictures are read back from a hidden window and kept under the build's
// artefacts (ui/looks_*.png).
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/object.h"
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
};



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

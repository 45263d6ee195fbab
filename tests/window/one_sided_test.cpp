// Closed meshes drawn front faces only look the same as drawn from both sides: the race from
// the follow camera and from the saddle, and the garage horse close up. A closed mesh whose
// faces the renderer took the wrong way round would lose hundreds of pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>

#include "app/gl/gl_renderer.h"
#include "app/desktop/window_runner.h"
#include "race/race_controller.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "track/camera_view.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

class OneSided : public UiWindowTest {
 protected:
  void TearDown() override {
    RaceCameraView::preferred = CameraView::Follow;
    if (runner_) runner_->renderer().setOneSided(true);
    UiWindowTest::TearDown();
  }
  // Pixels of the frame as drawn now that change when every mesh is drawn from both sides.
  int differingPixels(const std::string& name) {
    runner_->renderer().setOneSided(true);
    const Picture front = shot(name + "_front");
    const RenderStats stats = runner_->renderer().stats();
    runner_->renderer().setOneSided(false);
    const Picture both = shot(name + "_both");
    runner_->renderer().setOneSided(true);
    EXPECT_GT(stats.oneSidedTriangles, stats.triangles / 3) << name << ": closed meshes are drawn front faces only";
    int differ = 0;
    for (int y = 0; y < front.height; ++y) {
      for (int x = 0; x < front.width; ++x) {
        const Rgb a = pixel(front, x, y);
        const Rgb b = pixel(both, x, y);
        if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ++differ;
      }
    }
    std::printf("%s: %d pixels differ; %lld of %lld triangles one-sided\n", name.c_str(), differ,
                stats.oneSidedTriangles, stats.triangles);
    return differ;
  }
};

TEST_F(OneSided, TheRaceLooksTheSameFromTheFollowCameraAndTheSaddle) {
  open(960, 540);
  world().store().setInt(progress::kLevels, 19);
  ASSERT_TRUE(toRace(20));
  frames(240);
  EXPECT_LE(differingPixels("one_sided_race"), 60);
  key(SDLK_v);
  frames(30);
  EXPECT_LE(differingPixels("one_sided_saddle"), 60);
}

TEST_F(OneSided, TheGarageHorseLooksTheSameCloseUp) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  ASSERT_EQ(script("menu Start\nframes 30\n"), 0);
  EXPECT_LE(differingPixels("one_sided_garage"), 60);
}

}  // namespace
}  // namespace gallop::ui_test

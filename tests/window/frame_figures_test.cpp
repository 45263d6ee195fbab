// The frame figures of a window: the GL's own pipeline counts of the 3D scene and the
// interface apart, and the --stats overlay that shows them with the frame time.
#include <gtest/gtest.h>

#include <string>

#include "app/desktop/window_runner.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

struct FiguresCase {
  const char* name;
  bool stats;
  bool countPipeline;
  bool drawInterface;
};

class FrameFigures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(FrameFigures, EachPartIsCountedApartAndShown) {
  const FiguresCase& c = GetParam();
  WindowOptions o = testWindow(320, 180);
  o.stats = c.stats;
  o.countPipeline = c.countPipeline;
  o.drawInterface = c.drawInterface;
  WindowSession game;
  std::string error;
  ASSERT_TRUE(game.open(o, testSession(3), error)) << error;
  game.frames(12);
  WindowRunner& runner = game.runner();
  const FrameCounts& f = runner.frameCounts();
  const bool counting = c.stats || c.countPipeline;
  EXPECT_EQ(f.sceneDraws, runner.renderer().stats().drawCalls);
  EXPECT_EQ(f.pixels, 320 * 180);
  if (c.drawInterface) {
    EXPECT_GT(f.interfaceQuads, 0) << "the menu's widgets are quads";
    EXPECT_GE(f.interfaceDraws, 1);
  } else {
    EXPECT_EQ(f.interfaceQuads, 0);
    EXPECT_EQ(f.interfaceDraws, 0);
  }
  // Mesa's rasteriser has the counters; a context without them counts nothing, never junk.
  if (counting && runner.counters().available()) {
    EXPECT_TRUE(f.counted);
    EXPECT_GT(runner.counters().latestFrame(), 0);
    // Every pixel of the window shows the sky or the scene at least once, and no part of
    // the menu is drawn a dozen times over.
    EXPECT_GE(f.scene.fragments, f.pixels / 2);
    EXPECT_LE(f.scene.fragments, f.pixels * 12);
    EXPECT_GT(f.scene.trianglesIn, 0);
    EXPECT_LE(f.scene.trianglesOut, f.scene.trianglesIn * 4) << "clipping adds at most a few pieces a triangle";
    if (c.drawInterface) {
      EXPECT_GT(f.interface.fragments, 0);
      EXPECT_EQ(f.interface.trianglesIn, 2 * f.interfaceQuads) << "a quad is two triangles, a fan counts once";
    } else {
      EXPECT_EQ(f.interface.fragments, 0);
    }
  } else {
    EXPECT_FALSE(f.counted);
    EXPECT_EQ(f.scene.fragments, 0);
  }
  if (!c.stats) return;
  const auto lines = runner.statsOverlay().lines();
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_NE(lines[0].find("fps"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(std::to_string(f.sceneDraws) + " draws"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(f.counted ? "a pixel" : "not counted"), std::string::npos) << lines[1];
}

INSTANTIATE_TEST_SUITE_P(Window, FrameFigures,
                         ::testing::Values(FiguresCase{"Overlay", true, false, true},
                                           FiguresCase{"BenchmarkCounts", false, true, true},
                                           FiguresCase{"SceneAlone", false, true, false},
                                           FiguresCase{"NothingAsked", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gallop::test

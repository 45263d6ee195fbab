// The star-rating effect reveals its count of stars one after another when shown.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/star_rating.h"
#include "platform/world.h"

namespace gallop {
namespace {

class StarRatingTest : public ::testing::Test {
 protected:
  StarRatingTest() {
    view = &world.createObject("fxcam");
    fx = &view->add<StarRatingEffect>();
    fx->interval = 0.5;
    for (int i = 0; i < 3; ++i) fx->stars.push_back(&view->createChild("star" + std::to_string(i)));
    view->setActive(false);
    world.step();
  }
  int shown() const {
    int n = 0;
    for (auto* s : fx->stars) n += s->activeSelf() ? 1 : 0;
    return n;
  }
  // Shown stars after each of `checks` (in scaled seconds since showing).
  std::vector<int> timeline(std::initializer_list<double> checks) {
    std::vector<int> out;
    double elapsed = 0.0;
    for (double t : checks) {
      world.runFor((t - elapsed) / world.time().timeScale());
      elapsed = t;
      out.push_back(shown());
    }
    return out;
  }
  World world;
  SceneObject* view = nullptr;
  StarRatingEffect* fx = nullptr;
};

TEST_F(StarRatingTest, RevealsTheCountOneByOneAtItsInterval) {
  fx->ea = 2;
  view->setActive(true);
  EXPECT_EQ(shown(), 0);  // every star hidden first
  EXPECT_EQ(timeline({0.45, 0.55, 0.95, 1.05, 3.0}), (std::vector<int>{0, 1, 1, 2, 2}));
  EXPECT_TRUE(fx->stars[0]->activeSelf());
  EXPECT_TRUE(fx->stars[1]->activeSelf());
  EXPECT_FALSE(fx->stars[2]->activeSelf());
}

// Each star pops in: smaller than full size when it appears, a little past it on the way,
// exactly full size once settled; a star still waiting its turn keeps its size.
TEST_F(StarRatingTest, EachStarPopsInAndSettlesAtFullSize) {
  fx->ea = 2;
  view->setActive(true);
  const auto scale = [&](int i) { return fx->stars[static_cast<std::size_t>(i)]->transform().localScale().x; };
  float smallest = 10.0F, largest = 0.0F;
  double t = 0.0;
  while (t < 0.5 + fx->popSeconds) {
    world.runFor(1.0 / 60.0);
    t += 1.0 / 60.0;
    if (fx->stars[0]->activeSelf()) {
      smallest = std::min(smallest, scale(0));
      largest = std::max(largest, scale(0));
    }
  }
  EXPECT_LT(smallest, 0.8F);
  EXPECT_GT(largest, 1.02F);
  EXPECT_LT(largest, 1.2F);
  EXPECT_FLOAT_EQ(scale(0), 1.0F);
  world.runFor(1.05 - t);
  EXPECT_TRUE(fx->stars[1]->activeSelf());
  EXPECT_LT(scale(1), 1.0F) << "the second star is mid-pop";
  world.runFor(1.0);
  EXPECT_FLOAT_EQ(scale(1), 1.0F);
  EXPECT_FLOAT_EQ(scale(2), 1.0F);
  // Shown again, it starts over from full-size, hidden stars.
  view->setActive(false);
  view->setActive(true);
  EXPECT_FLOAT_EQ(scale(0), 1.0F);
}

TEST_F(StarRatingTest, TakesTheCountSetRightAfterShowing) {
  fx->ea = 1;
  view->setActive(true);
  fx->ea = 3;
  EXPECT_EQ(timeline({0.55, 1.05, 1.55}), (std::vector<int>{1, 2, 3}));
}

TEST_F(StarRatingTest, RunsInScaledTime) {
  world.time().setTimeScale(2.0);
  fx->ea = 3;
  view->setActive(true);
  world.runFor(0.8);  // 1.6 s scaled
  EXPECT_EQ(shown(), 3);
}

TEST_F(StarRatingTest, CountsBeyondTheStarsAreClampedAndShowingAgainStartsOver) {
  fx->ea = 9;
  view->setActive(true);
  world.runFor(5.0);
  EXPECT_EQ(shown(), 3);
  EXPECT_TRUE(world.log().captured().empty());

  view->setActive(false);
  fx->ea = 1;
  view->setActive(true);
  EXPECT_EQ(shown(), 0);
  EXPECT_EQ(timeline({0.55, 3.0}), (std::vector<int>{1, 1}));

  view->setActive(false);
  fx->ea = -2;
  view->setActive(true);
  world.runFor(3.0);
  EXPECT_EQ(shown(), 0);
}

TEST_F(StarRatingTest, AMissingStarIsReportedOnceAndTheRestStillShow) {
  fx->stars[1] = nullptr;
  fx->ea = 3;
  view->setActive(true);
  world.runFor(2.0);
  EXPECT_TRUE(fx->stars[0]->activeSelf());
  EXPECT_TRUE(fx->stars[2]->activeSelf());
  ASSERT_EQ(world.log().captured().size(), 1U);
  EXPECT_EQ(world.log().captured()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace gallop

// The centre line of a track: measuring, sampling by distance and locating a horse on it.
#include <gtest/gtest.h>

#include "content/track_path.h"

namespace gallop {
namespace {

TEST(TrackPathTest, AStraightOpenTrackIsMeasuredAndClamped) {
  const TrackPath path({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, false);
  EXPECT_NEAR(path.length(), 30.0F, 1e-3F);
  const TrackPoint mid = path.at(15.0F);
  EXPECT_NEAR(mid.position.z, 15.0F, 1e-3F);
  EXPECT_NEAR(mid.tangent.z, 1.0F, 1e-4F);
  EXPECT_NEAR(mid.side.x, 1.0F, 1e-4F);  // right of travel along +Z is +X
  EXPECT_NEAR(path.at(99.0F).position.z, 30.0F, 1e-3F);
  EXPECT_NEAR(path.at(-5.0F).position.z, 0.0F, 1e-3F);
}

TEST(TrackPathTest, AClosedTrackWrapsAndLocatesAcrossTheLine) {
  std::vector<Vec3> ring;
  for (int i = 0; i < 12; ++i) {
    const float a = 6.2831853F * static_cast<float>(i) / 12.0F;
    ring.emplace_back(50.0F * std::cos(a), 0.0F, 50.0F * std::sin(a));
  }
  const TrackPath path(ring, true);
  EXPECT_NEAR(path.length(), 2 * 3.14159F * 50.0F, 3.0F);
  const Vec3 start = path.at(0.0F).position;
  const Vec3 again = path.at(path.length()).position;
  EXPECT_NEAR(glm::length(start - again), 0.0F, 1e-2F);

  // A point just past the line, found from a hint just before it.
  const TrackPoint p = path.at(2.0F);
  const TrackLocation loc = path.locate(p.position + p.side * 3.0F, path.length() - 1.0F);
  EXPECT_NEAR(loc.distance, 2.0F, 0.5F);
  EXPECT_NEAR(loc.lateral, 3.0F, 0.2F);
}

TEST(TrackPathTest, LocatingGivesDistanceAndSideOffset) {
  const TrackPath path({{0, 0, 0}, {0, 0, 50}, {20, 0, 100}, {20, 0, 150}}, false);
  const TrackPoint p = path.at(60.0F);
  const TrackLocation loc = path.locate(p.position - p.side * 4.0F);
  EXPECT_NEAR(loc.distance, 60.0F, 0.3F);
  EXPECT_NEAR(loc.lateral, -4.0F, 0.1F);
}

}  // namespace
}  // namespace gallop

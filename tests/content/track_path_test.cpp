// The centre line of a track: measuring, sampling by distance and locating a horse on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// The nearest point of the whole centre line, by a walk through every segment in order: the
// first of equally near ones wins.
TrackLocation nearestByWalk(const TrackPath& path, Vec3 p) {
  const auto& s = path.samples();
  std::vector<float> cumulative(s.size(), 0.0F);
  for (std::size_t i = 1; i < s.size(); ++i) cumulative[i] = cumulative[i - 1] + glm::length(s[i] - s[i - 1]);
  TrackLocation best{};
  float bestD2 = 1e30F;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const Vec3 a = s[i];
    const Vec3 ab = s[i + 1] - a;
    const Vec3 flatAb{ab.x, 0.0F, ab.z};
    const float len2 = glm::dot(flatAb, flatAb);
    float t = len2 > 0.0F ? glm::dot(Vec3{p.x - a.x, 0.0F, p.z - a.z}, flatAb) / len2 : 0.0F;
    t = std::clamp(t, 0.0F, 1.0F);
    const Vec3 q = a + ab * t;
    const float d2 = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
    if (d2 < bestD2) {
      bestD2 = d2;
      best.distance = cumulative[i] + (cumulative[i + 1] - cumulative[i]) * t;
    }
  }
  best.point = path.at(best.distance);
  best.lateral = glm::dot(p - best.point.position, best.point.side);
  return best;
}

// Locating takes the nearest blocks of the line first and passes over the rest: the answer is
// the walk's to the last bit, on a ring, on a hairpin whose two legs run 9 m apart, and on a
// long winding loop with hills (more blocks than the search keeps at hand); and a search from
// a hint near the horse finds what the whole line does.
TEST(TrackPathTest, LocatingFindsWhatAWalkThroughEverySegmentFinds) {
  std::vector<Vec3> ring;
  for (int i = 0; i < 12; ++i) {
    const float a = 6.2831853F * static_cast<float>(i) / 12.0F;
    ring.emplace_back(50.0F * std::cos(a), 0.0F, 50.0F * std::sin(a));
  }
  std::vector<Vec3> winding;
  for (int i = 0; i < 40; ++i) {
    const float a = 6.2831853F * static_cast<float>(i) / 40.0F;
    const float r = 600.0F + 140.0F * std::sin(5.0F * a);
    winding.emplace_back(r * std::cos(a), 12.0F * std::sin(3.0F * a), r * std::sin(a));
  }
  struct Case {
    const char* name;
    TrackPath path;
  };
  const Case cases[] = {
      {"ring", TrackPath(ring, true)},
      {"hairpin", TrackPath({{0, 0, 0}, {0, 0, 60}, {4.5F, 0, 70}, {9, 0, 60}, {9, 0, 0}}, false, 0.5F)},
      {"winding loop", TrackPath(winding, true)},
  };
  std::uint32_t seed = 12345U;
  auto uniform = [&](float lo, float hi) {
    seed = seed * 1664525U + 1013904223U;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0F;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrackPath& path = c.path;
    int checked = 0;
    for (int k = 0; k < 400; ++k) {
      const float along = uniform(0.0F, path.length());
      const TrackPoint on = path.at(along);
      // Near the line mostly, some far off it.
      const float off = k % 10 == 0 ? uniform(-300.0F, 300.0F) : uniform(-12.0F, 12.0F);
      const Vec3 p = on.position + on.side * off + Vec3{0.0F, uniform(-2.0F, 2.0F), 0.0F};
      const TrackLocation walk = nearestByWalk(path, p);
      const TrackLocation found = path.locate(p);
      ASSERT_EQ(found.distance, walk.distance) << p.x << "," << p.z;
      ASSERT_EQ(found.lateral, walk.lateral) << p.x << "," << p.z;
      ASSERT_EQ(path.nearestDistance(p), walk.distance) << p.x << "," << p.z;
      if (std::abs(off) > 4.0F) continue;  // the hint's window is the horse's own stretch of track
      const float hint = along + uniform(-3.0F, 3.0F);
      const float wrapped = path.closed() ? std::fmod(hint + path.length(), path.length()) : std::clamp(hint, 0.0F, path.length());
      const TrackLocation hinted = path.locate(p, wrapped);
      ASSERT_EQ(hinted.distance, walk.distance) << p.x << "," << p.z << " from " << wrapped;
      ++checked;
    }
    EXPECT_GT(checked, 100);
  }
}

}  // namespace
}  // namespace gallop

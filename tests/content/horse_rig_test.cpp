// The horse figure's gaits and limbs: footfalls in each gait's order at a rate that follows the
// horse's pace, and legs and the jockey's limbs that reach their targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "content/horse_rig.h"
#include "content/race_parts.h"
#include "horse/horse_gait.h"
#include "horse/limb_solver.h"
#include "horse/rider.h"
#include "platform/log.h"
#include "platform/world.h"

namespace gallop {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int LF = static_cast<int>(HorseLeg::LeftFore);
constexpr int RF = static_cast<int>(HorseLeg::RightFore);
constexpr int LH = static_cast<int>(HorseLeg::LeftHind);
constexpr int RH = static_cast<int>(HorseLeg::RightHind);

// ---- the two-bone solver ---------------------------------------------------------------------

TEST(LimbSolver, SegmentsKeepTheirLengthsAndMeetReachableTargets) {
  const struct {
    const char* what;
    Vec3 target;
    bool reachable;
  } cases[] = {
      {"bent", {0.0F, -0.8F, 0.2F}, true},
      {"to the side", {0.5F, -0.6F, -0.3F}, true},
      {"beyond reach", {0.0F, -3.0F, 0.0F}, false},
      {"on the root", {0.0F, 0.0F, 0.0F}, false},
      {"straight up", {0.0F, 0.9F, 0.0F}, true},
  };
  const Vec3 root{1.0F, 2.0F, 3.0F};
  constexpr float upper = 0.6F, lower = 0.5F;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LimbSolution s = solveLimb(root, root + c.target, upper, lower, kForward);
    EXPECT_NEAR(glm::length(s.joint - root), upper, 1e-4F);
    EXPECT_NEAR(glm::length(s.end - s.joint), lower, 1e-3F);
    EXPECT_EQ(s.reached, c.reachable);
    if (c.reachable) {
      EXPECT_LT(glm::length(s.end - (root + c.target)), 1e-3F);
    }
    EXPECT_FALSE(std::isnan(s.joint.x) || std::isnan(s.end.x));
  }
  // The joint bends to the pole's side.
  const LimbSolution knee = solveLimb(root, root + Vec3{0.0F, -0.9F, 0.0F}, upper, lower, kForward);
  EXPECT_GT(knee.joint.z, root.z + 0.1F);
  const LimbSolution hock = solveLimb(root, root + Vec3{0.0F, -0.9F, 0.0F}, upper, lower, -kForward);
  EXPECT_LT(hock.joint.z, root.z - 0.1F);
}

TEST(LimbSolver, HangingRotationPointsTheSegmentAlongItsLine) {
  for (const Vec3 down : {Vec3{0, -1, 0}, Vec3{0.3F, -0.8F, 0.5F}, Vec3{0, 0, 1}, Vec3{0, -1, 0.0001F}}) {
    const Quat q = hangingRotation(down, kForward);
    const Vec3 along = q * Vec3{0.0F, -1.0F, 0.0F};
    EXPECT_GT(glm::dot(along, glm::normalize(down)), 0.9999F);
  }
}

// ---- the gaits --------------------------------------------------------------------------------

// The order each hoof lands in one stride, by the gait's footfalls: legs that land together
// (within a tenth of a stride) share a beat.
std::vector<std::vector<int>> beats(const GaitShape& g) {
  // Each hoof's place in the stride counted from the left hind's, 0…1.
  auto at = [&](int leg) {
    const float t = g.touchdown[leg] - g.touchdown[LH];
    const float f = t - std::floor(t);
    return f > 0.97F ? 0.0F : f;
  };
  std::array<int, kHorseLegs> legs{LH, LF, RF, RH};
  std::stable_sort(legs.begin(), legs.end(), [&](int a, int b) { return at(a) < at(b); });
  std::vector<std::vector<int>> out;
  float last = -1.0F;
  for (const int leg : legs) {
    if (!out.empty() && at(leg) - last < 0.06F) {
      out.back().push_back(leg);
    } else {
      out.push_back({leg});
    }
    last = at(leg);
  }
  for (auto& b : out) std::sort(b.begin(), b.end());
  return out;
}

TEST(Gaits, FootfallsFollowEachGaitsOrder) {
  using B = std::vector<std::vector<int>>;
  const struct {
    float speed;
    Gait gait;
    B order;
  } cases[] = {
      // Four-beat lateral walk; trot in diagonal pairs; three-beat canter on the right lead;
      // four-beat gallop and sprint.
      {0.5F, Gait::Walk, B{{LH}, {LF}, {RH}, {RF}}},
      {1.3F, Gait::Trot, B{{RF, LH}, {LF, RH}}},
      {2.3F, Gait::Canter, B{{LH}, {LF, RH}, {RF}}},
      {3.7F, Gait::Gallop, B{{LH}, {RH}, {LF}, {RF}}},
      {6.0F, Gait::Sprint, B{{LH}, {RH}, {LF}, {RF}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(gaitName(c.gait));
    const GaitShape g = gaitAt(c.speed);
    EXPECT_EQ(g.gait, c.gait);
    EXPECT_EQ(beats(g), c.order);
  }
  EXPECT_EQ(gaitAt(0.0F).gait, Gait::Idle);
  EXPECT_EQ(gaitAt(std::nanf("")).gait, Gait::Idle);
  EXPECT_EQ(gaitAt(-2.0F).gait, Gait::Idle);
}

TEST(Gaits, StrideRateRisesWithSpeedAndStaysBounded) {
  float last = 0.0F;
  for (float speed = kGaitWalkFrom; speed <= 20.0F; speed += 0.05F) {
    const GaitShape g = gaitAt(speed);
    EXPECT_GE(g.rate, last - 1e-5F) << speed;
    EXPECT_GT(g.duty, 0.0F);
    EXPECT_LT(g.duty, 1.0F);
    EXPECT_LE(g.rate, 3.0F);
    last = g.rate;
  }
}

// A horse figure on its own, with no animator: its gait goes by how fast it moves.
struct ShowHorse {
  World world;
  SceneObject* root = nullptr;
  HorseRigParts rig;

  explicit ShowHorse(bool withRider = false) {
    HorseLook look = raceAssets().playerLook;
    look.coat = raceAssets().horseSkins.front();
    world.build([&] {
      root = &world.createObject("Horse");
      rig = buildShowHorse(*root, look, withRider);
    });
  }

  // Walks the horse straight ahead at `speed` ("Speed" units, 3 m/s each) for `seconds`,
  // collecting the footfalls after the first `settle` seconds.
  std::vector<HoofContact> run(float speed, double seconds, double settle = 3.0) {
    std::vector<HoofContact> falls;
    const int frames = static_cast<int>(std::lround((settle + seconds) / kFrame));
    for (int f = 0; f < frames; ++f) {
      Vec3 p = root->transform().position();
      p.z += 3.0F * speed * static_cast<float>(kFrame);
      root->transform().setPosition(p);
      world.step(kFrame);
      if (static_cast<double>(f) * kFrame < settle) continue;
      for (const HoofContact& c : rig.gait->contacts()) falls.push_back(c);
    }
    return falls;
  }
};

TEST(Gaits, EachHoofLandsOncePerStrideInOrderAtTheGaitsRate) {
  for (const float speed : {0.5F, 1.3F, 2.3F, 3.7F, 6.0F}) {
    SCOPED_TRACE(speed);
    ShowHorse h;
    constexpr double seconds = 6.0;
    const std::vector<HoofContact> falls = h.run(speed, seconds);
    const GaitShape g = gaitAt(speed);
    EXPECT_EQ(h.rig.gait->shape().gait, g.gait);
    std::map<int, int> perLeg;
    for (const HoofContact& c : falls) ++perLeg[static_cast<int>(c.leg)];
    const double strides = g.rate * seconds;
    for (int leg = 0; leg < kHorseLegs; ++leg) EXPECT_NEAR(perLeg[leg], strides, 1.01) << leg;

    // The hooves come down beat after beat in the gait's order, round and round (legs that
    // share a beat land in either order).
    const auto order = beats(g);
    auto beatOf = [&](HorseLeg leg) {
      for (std::size_t b = 0; b < order.size(); ++b) {
        if (std::count(order[b].begin(), order[b].end(), static_cast<int>(leg))) return static_cast<int>(b);
      }
      return -1;
    };
    std::vector<int> sequence;
    for (const HoofContact& c : falls) {
      const int b = beatOf(c.leg);
      if (sequence.empty() || sequence.back() != b) sequence.push_back(b);
    }
    ASSERT_GT(sequence.size(), 8U);
    const int n = static_cast<int>(order.size());
    for (std::size_t i = 1; i < sequence.size(); ++i) ASSERT_EQ(sequence[i], (sequence[i - 1] + 1) % n) << i;

    // Footfalls are on the ground, under the horse.
    for (const HoofContact& c : falls) {
      EXPECT_FLOAT_EQ(c.position.y, 0.0F);
      EXPECT_LT(std::abs(c.position.x), 0.5F);
      EXPECT_FALSE(c.landing);
    }
  }
}

TEST(Gaits, StandingHorseMakesNoFootfallsAndKeepsItsHoovesDown) {
  ShowHorse h;
  const std::vector<HoofContact> falls = h.run(0.0F, 3.0, 0.5);
  EXPECT_TRUE(falls.empty());
  EXPECT_EQ(h.rig.gait->shape().gait, Gait::Idle);
  for (int leg = 0; leg < kHorseLegs; ++leg) {
    EXPECT_NEAR(h.rig.gait->hoof(static_cast<HorseLeg>(leg)).y, 0.0F, leg == RH ? 0.08F : 0.01F) << leg;
  }
}

TEST(Gaits, HoovesMeetTheirTargetsAtEveryPace) {
  ShowHorse h;
  for (const float speed : {0.0F, 0.5F, 1.3F, 2.3F, 3.7F, 6.0F}) {
    for (int f = 0; f < 90; ++f) {
      Vec3 p = h.root->transform().position();
      p.z += 3.0F * speed * static_cast<float>(kFrame);
      h.root->transform().setPosition(p);
      h.world.step(kFrame);
      for (int leg = 0; leg < kHorseLegs; ++leg) {
        const auto l = static_cast<HorseLeg>(leg);
        ASSERT_LT(glm::length(h.rig.gait->hoof(l) - h.rig.gait->hoofTarget(l)), 0.01F) << speed << " leg " << leg;
      }
    }
  }
}

// ---- the jockey -------------------------------------------------------------------------------

TEST(Jockey, HandsReachTheReinsAndFeetTheStirrupsAtEveryPace) {
  ShowHorse h(true);
  RiderPose* pose = h.root->getInChildren<RiderPose>();
  ASSERT_NE(pose, nullptr);
  float leanAtWalk = 0.0F;
  for (const float speed : {0.0F, 0.5F, 1.3F, 2.3F, 3.7F, 6.0F}) {
    for (int f = 0; f < 120; ++f) {
      Vec3 p = h.root->transform().position();
      p.z += 3.0F * speed * static_cast<float>(kFrame);
      h.root->transform().setPosition(p);
      h.world.step(kFrame);
      for (const auto side : {RiderPose::Left, RiderPose::Right}) {
        ASSERT_LT(pose->handMiss(side), 0.02F) << speed;
        ASSERT_LT(pose->footMiss(side), 0.02F) << speed;

      }
    }
    if (speed == 0.5F) leanAtWalk = pose->forwardLean();
  }
  // Crouched forward in the sprint, upright at the walk.
  EXPECT_GT(pose->forwardLean(), leanAtWalk + 25.0F);
}

// A show horse's jockey starts on foot beside it, steps along to the saddle, climbs on and
// sits with its hands on the reins by the time walkUpAndMount said; the horse never moves.
TEST(Jockey, WalksUpOnFootAndClimbsIntoTheSaddle) {
  World world;
  SceneObject* root = nullptr;
  float seconds = 0.0F;
  world.build([&] {
    root = &world.createObject("Horse");
    HorseLook look = raceAssets().playerLook;
    look.coat = raceAssets().horseSkins.front();
    buildShowHorse(*root, look, true);
    seconds = walkUpAndMount(*root, true);
  });
  RiderPose* pose = root->getInChildren<RiderPose>();
  RiderMount* rider = root->getInChildren<RiderMount>();
  ASSERT_TRUE(pose && rider);
  EXPECT_GT(seconds, 1.5F);
  EXPECT_LT(seconds, 2.5F);
  auto footAt = [&](int side) {
    return pose->shin[static_cast<std::size_t>(side)]->transformPoint(Vec3{0.0F, -pose->shinLength, 0.0F});
  };

  world.step(kFrame);
  EXPECT_FLOAT_EQ(pose->seated(), 0.0F);
  EXPECT_GT(pose->pelvis->position().x, 1.5F) << "a few steps off the right side";
  EXPECT_NEAR(pose->pelvis->position().y, 0.9F, 0.1F) << "standing, not hanging in the air";
  float stepApart = 0.0F;
  float lastSeated = 0.0F;
  bool climbing = false;
  const int frames = static_cast<int>((seconds + 0.2F) / kFrame);
  for (int f = 0; f < frames; ++f) {
    world.step(kFrame);
    ASSERT_GE(pose->seated(), lastSeated - 1e-4F) << "the climb goes one way";
    lastSeated = pose->seated();
    if (pose->seated() == 0.0F) {
      // One foot on the ground, the other on it or stepping over it.
      ASSERT_LT(std::min(footAt(0).y, footAt(1).y), 0.03F) << "frame " << f;
      ASSERT_LT(std::max(footAt(0).y, footAt(1).y), 0.12F) << "frame " << f;
      for (const auto side : {RiderPose::Left, RiderPose::Right}) ASSERT_LT(pose->footMiss(side), 0.02F);
      const Vec3 apart = pose->pelvis->inverseTransformDirection(footAt(0) - footAt(1));
      stepApart = std::max(stepApart, std::abs(apart.z));
    } else {
      climbing = true;
      EXPECT_TRUE(rider->isMounted());
    }
  }
  EXPECT_TRUE(climbing);
  EXPECT_GT(stepApart, 0.15F) << "it walks, one foot before the other";
  EXPECT_FLOAT_EQ(pose->seated(), 1.0F);
  for (const auto side : {RiderPose::Left, RiderPose::Right}) {
    EXPECT_LT(pose->handMiss(side), 0.02F);
    EXPECT_LT(pose->footMiss(side), 0.02F);
  }
  EXPECT_LT(glm::length(root->transform().position()), 1e-6F);
  for (const auto& line : world.log().captured()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace gallop

// A level's surroundings: the times of day take turns, the scenery keeps off the road and is
// the same on every visit, the far ground and the road's edges follow the alternating track
// look, and the race camera widens only while sprinting.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "app/game_session.h"
#include "content/game_scenes.h"
#include "content/race_parts.h"
#include "content/scenery.h"
#include "menu/menu_manager.h"
#include "platform/world.h"
#include "support/race_fixture.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace gallop {
namespace {

TEST(Scenery, TheTimesOfDayTakeTurnsThroughTheLevels) {
  std::set<std::string> seen;
  for (int level = 1; level <= 4; ++level) seen.insert(levelLook(level).name);
  EXPECT_EQ(seen.size(), 4U);
  EXPECT_EQ(levelLook(1).name, levelLook(5).name);
  EXPECT_NE(levelLook(1).name, levelLook(2).name);
  // Out-of-range numbers still get a look.
  EXPECT_FALSE(levelLook(0).name.empty());
  EXPECT_FALSE(levelLook(-7).name.empty());
  // Each look is its own sky and light.
  for (const LevelLook& a : levelLooks()) {
    for (const LevelLook& b : levelLooks()) {
      if (&a == &b) continue;
      EXPECT_FALSE(a.skyHorizon == b.skyHorizon && a.sun == b.sun && a.sunAngles == b.sunAngles) << a.name << b.name;
    }
  }
}

struct Race {
  test::TempDir dir;
  std::unique_ptr<GameSession> session;

  explicit Race(int level) {
    test::resetRaceStatics();
    session = test::openTestSession(dir / "save.db");
    MenuManager::currentLevel = level;
    session->world().loadSceneNow(kRaceScene);
  }
  ~Race() { test::resetRaceStatics(); }
  World& world() { return session->world(); }
  const LevelData& level() { return *session->content().levels.level(MenuManager::currentLevel); }
};

TEST(Scenery, TreesAndTheStandKeepOffTheRoadAndTheSceneryRepeats) {
  for (const int number : {2, 12}) {
    SCOPED_TRACE(number);
    Race race(number);
    World& w = race.world();
    const LevelData& level = race.level();
    const TrackPath& path = levelGeometry(level).path;
    SceneObject* trees = w.find("Trees");
    ASSERT_NE(trees, nullptr);
    const Renderer* r = trees->get<Renderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->mesh);
    EXPECT_GT(r->mesh->triangleCount(), 500U);
    EXPECT_EQ(r->materials.size(), 4U);  // trunks, two kinds of leaves, bushes
    // No tree or bush stands on the road or hangs over it.
    for (std::size_t i = 0; i < r->mesh->positions.size(); i += 7) {
      const Vec3 p = r->mesh->positions[i];
      EXPECT_GT(std::abs(path.locate(p).lateral), level.width / 2.0F + 0.5F) << p.x << "," << p.z;
    }
    // The stand is beside the road, not on it.
    SceneObject* stand = w.find("Grandstand");
    ASSERT_NE(stand, nullptr);
    EXPECT_GT(std::abs(path.locate(stand->transform().position()).lateral), level.width / 2.0F + 1.0F);

    // A second visit builds the same scenery.
    Race again(number);
    SceneObject* trees2 = again.world().find("Trees");
    ASSERT_NE(trees2, nullptr);
    EXPECT_EQ(trees2->get<Renderer>()->mesh->positions, r->mesh->positions);
  }
}

// Triangles of meshes seen from above, found by where they lie on a grid of square buckets.
class PlanCover {
 public:
  explicit PlanCover(float bucket) : bucket_(bucket) {}
  void add(const Mesh& m) {
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const std::array<Vec2, 3> tri{plan(m.positions[m.indices[t]]), plan(m.positions[m.indices[t + 1]]),
                                    plan(m.positions[m.indices[t + 2]])};
      const Vec2 lo = glm::min(tri[0], glm::min(tri[1], tri[2]));
      const Vec2 hi = glm::max(tri[0], glm::max(tri[1], tri[2]));
      for (int i = cell(lo.x); i <= cell(hi.x); ++i) {
        for (int j = cell(lo.y); j <= cell(hi.y); ++j) buckets_[{i, j}].push_back(tris_.size());
      }
      tris_.push_back(tri);
    }
  }
  bool covers(Vec2 p) const {
    auto it = buckets_.find({cell(p.x), cell(p.y)});
    if (it == buckets_.end()) return false;
    for (const std::size_t t : it->second) {
      const auto& [a, b, c] = tris_[t];
      const float d1 = cross(b - a, p - a);
      const float d2 = cross(c - b, p - b);
      const float d3 = cross(a - c, p - c);
      const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
      const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
      if (!(negative && positive)) return true;
    }
    return false;
  }
  static Vec2 plan(Vec3 p) { return {p.x, p.z}; }

 private:
  static float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
  int cell(float v) const { return static_cast<int>(std::floor(v / bucket_)); }
  float bucket_;
  std::vector<std::array<Vec2, 3>> tris_;
  std::map<std::pair<int, int>, std::vector<std::size_t>> buckets_;
};

// The far ground leaves out what the road and its verges cover, and nothing else: from
// above, every point near the track is still under the ground, the verges or the road.
TEST(Scenery, TheGroundLeavesOutOnlyWhatTheRoadAndVergesCover) {
  for (const int number : {2, 9, 20}) {
    SCOPED_TRACE(number);
    Race race(number);
    const LevelGeometry& geo = levelGeometry(race.level());
    SceneObject* ground = race.world().find("Ground");
    ASSERT_NE(ground, nullptr);
    const Mesh& g = *ground->get<Renderer>()->mesh;
    PlanCover all(4.0F);
    all.add(g);
    all.add(*geo.road);
    all.add(*geo.verge);
    PlanCover groundOnly(8.0F);
    groundOnly.add(g);
    Vec3 lo{1e9F};
    Vec3 hi{-1e9F};
    for (const Vec3& p : geo.path.samples()) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    int holes = 0;
    int carved = 0;
    for (float x = lo.x - 60.0F; x <= hi.x + 60.0F; x += 1.7F) {
      for (float z = lo.z - 60.0F; z <= hi.z + 60.0F; z += 1.7F) {
        const Vec2 p{x, z};
        if (!all.covers(p)) {
          if (++holes <= 5) ADD_FAILURE() << "nothing under " << x << "," << z;
        }
        if (!groundOnly.covers(p)) ++carved;
      }
    }
    EXPECT_EQ(holes, 0);
    // And the ground does leave out most of what lies under the verges.
    EXPECT_GT(carved, 1000);
  }
}

TEST(Scenery, TheFarGroundAndTheRoadEdgesFollowTheTrackLook) {
  Race race(3);
  World& w = race.world();
  const RaceAssets& a = raceAssets();
  GController* gc = w.findObjectOfType<GController>();
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(gc->sidetrack, nullptr);
  SceneObject* ground = w.find("Ground");
  SceneObject* edges = w.find("RoadEdges");
  ASSERT_TRUE(ground && edges);
  for (const bool second : {true, false, true}) {
    gc->sidetrack->setMaterial(second ? a.sidetrack2 : a.sidetrack1);
    w.step(1.0 / 60.0);
    EXPECT_EQ(ground->get<Renderer>()->material(), gc->sidetrack->material());
    const MaterialRef edge = edges->get<Renderer>()->material();
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->mainTexture, "grassedge");
    EXPECT_TRUE(edge->color == gc->sidetrack->material()->color);
  }
}

TEST(Scenery, TheRaceViewWidensOnlyWhileSprinting) {
  World w;
  SceneObject* effect = nullptr;
  Camera* cam = nullptr;
  SprintView* view = nullptr;
  w.build([&] {
    SceneObject& c = w.createObject("Camera");
    cam = &c.add<Camera>();
    cam->fieldOfView = 60.0F;
    effect = &c.createChild("SpeedEffect");
    effect->setActive(false);
    view = &c.add<SprintView>();
    view->speedEffect = effect;
  });
  w.runFor(1.0);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0F);
  effect->setActive(true);
  w.runFor(3.0);
  EXPECT_NEAR(cam->fieldOfView, 60.0F + view->wider, 0.1F);
  effect->setActive(false);
  w.runFor(3.0);
  EXPECT_NEAR(cam->fieldOfView, 60.0F, 0.1F);
}

}  // namespace
}  // namespace gallop

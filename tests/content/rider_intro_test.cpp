// The race intro as someone watching sees it: the player's jockey walks up beside the horse,
// steps into the mount zone, climbs on, and only then does the field set off. Nothing of it
// reaches the physics, and a race nobody watches keeps its intro as it was.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/game_session.h"
#include "content/game_scenes.h"
#include "content/horse_graph.h"
#include "horse/rider.h"
#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/world.h"
#include "race/race_controller.h"
#include "support/race_fixture.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class RiderIntro : public testing::Test {
 protected:
  void SetUp() override { test::resetRaceStatics(); }
  void TearDown() override {
    session_.reset();
    test::resetRaceStatics();
  }

  GController& loadRace(std::optional<bool> effects, int level = 6) {
    session_.reset();
    test::resetRaceStatics();
    SessionOptions options;
    options.dataDir = GALLOP_DATA_DIR;
    options.storePath = dir_ / ("save" + std::to_string(++runs_) + ".db");
    options.console = false;
    options.seed = 7;
    options.effects = effects;
    std::string error;
    session_ = GameSession::open(options, error);
    EXPECT_TRUE(session_) << error;
    MenuManager::currentLevel = level;
    world().loadSceneNow(kRaceScene);
    world().step(kFrame);
    return *GController::gc.get();
  }
  World& world() { return session_->world(); }
  void frame() { world().step(kFrame); }

  test::TempDir dir_;
  int runs_ = 0;
  std::unique_ptr<GameSession> session_;
};

TEST_F(RiderIntro, TheJockeyGetsOnBeforeTheFieldSetsOff) {
  GController& gc = loadRace(true);
  SceneObject& horse = *gc.playerAnimSand;
  RiderMount* rider = horse.getInChildren<RiderMount>();
  RiderPose* pose = horse.getInChildren<RiderPose>();
  MountZone* zone = horse.getInChildren<MountZone>();
  ASSERT_TRUE(rider && pose && zone);
  EXPECT_TRUE(zone->watch);
  EXPECT_EQ(zone->rider, rider);
  EXPECT_TRUE(zone->rightSide) << "the side the intro's camera sees";
  EXPECT_FLOAT_EQ(pose->seated(), 0.0F);
  EXPECT_FALSE(rider->isMounted());

  const Vec3 line = horse.transform().position();
  const double from = world().time().unscaledTime();
  bool sawMounting = false;
  double seatedAt = -1.0;
  while (!gc.hud->live() && world().time().unscaledTime() - from < 6.0) {
    frame();
    const double t = world().time().unscaledTime() - from;
    const float moved = glm::distance(horse.transform().position(), line);
    if (pose->seated() < 1.0F) {
      ASSERT_LT(moved, 1e-3F) << "the field waits for the jockey, at " << t << " s";
    } else if (seatedAt < 0.0) {
      seatedAt = t;
    }
    sawMounting = sawMounting || (rider->isMounted() && pose->seated() > 0.0F && pose->seated() < 1.0F);
  }
  EXPECT_TRUE(sawMounting);
  EXPECT_TRUE(rider->isMounted());
  // In the saddle half way through, with time to canter off before the hand-over.
  EXPECT_GT(seatedAt, 1.0);
  EXPECT_LT(seatedAt, 2.2);
  // The hand-over comes when it always did.
  const double played = world().time().unscaledTime() - from;
  EXPECT_GT(played, 3.0);
  EXPECT_LT(played, 3.7);
  // (No splash ran, so the race misses its ad service; the rider's parts miss nothing.)
  for (const auto& line : world().log().captured()) {
    if (line.level == LogLevel::Error) {
      EXPECT_EQ(line.text.find("Rider"), std::string::npos) << line.text;
    }
  }
}

TEST_F(RiderIntro, NothingOfItMeetsThePhysicsAndAnUnwatchedRaceHasNone) {
  GController& plain = loadRace(std::nullopt);
  EXPECT_EQ(plain.playerAnimSand->getInChildren<MountZone>(true), nullptr);
  EXPECT_EQ(plain.playerAnimSand->getInChildren<RiderMount>(true), nullptr);
  const std::size_t colliders = world().findObjectsOfType<Collider>().size();
  const std::size_t bodies = world().findObjectsOfType<RigidBody>().size();

  loadRace(true);
  EXPECT_NE(world().findObjectOfType<MountZone>(), nullptr);
  EXPECT_EQ(world().findObjectsOfType<Collider>().size(), colliders);
  EXPECT_EQ(world().findObjectsOfType<RigidBody>().size(), bodies);
}

}  // namespace
}  // namespace gallop

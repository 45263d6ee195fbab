// Records and the ghost in the whole game: a completed race is filed and shown, and the
// ghost of that run, raced on the next attempt, follows the run's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/headless_runner.h"
#include "app/script.h"
#include "content/player_settings.h"
#include "menu/menu_manager.h"
#include "platform/physics/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/ghost.h"
#include "race/records.h"
#include "support/ads_fixture.h"
#include "support/menu_fixture.h"
#include "support/race_fixture.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

struct Frame {
  float t;
  Vec3 position;
};

// Where the player's horse is drawn: between its last two physics steps.
Vec3 drawn(const Component& horse) {
  const Vec3 now = horse.transform().position();
  const RigidBody* body = horse.get<RigidBody>();
  if (!body || !body->atStepPose()) return now;
  return lerp(body->previousPosition(), now, horse.world().interpolation());
}

class RecordsGhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::resetMenuStatics();
    test::resetRaceStatics();
    testing::resetAdsStatics();
    SessionOptions options;
    options.dataDir = GALLOP_DATA_DIR;
    options.storePath = dir / "save.db";
    options.console = false;
    std::string error;
    session = GameSession::open(options, error);
    ASSERT_TRUE(session) << error;
    runner = std::make_unique<HeadlessRunner>(*session, out);
    session->begin();
  }
  void TearDown() override {
    runner.reset();
    session.reset();
  }

  World& world() { return session->world(); }
  void script(const std::string& text) {
    const ScriptParse p = parseScript(text);
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(runner->runScript(p.commands), 0) << runner->failure();
  }
  std::string label(const std::string& path) {
    SceneObject* canvas = world().find("Canvas");
    SceneObject* o = canvas ? canvas->findPath(path) : nullptr;
    const Text* t = o ? o->get<Text>() : nullptr;
    return t ? t->text : "<no label " + path + ">";
  }

  // "Restart", and frames until the race scene is loaded again (past the ad it shows).
  void restart() {
    const auto loads = world().loadCount();
    script("race Restart\n");
    ASSERT_TRUE(runner->until([&] { return world().loadCount() != loads && runner->sceneReady("race"); }, 60.0));
  }

  // Rides the race now starting to its end; the player's race time and place each frame of
  // the run, and what `each` checks after every frame.
  std::vector<Frame> ride(const std::function<void(float)>& each = {}) {
    std::vector<Frame> frames;
    const GhostRecorder* rec = world().findObjectOfType<GhostRecorder>(true);
    EXPECT_NE(rec, nullptr);
    if (!rec) return frames;
    for (int i = 0; i < 60 * 180 && !runner->raceEnded(); ++i) {
      runner->frame();
      if (rec->running() && !rec->complete()) frames.push_back({rec->elapsed(), drawn(*rec)});
      if (each) each(rec->elapsed());
    }
    EXPECT_TRUE(runner->raceEnded());
    runner->frame();  // the results are filed as they show
    return frames;
  }

  test::TempDir dir;
  std::ostringstream out;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<HeadlessRunner> runner;
};

// Twenty samples a second follow a gallop to the millimetre; only where the horse's motion
// changes within one physics step (a take-off, a knock) do they cut the corner, by a
// fraction of the 5 cm a twentieth of a second holds at a jump's climb.
void expectClose(std::vector<float> off, const char* what) {
  ASSERT_FALSE(off.empty());
  std::sort(off.begin(), off.end());
  const float median = off[off.size() / 2];
  const float p99 = off[off.size() * 99 / 100];
  const float worst = off.back();
  std::cout << what << " is off the run by " << median * 100.0F << " cm (median), " << p99 * 100.0F
            << " cm (99th percentile), " << worst * 100.0F << " cm at most\n";
  EXPECT_LT(median, 0.005F) << what;
  EXPECT_LT(p99, 0.03F) << what;
  EXPECT_LT(worst, 0.12F) << what;
}

// Where the first run was at race time `t`, between its frames.
Vec3 positionAt(const std::vector<Frame>& run, float t) {
  auto after = std::lower_bound(run.begin(), run.end(), t, [](const Frame& f, float v) { return f.t < v; });
  if (after == run.begin()) return run.front().position;
  if (after == run.end()) return run.back().position;
  const Frame& before = *(after - 1);
  const float f = (t - before.t) / std::max(after->t - before.t, 1e-6F);
  return before.position + (after->position - before.position) * f;
}

TEST_F(RecordsGhostTest, ACompletedRunIsFiledShownAndRacedAsAGhostThatFollowsItsPath) {
  EXPECT_FALSE(session->ghostEnabled()) << "headless runs race without ghosts unless told";
  script("ghost on\nuntil-scene menu\nmenu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel 1\nframes 2\n");
  EXPECT_EQ(label("leveldetails/Window/Record"), "No record yet");
  script("start-level\nuntil-scene race\nautopilot on\n");
  EXPECT_EQ(world().findObjectOfType<GhostRunner>(true), nullptr) << "no ghost before a run is completed";
  const std::vector<Frame> first = ride();
  ASSERT_GT(first.size(), 600U);

  const auto record = Records::of(world()).level(1);
  ASSERT_TRUE(record && record->bestTime);
  EXPECT_EQ(record->bestPlace, 1);
  EXPECT_EQ(record->stars, 3);
  EXPECT_EQ(label("CompletePanel/Window/Record"), "New best " + formatRecordTime(*record->bestTime));
  const auto track = GhostTrack::decode(record->ghost);
  ASSERT_TRUE(track);
  EXPECT_NEAR(track->duration(), first.back().t, 0.1F);
  std::vector<float> off;
  for (const Frame& f : first) off.push_back(glm::length(track->at(f.t).position - f.position));

  expectClose(off, "the stored track");
  std::cout << "ghost track: " << track->samples().size() << " samples in " << record->ghost.size() << " bytes\n";

  // The second attempt races the ghost: it follows the first run, touches nothing, and the
  // race runs as the first did.
  restart();
  script("autopilot on\n");
  const GhostRunner* ghost = world().findObjectOfType<GhostRunner>(true);
  ASSERT_NE(ghost, nullptr);
  ASSERT_NE(ghost->figure, nullptr);
  EXPECT_TRUE(ghost->object().getAllInChildren<Collider>(true).empty());
  EXPECT_FALSE(ghost->figure->activeSelf()) << "hidden until the race starts";
  std::vector<float> shownOff;
  const std::vector<Frame> second = ride([&](float t) {
    if (!ghost->figure->activeSelf() || t > first.back().t) return;
    EXPECT_LT(glm::length(ghost->figure->transform().position() - ghost->shown().position), 1e-4F);
    shownOff.push_back(glm::length(ghost->shown().position - positionAt(first, t)));
  });
  EXPECT_GT(shownOff.size(), 600U);
  expectClose(shownOff, "the ghost");
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(second.back().position, first.back().position) << "the ghost changed the race";
  const std::string same = formatRecordTime(*record->bestTime);
  EXPECT_EQ(label("CompletePanel/Window/Record"), "Time " + same + ", best " + same);

  // Off again: the next attempt has no ghost. The level details show the record.
  script("ghost off\n");
  restart();
  EXPECT_EQ(world().findObjectOfType<GhostRunner>(true), nullptr);
  // Allowed by the run but turned off by the player: still no ghost.
  ASSERT_NE(world().service<Preferences>(), nullptr);
  world().service<Preferences>()->change([](PlayerSettings& s) { s.ghost = false; });
  script("ghost on\n");
  restart();
  EXPECT_EQ(world().findObjectOfType<GhostRunner>(true), nullptr) << "the player's setting turns the ghost off";
  script("race Home\nuntil-scene menu\nmenu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel 1\nframes 2\n");
  EXPECT_EQ(label("leveldetails/Window/Record"), "Best time " + same + "   Best place 1st   Stars 3/3");
}

}  // namespace
}  // namespace gallop

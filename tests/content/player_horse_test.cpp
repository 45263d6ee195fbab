// The player's horse as the race scene builds it, run on real physics over flat ground: its
// pace under root motion, steering, sprint and stamina, the jump, and how the track's
// triggers and finish lines recognise it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "content/horse_graph.h"
#include "content/levels.h"
#include "content/meshes.h"
#include "content/race_parts.h"
#include "horse/horse_controller.h"
#include "horse/rider.h"
#include "menu/menu_manager.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "support/menu_fixture.h"
#include "track/finish_line.h"
#include "track/track_triggers.h"

namespace gallop {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kHorseLength = 2.0F;  // the horse's collision box, nose to tail

// Flat mesh ground, a race controller that is wired but never started (its start would run
// the whole race intro), the HUD pieces the horse is wired to, and the horse itself.
class PlayerHorseWorld {
 public:
  explicit PlayerHorseWorld(StartPose start = {Vec3{0.0F, 0.05F, 0.0F}, Quat{1.0F, 0.0F, 0.0F, 0.0F}}) {
    installPhysics(world_);
    SceneObject& ground = world_.createObject("Ground");
    ground.add<MeshCollider>(std::make_shared<const Mesh>(planeMesh(2000.0F)));

    SceneObject& raceObject = world_.createObject("GameController");
    raceObject.setActive(false);
    race_ = &raceObject.add<GController>();
    SceneObject& hud = world_.createObject("Hud");
    race_->Buttons = &world_.createObject("Buttons", &hud);
    race_->btnhigh = &world_.createObject("btnhigh", &hud);
    race_->tilthigh = &world_.createObject("tilthigh", &hud);
    race_->tut2 = &world_.createObject("tut2", &hud);
    race_->tut2->setActive(false);
    race_->speed_effect = &world_.createObject("speed_effect", &hud);
    race_->speed_effect->setActive(false);
    stamina_ = &world_.createObject("Stamina", &hud).add<Image>();
    bar_ = &world_.createObject("Progress", &hud).add<Slider>();

    PlayerHorseWiring wiring;
    wiring.controller = race_;
    wiring.staminaBar = stamina_;
    wiring.progressBar = bar_;
    for (int i = 0; i < 6; ++i) {
      SceneObject& marker = world_.createObject("Marker" + std::to_string(i));
      marker.transform().setPosition({0.0F, static_cast<float>(i % 2), 100.0F * static_cast<float>(i)});
      wiring.progressMarkers.push_back(&marker);
    }
    // A straight course up +Z, 500 m to the line.
    struct Straight final : RaceCourse {
      float locate(Vec3 p, float) const override { return p.z; }
      float lapLength() const override { return 600.0F; }
      bool loops() const override { return false; }
    };
    wiring.course = std::make_shared<const Straight>();
    wiring.raceLength = 500.0F;
    wiring.start = start;
    SceneObject& parent = world_.createObject("Racers");
    parts_ = buildPlayerHorse(world_, parent, wiring);
  }

  World& world() { return world_; }
  Input& input() { return world_.input(); }
  const PlayerHorseParts& parts() const { return parts_; }
  HorseController& horse() { return *parts_.controller; }
  SceneObject& horseObject() { return parts_.controller->object(); }
  Transform& pose() { return parts_.controller->transform(); }
  Animator& anim() { return *horseObject().get<Animator>(); }
  Animator& riderAnim() { return *horseObject().findChild("Rider")->get<Animator>(); }
  GController& race() { return *race_; }
  Image& stamina() { return *stamina_; }
  Slider& bar() { return *bar_; }

  // What GController.gamestart does for the horse.
  void show() { parts_.root->setActive(true); }
  void frame(int frames = 1) { world_.stepFrames(frames, kFrame); }
  void runFor(double seconds) { world_.runFor(seconds, kFrame); }

  // Ground speed over `seconds`, in m/s.
  float measureSpeed(double seconds) {
    const Vec3 from = pose().position();
    runFor(seconds);
    const Vec3 to = pose().position();
    return glm::length(Vec3{to.x - from.x, 0.0F, to.z - from.z}) / static_cast<float>(seconds);
  }

  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& line : world_.log().captured()) {
      if (line.level == LogLevel::Error) out.push_back(line.text);
    }
    return out;
  }

 private:
  World world_;
  GController* race_ = nullptr;
  Image* stamina_ = nullptr;
  Slider* bar_ = nullptr;
  PlayerHorseParts parts_;
};

// Every collider below `root`, hidden ones included.
std::vector<Collider*> colliders(SceneObject& root) { return root.getAllInChildren<Collider>(true); }

Collider* colliderTagged(SceneObject& root, std::string_view tag) {
  for (Collider* c : colliders(root)) {
    if (c->object().compareTag(tag)) return c;
  }
  return nullptr;
}

class PlayerHorse : public ::testing::Test {
 protected:
  void SetUp() override { testing::resetMenuStatics(); }
  void TearDown() override { testing::resetMenuStatics(); }
};

// ---- how the race scene holds it ---------------------------------------------------------------

TEST_F(PlayerHorse, WaitsHiddenAtTheStartFacingAlongTheTrackWithItsRiderSeated) {
  MenuManager::currentMat = 2;
  const StartPose start{Vec3{3.0F, 1.05F, -4.0F}, angleAxis(30.0F, kUp)};
  PlayerHorseWorld w(start);
  const PlayerHorseParts& p = w.parts();
  ASSERT_TRUE(p.root && p.body && p.controller && p.cameraTarget);

  EXPECT_FALSE(p.root->activeSelf());
  EXPECT_EQ(p.root->parent()->name(), "Racers");
  EXPECT_EQ(&w.horseObject(), p.root);  // horse and rider move as one
  EXPECT_NEAR(glm::distance(w.pose().position(), start.position), 0.0F, 1e-4F);
  EXPECT_NEAR(angleBetween(w.pose().transformDirection(kForward), start.rotation * kForward), 0.0F, 0.01F);

  // Dressed in the chosen horse's skin.
  const Renderer* look = p.body->get<Renderer>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->kind, RendererKind::Skinned);
  EXPECT_EQ(look->mesh, raceAssets().horse);
  EXPECT_EQ(look->material(), raceAssets().horseSkins[2]);

  const HorseController& c = w.horse();
  EXPECT_TRUE(c.PlayerControlled);
  EXPECT_GE(c.TurnSpeed, 12.0F);
  EXPECT_LE(c.TurnSpeed, 15.0F);
  EXPECT_EQ(c.gController, &w.race());
  EXPECT_EQ(c.Stamina, &w.stamina());
  EXPECT_TRUE(c.RidersLink && c.LeftIK && c.RightIK && c.LeftKnee && c.RightKnee);
  EXPECT_TRUE(w.anim().applyRootMotion());
  EXPECT_TRUE(c.Mounted);
  EXPECT_EQ(c.RiderAnimator.get(), &w.riderAnim());

  // The rider is on the horse from the first frame, not climbing on.
  w.show();
  w.frame();
  const int mounted = w.riderAnim().layerIndex("Mounted");
  ASSERT_GE(mounted, 0);
  EXPECT_EQ(w.riderAnim().currentState(mounted).tag, "Mounted");
  EXPECT_TRUE(w.horseObject().findChild("Rider")->get<Rider>()->isMounted());
  EXPECT_TRUE(w.errors().empty()) << w.errors().front();
}

TEST_F(PlayerHorse, CarriesTheTagsTheFinishLinesAndHurdlesLookFor) {
  PlayerHorseWorld w;
  SceneObject& root = *w.parts().root;

  // The finish lines, pickups and tutorial prompts know the player by "Player"; the results
  // tables expect the recorded name to read exactly "Player", and the clock to be on it.
  Collider* player = colliderTagged(root, "Player");
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->isTrigger());
  EXPECT_EQ(player->object().name(), "Player");
  EXPECT_NE(player->object().get<TimerController>(), nullptr);
  EXPECT_NE(player->object().getInParent<HorseController>(), nullptr);

  // The hurdles know it by "IsHorse", a collider that moves with the horse.
  Collider* hull = colliderTagged(root, "IsHorse");
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(hull->attachedRigidbody(), w.horseObject().get<RigidBody>());
  EXPECT_EQ(player->attachedRigidbody(), w.horseObject().get<RigidBody>());

  // No collider carries an opponent's tag.
  for (Collider* c : colliders(root)) {
    const std::string& tag = c->object().tag();
    EXPECT_TRUE(tag == "Player" || tag == "IsHorse") << c->object().name() << " is tagged " << tag;
  }
}

// ---- running ------------------------------------------------------------------------------------

TEST_F(PlayerHorse, GallopsBriskly_AndSprintsFasterWhileStaminaDrains) {
  PlayerHorseWorld w;
  w.show();
  w.runFor(1.0);  // off from the idle into the gallop
  EXPECT_TRUE(w.anim().currentState(0).isName("Locomotion"));
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  EXPECT_FLOAT_EQ(w.riderAnim().getFloat("Speed"), 3.7F);  // the rider rides along

  const float gallop = w.measureSpeed(3.0);
  std::printf("player horse: gallop %.2f m/s at \"Speed\" 3.7\n", gallop);
  EXPECT_NEAR(gallop, 3.7F * kHorseRootSpeedPerSpeed, 0.3F);
  EXPECT_NEAR(w.pose().position().x, 0.0F, 0.05F);  // straight on with no steering
  EXPECT_NEAR(w.pose().position().y, 0.0F, 0.1F);
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 1.0F);

  w.input().press("LeftShift");
  w.runFor(0.5);  // into the sprint
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 6.0F);
  const float sprint = w.measureSpeed(3.0);
  std::printf("player horse: sprint %.2f m/s at \"Speed\" 6.0\n", sprint);
  EXPECT_NEAR(sprint, 6.0F * kHorseRootSpeedPerSpeed, 0.4F);
  // 3.5 s of a 30 s bar.
  EXPECT_NEAR(w.stamina().fillAmount(), 1.0F - 3.5F / w.horse().waitTime, 0.01F);
  EXPECT_TRUE(w.race().speed_effect->activeSelf());

  w.input().release("LeftShift");
  w.runFor(1.0);
  const float fill = w.stamina().fillAmount();
  EXPECT_NEAR(w.measureSpeed(2.0), gallop, 0.3F);
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), fill);  // only the sprint spends it
  EXPECT_FALSE(w.race().speed_effect->activeSelf());
}

TEST_F(PlayerHorse, AnEmptyBarRefusesTheSprint) {
  PlayerHorseWorld w;
  w.show();
  w.runFor(1.0);
  w.stamina().setFillAmount(0.05F);
  w.input().press("LeftShift");
  w.runFor(3.0);  // 1.5 s of sprint empties it
  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 0.0F);
  EXPECT_FLOAT_EQ(w.anim().getFloat("Speed"), 3.7F);
  EXPECT_NEAR(w.measureSpeed(1.0), 3.7F * kHorseRootSpeedPerSpeed, 0.3F);
}

struct SteerCase {
  const char* name;
  float axis;
};

class PlayerHorseSteering : public PlayerHorse, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(PlayerHorseSteering, TurnsAtTurnSpeedTimesThreeDegreesASecond) {
  const float axis = GetParam().axis;
  PlayerHorseWorld w;
  w.show();
  w.runFor(1.0);
  const Vec3 forward = w.pose().transformDirection(kForward);
  const Vec3 right = w.pose().transformDirection(kRight);
  const Vec3 from = w.pose().position();

  constexpr double kSeconds = 1.5;
  w.input().setAxis("Horizontal1", axis);
  w.runFor(kSeconds);
  w.input().setAxis("Horizontal1", 0.0F);

  const Vec3 now = w.pose().transformDirection(kForward);
  const float turned = angleBetween(forward, now);
  const float expected = std::abs(axis) * w.horse().TurnSpeed * 3.0F * static_cast<float>(kSeconds);
  EXPECT_NEAR(turned, expected, 2.0F);
  // A positive axis turns the horse toward its right, and it runs that way.
  const float sideways = glm::dot(w.pose().position() - from, right);
  if (axis > 0.0F) {
    EXPECT_GT(glm::dot(now, right), 0.0F);
    EXPECT_GT(sideways, 1.0F);
  } else if (axis < 0.0F) {
    EXPECT_LT(glm::dot(now, right), 0.0F);
    EXPECT_LT(sideways, -1.0F);
  } else {
    EXPECT_NEAR(sideways, 0.0F, 0.05F);
  }
  EXPECT_NEAR(w.pose().position().y, 0.0F, 0.1F);  // upright and on the ground
  EXPECT_NEAR(angleBetween(w.pose().transformDirection(kUp), kUp), 0.0F, 0.5F);
}

INSTANTIATE_TEST_SUITE_P(Axis, PlayerHorseSteering,
                         ::testing::Values(SteerCase{"FullRight", 1.0F}, SteerCase{"FullLeft", -1.0F},
                                           SteerCase{"HalfRight", 0.5F}, SteerCase{"Straight", 0.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerHorse, JumpsClearOfTheGroundWithItsRiderAndGallopsOn) {
  PlayerHorseWorld w;
  w.show();
  w.runFor(1.0);
  w.input().tap("Jump");
  float highest = 0.0F;
  bool riderJumped = false;
  for (int i = 0; i < 90; ++i) {
    w.frame();
    highest = std::max(highest, w.pose().position().y);
    riderJumped = riderJumped || w.riderAnim().currentState(0).isTag("Jump");
  }
  EXPECT_GT(highest, 1.0F);
  EXPECT_TRUE(riderJumped);
  EXPECT_NEAR(w.pose().position().y, 0.0F, 0.1F);
  EXPECT_TRUE(w.anim().currentState(0).isName("Locomotion"));
  EXPECT_NEAR(w.measureSpeed(1.0), 3.7F * kHorseRootSpeedPerSpeed, 0.3F);
}

// The progress bar follows the horse: the share of its course it has run, over the ground.
TEST_F(PlayerHorse, DrivesTheProgressBar) {
  PlayerHorseWorld w;
  w.show();
  w.frame();
  EXPECT_FLOAT_EQ(w.bar().maxValue(), 500.0F);
  w.runFor(2.0);
  const float before = w.bar().value();
  EXPECT_NEAR(before, w.pose().position().z, 0.05F);
  w.input().tap("Jump");
  w.runFor(1.0);
  EXPECT_GT(w.bar().value(), before + 1.0F);
  EXPECT_NEAR(w.bar().value(), w.pose().position().z, 0.05F);
}

// ---- meeting the track's triggers ------------------------------------------------------------

// A 1 m hurdle across the way at `z`: its body trigger and, above the horse's back, the clear
// trigger, as the level set-up builds them.
struct Hurdle {
  static constexpr float kHeight = 1.0F;
  static constexpr float kThickness = 0.2F;
  static constexpr float kClearFrom = 1.7F;
  static constexpr float kClearTo = 5.0F;

  Hurdle(World& world, float z) : near(z - kThickness * 0.5F) {
    SceneObject& root = world.createObject("Hurdle");
    root.transform().setPosition({0.0F, 0.0F, z});
    root.add<Animator>().setEnabled(false);  // its fall, started when it is knocked over

    SceneObject& bodyObject = world.createObject("HurdleBody", &root);
    bodyBox = &bodyObject.add<BoxCollider>(Vec3{6.0F, kHeight, kThickness}, Vec3{0.0F, kHeight * 0.5F, 0.0F}, true);
    bodyObject.add<JumpingHence>().NextTrigger = &world.createObject("NextHurdleMarker", &root);

    SceneObject& clearObject = world.createObject("HurdleClear", &root);
    const float h = kClearTo - kClearFrom;
    clearBox = &clearObject.add<BoxCollider>(Vec3{6.0F, h, 0.6F}, Vec3{0.0F, kClearFrom + h * 0.5F, 0.0F}, true);
    plusOne = &world.createObject("PlusOne", &root);
    plusOne->setActive(false);
    clearObject.add<JumpingHence1>().NextTrigger = plusOne;
  }

  float near;  // z of the face the horse meets
  BoxCollider* bodyBox;
  BoxCollider* clearBox;
  SceneObject* plusOne;
};

struct HurdleCase {
  const char* name;
  bool jump;
  bool cleared;
};

class PlayerHorseHurdle : public PlayerHorse, public ::testing::WithParamInterface<HurdleCase> {};

TEST_P(PlayerHorseHurdle, AJumpThreeMetresOutCountsTheHurdle) {
  constexpr float kPressDistance = 3.0F;
  PlayerHorseWorld w;
  GController::gc = &w.race();
  Hurdle hurdle(w.world(), 45.0F);
  w.show();

  float nose = 0.0F;
  for (int i = 0; i < 60 * 10 && nose < hurdle.near - kPressDistance; ++i) {
    w.frame();
    nose = w.pose().position().z + kHorseLength * 0.5F;
  }
  ASSERT_GE(nose, hurdle.near - kPressDistance);
  ASSERT_LT(nose, hurdle.near - kPressDistance + 0.5F);

  if (GetParam().jump) w.input().tap("Jump");
  w.runFor(1.5);

  const bool cleared = GetParam().cleared;
  EXPECT_EQ(w.race().hurdlesTouched, cleared ? 1 : 0);
  EXPECT_EQ(hurdle.clearBox->enabled(), !cleared);
  EXPECT_EQ(hurdle.plusOne->activeSelf(), cleared);
  EXPECT_EQ(hurdle.bodyBox->enabled(), cleared);  // knocked over only when run through
  EXPECT_GT(w.pose().position().z, 45.0F + 5.0F);
  GController::gc = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Approach, PlayerHorseHurdle,
                         ::testing::Values(HurdleCase{"Jumped", true, true}, HurdleCase{"RanThrough", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerHorse, IsRecordedAtTheFinishAsPlayerWithItsClock_AndRefilledByAPickup) {
  PlayerHorseWorld w;
  GController::gc = nullptr;  // the decision after the arrival is the race controller's

  SceneObject& pickup = w.world().createObject("Apple");
  pickup.transform().setPosition({0.0F, 0.0F, 20.0F});
  pickup.add<BoxCollider>(Vec3{4.0F, 2.0F, 1.0F}, Vec3{0.0F, 1.0F, 0.0F}, true);
  pickup.add<staminaboost>();

  SceneObject& line = w.world().createObject("Finish");
  line.transform().setPosition({0.0F, 0.0F, 50.0F});
  line.add<BoxCollider>(Vec3{14.0F, 4.0F, 1.0F}, Vec3{0.0F, 2.0F, 0.0F}, true);
  trigCube& finish = line.add<trigCube>();

  w.show();
  w.stamina().setFillAmount(0.25F);
  w.runFor(6.0);

  EXPECT_FLOAT_EQ(w.stamina().fillAmount(), 1.0F);
  EXPECT_FALSE(pickup.activeSelf());
  ASSERT_EQ(finish.Positions.size(), 1U);  // the "IsHorse" hull passes the line unrecorded
  EXPECT_EQ(finish.Positions[0], "Player");
  ASSERT_EQ(finish.timeVal.size(), 1U);
  EXPECT_EQ(finish.timeVal[0].rfind("0:", 0), 0U) << finish.timeVal[0];
  EXPECT_NE(finish.timeVal[0], "0:0.00");
}

// ---- the levels' bends ----------------------------------------------------------------------

// The tightest bend of every level's centre line is wider than the circle the horse turns at
// full deflection while sprinting, so steering alone can follow any track.
TEST_F(PlayerHorse, TurnsTightlyEnoughForEveryLevelsBends) {
  const LevelLoadResult loaded = loadLevels(GALLOP_DATA_DIR "/levels.toml");
  ASSERT_TRUE(loaded.set) << loaded.error;
  PlayerHorseWorld w;
  const float turnRate = glm::radians(w.horse().TurnSpeed * 3.0F);
  const float sprintCircle = 6.0F * kHorseRootSpeedPerSpeed / turnRate;

  for (const LevelData& level : loaded.set->levels) {
    const TrackPath& path = levelGeometry(level).path;
    constexpr float kWindow = 10.0F;
    float tightest = 1e9F;
    for (float d = 0.0F; d + kWindow <= path.length(); d += 1.0F) {
      const Vec3 a = path.at(d).tangent;
      const Vec3 b = path.at(d + kWindow).tangent;
      const float bend = glm::radians(angleBetween(Vec3{a.x, 0.0F, a.z}, Vec3{b.x, 0.0F, b.z}));
      if (bend > 1e-4F) tightest = std::min(tightest, kWindow / bend);
    }
    EXPECT_GT(tightest, sprintCircle) << "level " << level.number;
  }
}

}  // namespace
}  // namespace gallop

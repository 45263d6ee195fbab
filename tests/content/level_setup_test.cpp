// The level set-ups and opponents the race scene is assembled from: what each level holds,
// how its triggers are wired, and opponents carried round the real track by their movers.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "content/levels.h"
#include "content/race_parts.h"
#include "menu/menu_manager.h"
#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "support/track_fixture.h"
#include "track/finish_line.h"
#include "track/opponents.h"
#include "track/track_triggers.h"
#include "track/waypoint.h"

namespace gallop {
namespace {

// Assembles levels and opponents in a test world from the shipped level data, checks their
// structure against that data, then steps frames to see triggers and movers work together. The
// data is parsed once into a static the tests share; a load failure is recorded and leaves an
// empty set. LevelWorld holds most of the scenes: it sets the current level, builds the levels in
// number order under one parent, and keeps the opponents' parent inactive until startRace.
// Outcomes are then read from the components themselves, such as the recorder on the finish.
const LevelSet& levels() {
  static const LevelSet set = [] {
    auto r = loadLevels(GALLOP_DATA_DIR "/levels.toml");
    // A fatal ASSERT cannot be used in a lambda that returns a value, so the error is added as a
    // plain failure. The static is initialised once, so the message shows in whichever test asks
    // for the levels first.
    if (!r.set) ADD_FAILURE() << r.error;
    return r.set ? *r.set : LevelSet{};
  }();
  return set;
}

// All twenty levels under one parent, as the race scene holds them, with the chosen one
// shown; opponents and a stand-in for the player's horse under their own parents.
class LevelWorld {
 public:
  explicit LevelWorld(int level) : number_(level) {
    // A static that outlives this world, so each LevelWorld sets it again before it builds
    // anything.
    MenuManager::currentLevel = level;
    track_.race();  // the race controller the triggers report to
    levelsParent_ = &track_.object("levels");
    for (const LevelData& L : levels().levels) {
      // Takes the markers of the levels that are not chosen and is dropped after each pass, so
      // markers_ ends up with those of one level.
      std::vector<SceneObject*> markers;
      SceneObject& o = buildLevelSetup(world(), *levelsParent_, L, LevelWiring{track_.race().gc},
                                       L.number == level ? &markers_ : &markers);
      o.setActive(L.number == level);
    }
    player_ = &track_.object("PlayerStandIn");
    opponentsParent_ = &track_.object("oppHorsesSand");
    // Hidden before the horses are built under it, so they wait for startRace.
    opponentsParent_->setActive(false);
    buildOpponents(world(), *opponentsParent_, data(), &player_->transform());
  }

  World& world() { return track_.world(); }
  test::TrackWorld& track() { return track_; }
  const LevelData& data() const { return *levels().level(number_); }
  // Levels are numbered from 1 and children from 0. This holds because the constructor builds them
  // in number order.
  SceneObject& level() { return *levelsParent_->child(static_cast<std::size_t>(number_ - 1)); }
  // A missing path is reported and the level itself returned, so the caller still has a valid
  // reference and the test goes on to its other checks.
  SceneObject& at(const std::string& path) {
    SceneObject* o = level().findPath(path);
    if (!o) ADD_FAILURE() << "no " << path;
    return o ? *o : level();
  }
  SceneObject& levelsParent() { return *levelsParent_; }
  const std::vector<SceneObject*>& markers() const { return markers_; }
  // Children without a Waypoint are left out, so that entry i here can be compared with opponent i
  // of the data.
  std::vector<SceneObject*> opponents() {
    std::vector<SceneObject*> out;
    for (const auto& c : opponentsParent_->children()) {
      if (c->get<Waypoint>()) out.push_back(c.get());
    }
    return out;
  }
  void startRace() { opponentsParent_->setActive(true); }

  // Frames until `done` holds or `seconds` of race time have passed.
  template <class Done>
  void runUntil(Done done, double seconds) {
    // The limit is in world time, not wall-clock time. Running out of it is not reported, so
    // callers must check afterwards that their condition was met.
    const double end = world().time().time() + seconds;
    while (!done() && world().time().time() < end) track_.frame();
  }

 private:
  test::TrackWorld track_;
  int number_;
  SceneObject* levelsParent_ = nullptr;
  SceneObject* player_ = nullptr;
  SceneObject* opponentsParent_ = nullptr;
  std::vector<SceneObject*> markers_;
};

// False for an object with no box, for a solid box and for a trigger that is switched off.
bool isTriggerBox(const SceneObject& o) {
  const BoxCollider* box = o.get<BoxCollider>();
  return box && box->isTrigger() && box->enabled();
}

// ---- what a level holds ---------------------------------------------------------------------

TEST(LevelSetup, EveryLevelIsAHiddenChildInOrderWithItsProps) {
  // A level from the middle of the set, so that showing just the first or the last one built would
  // fail the check on activeSelf.
  LevelWorld w(3);
  // Fatal, because the loop below indexes the children up to this count.
  ASSERT_EQ(w.levelsParent().childCount(), static_cast<std::size_t>(kLevelsInGame));
  for (int n = 1; n <= kLevelsInGame; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    SceneObject& o = *w.levelsParent().child(static_cast<std::size_t>(n - 1));
    const LevelData& L = *levels().level(n);
    EXPECT_EQ(o.name(), "Level" + std::to_string(n));
    EXPECT_EQ(o.activeSelf(), n == 3);
    ASSERT_NE(o.findPath("Track/Road"), nullptr);
    EXPECT_NE(o.findPath("Track/Road")->get<MeshCollider>(), nullptr);
    EXPECT_NE(o.findPath("Track/Road")->get<Renderer>(), nullptr);
    EXPECT_NE(o.findPath("Track/Verge")->get<Renderer>(), nullptr);
    EXPECT_NE(o.findPath("Track/Walls")->get<MeshCollider>(), nullptr);
    EXPECT_EQ(o.findPath("Hurdles")->childCount(), L.hurdles.size());
    EXPECT_EQ(o.findPath("JumpMarkers")->childCount(), L.hurdles.size());
    // Pickups are counted by component through the whole level, so the check does not depend on
    // which child holds them.
    EXPECT_EQ(o.getAllInChildren<staminaboost>().size(), L.pickups.size());
    EXPECT_EQ(o.findPath("Obstacles")->childCount(), L.obstacles.size());
    for (const auto& rock : o.findPath("Obstacles")->children()) {
      EXPECT_EQ(rock->tag(), "Obstacle");
      ASSERT_NE(rock->get<BoxCollider>(), nullptr);
      // Rocks are solid, unlike the hurdles, whose boxes are triggers.
      EXPECT_FALSE(rock->get<BoxCollider>()->isTrigger());
    }
    EXPECT_EQ(o.findPath("Markers")->childCount(), 6U);
    // The tutorial belongs to level 1 alone.
    const bool tutorial = n == 1;
    EXPECT_EQ(o.getAllInChildren<tutorial2Sc>().size(), tutorial ? 1U : 0U);
    EXPECT_EQ(o.getAllInChildren<tutorial3Sc>().size(), tutorial ? 1U : 0U);
    // Hurdles carry one of two scripts: JumpingHence2 in level 1 and JumpingHence1 elsewhere.
    // Checking both counts also catches a hurdle that was given the two together.
    EXPECT_EQ(o.getAllInChildren<JumpingHence2>().size(), tutorial ? L.hurdles.size() : 0U);
    EXPECT_EQ(o.getAllInChildren<JumpingHence1>().size(), tutorial ? 0U : L.hurdles.size());
  }
  // The chosen level's six alone; had the twenty levels shared one list it would hold 120.
  EXPECT_EQ(w.markers().size(), 6U);
  EXPECT_TRUE(w.track().errors().empty());
}

TEST(LevelSetup, ALevelBuiltOutOfOrderIsReportedAndStillBuilt) {
  test::TrackWorld track;
  SceneObject& parent = track.object("levels");
  // Level 3 belongs at index 2 but here becomes child 0 of an empty parent. The build must still
  // return a complete level and add exactly one error.
  SceneObject& level = buildLevelSetup(track.world(), parent, *levels().level(3), LevelWiring{});
  EXPECT_EQ(parent.child(0), &level);
  EXPECT_NE(level.findPath("Finish"), nullptr);
  ASSERT_EQ(track.errors().size(), 1U);
  EXPECT_EQ(track.errors()[0], "level set-up: level 3 built as child 0 of levels");
}

TEST(LevelSetup, EveryHurdleHasABodyAndAClearTriggerWiredTogether) {
  // Level 1 has the tutorial hurdles, 4 is a single-lap level and 12 a lap level.
  for (const int n : {1, 4, 12}) {
    SCOPED_TRACE("level " + std::to_string(n));
    LevelWorld w(n);
    const LevelData& L = w.data();
    const TrackPath& path = levelGeometry(L).path;
    SceneObject& hurdles = w.at("Hurdles");
    for (std::size_t i = 0; i < hurdles.childCount(); ++i) {
      SceneObject& hurdle = *hurdles.child(i);
      SCOPED_TRACE(hurdle.name());
      SceneObject* body = hurdle.findChild("Body");
      SceneObject* clear = hurdle.findChild("Clear");
      ASSERT_TRUE(body && clear);
      ASSERT_TRUE(isTriggerBox(*body) && isTriggerBox(*clear));
      ASSERT_NE(body->get<JumpingHence>(), nullptr);
      // This link lets the body's script reach the clear volume, which the gallop test below finds
      // inactive after a knock.
      EXPECT_EQ(body->get<JumpingHence>()->NextTrigger, clear);
      // The fall the body trigger switches on.
      ASSERT_NE(hurdle.get<Animator>(), nullptr);
      EXPECT_FALSE(hurdle.get<Animator>()->enabled());
      // Level 1 is skipped because its clear volumes carry JumpingHence2 instead.
      if (n != 1) {
        ASSERT_NE(clear->get<JumpingHence1>(), nullptr);
        SceneObject* plus = clear->get<JumpingHence1>()->NextTrigger;
        ASSERT_NE(plus, nullptr);
        // Starts hidden; the jump test below finds it shown once the hurdle is cleared.
        EXPECT_FALSE(plus->activeSelf());
      }
      // Standing where the data and the autopilot expect it, the clear volume over the bar.
      const TrackLocation where = path.locate(hurdle.transform().position());
      // The data gives a fraction of the course, so it is scaled to a distance: 0.25 of a 400 m
      // path would be 100 m, and the hurdle may stand up to half a metre off.
      EXPECT_NEAR(where.distance, L.hurdles[i] * path.length(), 0.5F);
      const BoxCollider& bodyBox = *body->get<BoxCollider>();
      const BoxCollider& clearBox = *clear->get<BoxCollider>();
      // Centre less half the height is the bottom of the box. The body starts at the ground and
      // reaches at least the bar, while the clear volume starts at kHurdleClearFrom.
      EXPECT_NEAR(bodyBox.center().y - bodyBox.size().y / 2, 0.0F, 1e-4F);
      EXPECT_GE(bodyBox.center().y + bodyBox.size().y / 2, kHurdleHeight);
      EXPECT_NEAR(clearBox.center().y - clearBox.size().y / 2, kHurdleClearFrom, 1e-4F);
      // At least as wide as the track, so a horse cannot slip past the end of the hurdle.
      EXPECT_GE(bodyBox.size().x, L.width);
      // Opponents see a jump marker a little before the hurdle.
      SceneObject& marker = *w.at("JumpMarkers").child(i);
      EXPECT_EQ(marker.tag(), "cube");
      EXPECT_TRUE(isTriggerBox(marker));
      // Positive when the marker comes first. The plain subtraction does not wrap, so it relies on
      // no marker and its hurdle lying on opposite sides of the start of a closed path.
      const float lead = where.distance - path.locate(marker.transform().position()).distance;
      EXPECT_GT(lead, 1.0F);
      EXPECT_LT(lead, 6.0F);
    }
  }
}

TEST(LevelSetup, FinishCarriesTheRecorderOfItsKind) {
  struct Case {
    int level;
    bool lapLevel;
  };
  // Levels 10 and 11 stand on either side of the change from single-lap to lap levels.
  for (const Case c : {Case{2, false}, Case{10, false}, Case{11, true}, Case{20, true}}) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    LevelWorld w(c.level);
    const LevelData& L = w.data();
    const TrackPath& path = levelGeometry(L).path;
    SceneObject& finish = w.at("Finish");
    EXPECT_TRUE(isTriggerBox(finish));
    EXPECT_NE(finish.get<positioning>(), nullptr);
    const float at = path.locate(finish.transform().position()).distance;
    if (!c.lapLevel) {
      EXPECT_NE(finish.get<trigCube>(), nullptr);
      EXPECT_EQ(finish.get<LapsComp>(), nullptr);
      EXPECT_NEAR(at, L.finish * path.length(), 0.5F);
      continue;
    }
    EXPECT_EQ(finish.get<trigCube>(), nullptr);
    const LapsComp* laps = finish.get<LapsComp>();
    ASSERT_NE(laps, nullptr);
    // One entry for every lap level, this level's at its own index.
    ASSERT_EQ(laps->lapsValue.size(), 10U);
    ASSERT_EQ(laps->posval.size(), 10U);
    // The lists start at level 11, so level 11 reads index 0 and level 20 index 9.
    EXPECT_EQ(laps->lapsValue[static_cast<std::size_t>(c.level - 11)], L.laps);
    // Stored as one less than the rank target: a target of 3 is held as 2.
    EXPECT_EQ(laps->posval[static_cast<std::size_t>(c.level - 11)], levelRankTarget(c.level) - 1);
    // At the line, which the racers start just past.
    EXPECT_TRUE(at < 0.5F || at > path.length() - 0.5F);
    const float start = path.locate(startPose(L, 0.0F).position).distance;
    // With the line at distance 0, half the box's depth is how far the trigger reaches forward. A
    // box 1 m deep would need the start to lie beyond 2 m, which keeps racers from starting inside
    // it.
    EXPECT_GT(start - finish.get<BoxCollider>()->size().z / 2, 1.5F);
  }
}

// A stand-in for the player's hurdle collider, carried through a hurdle at a gallop or in a
// jump's arc, in physics steps.
TEST(LevelSetup, AGallopKnocksAHurdleDownAndAJumpClearsIt) {
  struct Case {
    const char* name;
    float lift;  // of the collider's bottom over the bar's position
    bool cleared;
  };
  // The gallop keeps the collider's bottom 0.2 above the hurdle's foot, well into the body; the
  // jump carries it 0.3 over the bar.
  for (const Case c : {Case{"gallop", 0.2F, false}, Case{"jump", kHurdleHeight + 0.3F, true}}) {
    SCOPED_TRACE(c.name);
    // Any level but the first would do, as JumpingHence1 is read from the clear volume below.
    LevelWorld w(4);
    const TrackPath& path = levelGeometry(w.data()).path;
    SceneObject& hurdle = *w.at("Hurdles").child(1);
    const float at = path.locate(hurdle.transform().position()).distance;

    SceneObject& horse = w.track().object("Horse", "Player");
    // Kinematic, so the loop alone decides where the horse is and neither gravity nor contact
    // moves it.
    horse.add<RigidBody>().setKinematic(true);
    SceneObject& hull = w.track().object("HorseHull", "IsHorse", &horse);
    // The centre is half the height up, which puts the bottom of the box at the horse's own
    // position, so that lift is the height of the bottom.
    hull.add<BoxCollider>(Vec3{0.7F, 1.4F, 1.9F}, Vec3{0.0F, 0.7F, 0.0F});
    GController& gc = *w.track().race().gc;
    // Runs from 6 m before the hurdle to 6 m after it. A step of 0.2 m is far shorter than the 1.9
    // m hull, so no frame can carry it right over a trigger.
    for (float d = at - 6.0F; d < at + 6.0F; d += 0.2F) {  // 10 m/s in 0.02 s steps
      const TrackPoint p = path.at(d);
      horse.transform().setPosition(p.position + Vec3{0.0F, c.lift, 0.0F});
      horse.transform().setRotation(lookRotation(p.tangent));
      w.track().frame();
    }
    SceneObject& clear = *hurdle.findChild("Clear");
    // Despite its name the counter goes up for a hurdle cleared: 1 after the jump, 0 after the
    // gallop.
    EXPECT_EQ(gc.hurdlesTouched, c.cleared ? 1 : 0);
    EXPECT_EQ(hurdle.get<Animator>()->enabled(), !c.cleared);
    EXPECT_EQ(clear.activeSelf(), c.cleared);
    if (c.cleared) {
      EXPECT_TRUE(clear.get<JumpingHence1>()->NextTrigger->activeSelf());
      EXPECT_TRUE(hurdle.findChild("Body")->get<BoxCollider>()->enabled());
    } else {
      // Knocked down: it tips over.
      w.track().runScaled(1.0);
      // The angle from upright is 0 for a standing hurdle and 90 for one lying flat, so 60 accepts
      // a fall without asking for an exact final pose.
      EXPECT_GT(angleBetween(hurdle.transform().up(), kUp), 60.0F);
    }
  }
}

// ---- opponents ----------------------------------------------------------------------------------

TEST(Opponents, NamedAfterTheirHorsesAndTaggedForTheirFinishLine) {
  // Level 1 has no opponents, 6 is a single-lap level and 15 a lap level.
  for (const int n : {1, 6, 15}) {
    SCOPED_TRACE("level " + std::to_string(n));
    LevelWorld w(n);
    const LevelData& L = w.data();
    const std::vector<SceneObject*> horses = w.opponents();
    ASSERT_EQ(horses.size(), L.opponents.size());
    EXPECT_EQ(horses.size(), n == 1 ? 0U : 5U);
    for (std::size_t i = 0; i < horses.size(); ++i) {
      const SceneObject& h = *horses[i];
      const OpponentData& d = L.opponents[i];
      SCOPED_TRACE(h.name());
      EXPECT_EQ(h.name(), d.name);
      // The loader refuses such names too, which keeps a horse's name distinct from the OpponentN
      // tags.
      EXPECT_EQ(h.name().find("Opponent"), std::string::npos);
      // Single-lap horses share one tag and are recorded by name; lap-level horses are numbered
      // from 1 in data order, and the lap recorder lists them by that tag.
      EXPECT_EQ(h.tag(), L.singleLap() ? std::string("AIjump") : "Opponent" + std::to_string(i + 1));
      EXPECT_NE(h.get<TimerController>(), nullptr);
      EXPECT_NE(h.getInChildren<Renderer>(), nullptr);
      ASSERT_NE(h.get<Animator>(), nullptr);
      EXPECT_TRUE(h.get<Animator>()->hasParameter("Run"));
      ASSERT_NE(h.get<RigidBody>(), nullptr);
      const RigidbodyConstraints c = h.get<RigidBody>()->constraints();
      // The whole rotation must be frozen, hence hasAll, while the height stays free so that the
      // horse can rise and fall.
      EXPECT_TRUE(hasAll(c, RigidbodyConstraints::FreezeRotation));
      EXPECT_FALSE(hasAny(c, RigidbodyConstraints::FreezePositionY));
      // The hurdles know opponents by a hull of their own.
      const SceneObject* hull = h.findChild("Hull");
      ASSERT_NE(hull, nullptr);
      EXPECT_EQ(hull->tag(), "IsAiHorse");
      if (d.driver == OpponentDriver::Horse3) {
        ASSERT_NE(h.get<Horse3>(), nullptr);
        EXPECT_EQ(h.get<Horse3>()->r, d.r);
        EXPECT_NE(h.get<Horse3>()->PlayerHorse, nullptr);
      } else {
        ASSERT_NE(h.get<HorseAi>(), nullptr);
        EXPECT_EQ(h.get<HorseAi>()->Horse, &h);
      }
      const Waypoint& mover = *h.get<Waypoint>();
      EXPECT_EQ(mover.doPatrol, !L.singleLap());
      EXPECT_GT(mover.Speed, 0.0F);
      EXPECT_GT(mover.waypooints.size(), 20U);
      // Waypoints stand apart from the horse, and close enough together.
      for (std::size_t k = 0; k < mover.waypooints.size(); ++k) {
        ASSERT_NE(mover.waypooints[k], nullptr);
        // A waypoint under the horse would move along with it and could never be reached.
        EXPECT_FALSE(mover.waypooints[k]->object().isDescendantOf(h));
        if (k > 0) {
          EXPECT_LT(glm::length(mover.waypooints[k]->position() - mover.waypooints[k - 1]->position()),
                    15.0F);
        }
      }
    }
  }
}

TEST(Opponents, LanesStepAroundRocks) {
  // Starts at 2, since level 1 has no opponents.
  for (int n = 2; n <= kLevelsInGame; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const LevelData& L = *levels().level(n);
    const TrackPath& path = levelGeometry(L).path;
    World world;
    SceneObject& parent = world.createObject("oppHorsesSand");
    buildOpponents(world, parent, L, nullptr);
    for (const auto& h : parent.children()) {
      const Waypoint* mover = h->get<Waypoint>();
      if (!mover) continue;
      const std::vector<Transform*>& points = mover->waypooints;
      for (const ObstacleData& o : L.obstacles) {
        const float rockAt = o.at * path.length();
        const TrackPoint p = path.at(rockAt);
        // The point on the centre line is shifted sideways by the offset, in the sense in which
        // locate reports lateral.
        const Vec3 rock = p.position + p.side * o.offset;
        // Anywhere within a horse's length of the rock, the lane keeps its distance.
        for (std::size_t k = 1; k < points.size(); ++k) {
          const Vec3 a = points[k - 1]->position();
          const Vec3 b = points[k]->position();
          // Skips segments too far off to matter. With waypoints less than 15 m apart, a midpoint
          // over 20 m away leaves the whole segment more than 12.5 m from the rock.
          if (glm::length((a + b) * 0.5F - rock) > 20.0F) continue;
          // Samples along the segment, because two waypoints can both be clear of a rock while the
          // line between them is not. On 15 m the samples lie 0.75 m apart.
          for (float t = 0.0F; t <= 1.0F; t += 0.05F) {
            const TrackLocation at = path.locate(glm::mix(a, b, t), rockAt);
            if (std::abs(at.distance - rockAt) > 2.5F) continue;
            // The gap across the track: beside a rock at offset 2.0 the lane must run below 0.8 or
            // above 3.2.
            EXPECT_GT(std::abs(at.lateral - o.offset), 1.2F) << h->name() << " at " << at.distance;
          }
        }
      }
    }
  }
}

// Minutes, a colon, seconds and two decimals: 1:02.35 matches, 1:02.3 does not.
const std::regex kClockText{R"(\d+:\d+\.\d\d)"};

TEST(Opponents, CarriedRoundASingleLapCourseTheyCrossTheFinishInPaceOrder) {
  LevelWorld w(5);
  const LevelData& L = w.data();
  w.startRace();
  const auto recorder = [&] { return w.at("Finish").get<trigCube>(); };
  // Stops as soon as five are recorded; the 120 s limit keeps a stuck horse from hanging the test.
  w.runUntil([&] { return recorder()->Positions.size() >= 5; }, 120.0);

  const trigCube& finish = *recorder();
  // Fatal, because the loop below indexes five entries in both lists.
  ASSERT_EQ(finish.Positions.size(), 5U);
  ASSERT_EQ(finish.timeVal.size(), 5U);
  // Fastest first: the data's pace decides the order, not the lanes.
  std::vector<const OpponentData*> byPace;
  for (const auto& d : L.opponents) byPace.push_back(&d);
  // Stable, so horses of equal speed are expected in data order.
  std::stable_sort(byPace.begin(), byPace.end(), [](auto* a, auto* b) { return a->speed > b->speed; });
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(finish.Positions[i]);
    EXPECT_EQ(finish.Positions[i], byPace[i]->name);
    EXPECT_TRUE(std::regex_match(finish.timeVal[i], kClockText)) << finish.timeVal[i];
    const SceneObject* h = w.world().find(finish.Positions[i]);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->get<TimerController>()->finished);
  }
  // A sensible race length, and nobody knocked a hurdle down for the player behind.
  const auto seconds = [](const std::string& t) {
    // Turns the clock text back into seconds: 1:02.35 gives 1 * 60 + 2.35 = 62.35.
    return std::stof(t.substr(0, t.find(':'))) * 60.0F + std::stof(t.substr(t.find(':') + 1));
  };
  EXPECT_GT(seconds(finish.timeVal.front()), 45.0F);
  EXPECT_LT(seconds(finish.timeVal.back()), 80.0F);
  for (const auto& hurdle : w.at("Hurdles").children()) {
    EXPECT_TRUE(hurdle->findChild("Body")->get<BoxCollider>()->enabled()) << hurdle->name();
    EXPECT_TRUE(hurdle->findChild("Clear")->activeSelf()) << hurdle->name();
  }
  // Past the line they pull up before the end of the course.
  w.track().runScaled(10.0);
  for (SceneObject* h : w.opponents()) {
    EXPECT_LT(glm::length(h->get<RigidBody>()->velocity()), 0.5F) << h->name();
  }
  // The streamed front() is evaluated only when the check fails, that is when there is an error to
  // show.
  EXPECT_TRUE(w.track().errors().empty()) << w.track().errors().front();
}

TEST(Opponents, OnALapLevelTheyAreRecordedByTagOnceTheirLapsAreRun) {
  LevelWorld w(11);
  const LevelData& L = w.data();
  // The time limit and the counters below rest on two laps, so a change in the data stops the test
  // here.
  ASSERT_EQ(L.laps, 2);
  w.startRace();
  const auto recorder = [&] { return w.at("Finish").get<LapsComp>(); };
  w.runUntil([&] { return recorder()->Positions.size() >= 5; }, 240.0);

  const LapsComp& laps = *recorder();
  ASSERT_EQ(laps.Positions.size(), 5U);
  // A set ignores finishing order and drops repeats, so five recorded entries giving five tags
  // means that no horse was recorded twice.
  std::set<std::string> tags(laps.Positions.begin(), laps.Positions.end());
  EXPECT_EQ(tags, (std::set<std::string>{"Opponent1", "Opponent2", "Opponent3", "Opponent4", "Opponent5"}));
  for (const std::string& t : laps.timeVal) EXPECT_TRUE(std::regex_match(t, kClockText)) << t;
  for (const std::int32_t c : {LapsComp::counterLaps1, LapsComp::counterLaps2, LapsComp::counterLaps3,
                               LapsComp::counterLaps4, LapsComp::counterLaps5}) {
    // Counters stand at 1 before any lap is done, as the player's does below, so two laps bring
    // them to 3.
    EXPECT_EQ(c, L.laps + 1);
  }
  EXPECT_EQ(LapsComp::counterLaps, 1);  // the player's counter, untouched
  // The fastest in the data is the first home.
  const auto fastest = std::max_element(L.opponents.begin(), L.opponents.end(),
                                        [](const auto& a, const auto& b) { return a.speed < b.speed; });
  // The position in the data plus one gives the tag: the third entry is Opponent3.
  EXPECT_EQ(laps.Positions.front(), "Opponent" + std::to_string(fastest - L.opponents.begin() + 1));
  EXPECT_TRUE(w.track().errors().empty()) << w.track().errors().front();
}

}  // namespace
}  // namespace gallop

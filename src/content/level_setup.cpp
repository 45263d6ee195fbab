// One level's track and props, and the chosen level's opponents, laid out from the level
// data along the track's centre line the way a scene editor would hold them.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "content/horse_rig.h"
#include "content/meshes.h"
#include "content/opponent_graph.h"
#include "content/race_parts.h"
#include "content/track_props.h"
#include "platform/anim/anim_graph.h"
#include "platform/anim/animator.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/world.h"
#include "race/race_clock.h"
#include "track/finish_line.h"
#include "track/opponents.h"
#include "track/scenery.h"
#include "track/track_triggers.h"
#include "track/waypoint.h"

namespace gallop {
namespace {

// ---- sizes ------------------------------------------------------------------------------
// Hurdles: the body volume reaches from the ground to just over the bar, so a horse that
// does not jump runs into it; the clear volume sits above the bar, out of reach of a
// galloping horse and in the way of a jumping one.
constexpr float kBodyTop = kHurdleHeight + 0.05F;
constexpr float kBodyDepth = 0.5F;
constexpr float kClearTop = 6.0F;
constexpr float kClearDepth = 1.0F;
constexpr float kPlusHeight = 3.2F;  // the "+1" sign over a cleared hurdle

// Opponents: a jump marker a little before every hurdle starts the jump animation, and the
// lane rises over the bar so the horse really clears it instead of knocking it down for
// the player behind.
constexpr float kJumpMarkerLead = 3.0F;
constexpr float kArcHalfLength = 6.0F;
constexpr float kArcHeight = 1.6F;
constexpr float kArcTop = 1.5F;  // the leap stays at its height this far either side of the bar
constexpr float kWaypointSpacing = 12.0F;
constexpr float kMinWaypointSpacing = 7.0F;
constexpr float kMaxChordSag = 0.15F;
constexpr float kLaneEndMargin = 3.0F;  // open tracks: the lanes end this far before the end wall

// An opponent's body: a capsule lying along the horse, feet on the object's origin, and a
// trigger hull the hurdles know opponents by.
constexpr float kOpponentRadius = 0.45F;
constexpr float kOpponentLength = 2.3F;
constexpr float kOpponentMass = 500.0F;
const Vec3 kHullSize{0.7F, 1.5F, 2.0F};
const Vec3 kHullCentre{0.0F, 0.85F, 0.1F};

// Obstacles, and how far an opponent's lane keeps from one.
const Vec3 kRockSize{1.6F, 1.2F, 1.6F};
constexpr float kRockClearance = 0.8F + kOpponentRadius + 0.25F;
constexpr float kDetourFull = 10.0F;  // metres either side of a rock run on the detour
constexpr float kDetourBlend = 8.0F;  // and this far further on, back to the lane
constexpr float kLaneKeepOff = 0.8F;  // from the road's edge

// Side walls stand just outside the road edge, under the fences.
constexpr float kWallOutset = 0.25F;
constexpr float kWallBelow = 1.0F;
constexpr float kWallAbove = 4.0F;

// ---- shared, per-process assets -----------------------------------------------------------

MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

// Vertical strips along both road edges; invisible, only collided with.
Mesh wallMesh(const TrackPath& path, float width) {
  Mesh m;
  m.name = "walls";
  const float len = path.length();
  const int n = std::max(2, static_cast<int>(std::ceil(len / 2.0F)));
  for (const float side : {-1.0F, 1.0F}) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const float off = side * (width / 2.0F + kWallOutset);
    for (int i = 0; i <= n; ++i) {
      const TrackPoint p = path.at(len * static_cast<float>(i) / static_cast<float>(n));
      const Vec3 foot = p.position + p.side * off;
      m.positions.push_back(foot - Vec3{0.0F, kWallBelow, 0.0F});
      m.positions.push_back(foot + Vec3{0.0F, kWallAbove, 0.0F});
      if (i > 0) {
        const auto k = base + static_cast<std::uint32_t>(2 * i);
        for (const std::uint32_t idx : {k - 2, k - 1, k, k, k - 1, k + 1}) m.indices.push_back(idx);
      }
    }
  }
  return m;
}

struct LevelProps {
  MeshRef walls;
};

const LevelProps& levelProps(const LevelData& level) {
  // Like the level geometry: made once per level per process, reused by every race load.
  static std::mutex lock;
  static std::map<int, LevelProps> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(level.number);
  if (it != cache.end()) return it->second;
  LevelProps props;
  props.walls = share(wallMesh(levelGeometry(level).path, level.width));
  return cache.emplace(level.number, std::move(props)).first->second;
}

const MeshRef& plusMesh() {
  static const MeshRef mesh = [] {
    Mesh m = boxMesh({0.9F, 0.25F, 0.1F}, Vec3{0.0F}, "plus");
    appendMesh(m, boxMesh({0.25F, 0.9F, 0.1F}));
    return share(std::move(m));
  }();
  return mesh;
}

// The hurdle tips over forwards when its animator is switched on by the body trigger.
class HurdleFall : public StateMachineBehaviour {
 public:
  static constexpr float kDegrees = 85.0F;

  void onStateEnter(Animator& animator, const AnimStateInfo& /*state*/, int /*layer*/) override {
    standing_ = animator.transform().localRotation();
  }
  void onStateUpdate(Animator& animator, const AnimStateInfo& state, int /*layer*/) override {
    animator.transform().setLocalRotation(standing_ *
                                          angleAxis(kDegrees * clamp01(state.normalizedTime), kRight));
  }

 private:
  Quat standing_ = identityRotation();
};

const std::shared_ptr<const AnimatorGraph>& hurdleFallGraph() {
  static const std::shared_ptr<const AnimatorGraph> graph = [] {
    AnimGraphBuilder b("Hurdle");
    auto base = b.layer("Base Layer");
    base.state("Fall").tag("Fall").clip(AnimClip{"Fall", 0.5F, false, {}}).behaviour<HurdleFall>();
    return b.build();
  }();
  return graph;
}

const std::shared_ptr<const AnimatorGraph>& opponentGraph() {
  static const std::shared_ptr<const AnimatorGraph> graph = makeOpponentGraph();
  return graph;
}

// ---- placing things along the track -------------------------------------------------------

Quat facingAlong(const TrackPoint& p) { return lookRotation(Vec3{p.tangent.x, 0.0F, p.tangent.z}, kUp); }

SceneObject& child(World& world, SceneObject& parent, std::string name) {
  return world.createObject(std::move(name), &parent);
}

// An object standing on the track `distance` metres from the start, `lateral` to the side.
SceneObject& placed(World& world, SceneObject& parent, std::string name, const TrackPath& path,
                    float distance, float lateral = 0.0F) {
  SceneObject& o = child(world, parent, std::move(name));
  const TrackPoint p = path.at(distance);
  o.transform().setPosition(p.position + p.side * lateral);
  o.transform().setRotation(facingAlong(p));
  return o;
}

// A trigger volume standing on its object's origin.
BoxCollider& addVolume(SceneObject& o, Vec3 size, float bottom = 0.0F) {
  return o.add<BoxCollider>(size, Vec3{0.0F, bottom + size.y / 2.0F, 0.0F}, true);
}

std::string numbered(const char* what, std::size_t i) {
  return std::string(what) + " " + std::to_string(i + 1);
}

void buildTrack(World& world, SceneObject& root, const LevelData& level, const LevelGeometry& geo) {
  const RaceAssets& assets = raceAssets();
  SceneObject& track = child(world, root, "Track");
  SceneObject& road = child(world, track, "Road");
  road.add<Renderer>(RendererKind::Mesh, geo.road, assets.racetrack1);
  road.add<MeshCollider>(geo.road);
  child(world, track, "Verge").add<Renderer>(RendererKind::Mesh, geo.verge, assets.sidetrack1);
  if (geo.fences) child(world, track, "Fences").add<Renderer>(RendererKind::Mesh, geo.fences, assets.fence);

  SceneObject& walls = child(world, track, "Walls");
  walls.add<MeshCollider>(levelProps(level).walls);
  if (!level.closed) {
    // An open course is closed off behind the start and beyond the end.
    const float len = geo.path.length();
    const Vec3 size{level.width + 2.0F * kWallOutset + 1.0F, kWallAbove + kWallBelow, 1.0F};
    const Vec3 centre{0.0F, (kWallAbove - kWallBelow) / 2.0F, 0.0F};
    for (const bool end : {false, true}) {
      const TrackPoint p = geo.path.at(end ? len : 0.0F);
      SceneObject& cap = child(world, walls, end ? "EndWall" : "StartWall");
      cap.transform().setPosition(p.position + p.tangent * (end ? 0.6F : -0.6F));
      cap.transform().setRotation(facingAlong(p));
      cap.add<BoxCollider>(size, centre);
    }
  }
}

void buildHurdles(World& world, SceneObject& root, const LevelData& level, const TrackPath& path) {
  const RaceAssets& assets = raceAssets();
  const float len = path.length();
  SceneObject& hurdles = child(world, root, "Hurdles");
  SceneObject& markers = child(world, root, "JumpMarkers");
  for (std::size_t i = 0; i < level.hurdles.size(); ++i) {
    const float at = level.hurdles[i] * len;
    SceneObject& hurdle = placed(world, hurdles, numbered("Hurdle", i), path, at);
    addHurdlePieces(hurdle, level.width, kHurdleHeight);
    // The fall plays when the body trigger switches the animator on.
    hurdle.add<Animator>(hurdleFallGraph()).setEnabled(false);

    SceneObject& body = child(world, hurdle, "Body");
    addVolume(body, {level.width, kBodyTop, kBodyDepth});
    SceneObject& clear = child(world, hurdle, "Clear");
    addVolume(clear, {level.width, kClearTop - kHurdleClearFrom, kClearDepth}, kHurdleClearFrom);
    // A hurdle knocked down can no longer be cleared.
    body.add<JumpingHence>().NextTrigger = &clear;
    if (level.number == 1) {
      clear.add<JumpingHence2>();  // the tutorial pops up the HUD's own "+1"
    } else {
      SceneObject& plus = child(world, hurdle, "Plus1");
      plus.transform().setLocalPosition({0.0F, kPlusHeight, 0.0F});
      plus.add<Renderer>(RendererKind::Mesh, plusMesh(), assets.marker);
      plus.setActive(false);
      clear.add<JumpingHence1>().NextTrigger = &plus;
    }

    SceneObject& marker = placed(world, markers, numbered("Jump", i), path, at - kJumpMarkerLead);
    marker.setTag("cube");
    addVolume(marker, {level.width, 3.0F, 0.5F});
  }
}

void buildPickupsAndObstacles(World& world, SceneObject& root, const LevelData& level,
                              const TrackPath& path) {
  const RaceAssets& assets = raceAssets();
  const float len = path.length();
  SceneObject& pickups = child(world, root, "Pickups");
  for (std::size_t i = 0; i < level.pickups.size(); ++i) {
    SceneObject& pickup = placed(world, pickups, numbered("Apple", i), path, level.pickups[i] * len);
    addVolume(pickup, {1.6F, 2.2F, 1.6F});
    pickup.add<staminaboost>();
    // The apple floats and turns about the vertical: its own Z axis points up.
    SceneObject& apple = child(world, pickup, "Apple");
    apple.transform().setLocalPosition({0.0F, 1.0F, 0.0F});
    apple.transform().setLocalRotation(angleAxis(-90.0F, kRight));
    dressStaminaApple(apple);
    apple.add<rotationIcon>().speed = 120;
  }

  SceneObject& obstacles = child(world, root, "Obstacles");
  for (std::size_t i = 0; i < level.obstacles.size(); ++i) {
    const ObstacleData& o = level.obstacles[i];
    SceneObject& rock = placed(world, obstacles, numbered("Rock", i), path, o.at * len, o.offset);
    rock.setTag("Obstacle");
    rock.add<BoxCollider>(kRockSize, Vec3{0.0F, kRockSize.y / 2.0F, 0.0F});
    rock.add<Renderer>(RendererKind::Mesh, assets.obstacleMesh, assets.obstacle);
  }
}

void buildFinish(World& world, SceneObject& root, const LevelData& level, const TrackPath& path,
                 const LevelWiring& wiring) {
  const RaceAssets& assets = raceAssets();
  // Single-lap courses end at their finish; lap levels count at the line the racers start
  // just past, so their first entry comes after a full lap.
  const float at = level.singleLap() ? level.finish * path.length() : 0.0F;
  SceneObject& finish = placed(world, root, "Finish", path, at);
  addVolume(finish, {level.width + 1.0F, 6.0F, 1.0F});
  if (level.singleLap()) {
    finish.add<trigCube>();
  } else {
    // The recorder indexes its arrays by the chosen level, element 0 being level 11; only
    // this level's entry is ever read here, since the level is shown only when chosen, but
    // every lap level gets one so no index falls outside.
    auto& laps = finish.add<LapsComp>();
    const std::size_t lapLevels = kLevelsInGame - 10;
    laps.lapsValue.assign(lapLevels, level.laps);
    laps.posval.assign(lapLevels, level.posval);
  }
  finish.add<positioning>().gameplay = wiring.controller;

  SceneObject& stripe = child(world, finish, "Stripe");
  stripe.transform().setLocalScale({level.width, 1.0F, 1.2F});
  stripe.add<Renderer>(RendererKind::Mesh, assets.finishMesh, assets.finish);
  SceneObject& banner = child(world, finish, "Banner");
  banner.transform().setLocalPosition({0.0F, 4.2F, 0.0F});
  banner.transform().setLocalScale({level.width, 12.0F, 0.2F});
  banner.add<Renderer>(RendererKind::Mesh, assets.finishMesh, assets.finish);
  banner.add<OffsetMat>().scrollSpeed = 0.25F;
}

void buildTutorial(World& world, SceneObject& root, const LevelData& level, const TrackPath& path) {
  if (level.hurdles.size() < 2) return;
  const float len = path.length();
  SceneObject& tutorial = child(world, root, "Tutorial");
  // The jump prompt freezes the race where a press carries the horse over the first hurdle.
  SceneObject& jump = placed(world, tutorial, "JumpPrompt", path, level.hurdles[0] * len - 4.5F);
  addVolume(jump, {level.width, 4.0F, 0.5F});
  jump.add<tutorial2Sc>();
  SceneObject& settings =
      placed(world, tutorial, "SettingsPrompt", path, (level.hurdles[0] + level.hurdles[1]) / 2.0F * len);
  addVolume(settings, {level.width, 4.0F, 0.5F});
  settings.add<tutorial3Sc>();
}

// ---- opponents' lanes -----------------------------------------------------------------------

// Signed distance from `from` to `to` along the track, the short way round on a loop.
float along(float from, float to, const TrackPath& path) {
  float d = to - from;
  if (path.closed()) {
    const float len = path.length();
    d = std::remainder(d, len);
  }
  return d;
}

// The lane at `distance`, stepping aside around rocks that stand in it.
float laneAt(float distance, float lane, const LevelData& level, const TrackPath& path) {
  const float len = path.length();
  const float limit = level.width / 2.0F - kLaneKeepOff;
  float lateral = lane;
  for (const ObstacleData& o : level.obstacles) {
    if (std::abs(lane - o.offset) >= kRockClearance) continue;
    const float gap = std::abs(along(o.at * len, distance, path));
    if (gap >= kDetourFull + kDetourBlend) continue;
    // Pass on whichever side is nearer, unless the road's edge leaves no room there.
    const float side = lane >= o.offset ? 1.0F : -1.0F;
    float detour = o.offset + side * kRockClearance;
    if (std::abs(detour) > limit) detour = o.offset - side * kRockClearance;
    const float weight = gap <= kDetourFull ? 1.0F : 1.0F - (gap - kDetourFull) / kDetourBlend;
    lateral += weight * (detour - lane);
  }
  return lateral;
}

struct Station {
  float distance;  // along the centre line from the start, unwrapped on loops
  float lift;      // above the road
};

// Spacing of waypoints from `distance` on: the straight run between two of them may stray
// from the bend it cuts by no more than kMaxChordSag.
float spacingAt(float distance, const TrackPath& path) {
  const Vec3 a = path.at(distance).tangent;
  const Vec3 b = path.at(distance + kWaypointSpacing).tangent;
  const float turn = std::acos(
      std::clamp(glm::dot(Vec3{a.x, 0.0F, a.z}, Vec3{b.x, 0.0F, b.z}) /
                     std::max(1e-6F, glm::length(Vec3{a.x, 0.0F, a.z}) * glm::length(Vec3{b.x, 0.0F, b.z})),
                 -1.0F, 1.0F));
  // A chord of length s over a bend turning by t across it strays by about s * t / 8, and t
  // grows with s.
  if (turn * kWaypointSpacing / 8.0F <= kMaxChordSag) return kWaypointSpacing;
  const float s = std::sqrt(8.0F * kMaxChordSag * kWaypointSpacing / turn);
  return std::clamp(s, kMinWaypointSpacing, kWaypointSpacing);
}

// Where an opponent's waypoints stand, in travel order: along the track from just after its
// start to the end of an open course, or once round a loop (the mover's patrol goes round
// again), with a leap over each hurdle.
std::vector<Station> stations(const LevelData& level, const TrackPath& path, float start) {
  const float len = path.length();
  const float end = level.closed ? start + len : len - kLaneEndMargin;
  std::vector<float> hurdles;
  for (const float h : level.hurdles) {
    float at = h * len;
    if (level.closed && at <= start) at += len;
    if (at - kArcHalfLength > start && at + kArcHalfLength <= end) hurdles.push_back(at);
  }
  // The runs between the leaps, each ending on its last point (a stub of a step is merged
  // into the one before it).
  std::vector<Station> out;
  float from = start;
  const auto run = [&](float to) {
    for (float d = from + spacingAt(from, path); from < to; d += spacingAt(d, path)) {
      if (d > to - 2.0F) d = to;
      out.push_back({d, 0.0F});
      from = d;
    }
  };
  for (const float h : hurdles) {
    run(h - kArcHalfLength);
    from = h + kArcHalfLength;
  }
  run(end);
  // Up from the run's last point, level over the bar, down to the next run's first.
  for (const float h : hurdles) {
    out.push_back({h - kArcTop, kArcHeight});
    out.push_back({h + kArcTop, kArcHeight});
    out.push_back({h + kArcHalfLength, 0.0F});
  }
  std::sort(out.begin(), out.end(),
            [](const Station& a, const Station& b) { return a.distance < b.distance; });
  return out;
}

Vec3 stationPosition(const Station& s, float lane, const LevelData& level, const TrackPath& path) {
  const TrackPoint p = path.at(s.distance);
  return p.position + p.side * laneAt(s.distance, lane, level, path) + Vec3{0.0F, s.lift, 0.0F};
}

// Lays out one opponent's waypoints under `group`; returns the length of the way through
// them from `startAt`.
float buildLane(World& world, SceneObject& group, Waypoint& mover, Vec3 startAt, const OpponentData& d,
                const LevelData& level, const TrackPath& path, float start) {
  const std::vector<Station> list = stations(level, path, start);
  mover.waypooints.reserve(list.size());
  float length = 0.0F;
  Vec3 last = startAt;
  for (std::size_t i = 0; i < list.size(); ++i) {
    SceneObject& point = child(world, group, std::to_string(i));
    const Vec3 at = stationPosition(list[i], d.lane, level, path);
    point.transform().setPosition(at);
    mover.waypooints.push_back(&point.transform());
    length += glm::length(at - last);
    last = at;
  }
  // On a loop the last waypoint stands where the horse started, so this is one lap.
  return length;
}

}  // namespace

// ---- level set-up -----------------------------------------------------------------------------

SceneObject& buildLevelSetup(World& world, SceneObject& levelsParent, const LevelData& level,
                             const LevelWiring& wiring, std::vector<SceneObject*>* markers) {
  // The race controller shows child k for level k + 1: the levels must come in order.
  if (levelsParent.childCount() != static_cast<std::size_t>(std::max(0, level.number - 1))) {
    world.log().errorOnce("level set-up: level " + std::to_string(level.number) + " built as child " +
                          std::to_string(levelsParent.childCount()) + " of " + levelsParent.name());
  }
  const LevelGeometry& geo = levelGeometry(level);
  SceneObject& root = child(world, levelsParent, "Level" + std::to_string(level.number));
  root.setActive(false);

  buildTrack(world, root, level, geo);
  buildHurdles(world, root, level, geo.path);
  buildPickupsAndObstacles(world, root, level, geo.path);

  SceneObject& markerGroup = child(world, root, "Markers");
  for (std::size_t i = 0; i < level.markers.size(); ++i) {
    SceneObject& marker =
        placed(world, markerGroup, numbered("Marker", i), geo.path, level.markers[i] * geo.lapLength);
    if (markers) markers->push_back(&marker);
  }

  buildFinish(world, root, level, geo.path, wiring);
  if (level.number == 1) buildTutorial(world, root, level, geo.path);
  return root;
}

// ---- progress along the course ------------------------------------------------------------------

namespace {

// The level's centre line as the race measures progress on it. The geometry is cached for
// the process, so the path outlives every race.
class CentreLine final : public RaceCourse {
 public:
  explicit CentreLine(const TrackPath& path) : path_(&path) {}
  float locate(Vec3 p, float hint) const override { return path_->nearestDistance(p, hint); }
  float lapLength() const override { return path_->length(); }
  bool loops() const override { return path_->closed(); }

 private:
  const TrackPath* path_;
};

}  // namespace

float raceLength(const LevelData& level) {
  const TrackPath& path = levelGeometry(level).path;
  const float len = path.length();
  float start = path.locate(startPose(level, 0.0F).position).distance;
  if (level.singleLap()) return std::max(0.0F, level.finish * len - start);
  // Lap levels start just past the line: the first lap ends at the line.
  if (start > len * 0.5F) start -= len;
  return static_cast<float>(level.laps) * len - start;
}

std::shared_ptr<const RaceCourse> centreLine(const LevelData& level) {
  return std::make_shared<CentreLine>(levelGeometry(level).path);
}

void addRaceProgress(SceneObject& racer, const LevelData& level) {
  auto& run = racer.add<RaceProgress>();
  run.course = centreLine(level);
  run.raceLength = raceLength(level);
}

// ---- opponents ----------------------------------------------------------------------------------

void buildOpponents(World& world, SceneObject& parent, const LevelData& level, Transform* player) {
  if (level.opponents.empty()) return;
  const LevelGeometry& geo = levelGeometry(level);
  const TrackPath& path = geo.path;
  // startPose puts racers this far along the track.
  const float start = path.locate(startPose(level, 0.0F).position).distance;
  const float centreLength = level.closed ? path.length() : path.length() - kLaneEndMargin - start;

  std::vector<SceneObject*> horses;
  for (std::size_t i = 0; i < level.opponents.size(); ++i) {
    const OpponentData& d = level.opponents[i];
    SceneObject& horse = child(world, parent, d.name);
    horse.setTag(level.singleLap() ? "AIjump" : "Opponent" + std::to_string(i + 1));
    const StartPose pose = startPose(level, d.lane);
    horse.transform().setPosition(pose.position);
    horse.transform().setRotation(pose.rotation);

    auto& body = horse.add<RigidBody>();
    body.setMass(kOpponentMass);
    // Held in place until its driver's first frame frees X and Z.
    body.setConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                        RigidbodyConstraints::FreezePositionZ);
    horse.add<CapsuleCollider>(kOpponentRadius, kOpponentLength, CapsuleDirection::Z,
                               Vec3{0.0F, kOpponentRadius, 0.1F});
    horse.add<Animator>(opponentGraph());
    // The driver comes before the mover so its freed axes take the mover's first velocity.
    if (d.driver == OpponentDriver::Horse3) {
      auto& driver = horse.add<Horse3>();
      driver.r = d.r;
      driver.PlayerHorse = player;
    } else {
      horse.add<HorseAi>().Horse = &horse;
    }
    horse.add<Waypoint>().doPatrol = level.closed;
    horse.add<TimerController>();
    addRaceProgress(horse, level);
    // The horse and its jockey, in this place's colours; posed from the animator and the
    // horse's own pace.
    const HorseLook& look = opponentLook(i);
    const HorseRigParts rig = buildHorseRig(horse, look);
    rig.gait->phaseOffset = 0.37F * static_cast<float>(i + 1);
    SceneObject& rider = child(world, horse, "Rider");
    buildJockey(rider, rig, addLimbTargets(rig), look);

    SceneObject& hull = child(world, horse, "Hull");
    hull.setTag("IsAiHorse");
    hull.add<BoxCollider>(kHullSize, kHullCentre, true);
    horses.push_back(&horse);
  }

  // Waypoints stand apart from the horses: the mover reads their world positions.
  SceneObject& lanes = child(world, parent, "Lanes");
  for (std::size_t i = 0; i < horses.size(); ++i) {
    const OpponentData& d = level.opponents[i];
    Waypoint& mover = *horses[i]->get<Waypoint>();
    SceneObject& group = child(world, lanes, d.name);
    const float length =
        buildLane(world, group, mover, horses[i]->transform().position(), d, level, path, start);
    // The data's speed is the pace along the centre line: a lane round the outside of a
    // bend, or over a hurdle, runs that much faster, so the lane drawn does not decide the order.
    mover.Speed = centreLength > 0.0F ? d.speed * length / centreLength : d.speed;
  }
}

}  // namespace gallop

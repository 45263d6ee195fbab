#include <map>
#include <mutex>

#include "content/meshes.h"
#include "content/race_parts.h"

namespace gallop {

namespace {
MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }
}  // namespace

const RaceAssets& raceAssets() {
  static const RaceAssets assets = [] {
    RaceAssets a;
    a.racetrack1 = makeMaterial("racetrack1", Color::fromHex("#b08a5a"), "dirt");
    a.racetrack2 = makeMaterial("racetrack2", Color::fromHex("#c9b48a"), "sand");
    a.sidetrack1 = makeMaterial("sidetrack1", Color::fromHex("#4f8f3a"), "grass");
    a.sidetrack2 = makeMaterial("sidetrack2", Color::fromHex("#8fae5a"), "meadow");
    a.horseSkins = {makeMaterial("Chestnut", Color::fromHex("#8b4a22"), "horse"),
                    makeMaterial("Midnight", Color::fromHex("#2a2a33"), "horse"),
                    makeMaterial("Palomino", Color::fromHex("#d9b36a"), "horse"),
                    makeMaterial("Dapple Grey", Color::fromHex("#a9a9a9"), "horse")};
    a.opponentSkin = makeMaterial("opponent", Color::fromHex("#6b4f3a"), "horse");
    a.rider = makeMaterial("rider", Color::fromHex("#c0392b"));
    a.fence = makeMaterial("fence", Color::fromHex("#f2f2f2"));
    a.hurdle = makeMaterial("hurdle", Color::fromHex("#e8e8e8"));
    a.pickup = makeMaterial("apple", Color::fromHex("#d62828"));
    a.obstacle = makeMaterial("rock", Color::fromHex("#7a7a7a"));
    a.finish = makeMaterial("finish", Color::fromHex("#ffffff"), "checker");
    a.marker = makeMaterial("marker", Color::fromHex("#ffd166"));
    a.sky = makeMaterial("sky", Color::fromHex("#87ceeb"));
    a.horse = share(horseMesh());
    a.riderMesh = share(riderMesh());
    a.hurdleMesh = share(hurdleMesh(3.0F, 1.0F));
    a.pickupMesh = share(boxMesh({0.5F, 0.5F, 0.5F}, {0, 0.25F, 0}, "apple"));
    a.obstacleMesh = share(boxMesh({1.6F, 1.2F, 1.6F}, {0, 0.6F, 0}, "rock"));
    a.finishMesh = share(boxMesh({1.0F, 0.05F, 1.0F}, {0, 0.02F, 0}, "finish"));
    return a;
  }();
  return assets;
}

const LevelGeometry& levelGeometry(const LevelData& level) {
  // Built once per level per process: a race reload reuses them. The game is single
  // threaded; the lock only keeps parallel test programs honest.
  static std::mutex lock;
  static std::map<int, LevelGeometry> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(level.number);
  if (it != cache.end()) return it->second;
  LevelGeometry g;
  g.path = TrackPath(level.track, level.closed);
  g.lapLength = g.path.length();
  g.road = share(roadMesh(g.path, level.width));
  g.verge = share(vergeMesh(g.path, level.width, 30.0F));
  if (level.fences) g.fences = share(fenceMesh(g.path, level.width));
  return cache.emplace(level.number, std::move(g)).first->second;
}

StartPose startPose(const LevelData& level, float lane) {
  const LevelGeometry& g = levelGeometry(level);
  // Just past the line on lap levels; a few metres into the course on single-lap ones.
  const TrackPoint p = g.path.at(level.singleLap() ? 4.0F : 3.0F);
  return {p.position + p.side * lane + Vec3{0, 0.05F, 0}, lookRotation(Vec3{p.tangent.x, 0, p.tangent.z}, kUp)};
}

}  // namespace gallop

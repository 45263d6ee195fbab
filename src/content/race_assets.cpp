/*
 * Builds the materials, meshes and track geometry that races draw with, once per process, and
 * hands out references to them. One static set holds what is the same on all levels, while a cache
 * keyed by level number holds each track's path and meshes. startPose() takes its point from that
 * cached path, so asking for a pose can be what builds a level's geometry.
 */
#include <map>
#include <mutex>
#include <string>

#include "content/meshes.h"
#include "content/race_parts.h"
#include "content/track_props.h"

namespace gallop {

namespace {
MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }
}  // namespace

const RaceAssets& raceAssets() {
  // The lambda runs on the first call only; later calls return the same object, so the shared
  // materials and meshes exist once.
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
    a.obstacle = makeMaterial("rock", Color::fromHex("#c8c2b8"), "rock");
    a.finish = makeMaterial("finish", Color::fromHex("#ffffff"), "checker");
    a.marker = makeMaterial("marker", Color::fromHex("#ffd166"));
    a.sky = makeMaterial("sky", Color::fromHex("#87ceeb"));
    // Same order as horseSkins, so one index picks a coat and its matching points.
    a.horsePoints = {makeMaterial("ChestnutPoints", Color::fromHex("#4a2210")),
                     makeMaterial("MidnightPoints", Color::fromHex("#101014")),
                     makeMaterial("PalominoPoints", Color::fromHex("#f3e6c4")),
                     makeMaterial("GreyPoints", Color::fromHex("#55555c"))};
    a.playerLook.points = a.horsePoints.front();
    a.playerLook.cloth = makeMaterial("cloth1", Color::fromHex("#ffffff"), "saddlecloth1");
    a.playerLook.silks = a.rider;
    // Bay, grey, black, chestnut and dun, each with its own colours and number.
    const struct {
      const char* coat;
      const char* points;
      const char* silks;
    } field[] = {{"#6e3d1c", "#17110d", "#1d4ed8"},
                 {"#b8b8b4", "#6a6a6e", "#16a34a"},
                 {"#232326", "#0d0d0f", "#f59e0b"},
                 {"#9c5427", "#6a3416", "#7c3aed"},
                 {"#b89262", "#3b2a1a", "#db2777"}};
    // Numbering starts at 2 because the player's cloth uses saddlecloth1; the five looks get 2 to
    // 6.
    int number = 2;
    for (const auto& f : field) {
      HorseLook look;
      // Raises the number once per look, so its coat, points, cloth and silks all carry the same
      // one.
      const std::string n = std::to_string(number++);
      look.coat = makeMaterial("opponent" + n, Color::fromHex(f.coat), "horse");
      look.points = makeMaterial("points" + n, Color::fromHex(f.points));
      look.cloth = makeMaterial("cloth" + n, Color::fromHex("#ffffff"), "saddlecloth" + n);
      look.silks = makeMaterial("silks" + n, Color::fromHex(f.silks));
      a.opponentLooks.push_back(look);
    }
    a.horse = horseRigAssets().barrel;
    a.hurdleMesh = share(hurdleMesh(3.0F, 1.0F));
    a.pickupMesh = share(boxMesh({0.5F, 0.5F, 0.5F}, {0, 0.25F, 0}, "apple"));
    a.obstacleMesh = share(rockMesh({1.7F, 1.25F, 1.6F}, 7U));
    a.finishMesh = share(boxMesh({1.0F, 0.05F, 1.0F}, {0, 0.02F, 0}, "finish"));
    return a;
  }();
  return assets;
}

const HorseLook& opponentLook(std::size_t index) {
  const auto& looks = raceAssets().opponentLooks;
  // Wraps round for larger fields: with five looks, index 5 gives look 0 and index 7 gives look 2.
  // The list must not be empty, or the remainder would divide by zero.
  return looks[index % looks.size()];
}

const LevelGeometry& levelGeometry(const LevelData& level) {
  // Built once per level per process: a race reload reuses them. The game is single
  // threaded; the lock only keeps parallel test programs honest.
  static std::mutex lock;
  static std::map<int, LevelGeometry> cache;
  // Held through the whole build, so two callers cannot both build the same level.
  std::lock_guard<std::mutex> guard(lock);
  // Only the number identifies a level. A second LevelData with the same number but another track
  // or width gets the geometry built first.
  auto it = cache.find(level.number);
  if (it != cache.end()) return it->second;
  LevelGeometry g;
  g.path = TrackPath(level.track, level.closed);
  g.lapLength = g.path.length();
  g.road = share(roadMesh(g.path, level.width));
  g.verge = share(vergeMesh(g.path, level.width, 30.0F));
  if (level.fences) g.fences = share(fenceMesh(g.path, level.width));
  // The returned reference stays good after later levels are added, because std::map does not move
  // its elements and nothing here erases them.
  return cache.emplace(level.number, std::move(g)).first->second;
}

StartPose startPose(const LevelData& level, float lane) {
  const LevelGeometry& g = levelGeometry(level);
  // Just past the line on lap levels; a few metres into the course on single-lap ones.
  const TrackPoint p = g.path.at(level.singleLap() ? 4.0F : 3.0F);
  // The lane shifts the point sideways along p.side, with 0 on the path itself and a negative lane
  // on the opposite side. Dropping the tangent's y keeps the horse level where the track slopes,
  // and the small lift starts it 0.05 above the path.
  return {p.position + p.side * lane + Vec3{0, 0.05F, 0}, lookRotation(Vec3{p.tangent.x, 0, p.tangent.z}, kUp)};
}

}  // namespace gallop

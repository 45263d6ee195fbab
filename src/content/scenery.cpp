#include "content/scenery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "content/meshes.h"
#include "content/race_parts.h"
#include "content/track_path.h"
#include "platform/time.h"
#include "platform/world.h"

namespace gallop {

namespace {

constexpr float kTau = 6.2831853F;
constexpr float kVerge = 30.0F;  // the grass strip either side of the road, as the geometry has it

MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

// A small seeded generator, so a level's scenery is the same on every run.
class Seeded {
 public:
  // The offset keeps seed 0 from starting at a zero state, which the shifts and xors in next()
  // could never leave.
  explicit Seeded(std::uint32_t seed) : state_(seed * 2654435761U + 0x9e3779b9U) {}
  float next() {
    state_ ^= state_ << 13U;
    state_ ^= state_ >> 17U;
    state_ ^= state_ << 5U;
    // Only the low 24 bits are used, which a float holds exactly, so the result runs from 0 up to
    // but never reaching 1. Callers that turn it into an index rely on that.
    return static_cast<float>(state_ & 0xFFFFFFU) / static_cast<float>(0x1000000);
  }
  float range(float a, float b) { return a + (b - a) * next(); }

 private:
  std::uint32_t state_;
};

// Eases from 0 at a to 1 at b with no slope at either end; a and b must differ. A quarter of the
// way along gives 0.0625 * 2.5, about 0.16.
float smoothstep(float a, float b, float x) {
  const float t = clamp01((x - a) / (b - a));
  return t * t * (3.0F - 2.0F * t);
}

// Parts drawn with one material each, joined into one mesh of sub-ranges (one slot a part).
Mesh joined(const std::vector<Mesh>& parts, const std::string& name) {
  Mesh m;
  m.name = name;
  for (std::size_t slot = 0; slot < parts.size(); ++slot) {
    const auto first = static_cast<std::uint32_t>(m.indices.size());
    appendMesh(m, parts[slot]);
    const auto count = static_cast<std::uint32_t>(m.indices.size()) - first;
    // An empty part gets no sub-range, but later parts still keep their own slot number, so the
    // material list stays aligned. Two boxes of 36 indices each would give ranges starting at 0
    // and 36 for slots 0 and 1.
    if (count > 0) m.subMeshes.push_back({first, count, static_cast<int>(slot)});
  }
  m.computeBounds();
  return m;
}

Mesh moved(const Mesh& m, Vec3 at, float yawDegrees = 0.0F, Vec3 scale = Vec3{1.0F}) {
  // Read from the right: the part is scaled about its own origin, then turned, then moved, so a
  // model built with its foot at y = 0 still stands on the given point.
  const Mat4 mat = glm::translate(Mat4{1.0F}, at) * glm::mat4_cast(angleAxis(yawDegrees, kUp)) * glm::scale(Mat4{1.0F}, scale);
  Mesh out = transformed(m, mat);
  if (scale != Vec3{1.0F}) {
    // Normals of a stretched part lean with it.
    for (Vec3& n : out.normals) n = glm::normalize(n);
  }
  return out;
}

// ---- the ground beyond the verges ----------------------------------------------------------

// How far a point lies from the track's centre line, and the track's height there.
struct Nearest {
  float distance = 1e9F;
  float height = 0.0F;
  bool beside = false;  // nearest to a point between the ends, so beside the track rather than past an end
};

class TrackField {
 public:
  explicit TrackField(const TrackPath& path) {
    const auto& s = path.samples();
    for (std::size_t i = 0; i < s.size(); i += 3) points_.push_back(s[i]);
    if (!s.empty()) points_.push_back(s.back());
    for (const Vec3& p : points_) {
      min_ = glm::min(min_, p);
      max_ = glm::max(max_, p);
    }
  }
  Nearest at(float x, float z) const {
    Nearest n;
    float best = 1e18F;
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const Vec3& p = points_[i];
      const float dx = p.x - x;
      const float dz = p.z - z;
      const float d = dx * dx + dz * dz;
      if (d < best) {
        best = d;
        nearest = i;
        n.height = p.y;
      }
    }
    n.distance = std::sqrt(best);
    n.beside = nearest > 0 && nearest + 1 < points_.size();
    return n;
  }
  Vec3 min() const { return min_; }
  Vec3 max() const { return max_; }
  Vec3 centre() const { return (min_ + max_) * 0.5F; }

 private:
  std::vector<Vec3> points_;
  Vec3 min_{1e9F};
  Vec3 max_{-1e9F};
};

// Rolling hills: a few long waves, seeded.
struct Hills {
  std::array<Vec3, 5> waves{};  // direction x, z and wavelength
  std::array<float, 5> phase{};
  float height = 10.0F;

  explicit Hills(Seeded& rng) {
    for (std::size_t i = 0; i < waves.size(); ++i) {
      const float a = rng.range(0.0F, kTau);
      // The y slot of the vector holds the z direction. Dividing by i + 1 shortens each later
      // wave: the first is 90 to 260 long, the fifth 18 to 52.
      waves[i] = {std::cos(a), std::sin(a), rng.range(90.0F, 260.0F) / static_cast<float>(i + 1)};
      phase[i] = rng.range(0.0F, kTau);
    }
    height = rng.range(8.0F, 16.0F);
  }
  float at(float x, float z) const {
    float h = 0.0F;
    float amp = 1.0F;
    for (std::size_t i = 0; i < waves.size(); ++i) {
      h += amp * std::sin((waves[i].x * x + waves[i].y * z) / waves[i].z * kTau + phase[i]);
      amp *= 0.55F;
    }
    // The five amplitudes add up to about 2.11, so the factor lies between roughly -0.46 and 1.66.
    // The offset of 0.6 puts most of the waves above zero, and groundAt cuts off the rest.
    return (h * 0.5F + 0.6F) * height;
  }
};

// The ground's height: just under the verge beside the track, rising into the hills away
// from it.
float groundAt(const TrackField& field, const Hills& hills, float halfWidth, float x, float z) {
  const Nearest n = field.at(x, z);
  // Distance past the outer edge of the verge, negative on the road and the verge. There the hills
  // and the slope both vanish and the ground lies flat, 0.3 below the nearest track point, so it
  // cannot poke through the verge. At 35 past the edge, smoothstep gives 0.5: half the hill height
  // plus a rise of 0.7.
  const float out = n.distance - halfWidth - kVerge;
  const float under = n.height - 0.3F;
  return under + std::max(0.0F, hills.at(x, z)) * smoothstep(0.0F, 70.0F, out) + 0.02F * std::max(0.0F, out);
}

Mesh groundMesh(const TrackField& field, const Hills& hills, float halfWidth, Vec3 lo, Vec3 hi, int cells) {
  Mesh m;
  m.name = "ground";
  m.oneSided = true;  // the camera never goes under it
  const int row = cells + 1;
  std::vector<float> h(static_cast<std::size_t>(row * row));
  const float sx = (hi.x - lo.x) / static_cast<float>(cells);
  const float sz = (hi.z - lo.z) / static_cast<float>(cells);
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const float x = lo.x + sx * static_cast<float>(i);
      const float z = lo.z + sz * static_cast<float>(j);
      h[static_cast<std::size_t>(j * row + i)] = groundAt(field, hills, halfWidth, x, z);
    }
  }
  auto height = [&](int i, int j) {
    return h[static_cast<std::size_t>(std::clamp(j, 0, cells) * row + std::clamp(i, 0, cells))];
  };
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const float x = lo.x + sx * static_cast<float>(i);
      const float z = lo.z + sz * static_cast<float>(j);
      m.positions.emplace_back(x, height(i, j), z);
      const Vec3 dx{2.0F * sx, height(i + 1, j) - height(i - 1, j), 0.0F};
      const Vec3 dz{0.0F, height(i, j + 1) - height(i, j - 1), 2.0F * sz};
      m.normals.push_back(glm::normalize(glm::cross(dz, dx)));
      m.uvs.emplace_back(x / 10.0F, z / 10.0F);
    }
  }
  // The road and its verges lie over the ground beside the track: a triangle they cover
  // whole is left out, or every pixel there would be drawn twice for one seen. Covered means
  // its corners, the middles of its sides and its centre all lie beside the track, well
  // inside the verges' outer edge (the distance is to the nearest of the centre line's points,
  // never less than the true one, and the margin takes the bulge of a side across a bend).
  const float covered = halfWidth + kVerge - 2.0F;
  auto inside = [&](Vec3 p) {
    const Nearest n = field.at(p.x, p.z);
    return n.beside && n.distance < covered;
  };
  auto hidden = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 pa = m.positions[a];
    const Vec3 pb = m.positions[b];
    const Vec3 pc = m.positions[c];
    for (const Vec3 p : {pa, pb, pc, (pa + pb) * 0.5F, (pb + pc) * 0.5F, (pc + pa) * 0.5F, (pa + pb + pc) / 3.0F}) {
      if (!inside(p)) return false;
    }
    return true;
  };
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const auto a = static_cast<std::uint32_t>(j * row + i);
      const auto b = a + 1;
      const auto c = a + static_cast<std::uint32_t>(row) + 1;
      const auto d = a + static_cast<std::uint32_t>(row);
      if (!hidden(a, c, b)) m.indices.insert(m.indices.end(), {a, c, b});
      if (!hidden(a, d, c)) m.indices.insert(m.indices.end(), {a, d, c});
    }
  }
  m.computeBounds();
  return m;
}

// ---- the road's edges: grass creeping onto the dirt --------------------------------------------

Mesh edgeMesh(const TrackPath& path, float halfWidth) {
  Mesh m;
  m.name = "roadedges";
  constexpr float kInside = 0.9F;   // over the road
  constexpr float kOutside = 0.6F;  // over the verge
  const float len = path.length();
  // Pieces are at most 2 long where the length needs more than the minimum of two: a track of 101
  // gives 51 pieces. Dividing the length evenly makes the last pair of vertices land exactly on
  // the end.
  const int n = std::max(2, static_cast<int>(std::ceil(len / 2.0F)));
  for (const float side : {-1.0F, 1.0F}) {
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    for (int i = 0; i <= n; ++i) {
      const float d = len * static_cast<float>(i) / static_cast<float>(n);
      const TrackPoint p = path.at(d);
      // U runs from the road (0) out to the grass (0.5, where the edge texture is thickest).
      const Vec3 inner = p.position + p.side * (side * (halfWidth - kInside)) + Vec3{0.0F, 0.012F, 0.0F};
      const Vec3 outer = p.position + p.side * (side * (halfWidth + kOutside)) + Vec3{0.0F, 0.012F, 0.0F};
      m.positions.push_back(inner);
      m.positions.push_back(outer);
      m.normals.push_back(kUp);
      m.normals.push_back(kUp);
      m.uvs.emplace_back(0.0F, d / 6.0F);
      m.uvs.emplace_back(0.5F, d / 6.0F);
      if (i > 0) {
        const auto k = base + static_cast<std::uint32_t>(2 * i);
        // Joins this pair of vertices to the previous pair, hence the check for i > 0; base
        // restarts for each side so the two strips are never joined. The same order winds opposite
        // ways on the left and right, which is why this mesh does not set oneSided as the ground
        // does.
        m.indices.insert(m.indices.end(), {k - 2, k, k - 1, k - 1, k, k + 1});
      }
    }
  }
  m.computeBounds();
  return m;
}

// ---- trees, bushes, mountains -------------------------------------------------------------------

struct TreeParts {
  Mesh trunk, leafy, conifer, bush;
};

// Models shared by all levels, built on the first call. They stand around the y axis near y = 0,
// so moved() can scale and place them by their foot. Lofts begin and end with a ring of zero size,
// which closes them.
const TreeParts& treeParts() {
  static const TreeParts parts = [] {
    TreeParts t;
    t.trunk = loftMesh({{{0, 0, 0}, 0.0F, 0.0F}, {{0, 0.01F, 0}, 0.5F, 0.5F}, {{0, 3.2F, 0}, 0.3F, 0.3F}, {{0, 3.25F, 0}, 0.0F, 0.0F}},
                       5, "trunk", kForward);
    t.leafy = ellipsoidMesh({2.2F, 2.4F, 2.2F}, {0.0F, 4.6F, 0.0F}, 7, 4, "leaves");
    // The crown starts at 1.2, well below the trunk's top at 3.25, so no gap shows between them.
    // The step from 2.0 back out to 2.6 makes the second tier of branches.
    t.conifer = loftMesh({{{0, 1.2F, 0}, 0.0F, 0.0F},
                          {{0, 1.25F, 0}, 3.6F, 3.6F},
                          {{0, 3.6F, 0}, 2.0F, 2.0F},
                          {{0, 3.65F, 0}, 2.6F, 2.6F},
                          {{0, 7.5F, 0}, 0.0F, 0.0F}},
                         6, "conifer", kForward);
    t.bush = ellipsoidMesh({1.1F, 0.8F, 1.1F}, {0.0F, 0.45F, 0.0F}, 6, 3, "bush");
    return t;
  }();
  return parts;
}

Mesh mountainMesh(Seeded& rng, float radius, float height) {
  // A jagged cone: rings narrowing to the peak, each corner pushed in or out.
  std::vector<LoftRing> rings;
  constexpr int kRings = 4;
  for (int i = 0; i <= kRings; ++i) {
    const float t = static_cast<float>(i) / kRings;
    // The width shrinks a little faster than a plain cone. With a radius of 100 the ring halfway
    // up is 200 * 0.5 * 0.925 = 92.5 wide, and the top ring comes to nothing.
    const float w = 2.0F * radius * (1.0F - t) * (1.0F - 0.15F * t);
    rings.push_back({{rng.range(-0.1F, 0.1F) * radius * t, height * t, rng.range(-0.1F, 0.1F) * radius * t}, w, w});
  }
  rings.back().width = rings.back().height = 0.0F;
  Mesh m = loftMesh(rings, 9, "mountain", kForward);
  for (std::size_t i = 0; i < m.positions.size(); ++i) {
    Vec3& p = m.positions[i];
    // The foot and the peak are left alone so the base stays whole and the tip stays a point.
    // Between them the factor ranges from 0.72 to 1.28 and depends only on position, so vertices
    // that share a place move together and no cracks open.
    if (p.y > 0.5F && p.y < height - 1.0F) {
      const float k = 1.0F + 0.18F * std::sin(p.x * 0.05F + p.z * 0.031F) + 0.1F * std::sin(p.z * 0.09F);
      p.x *= k;
      p.z *= k;
    }
  }
  return m;
}

// ---- the grandstand and the arch over the line --------------------------------------------------

// A stand `length` long facing -Z (towards the track when turned to face it), rows of
// spectators in four colours of shirt, each with a head.
std::vector<Mesh> grandstand(Seeded& rng, float length) {
  // buildLevelScenery lists the stand's materials in exactly this order, so a new slot has to be
  // added in both places.
  std::vector<Mesh> slots(8);  // frame, seats, roof, four colours of shirt, faces
  Mesh& frame = slots[0];
  Mesh& seats = slots[1];
  Mesh& roof = slots[2];
  frame.name = seats.name = roof.name = "grandstand";
  constexpr int kRows = 5;
  constexpr float kRowDepth = 1.1F, kRowRise = 0.6F;
  for (int r = 0; r < kRows; ++r) {
    const float z = static_cast<float>(r) * kRowDepth;
    const float top = 0.6F + static_cast<float>(r) * kRowRise;
    // Each row is a solid block from the ground up to its own seat height, 0.6 for the front row
    // and 3.0 for the fifth, so nothing shows beneath the steps.
    appendMesh(seats, boxMesh({length, top, kRowDepth}, {0.0F, top / 2.0F, z}));
  }
  // Rows are centred on their z, so the rear face of the last one is half a row further back: 5.5
  // - 0.55 = 4.95. The back wall starts there.
  const float back = static_cast<float>(kRows) * kRowDepth - kRowDepth / 2.0F;
  const float roofAt = 0.6F + kRows * kRowRise + 2.6F;
  appendMesh(frame, boxMesh({length, roofAt, 0.3F}, {0.0F, roofAt / 2.0F, back + 0.15F}));
  for (const float x : {-length / 2.0F, -length / 6.0F, length / 6.0F, length / 2.0F}) {
    appendMesh(frame, boxMesh({0.3F, roofAt, 0.3F}, {x, roofAt / 2.0F, -0.4F}));
  }
  // The roof slopes down towards the track.
  {
    Mesh r = boxMesh({length + 1.0F, 0.25F, static_cast<float>(kRows) * kRowDepth + 1.6F}, Vec3{0.0F});
    const Mat4 tilt = glm::translate(Mat4{1.0F}, Vec3{0.0F, roofAt + 0.3F, back / 2.0F - 0.2F}) *
                      glm::mat4_cast(angleAxis(-8.0F, kRight));
    appendMesh(roof, transformed(r, tilt));
  }
  // The crowd: some seats empty, people a little apart.
  const Mesh body = boxMesh({0.42F, 0.55F, 0.3F}, {0.0F, 0.28F, 0.0F});
  const Mesh head = boxMesh({0.22F, 0.24F, 0.22F}, {0.0F, 0.7F, 0.0F});
  for (int r = 0; r < kRows; ++r) {
    const float z = static_cast<float>(r) * kRowDepth;
    const float y = 0.6F + static_cast<float>(r) * kRowRise;
    // A stand 26 long has 34 places in a row, and about three in ten stay empty. The shift of at
    // most 0.12 either way is small against the spacing of 0.75, so neighbours keep at least 0.51
    // between their centres.
    for (float x = -length / 2.0F + 0.6F; x < length / 2.0F - 0.4F; x += 0.75F) {
      if (rng.next() < 0.3F) continue;
      const Vec3 at{x + rng.range(-0.12F, 0.12F), y, z - 0.1F};
      const float yaw = rng.range(-15.0F, 15.0F);
      // Multiplying by 3.999 and truncating picks 0 to 3, which lands on the shirt slots 3 to 6.
      // Head and body use the same place and yaw so they stay together.
      appendMesh(slots[3 + static_cast<std::size_t>(rng.next() * 3.999F)], moved(body, at, yaw));
      appendMesh(slots[7], moved(head, at, yaw));
    }
  }
  return slots;
}

// ---- the level's assets -------------------------------------------------------------------------

struct SceneryMaterials {
  MaterialRef trunk, leaves, conifer, bush, mountain, standFrame, seats, roof, skin;
  std::array<MaterialRef, 4> shirts;
  MaterialRef archPost, edge1, edge2;
};

// Built on the first call and shared by every level. The edge materials take their colour from the
// two side-track materials, so the creeping grass matches the verge it borders.
const SceneryMaterials& materials() {
  static const SceneryMaterials m = [] {
    SceneryMaterials s;
    s.trunk = makeMaterial("trunk", Color::fromHex("#6b4a2f"));
    s.leaves = makeMaterial("leaves", Color::fromHex("#4f8a3a"), "meadow");
    s.conifer = makeMaterial("conifer", Color::fromHex("#2f6a3a"), "grass");
    s.bush = makeMaterial("bush", Color::fromHex("#5d8f3c"), "meadow");
    s.mountain = makeMaterial("mountain", Color::fromHex("#8a98a8"), "sand");
    s.standFrame = makeMaterial("standframe", Color::fromHex("#e9e4da"));
    s.seats = makeMaterial("seats", Color::fromHex("#3a6ea5"));
    s.roof = makeMaterial("standroof", Color::fromHex("#c0392b"));
    s.skin = makeMaterial("crowdskin", Color::fromHex("#d9a27a"));
    s.shirts = {makeMaterial("shirtred", Color::fromHex("#d64545")), makeMaterial("shirtyellow", Color::fromHex("#f2c94c")),
                makeMaterial("shirtblue", Color::fromHex("#4a7fd6")), makeMaterial("shirtwhite", Color::fromHex("#f4f4f4"))};
    s.archPost = makeMaterial("archpost", Color::fromHex("#f4f4f4"));
    const RaceAssets& a = raceAssets();
    s.edge1 = makeMaterial("roadedge1", a.sidetrack1->color, "grassedge");
    s.edge2 = makeMaterial("roadedge2", a.sidetrack2->color, "grassedge");
    return s;
  }();
  return m;
}

struct LevelSceneryAssets {
  MeshRef ground, edges, trees, mountains, stand, arch;
  Vec3 standAt{0.0F};
  float standYaw = 0.0F;
  Vec3 archAt{0.0F};
  float archYaw = 0.0F;
};

// Builds on the first request for a level number and returns the stored result afterwards, so
// later changes to the same level's data have no effect here. The lock is held through the build,
// so a second caller waits instead of building again. References stay valid because a map does not
// move its entries when others are added.
const LevelSceneryAssets& levelSceneryAssets(const LevelData& level) {
  static std::mutex lock;
  static std::map<int, LevelSceneryAssets> cache;
  std::lock_guard<std::mutex> guard(lock);
  auto it = cache.find(level.number);
  if (it != cache.end()) return it->second;

  const LevelGeometry& geo = levelGeometry(level);
  const TrackPath& path = geo.path;
  const float half = level.width / 2.0F;
  // One generator feeds hills, trees, bushes, mountains and crowd in turn. Adding, removing or
  // moving a draw therefore changes everything that is built after it.
  Seeded rng(static_cast<std::uint32_t>(level.number) * 7919U + 17U);
  const TrackField field(path);
  const Hills hills(rng);
  LevelSceneryAssets a;

  // Ground well past the track on every side; the far edge is lost in the fog.
  const Vec3 lo = field.min() - Vec3{420.0F, 0.0F, 420.0F};
  const Vec3 hi = field.max() + Vec3{420.0F, 0.0F, 420.0F};
  // With 420 added on both sides, 60 cells are at least 14 across; a track 240 wide gives (240 +
  // 840) / 60 = 18.
  a.ground = share(groundMesh(field, hills, half, lo, hi, 60));
  a.edges = share(edgeMesh(path, half));

  // Trees in loose groves, bushes nearer the rails.
  const TreeParts& parts = treeParts();
  // Slots are trunk, leaves, conifer and bush, the order of the material list given to the tree
  // renderer.
  std::vector<Mesh> tree(4);
  const float len = path.length();
  // One grove for every 40 of track, within limits: a track of 1000 gets 25, a very short one
  // still 10 and a very long one 36.
  const int groves = std::clamp(static_cast<int>(len / 40.0F), 10, 36);
  for (int g = 0; g < groves; ++g) {
    const TrackPoint p = path.at(rng.range(0.0F, len));
    const float side = rng.next() < 0.5F ? -1.0F : 1.0F;
    // Grove centres lie 8 to 110 beyond the verge, on a random side of a random track point.
    const Vec3 centre = p.position + p.side * (side * (half + kVerge + rng.range(8.0F, 110.0F)));
    // Two to six trees, since next() stays below 1. The kind is drawn once for the whole grove, so
    // broadleaf trees and conifers do not mix within it.
    const int count = 2 + static_cast<int>(rng.next() * 5.0F);
    const bool pines = rng.next() < 0.4F;
    for (int t = 0; t < count; ++t) {
      const float x = centre.x + rng.range(-14.0F, 14.0F);
      const float z = centre.z + rng.range(-14.0F, 14.0F);
      const Nearest n = field.at(x, z);
      // Scatter of up to 14 on each axis, or another stretch of track nearby, can bring a tree
      // back to the verge. The test is against the whole track, not just the point the grove was
      // started from, and a tree that fails is dropped, so a grove may end up thinner.
      if (n.distance < half + kVerge + 3.0F) continue;  // never on the verge
      const Vec3 at{x, groundAt(field, hills, half, x, z) - 0.1F, z};
      const float s = rng.range(0.75F, 1.35F);
      const float yaw = rng.range(0.0F, 360.0F);
      appendMesh(tree[0], moved(parts.trunk, at, yaw, Vec3{s}));
      appendMesh(tree[pines ? 2 : 1], moved(pines ? parts.conifer : parts.leafy, at, yaw, Vec3{s}));
    }
  }
  const int bushes = std::clamp(static_cast<int>(len / 25.0F), 10, 48);
  for (int b = 0; b < bushes; ++b) {
    const TrackPoint p = path.at(rng.range(0.0F, len));
    const float side = rng.next() < 0.5F ? -1.0F : 1.0F;
    // Bushes stand on the verge itself, so they take the track's height instead of calling
    // groundAt, which lies 0.3 lower there. They keep 3 from the road and 2 from the verge's outer
    // edge.
    const Vec3 at = p.position + p.side * (side * (half + rng.range(3.0F, kVerge - 2.0F))) - Vec3{0.0F, 0.05F, 0.0F};
    if (field.at(at.x, at.z).distance < half + 2.5F) continue;  // clear of the road on bends
    appendMesh(tree[3], moved(parts.bush, at, rng.range(0.0F, 360.0F), Vec3{rng.range(0.7F, 1.4F)}));
  }
  a.trees = share(joined(tree, "trees"));

  // Mountains in a broken ring, far off.
  const Vec3 c = field.centre();
  // Half the diagonal of the track's extent plus 520. A track of 300 by 400 gives 250 + 520 = 770,
  // and the later variation puts its peaks between 710 and 850 from the centre.
  const float ring = glm::length(Vec3{field.max().x - field.min().x, 0.0F, field.max().z - field.min().z}) * 0.5F + 520.0F;
  Mesh mountains;
  mountains.name = "mountains";
  const int peaks = 16;
  for (int i = 0; i < peaks; ++i) {
    if (rng.next() < 0.15F) continue;
    // Sixteen slots of 22.5 degrees, each shifted by at most 0.3 of a slot, so neighbours stay at
    // least 9 degrees apart. The skipped ones leave the gaps.
    const float angle = (static_cast<float>(i) + rng.range(-0.3F, 0.3F)) / peaks * kTau;
    const float r = ring + rng.range(-60.0F, 80.0F);
    // Sunk 20 below the middle height of the track so the flat foot of the cone stays low.
    const Vec3 at = c + Vec3{std::cos(angle) * r, -20.0F, std::sin(angle) * r};
    appendMesh(mountains, moved(mountainMesh(rng, rng.range(120.0F, 220.0F), rng.range(90.0F, 200.0F)), at));
  }
  mountains.computeBounds();
  a.mountains = share(std::move(mountains));

  // The stand faces the line from the right of the track, behind the rails.
  const float finishAt = level.singleLap() ? level.finish * len : 0.0F;
  const TrackPoint f = path.at(finishAt);
  // The slope is taken out of the direction so that stand and arch stay upright on a hill. The yaw
  // is 0 for a track heading along +Z and 90 along +X.
  const Vec3 flat = glm::normalize(Vec3{f.tangent.x, 0.0F, f.tangent.z});
  const float yaw = std::atan2(flat.x, flat.z) * 57.29578F;
  a.stand = share(joined(grandstand(rng, 26.0F), "grandstand"));
  a.standAt = f.position + f.side * (half + 4.5F) - flat * 2.0F - Vec3{0.0F, 0.05F, 0.0F};
  a.standYaw = yaw + 90.0F;  // its front (-Z) towards the track (-side)

  // The arch: two white towers and a checkered band across the road.
  {
    constexpr float kTower = 5.6F;
    // Tower centres stand 0.9 outside the road; with legs 0.6 wide, 0.6 stays free between the
    // road's edge and the tower. The band is centred at 5.0 and 0.9 high, which leaves 4.55 of
    // headroom for the riders.
    const float span = half + 0.9F;
    std::vector<Mesh> arch(2);
    for (const float s : {-1.0F, 1.0F}) {
      appendMesh(arch[0], boxMesh({0.6F, kTower, 0.6F}, {s * span, kTower / 2.0F, 0.0F}));
      appendMesh(arch[0], boxMesh({0.8F, 0.3F, 0.8F}, {s * span, kTower + 0.15F, 0.0F}));
    }
    appendMesh(arch[1], tiledBoxMesh({2.0F * span, 0.9F, 0.35F}, {0.0F, kTower - 0.6F, 0.0F}, 3.6F));
    a.arch = share(joined(arch, "arch"));
    a.archAt = f.position;
    a.archYaw = yaw;
  }
  return cache.emplace(level.number, std::move(a)).first->second;
}

}  // namespace

// ---- looks --------------------------------------------------------------------------------------

const std::vector<LevelLook>& levelLooks() {
  // One row a time of day: sky top and horizon, ground, ambient from the sky and the ground
  // and its strength, the sun's colour, strength and angles, the clouds, and the fog.
  struct Row {
    const char* name;
    const char* skyTop;
    const char* skyHorizon;
    const char* ground;
    const char* ambientSky;
    const char* ambientGround;
    float ambient;
    const char* sun;
    float sunIntensity;
    Vec3 sunAngles;
    const char* clouds;
    float fogStart, fogEnd;
  };
  static const Row kRows[] = {
      {"morning", "#6f9fd8", "#f4dcc4", "#6f8f5a", "#b4c4dc", "#6e6450", 0.55F, "#ffe2b8", 0.95F, {24.0F, 70.0F, 0.0F},
       "#fff1e4cc", 90.0F, 700.0F},
      {"noon", "#3f7fd0", "#cfe3f2", "#6f8f5a", "#9fb8d8", "#6a6250", 0.55F, "#fff4e0", 1.05F, {58.0F, -30.0F, 0.0F},
       "#ffffffcc", 160.0F, 900.0F},
      {"evening", "#35487a", "#f0a46a", "#5a5a42", "#8c8cb4", "#6a5040", 0.5F, "#ffb070", 1.0F, {14.0F, -110.0F, 0.0F},
       "#ffc8a0cc", 120.0F, 800.0F},
      {"overcast", "#8a96a4", "#c9ced4", "#5f6a58", "#b8c0c8", "#6a665c", 0.8F, "#e8eaee", 0.45F, {62.0F, 20.0F, 0.0F},
       "#e6e8ecee", 60.0F, 520.0F},
  };
  static const std::vector<LevelLook> looks = [] {
    std::vector<LevelLook> v;
    for (const Row& r : kRows) {
      LevelLook l;
      l.name = r.name;
      l.skyTop = Color::fromHex(r.skyTop);
      l.skyHorizon = Color::fromHex(r.skyHorizon);
      l.ground = Color::fromHex(r.ground);
      l.ambientSky = Color::fromHex(r.ambientSky);
      l.ambientGround = Color::fromHex(r.ambientGround);
      l.ambientIntensity = r.ambient;
      l.sun = Color::fromHex(r.sun);
      l.sunIntensity = r.sunIntensity;
      l.sunAngles = r.sunAngles;
      l.clouds = Color::fromHex(r.clouds);
      l.fogStart = r.fogStart;
      l.fogEnd = r.fogEnd;
      v.push_back(l);
    }
    return v;
  }();
  return looks;
}

const LevelLook& levelLook(int levelNumber) {
  const auto& looks = levelLooks();
  const int n = static_cast<int>(looks.size());
  // The looks repeat in table order: with four rows, levels 1 and 5 both get the first. Adding n
  // before the second remainder keeps the index in range for numbers below 1, so level 0 gets the
  // last row.
  return looks[static_cast<std::size_t>(((levelNumber - 1) % n + n) % n)];
}

// Overwrites the sky, ambient, fog and sun settings, so nothing of an earlier look remains in
// those fields. The look's name and cloud colour are not used here.
void applyLevelLook(const LevelLook& look, Environment& e, Light& sun) {
  e.skyTop = look.skyTop;
  e.skyHorizon = look.skyHorizon;
  e.ground = look.ground;
  e.ambientSky = look.ambientSky;
  e.ambientGround = look.ambientGround;
  e.ambientIntensity = look.ambientIntensity;
  e.fog = true;
  e.fogStart = look.fogStart;
  e.fogEnd = look.fogEnd;
  e.sunFromLight = true;
  sun.color = look.sun;
  sun.intensity = look.sunIntensity;
  sun.transform().setEulerAngles(look.sunAngles);
}

void SprintView::start() {
  if (Camera* own = get<Camera>()) cameras.insert(cameras.begin(), own);
  // Null entries are removed before the views are recorded, so base_ matches cameras index by
  // index and update() can use each pointer unchecked. A camera appended later has no recorded
  // view and is not widened.
  std::erase(cameras, nullptr);
  base_.clear();
  for (const Camera* c : cameras) base_.push_back(c->fieldOfView);
}

void SprintView::update() {
  if (cameras.empty()) return;
  const bool sprinting = speedEffect && speedEffect->activeSelf();
  // Unscaled: the view eases back even while a prompt holds the race still.
  const auto dt = static_cast<float>(time().unscaledDeltaTime());
  // Closes a share of the remaining gap each frame. With wider at 8 and a share of 0.25 the
  // widening goes 0, 2, 3.5; the clamp makes a very long frame land on the target instead of
  // overshooting.
  widening_ = lerp(widening_, sprinting ? wider : 0.0F, clamp01(dt * rate));
  // Set from the recorded view rather than added to the current one, so rounding and repeated
  // sprints never make it drift.
  for (std::size_t i = 0; i < cameras.size() && i < base_.size(); ++i) cameras[i]->fieldOfView = base_[i] + widening_;
}

MaterialRef speedStreakMaterial() {
  static const MaterialRef m = makeMaterial("speedlines", Color::fromHex("#ffffffb0"), "speedlines");
  return m;
}

SpeedStreaks::SpeedStreaks() : mesh_(std::make_shared<Mesh>()) {
  mesh_->name = "speedstreaks";
  // Four vertices are reserved for every streak for good; rebuild() rewrites them in place, and
  // only the index list grows and shrinks.
  mesh_->positions.assign(static_cast<std::size_t>(kStreaks * 4), Vec3{0.0F});
  // Facing back at the camera behind the plane.
  mesh_->normals.assign(mesh_->positions.size(), -kForward);
  mesh_->uvs.assign(mesh_->positions.size(), Vec2{0.0F});
}

void SpeedStreaks::start() {
  if (!get<Renderer>()) object().add<Renderer>(RendererKind::Mesh, mesh_, speedStreakMaterial());
  clear();
}

void SpeedStreaks::clear() {
  for (Streak& s : streaks_) s.live = false;
  // With no wait left, the first streak appears on the first update that runs.
  toNext_ = 0.0F;
  rebuild();
}

int SpeedStreaks::live() const {
  return static_cast<int>(std::count_if(streaks_.begin(), streaks_.end(), [](const Streak& s) { return s.live; }));
}

void SpeedStreaks::update() {
  // Real time: the streaks belong to the view, and stop with the sprint, not the clock.
  const auto dt = std::min(0.1F, static_cast<float>(time().unscaledDeltaTime()));
  const bool running = !shownWith || shownWith->activeSelf();
  auto random = [this] {
    // The state must start non-zero or it stays zero. Unlike Seeded::next(), the result can be
    // exactly 1.
    random_ ^= random_ << 13U;
    random_ ^= random_ >> 17U;
    random_ ^= random_ << 5U;
    return static_cast<float>(random_ & 0xFFFFU) / 65535.0F;
  };
  for (Streak& s : streaks_) {
    if (!s.live) continue;
    s.age += dt;
    if (s.age >= life) s.live = false;
  }
  if (running) {
    toNext_ -= dt;
    // Catches up when several streaks fall due in one frame. Each pass adds a positive wait, so
    // life has to be above zero or the loop would not end. While not running the wait stands still
    // and the live streaks simply age out.
    while (toNext_ <= 0.0F) {
      // Mostly to the left and right, where the view is widest and the eye looks least.
      Streak& s = streaks_[next_];
      next_ = (next_ + 1) % streaks_.size();
      const float side = random() < 0.5F ? 0.0F : 3.1415927F;
      // Up to 1.1 radians, about 63 degrees, above or below the horizontal on the chosen side.
      s.angle = side + (random() - 0.5F) * 2.2F;
      s.length = 0.25F + 0.35F * random();
      s.age = 0.0F;
      s.live = true;
      // The factor runs from 0.7 to 1.3 and averages 1, so about kStreaks streaks start within one
      // life.
      toNext_ += life / static_cast<float>(kStreaks) * (0.7F + 0.6F * random());
    }
  }
  rebuild();
}

void SpeedStreaks::rebuild() {
  Mesh& m = *mesh_;
  m.indices.clear();
  for (std::size_t i = 0; i < streaks_.size(); ++i) {
    const Streak& s = streaks_[i];
    // A dead streak's old vertices stay in the mesh, but no index refers to them, so they are not
    // drawn.
    if (!s.live) continue;
    const float t = s.age / life;
    const Vec3 out{std::cos(s.angle), std::sin(s.angle), 0.0F};
    const Vec3 across{-out.y, out.x, 0.0F};
    // Out from the inner edge, a little faster as it goes.
    const float from = lerp(inner, outer - s.length, t * t * 0.6F + t * 0.4F);
    const Vec3 a = out * from;
    const Vec3 b = out * (from + s.length);
    const Vec3 w = across * (width * (1.0F + from));  // wider further out, as seen in perspective
    const auto base = static_cast<std::uint32_t>(i * 4);
    m.positions[base + 0] = a - w;
    m.positions[base + 1] = a + w;
    m.positions[base + 2] = b + w;
    m.positions[base + 3] = b - w;
    // The fading texture's columns: in and out again over the streak's life.
    const float fade = t < 0.3F ? 1.0F - t / 0.3F : (t - 0.3F) / 0.7F;
    const int k = std::clamp(static_cast<int>(fade * 8.0F), 0, 7);
    const float u0 = static_cast<float>(k) / 8.0F + 0.01F;
    const float u1 = static_cast<float>(k + 1) / 8.0F - 0.01F;
    m.uvs[base + 0] = {u0, 0.0F};
    m.uvs[base + 1] = {u1, 0.0F};
    m.uvs[base + 2] = {u1, 1.0F};
    m.uvs[base + 3] = {u0, 1.0F};
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  m.touch();
}

void MaterialFollower::follow() {
  if (!source) return;
  const MaterialRef current = source->material();
  // Targets are touched only when the source changes its material, so this costs little to call
  // often.
  if (current.get() == followed_) return;
  followed_ = current.get();
  // A material with no pair is passed on as it is; that is how the far ground, which has no pairs,
  // wears the verge's own.
  MaterialRef mine = current;
  for (const auto& [from, to] : pairs) {
    if (from.get() == current.get()) {
      mine = to;
      break;
    }
  }
  for (Renderer* r : targets) {
    if (r) r->setMaterial(mine);
  }
}

// Creates new objects on each call around the cached meshes. Ground, edges, trees and mountains
// already hold track coordinates, so they get no transform, while stand and arch are modelled
// around their own origin and placed here. Without a verge no followers are added, and ground and
// edges keep their first materials.
void buildLevelScenery(World& world, SceneObject& parent, const LevelData& level, Renderer* verge) {
  const LevelSceneryAssets& a = levelSceneryAssets(level);
  const SceneryMaterials& m = materials();
  const RaceAssets& race = raceAssets();
  SceneObject& root = world.createObject("Scenery", &parent);

  SceneObject& ground = root.createChild("Ground");
  Renderer& groundLook = ground.add<Renderer>(RendererKind::Mesh, a.ground, race.sidetrack1);
  SceneObject& edges = root.createChild("RoadEdges");
  Renderer& edgeLook = edges.add<Renderer>(RendererKind::Mesh, a.edges, m.edge1);
  if (verge) {
    // The far ground wears the verge's own material; the edges their blend of it.
    MaterialFollower& g = ground.add<MaterialFollower>();
    g.source = verge;
    g.targets = {&groundLook};
    MaterialFollower& e = edges.add<MaterialFollower>();
    e.source = verge;
    e.targets = {&edgeLook};
    e.pairs = {{race.sidetrack1, m.edge1}, {race.sidetrack2, m.edge2}};
  }

  SceneObject& trees = root.createChild("Trees");
  Renderer& treeLook = trees.add<Renderer>(RendererKind::Mesh, a.trees, m.trunk);
  // One material per slot, in the order the parts were joined; the same holds for the stand and
  // the arch below.
  treeLook.materials = {m.trunk, m.leaves, m.conifer, m.bush};

  root.createChild("Mountains").add<Renderer>(RendererKind::Mesh, a.mountains, m.mountain);

  SceneObject& stand = root.createChild("Grandstand");
  stand.transform().setPosition(a.standAt);
  stand.transform().setRotation(angleAxis(a.standYaw, kUp));
  Renderer& standLook = stand.add<Renderer>(RendererKind::Mesh, a.stand, m.standFrame);
  standLook.materials = {m.standFrame, m.seats, m.roof, m.shirts[0], m.shirts[1], m.shirts[2], m.shirts[3], m.skin};

  SceneObject& arch = root.createChild("Arch");
  arch.transform().setPosition(a.archAt);
  arch.transform().setRotation(angleAxis(a.archYaw, kUp));
  Renderer& archLook = arch.add<Renderer>(RendererKind::Mesh, a.arch, m.archPost);
  archLook.materials = {m.archPost, race.finish};
}

}  // namespace gallop

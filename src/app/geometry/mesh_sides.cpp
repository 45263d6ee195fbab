#include "app/geometry/mesh_sides.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace gallop {
namespace {

using Cell = std::array<std::int64_t, 3>;

struct CellHash {
  std::size_t operator()(const Cell& c) const {
    const auto h = static_cast<std::uint64_t>(c[0]) * 0x9E3779B97F4A7C15ULL ^
                   static_cast<std::uint64_t>(c[1]) * 0xC2B2AE3D27D4EB4FULL ^
                   static_cast<std::uint64_t>(c[2]) * 0x165667B19E3779F9ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Corners closer than the welding distance become one point. Cells are twice that distance
// wide, so the points within reach of a corner lie in at most two cells along each axis.
class Welder {
 public:
  Welder(const std::vector<Vec3>& positions, float weld)
      : positions_(positions), weld_(weld), cell_(2.0 * weld), ids_(positions.size(), -1) {}

  // The welded point of position `index`.
  std::int32_t of(std::uint32_t index) {
    std::int32_t& id = ids_[index];
    if (id >= 0) return id;
    const Vec3 p = positions_[index];
    Cell lo{};
    Cell hi{};
    for (int k = 0; k < 3; ++k) {
      lo[k] = static_cast<std::int64_t>(std::floor((static_cast<double>(p[k]) - weld_) / cell_));
      hi[k] = static_cast<std::int64_t>(std::floor((static_cast<double>(p[k]) + weld_) / cell_));
    }
    for (std::int64_t x = lo[0]; x <= hi[0] && id < 0; ++x) {
      for (std::int64_t y = lo[1]; y <= hi[1] && id < 0; ++y) {
        for (std::int64_t z = lo[2]; z <= hi[2] && id < 0; ++z) {
          const auto found = cells_.find(Cell{x, y, z});
          if (found == cells_.end()) continue;
          for (const std::int32_t other : found->second) {
            if (glm::distance(points_[static_cast<std::size_t>(other)], p) <= weld_) {
              id = other;
              break;
            }
          }
        }
      }
    }
    if (id < 0) {
      id = static_cast<std::int32_t>(points_.size());
      points_.push_back(p);
      Cell home{};
      for (int k = 0; k < 3; ++k) home[k] = static_cast<std::int64_t>(std::floor(static_cast<double>(p[k]) / cell_));
      cells_[home].push_back(id);
    }
    return id;
  }
  std::size_t count() const { return points_.size(); }

 private:
  const std::vector<Vec3>& positions_;
  float weld_;
  double cell_;
  std::vector<std::int32_t> ids_;
  std::vector<Vec3> points_;
  std::unordered_map<Cell, std::vector<std::int32_t>, CellHash> cells_;
};

std::int32_t root(std::vector<std::int32_t>& parent, std::int32_t i) {
  while (parent[static_cast<std::size_t>(i)] != i) {
    parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
    i = parent[static_cast<std::size_t>(i)];
  }
  return i;
}

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

float weldDistanceFor(float extent) { return std::max(1e-5F, extent * 1e-6F); }

MeshShape meshShape(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices, std::size_t first,
                    std::size_t count, float weld) {
  MeshShape shape;
  const std::size_t end = std::min(indices.size(), first + count);
  if (first >= end) return shape;
  Welder welder(positions, std::max(weld, 0.0F));
  struct Triangle {
    std::int32_t corner[3];
    std::uint32_t source;  // first index
  };
  std::vector<Triangle> triangles;
  triangles.reserve((end - first) / 3);
  for (std::size_t i = first; i + 2 < end; i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) {
      ++shape.badIndices;
      continue;
    }
    // A corner at infinity (or not a number) has no side to speak of.
    if (!finite(positions[a]) || !finite(positions[b]) || !finite(positions[c])) return shape;
    const Triangle t{{welder.of(a), welder.of(b), welder.of(c)}, static_cast<std::uint32_t>(i)};
    if (t.corner[0] == t.corner[1] || t.corner[1] == t.corner[2] || t.corner[2] == t.corner[0]) {
      ++shape.degenerate;
      continue;
    }
    triangles.push_back(t);
  }
  if (triangles.empty()) return shape;

  // Closed: each edge runs as often one way as the other. Mostly that is two triangles, one
  // each way; solids that touch (rails laid end to end) share faces, so an edge of the shared
  // face runs twice each way.
  std::vector<std::uint64_t> edges;
  edges.reserve(triangles.size() * 3);
  const auto key = [](std::int32_t from, std::int32_t to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32U) | static_cast<std::uint32_t>(to);
  };
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) edges.push_back(key(t.corner[k], t.corner[(k + 1) % 3]));
  }
  std::sort(edges.begin(), edges.end());
  shape.closed = true;
  for (auto run = edges.begin(); run != edges.end() && shape.closed;) {
    const auto next = std::upper_bound(run, edges.end(), *run);
    const std::uint64_t back = (*run << 32U) | (*run >> 32U);
    const auto [from, to] = std::equal_range(edges.begin(), edges.end(), back);
    shape.closed = next - run == to - from;
    run = next;
  }

  // Connected pieces, each with its signed volume and its area.
  std::vector<std::int32_t> parent(welder.count());
  std::iota(parent.begin(), parent.end(), 0);
  for (const Triangle& t : triangles) {
    for (int k = 1; k < 3; ++k) {
      const std::int32_t x = root(parent, t.corner[0]);
      const std::int32_t y = root(parent, t.corner[k]);
      if (x != y) parent[static_cast<std::size_t>(y)] = x;
    }
  }
  struct Piece {
    bool seen = false;
    glm::dvec3 origin{0.0};
    double volume = 0.0;  // six times
    double area = 0.0;    // twice
  };
  std::vector<Piece> pieces(welder.count());
  for (const Triangle& t : triangles) {
    Piece& piece = pieces[static_cast<std::size_t>(root(parent, t.corner[0]))];
    const glm::dvec3 p0{positions[indices[t.source]]};
    if (!piece.seen) {
      piece.seen = true;
      piece.origin = p0;
      ++shape.pieces;
    }
    const glm::dvec3 a = p0 - piece.origin;
    const glm::dvec3 b = glm::dvec3{positions[indices[t.source + 1]]} - piece.origin;
    const glm::dvec3 c = glm::dvec3{positions[indices[t.source + 2]]} - piece.origin;
    piece.volume += glm::dot(a, glm::cross(b, c));
    piece.area += glm::length(glm::cross(b - a, c - a));
  }
  // A piece enclosing next to nothing for its surface (a sheet with a face either way) has
  // no outside to speak of.
  shape.outward = std::all_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
    return !p.seen || p.volume / 6.0 > p.area / 2.0 * static_cast<double>(std::max(weld, 1e-6F)) * 1e-3;
  });
  return shape;
}

MeshShape meshShape(const std::vector<Vec3>& positions, const std::vector<std::uint32_t>& indices) {
  Vec3 lo{0.0F};
  Vec3 hi{0.0F};
  bool any = false;
  for (const Vec3& p : positions) {
    if (!finite(p)) continue;
    lo = any ? glm::min(lo, p) : p;
    hi = any ? glm::max(hi, p) : p;
    any = true;
  }
  const Vec3 size = hi - lo;
  return meshShape(positions, indices, 0, indices.size(), weldDistanceFor(std::max({size.x, size.y, size.z})));
}

}  // namespace gallop

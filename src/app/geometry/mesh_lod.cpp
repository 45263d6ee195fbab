#include "app/geometry/mesh_lod.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace gallop {
namespace {

constexpr std::uint32_t kNone = ~std::uint32_t{0};

using Key3 = std::array<std::int64_t, 3>;

// The exact position as a key: coincident copies of a vertex (a seam, a box's corner, the
// same point in two pieces) are one point of the surface. Adding zero turns -0 into +0.
Key3 pointKey(const Vec3& p) {
  return {std::bit_cast<std::int32_t>(p.x + 0.0F), std::bit_cast<std::int32_t>(p.y + 0.0F),
          std::bit_cast<std::int32_t>(p.z + 0.0F)};
}

}  // namespace

TriangleClusterer::TriangleClusterer(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                     std::span<const std::uint32_t> triangles)
    : positions_(positions), normals_(normals.size() == positions.size() ? normals : std::span<const Vec3>{}) {
  const std::size_t count = positions.size();
  tris_.reserve(triangles.size());
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    if (triangles[i] >= count || triangles[i + 1] >= count || triangles[i + 2] >= count) continue;
    tris_.insert(tris_.end(), {triangles[i], triangles[i + 1], triangles[i + 2]});
  }
  // The vertices the set uses, numbered locally.
  std::vector<std::uint32_t> localOf(tris_.empty() ? 0 : count, kNone);
  local_.resize(tris_.size());
  for (std::size_t i = 0; i < tris_.size(); ++i) {
    std::uint32_t& l = localOf[tris_[i]];
    if (l == kNone) {
      l = static_cast<std::uint32_t>(global_.size());
      global_.push_back(tris_[i]);
    }
    local_[i] = l;
  }
  // The points of the surface they stand on, each with its vertices.
  const std::size_t vertices = global_.size();
  std::vector<std::pair<Key3, std::uint32_t>> byPoint(vertices);
  for (std::uint32_t v = 0; v < vertices; ++v) byPoint[v] = {pointKey(positions[global_[v]]), v};
  std::sort(byPoint.begin(), byPoint.end());
  pointOf_.resize(vertices);
  pointVertices_.resize(vertices);
  for (std::size_t i = 0; i < vertices; ++i) {
    if (i == 0 || byPoint[i].first != byPoint[i - 1].first) pointStart_.push_back(static_cast<std::uint32_t>(i));
    pointOf_[byPoint[i].second] = static_cast<std::uint32_t>(pointStart_.size() - 1);
    pointVertices_[i] = byPoint[i].second;
  }
  const std::size_t points = pointStart_.size();
  pointStart_.push_back(static_cast<std::uint32_t>(vertices));
  // Edges between points used by exactly one triangle are the set's open border.
  std::vector<std::uint64_t> edges;
  edges.reserve(tris_.size());
  for (std::size_t t = 0; t < tris_.size(); t += 3) {
    const std::uint32_t p[3] = {pointOf_[local_[t]], pointOf_[local_[t + 1]], pointOf_[local_[t + 2]]};
    if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = std::min(p[k], p[(k + 1) % 3]), b = std::max(p[k], p[(k + 1) % 3]);
      edges.push_back((static_cast<std::uint64_t>(a) << 32) | b);
    }
  }
  std::sort(edges.begin(), edges.end());
  pinned_.assign(points, 0);
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i + 1;
    while (j < edges.size() && edges[j] == edges[i]) ++j;
    if (j - i == 1) {
      pinned_[edges[i] >> 32] = 1;
      pinned_[edges[i] & 0xFFFFFFFFU] = 1;
    }
    i = j;
  }
}

bool TriangleClusterer::anyFree() const {
  return std::find(pinned_.begin(), pinned_.end(), 0) != pinned_.end();
}

std::vector<std::uint32_t> TriangleClusterer::simplify(float cell) const {
  if (tris_.empty() || !(cell > 0.0F) || !std::isfinite(cell)) return tris_;
  const std::size_t points = pinned_.size();
  auto at = [&](std::uint32_t point) -> const Vec3& { return positions_[global_[pointVertices_[pointStart_[point]]]]; };

  // Clusters of points as lists: the head of each, the next member of each point. The free
  // points of a cell make one cluster; a pinned point is a cluster of its own.
  std::vector<std::uint32_t> head;
  std::vector<std::uint32_t> next(points, kNone);
  std::vector<std::uint32_t> clusterOf(points);
  std::vector<std::pair<Key3, std::uint32_t>> byCell;
  byCell.reserve(points);
  for (std::uint32_t p = 0; p < points; ++p) {
    if (pinned_[p]) {
      clusterOf[p] = static_cast<std::uint32_t>(head.size());
      head.push_back(p);
      continue;
    }
    const Vec3& x = at(p);
    byCell.push_back({Key3{static_cast<std::int64_t>(std::floor(x.x / cell)), static_cast<std::int64_t>(std::floor(x.y / cell)),
                           static_cast<std::int64_t>(std::floor(x.z / cell))},
                      p});
  }
  std::sort(byCell.begin(), byCell.end());
  for (std::size_t i = 0; i < byCell.size(); ++i) {
    const std::uint32_t p = byCell[i].second;
    if (i > 0 && byCell[i].first == byCell[i - 1].first) {
      const std::uint32_t before = byCell[i - 1].second;
      next[before] = p;
      clusterOf[p] = clusterOf[before];
    } else {
      clusterOf[p] = static_cast<std::uint32_t>(head.size());
      head.push_back(p);
    }
  }

  // Each cluster stands on the member nearest the members' mean.
  std::vector<std::uint32_t> repOf(points);
  auto place = [&](std::uint32_t c) {
    Vec3 mean{0.0F};
    int members = 0;
    for (std::uint32_t p = head[c]; p != kNone; p = next[p]) {
      mean += at(p);
      ++members;
    }
    mean /= static_cast<float>(members);
    std::uint32_t best = head[c];
    float bestDistance = INFINITY;
    for (std::uint32_t p = head[c]; p != kNone; p = next[p]) {
      const Vec3 d = at(p) - mean;
      if (glm::dot(d, d) < bestDistance) {
        bestDistance = glm::dot(d, d);
        best = p;
      }
    }
    for (std::uint32_t p = head[c]; p != kNone; p = next[p]) repOf[p] = best;
  };
  for (std::uint32_t c = 0; c < head.size(); ++c) place(c);

  // A vertex moved to a point takes the copy there facing most its way; one that stays is
  // itself.
  auto vertexAt = [&](std::uint32_t v) {
    const std::uint32_t target = repOf[pointOf_[v]];
    if (target == pointOf_[v]) return v;
    std::uint32_t best = pointVertices_[pointStart_[target]];
    if (normals_.empty()) return best;
    float bestFacing = -INFINITY;
    const Vec3& mine = normals_[global_[v]];
    for (std::uint32_t i = pointStart_[target]; i < pointStart_[target + 1]; ++i) {
      const float facing = glm::dot(mine, normals_[global_[pointVertices_[i]]]);
      if (facing > bestFacing) {
        bestFacing = facing;
        best = pointVertices_[i];
      }
    }
    return best;
  };

  // Triangles through the representatives. A triangle turned over undoes the merges of its
  // corners, and the mapping is made again: each round splits a cluster, so it ends.
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> split;
  for (;;) {
    out.clear();
    split.clear();
    for (std::size_t t = 0; t < tris_.size(); t += 3) {
      const std::uint32_t pa = pointOf_[local_[t]], pb = pointOf_[local_[t + 1]], pc = pointOf_[local_[t + 2]];
      const std::uint32_t a = repOf[pa], b = repOf[pb], c = repOf[pc];
      const bool unchanged = a == pa && b == pb && c == pc;
      if (!unchanged) {
        if (a == b || b == c || a == c) continue;
        const Vec3 &xa = at(a), &xb = at(b), &xc = at(c);
        const Vec3 now = glm::cross(xb - xa, xc - xa);
        const float longest = std::max({glm::dot(xb - xa, xb - xa), glm::dot(xc - xb, xc - xb), glm::dot(xa - xc, xa - xc)});
        // Collapsed to a sliver of no area.
        if (glm::dot(now, now) <= 1e-12F * longest * longest) continue;
        const Vec3& oa = positions_[tris_[t]];
        const Vec3 was = glm::cross(positions_[tris_[t + 1]] - oa, positions_[tris_[t + 2]] - oa);
        // (A triangle that had no area has no side to keep.)
        if (glm::dot(was, was) > 0.0F && glm::dot(now, was) <= 0.0F) {
          for (const std::uint32_t p : {pa, pb, pc}) {
            const std::uint32_t cl = clusterOf[p];
            if (next[head[cl]] != kNone) split.push_back(cl);
          }
          continue;
        }
      }
      // Every triangle left is kept, one made twice too: a closed surface stays closed (each
      // edge walked one way as often as the other), so drawing its front faces shows no hole.
      for (std::size_t k = 0; k < 3; ++k) out.push_back(global_[vertexAt(local_[t + k])]);
    }
    if (split.empty()) break;
    std::sort(split.begin(), split.end());
    split.erase(std::unique(split.begin(), split.end()), split.end());
    for (const std::uint32_t cl : split) {
      std::uint32_t p = next[head[cl]];
      next[head[cl]] = kNone;
      place(cl);
      while (p != kNone) {
        const std::uint32_t after = next[p];
        next[p] = kNone;
        clusterOf[p] = static_cast<std::uint32_t>(head.size());
        head.push_back(p);
        repOf[p] = p;
        p = after;
      }
    }
  }
  return out;
}

std::vector<std::uint32_t> clusterTriangles(std::span<const Vec3> positions, std::span<const Vec3> normals,
                                            std::span<const std::uint32_t> triangles, float cell) {
  return TriangleClusterer(positions, normals, triangles).simplify(cell);
}

std::size_t chooseLevel(std::span<const float> cells, float scale, float distance, float pixelsPerRadian,
                        float maxPixels) {
  if (!(pixelsPerRadian > 0.0F) || !(distance > 0.0F) || !(scale > 0.0F)) return 0;
  std::size_t level = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] * scale / distance * pixelsPerRadian > maxPixels) break;
    level = i + 1;
  }
  return level;
}

}  // namespace gallop

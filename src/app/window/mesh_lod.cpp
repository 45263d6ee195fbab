#include "app/window/mesh_lod.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <tuple>

namespace gallop {
namespace {

// Vertices facing within about 60 degrees of a cluster's first member join it: a smooth
// crown of leaves merges, a box's faces (90 degrees apart) keep their own corners.
constexpr float kSameFacing = 0.5F;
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
  // The points of the surface they stand on.
  const std::size_t vertices = global_.size();
  std::vector<std::pair<Key3, std::uint32_t>> byPoint(vertices);
  for (std::uint32_t v = 0; v < vertices; ++v) byPoint[v] = {pointKey(positions[global_[v]]), v};
  std::sort(byPoint.begin(), byPoint.end());
  std::vector<std::uint32_t> pointOf(vertices);
  std::uint32_t points = 0;
  for (std::size_t i = 0; i < vertices; ++i) {
    if (i > 0 && byPoint[i].first != byPoint[i - 1].first) ++points;
    pointOf[byPoint[i].second] = points;
  }
  // Edges between points used by exactly one triangle are the set's open border.
  std::vector<std::uint64_t> edges;
  edges.reserve(tris_.size());
  for (std::size_t t = 0; t < tris_.size(); t += 3) {
    const std::uint32_t p[3] = {pointOf[local_[t]], pointOf[local_[t + 1]], pointOf[local_[t + 2]]};
    if (p[0] == p[1] || p[1] == p[2] || p[0] == p[2]) continue;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = std::min(p[k], p[(k + 1) % 3]), b = std::max(p[k], p[(k + 1) % 3]);
      edges.push_back((static_cast<std::uint64_t>(a) << 32) | b);
    }
  }
  std::sort(edges.begin(), edges.end());
  std::vector<char> pinnedPoint(vertices, 0);
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i + 1;
    while (j < edges.size() && edges[j] == edges[i]) ++j;
    if (j - i == 1) {
      pinnedPoint[edges[i] >> 32] = 1;
      pinnedPoint[edges[i] & 0xFFFFFFFFU] = 1;
    }
    i = j;
  }
  pinned_.resize(vertices);
  for (std::uint32_t v = 0; v < vertices; ++v) pinned_[v] = pinnedPoint[pointOf[v]];
}

bool TriangleClusterer::anyFree() const {
  return std::find(pinned_.begin(), pinned_.end(), 0) != pinned_.end();
}

std::vector<std::uint32_t> TriangleClusterer::simplify(float cell) const {
  if (tris_.empty() || !(cell > 0.0F) || !std::isfinite(cell)) return tris_;
  const std::size_t vertices = global_.size();
  auto at = [&](std::uint32_t v) -> const Vec3& { return positions_[global_[v]]; };

  // Clusters as lists: head of each, next member of each vertex. Each free vertex joins the
  // first cluster of its cell facing its way; a pinned vertex is a cluster of its own.
  std::vector<std::uint32_t> head;
  std::vector<std::uint32_t> next(vertices, kNone);
  std::vector<std::uint32_t> clusterOf(vertices);
  std::vector<std::pair<Key3, std::uint32_t>> byCell;
  byCell.reserve(vertices);
  for (std::uint32_t v = 0; v < vertices; ++v) {
    if (pinned_[v]) {
      clusterOf[v] = static_cast<std::uint32_t>(head.size());
      head.push_back(v);
      continue;
    }
    const Vec3& p = at(v);
    byCell.push_back({Key3{static_cast<std::int64_t>(std::floor(p.x / cell)), static_cast<std::int64_t>(std::floor(p.y / cell)),
                           static_cast<std::int64_t>(std::floor(p.z / cell))},
                      v});
  }
  std::sort(byCell.begin(), byCell.end());
  std::vector<std::uint32_t> tail;  // last member of each cluster of the cell at hand
  std::vector<std::uint32_t> here;
  for (std::size_t i = 0; i < byCell.size();) {
    std::size_t j = i;
    here.clear();
    while (j < byCell.size() && byCell[j].first == byCell[i].first) {
      const std::uint32_t v = byCell[j].second;
      std::uint32_t joined = kNone;
      for (std::size_t k = 0; k < here.size() && joined == kNone; ++k) {
        const std::uint32_t c = here[k];
        if (normals_.empty()) {
          joined = c;
        } else {
          const Vec3& f = normals_[global_[head[c]]];
          const Vec3& n = normals_[global_[v]];
          if (glm::dot(f, n) >= kSameFacing * glm::length(f) * glm::length(n)) joined = c;
        }
      }
      if (joined == kNone) {
        joined = static_cast<std::uint32_t>(head.size());
        head.push_back(v);
        tail.resize(head.size());
        here.push_back(joined);
      } else {
        next[tail[joined]] = v;
      }
      tail.resize(head.size());
      tail[joined] = v;
      clusterOf[v] = joined;
      ++j;
    }
    i = j;
  }

  // Each cluster stands on the member nearest the members' mean.
  std::vector<std::uint32_t> repOf(vertices);
  auto place = [&](std::uint32_t c) {
    Vec3 mean{0.0F};
    int members = 0;
    for (std::uint32_t v = head[c]; v != kNone; v = next[v]) {
      mean += at(v);
      ++members;
    }
    mean /= static_cast<float>(members);
    std::uint32_t best = head[c];
    float bestDistance = INFINITY;
    for (std::uint32_t v = head[c]; v != kNone; v = next[v]) {
      const Vec3 d = at(v) - mean;
      if (glm::dot(d, d) < bestDistance) {
        bestDistance = glm::dot(d, d);
        best = v;
      }
    }
    for (std::uint32_t v = head[c]; v != kNone; v = next[v]) repOf[v] = best;
  };
  for (std::uint32_t c = 0; c < head.size(); ++c) place(c);

  // Triangles through the representatives. A triangle turned over undoes the merges of its
  // corners, and the mapping is made again: each round splits a cluster, so it ends.
  struct Made {
    std::array<std::uint32_t, 3> corners;  // sorted
    bool unchanged;
    std::uint32_t triangle;
  };
  std::vector<Made> made;
  std::vector<std::uint32_t> split;
  for (;;) {
    made.clear();
    split.clear();
    for (std::size_t t = 0; t < tris_.size(); t += 3) {
      const std::uint32_t a = repOf[local_[t]], b = repOf[local_[t + 1]], c = repOf[local_[t + 2]];
      const bool unchanged = a == local_[t] && b == local_[t + 1] && c == local_[t + 2];
      if (!unchanged) {
        if (a == b || b == c || a == c) continue;
        const Vec3 &pa = at(a), &pb = at(b), &pc = at(c);
        const Vec3 now = glm::cross(pb - pa, pc - pa);
        const float longest = std::max({glm::dot(pb - pa, pb - pa), glm::dot(pc - pb, pc - pb), glm::dot(pa - pc, pa - pc)});
        // Collapsed to a sliver of no area.
        if (glm::dot(now, now) <= 1e-12F * longest * longest) continue;
        const Vec3& oa = positions_[tris_[t]];
        const Vec3 was = glm::cross(positions_[tris_[t + 1]] - oa, positions_[tris_[t + 2]] - oa);
        // A triangle of no area that grew some would show what was never there.
        if (glm::dot(was, was) <= 0.0F) continue;
        if (glm::dot(now, was) <= 0.0F) {
          for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t cl = clusterOf[local_[t + k]];
            if (next[head[cl]] != kNone) split.push_back(cl);
          }
          continue;
        }
      }
      std::array<std::uint32_t, 3> corners{a, b, c};
      std::sort(corners.begin(), corners.end());
      made.push_back({corners, unchanged, static_cast<std::uint32_t>(t)});
    }
    if (split.empty()) break;
    std::sort(split.begin(), split.end());
    split.erase(std::unique(split.begin(), split.end()), split.end());
    for (std::uint32_t cl : split) {
      std::uint32_t v = next[head[cl]];
      next[head[cl]] = kNone;
      place(cl);
      while (v != kNone) {
        const std::uint32_t after = next[v];
        next[v] = kNone;
        clusterOf[v] = static_cast<std::uint32_t>(head.size());
        head.push_back(v);
        repOf[v] = v;
        v = after;
      }
    }
  }

  // The same three corners twice (the two sides of a flattened box) are drawn once; the
  // triangles keep their order.
  std::sort(made.begin(), made.end(), [](const Made& x, const Made& y) {
    return std::tie(x.corners, y.unchanged, x.triangle) < std::tie(y.corners, x.unchanged, y.triangle);
  });
  std::vector<std::uint32_t> kept;
  kept.reserve(made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (i > 0 && !made[i].unchanged && made[i].corners == made[i - 1].corners) continue;
    kept.push_back(made[i].triangle);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::uint32_t> out;
  out.reserve(kept.size() * 3);
  for (std::uint32_t t : kept) {
    for (std::size_t k = 0; k < 3; ++k) out.push_back(global_[repOf[local_[t + k]]]);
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

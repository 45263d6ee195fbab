#include "content/track_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace gallop {

namespace {

// At t = 0 this gives p1 and at t = 1 it gives p2; p0 and p3 only shape the slopes there, so
// neighbouring segments join smoothly.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5F * ((2.0F * p1) + (-p0 + p2) * t + (2.0F * p0 - 5.0F * p1 + 4.0F * p2 - p3) * t2 +
                 (-p0 + 3.0F * p1 - 3.0F * p2 + p3) * t3);
}

}  // namespace

TrackPath::TrackPath(const std::vector<Vec3>& cp, bool closed, float step) : closed_(closed) {
  const int n = static_cast<int>(cp.size());
  if (n < 2) return;
  auto point = [&](int i) {
    if (closed) return cp[static_cast<std::size_t>(((i % n) + n) % n)];
    if (i < 0) return cp[0] + (cp[0] - cp[1]);
    if (i >= n) return cp[static_cast<std::size_t>(n - 1)] + (cp[static_cast<std::size_t>(n - 1)] - cp[static_cast<std::size_t>(n - 2)]);
    return cp[static_cast<std::size_t>(i)];
  };
  const int segments = closed ? n : n - 1;
  for (int s = 0; s < segments; ++s) {
    const Vec3 a = point(s - 1), b = point(s), c = point(s + 1), d = point(s + 2);
    const float len = glm::length(c - b);
    const int pieces = std::max(2, static_cast<int>(std::ceil(len / std::max(0.1F, step))));
    for (int k = 0; k < pieces; ++k) samples_.push_back(catmullRom(a, b, c, d, static_cast<float>(k) / pieces));
  }
  samples_.push_back(closed ? samples_.front() : cp.back());
  cumulative_.resize(samples_.size(), 0.0F);
  for (std::size_t i = 1; i < samples_.size(); ++i) {
    cumulative_[i] = cumulative_[i - 1] + glm::length(samples_[i] - samples_[i - 1]);
  }
  length_ = cumulative_.back();
  // Each block's bounding circle seen from above, a little wide so that no point of its
  // segments, as the search computes it, lies outside.
  const std::size_t segmentCount = samples_.size() - 1;
  for (std::size_t lo = 0; lo < segmentCount; lo += kBlock) {
    const std::size_t hi = std::min(segmentCount, lo + kBlock);
    float minX = samples_[lo].x, maxX = minX, minZ = samples_[lo].z, maxZ = minZ;
    for (std::size_t i = lo; i <= hi; ++i) {
      minX = std::min(minX, samples_[i].x);
      maxX = std::max(maxX, samples_[i].x);
      minZ = std::min(minZ, samples_[i].z);
      maxZ = std::max(maxZ, samples_[i].z);
    }
    Block b{(minX + maxX) * 0.5F, (minZ + maxZ) * 0.5F, 0.0F};
    for (std::size_t i = lo; i <= hi; ++i) {
      b.radius = std::max(b.radius, std::hypot(samples_[i].x - b.centreX, samples_[i].z - b.centreZ));
    }
    b.radius += 0.01F + 1e-5F * (std::abs(b.centreX) + std::abs(b.centreZ) + b.radius);
    blocks_.push_back(b);
  }
}

TrackPoint TrackPath::at(float distance) const {
  TrackPoint out{};
  if (samples_.size() < 2) return out;
  if (closed_) {
    distance = std::fmod(distance, length_);
    if (distance < 0.0F) distance += length_;
  } else {
    distance = std::clamp(distance, 0.0F, length_);
  }
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
  // Keeps i - 1 and i valid at both ends: a distance equal to the full length finds no greater
  // entry and falls back to the last segment.
  std::size_t i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - cumulative_.begin()));
  i = std::min(i, samples_.size() - 1);
  const float seg = cumulative_[i] - cumulative_[i - 1];
  const float t = seg > 0.0F ? (distance - cumulative_[i - 1]) / seg : 0.0F;
  out.position = samples_[i - 1] + (samples_[i] - samples_[i - 1]) * t;
  Vec3 tan = samples_[i] - samples_[i - 1];
  if (glm::length(tan) < 1e-6F) tan = kForward;
  out.tangent = glm::normalize(tan);
  Vec3 flat{out.tangent.x, 0.0F, out.tangent.z};
  if (glm::length(flat) < 1e-6F) flat = kForward;
  flat = glm::normalize(flat);
  out.side = Vec3{flat.z, 0.0F, -flat.x};
  return out;
}

float TrackPath::nearestDistance(Vec3 p, float hint) const {
  if (samples_.size() < 2) return 0.0F;
  float bestDistance = 0.0F;
  const std::size_t last = samples_.size() - 1;
  // Index of the segment holding distance d.
  auto segment = [&](float d) {
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - cumulative_.begin()) - 1);
    return std::min(i, last - 1);
  };
  // The segments searched, as runs [lo, hi) in their order along the search.
  std::array<std::pair<std::size_t, std::size_t>, 2> runs{};
  std::size_t runCount = 1;
  if (hint < 0.0F) {
    runs[0] = {0, last};
  } else {
    // Frame after frame the horse is near where it was: look 40 m either way, across the
    // line on closed tracks.
    constexpr float kWindow = 40.0F;
    const float from = hint - kWindow;
    const float to = hint + kWindow;
    if (!closed_) {
      runs[0] = {segment(std::max(0.0F, from)), segment(std::min(length_, to)) + 1};
    } else if (from < 0.0F) {
      runs = {{{segment(from + length_), last}, {0, segment(to) + 1}}};
      runCount = 2;
    } else if (to > length_) {
      runs = {{{segment(from), last}, {0, segment(to - length_) + 1}}};
      runCount = 2;
    } else {
      runs[0] = {segment(from), segment(to) + 1};
    }
  }

  // The nearest point of the searched segments; of equally near ones, the first along the
  // search. Blocks of segments are taken nearest first, and a block whose bounding circle lies
  // farther than the nearest point found so far is passed over: the answer is the one a walk
  // through every searched segment in order gives, found in a few blocks.
  struct Candidate {
    float gap2;        // the block's least possible squared distance
    std::size_t lo, hi, rank;  // segments [lo, hi); rank: place of lo along the search
  };
  // Kept between calls: a search every frame for every racer allocates nothing.
  static thread_local std::vector<Candidate> list;
  list.clear();
  std::size_t ranked = 0;
  for (std::size_t r = 0; r < runCount; ++r) {
    const auto [lo, hi] = runs[r];
    for (std::size_t i = lo; i < hi;) {
      const std::size_t block = i / kBlock;
      const std::size_t end = std::min(hi, (block + 1) * kBlock);
      const Block& b = blocks_[block];
      const float dx = p.x - b.centreX;
      const float dz = p.z - b.centreZ;
      const float gap = std::sqrt(dx * dx + dz * dz) - b.radius;
      list.push_back({gap > 0.0F ? gap * gap : 0.0F, i, end, ranked + (i - lo)});
      i = end;
    }
    ranked += hi - lo;
  }
  std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.gap2 < b.gap2; });
  float bestD2 = 1e30F;
  std::size_t bestRank = static_cast<std::size_t>(-1);
  for (const Candidate& k : list) {
    if (k.gap2 > bestD2) break;  // this block and every later one lie farther
    for (std::size_t i = k.lo; i < k.hi; ++i) {
      const Vec3 a = samples_[i];
      const Vec3 ab = samples_[i + 1] - a;
      const Vec3 flatAb{ab.x, 0.0F, ab.z};
      const float len2 = glm::dot(flatAb, flatAb);
      float t = len2 > 0.0F ? glm::dot(Vec3{p.x - a.x, 0.0F, p.z - a.z}, flatAb) / len2 : 0.0F;
      t = std::clamp(t, 0.0F, 1.0F);
      const Vec3 q = a + ab * t;
      const float d2 = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
      const std::size_t rank = k.rank + (i - k.lo);
      if (d2 < bestD2 || (d2 == bestD2 && rank < bestRank)) {
        bestD2 = d2;
        bestRank = rank;
        bestDistance = cumulative_[i] + (cumulative_[i + 1] - cumulative_[i]) * t;
      }
    }
  }
  return bestDistance;
}

TrackLocation TrackPath::locate(Vec3 p, float hint) const {
  TrackLocation best{};
  if (samples_.size() < 2) return best;
  best.distance = nearestDistance(p, hint);
  best.point = at(best.distance);
  best.lateral = glm::dot(p - best.point.position, best.point.side);
  return best;
}

}  // namespace gallop

/*
 * Turns a handful of control points into a finely sampled line and answers two opposite questions
 * about it: where a given distance lies, and which distance lies nearest a given position. The
 * constructor fills two parallel arrays, sample positions and the running length up to each, and
 * both queries binary-search the running lengths. locate finishes by calling at, so the point it
 * returns agrees with its distance. With fewer than two control points the arrays stay empty and
 * both queries return default values.
 */
#include "content/track_path.h"

#include <algorithm>
#include <cmath>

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
    // The % operator keeps the sign, hence the second wrap: with n = 4, i = -1 gives -1, then 3.
    if (closed) return cp[static_cast<std::size_t>(((i % n) + n) % n)];
    // Open ends get an extra point mirrored past the end, so the curve has a direction to start
    // and finish with.
    if (i < 0) return cp[0] + (cp[0] - cp[1]);
    if (i >= n) return cp[static_cast<std::size_t>(n - 1)] + (cp[static_cast<std::size_t>(n - 1)] - cp[static_cast<std::size_t>(n - 2)]);
    return cp[static_cast<std::size_t>(i)];
  };
  const int segments = closed ? n : n - 1;
  for (int s = 0; s < segments; ++s) {
    const Vec3 a = point(s - 1), b = point(s), c = point(s + 1), d = point(s + 2);
    const float len = glm::length(c - b);
    // A 10.5 m chord at step 1 gives 11 pieces. t stops short of 1, as the next segment starts on
    // that point.
    const int pieces = std::max(2, static_cast<int>(std::ceil(len / std::max(0.1F, step))));
    for (int k = 0; k < pieces; ++k) samples_.push_back(catmullRom(a, b, c, d, static_cast<float>(k) / pieces));
  }
  // Repeating the first sample on a closed track makes the length include the stretch back to the
  // start.
  samples_.push_back(closed ? samples_.front() : cp.back());
  cumulative_.resize(samples_.size(), 0.0F);
  for (std::size_t i = 1; i < samples_.size(); ++i) {
    cumulative_[i] = cumulative_[i - 1] + glm::length(samples_[i] - samples_[i - 1]);
  }
  length_ = cumulative_.back();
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

TrackLocation TrackPath::locate(Vec3 p, float hint) const {
  TrackLocation best{};
  if (samples_.size() < 2) return best;
  float bestD2 = 1e30F;
  // Nearest point on segments [lo, hi) of the sampled line.
  auto search = [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) {
      const Vec3 a = samples_[i];
      const Vec3 ab = samples_[i + 1] - a;
      const Vec3 flatAb{ab.x, 0.0F, ab.z};
      const float len2 = glm::dot(flatAb, flatAb);
      // Distance is judged in plan, ignoring height, so a jumping horse keeps its place.
      float t = len2 > 0.0F ? glm::dot(Vec3{p.x - a.x, 0.0F, p.z - a.z}, flatAb) / len2 : 0.0F;
      t = std::clamp(t, 0.0F, 1.0F);
      const Vec3 q = a + ab * t;
      const float d2 = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
      if (d2 < bestD2) {
        bestD2 = d2;
        best.distance = cumulative_[i] + (cumulative_[i + 1] - cumulative_[i]) * t;
      }
    }
  };
  const std::size_t last = samples_.size() - 1;
  // Index of the segment holding distance d.
  auto segment = [&](float d) {
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    const auto i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - cumulative_.begin()) - 1);
    // Callers add 1 because search excludes its upper bound.
    return std::min(i, last - 1);
  };
  if (hint < 0.0F) {
    search(0, last);
  } else {
    // Frame after frame the horse is near where it was: look 40 m either way, across the
    // line on closed tracks.
    constexpr float kWindow = 40.0F;
    const float from = hint - kWindow;
    const float to = hint + kWindow;
    if (!closed_) {
      search(segment(std::max(0.0F, from)), segment(std::min(length_, to)) + 1);
    } else if (from < 0.0F) {
      // On a 500 m lap, hint 10 searches from 470 to the end, then from 0 to 50.
      search(segment(from + length_), last);
      search(0, segment(to) + 1);
    } else if (to > length_) {
      search(segment(from), last);
      search(0, segment(to - length_) + 1);
    } else {
      search(segment(from), segment(to) + 1);
    }
  }
  best.point = at(best.distance);
  best.lateral = glm::dot(p - best.point.position, best.point.side);
  return best;
}

}  // namespace gallop

#pragma once
// A level's centre line: a Catmull-Rom spline through its control points, sampled densely
// and measured, so that content can place things by fraction of a lap and the autopilot can
// find where a horse is on the track.
#include <cstddef>
#include <vector>

#include "platform/math.h"

namespace gallop {

struct TrackPoint {
  Vec3 position;
  Vec3 tangent;  // unit, along the direction of travel
  Vec3 side;     // unit, to the right of travel, level
};

struct TrackLocation {
  float distance = 0.0F;  // along the centre line from the start, within one lap
  float lateral = 0.0F;   // signed sideways offset, + to the right of travel
  TrackPoint point;       // the nearest centre-line point
};

class TrackPath {
 public:
  TrackPath() = default;
  TrackPath(const std::vector<Vec3>& controlPoints, bool closed, float step = 1.0F);

  bool closed() const { return closed_; }
  float length() const { return length_; }
  // Point at `distance` metres from the start; wraps on closed tracks, clamps on open ones.
  TrackPoint at(float distance) const;
  TrackPoint atFraction(float fraction) const { return at(fraction * length_); }
  // Nearest point of the centre line to `p` (searched near `hint` when it is given, as the
  // autopilot does frame after frame).
  TrackLocation locate(Vec3 p, float hint = -1.0F) const;
  // Only the distance along the line of that nearest point (the same as locate's), for
  // callers that need no side offset.
  float nearestDistance(Vec3 p, float hint = -1.0F) const;
  const std::vector<Vec3>& samples() const { return samples_; }

 private:
  std::vector<Vec3> samples_;
  std::vector<float> cumulative_;
  // The segments in blocks of kBlock, each with a circle (seen from above) holding it, so a
  // search can pass over blocks farther than the nearest point it has found.
  static constexpr std::size_t kBlock = 8;
  struct Block {
    float centreX, centreZ, radius;
  };
  std::vector<Block> blocks_;
  float length_ = 0.0F;
  bool closed_ = false;
};

}  // namespace gallop

#include "horse/limb_solver.h"

#include <algorithm>
#include <cmath>

namespace gallop {

namespace {
constexpr float kStretch = 0.999F;  // the longest reach, as a share of the two lengths
constexpr float kTiny = 1e-5F;

Vec3 anyPerpendicular(Vec3 v) {
  const Vec3 other = std::abs(v.y) < 0.9F ? kUp : kForward;
  return glm::normalize(glm::cross(v, other));
}
}  // namespace

LimbSolution solveLimb(Vec3 root, Vec3 target, float upper, float lower, Vec3 pole) {
  LimbSolution s;
  upper = std::max(upper, kTiny);
  lower = std::max(lower, kTiny);
  const Vec3 toTarget = target - root;
  const float wanted = glm::length(toTarget);
  const Vec3 dir = wanted > kTiny ? toTarget / wanted : Vec3{0.0F, -1.0F, 0.0F};
  const float longest = (upper + lower) * kStretch;
  const float shortest = std::abs(upper - lower) + kTiny;
  const float d = std::clamp(wanted, shortest, longest);
  s.reached = wanted <= longest && wanted >= shortest;
  // The bend side: the pole's part across the line to the target.
  Vec3 bend = pole - dir * glm::dot(pole, dir);
  bend = glm::length(bend) > kTiny ? glm::normalize(bend) : anyPerpendicular(dir);
  const float cosRoot = std::clamp((upper * upper + d * d - lower * lower) / (2.0F * upper * d), -1.0F, 1.0F);
  const float sinRoot = std::sqrt(std::max(0.0F, 1.0F - cosRoot * cosRoot));
  s.joint = root + dir * (upper * cosRoot) + bend * (upper * sinRoot);
  s.end = root + dir * d;
  return s;
}

Quat hangingRotation(Vec3 down, Vec3 forward) {
  const float len = glm::length(down);
  if (len < kTiny) return identityRotation();
  const Vec3 y = -down / len;  // the segment's own up points back to its root
  Vec3 z = forward - y * glm::dot(forward, y);
  z = glm::length(z) > kTiny ? glm::normalize(z) : anyPerpendicular(y);
  const Vec3 x = glm::cross(y, z);
  return glm::quat_cast(glm::mat3(x, y, z));
}

}  // namespace gallop

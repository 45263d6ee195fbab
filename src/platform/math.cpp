/*
 * Builds rotations, takes them apart again and does small clamped steps between values, on GLM.
 * Angles go in and out in degrees and are radians only inside. Near-zero vectors are caught before
 * a division by their length, and the inputs of asin and acos are clamped, since rounding just
 * past 1 would give NaN.
 */
#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>

namespace gallop {

Quat angleAxis(float degrees, Vec3 axis) {
  const float len = glm::length(axis);
  if (len < 1e-8F) return identityRotation();
  return glm::angleAxis(glm::radians(degrees), axis / len);
}

Quat eulerDegrees(Vec3 degrees) {
  const Quat qy = angleAxis(degrees.y, kUp);
  const Quat qx = angleAxis(degrees.x, kRight);
  const Quat qz = angleAxis(degrees.z, kForward);
  return glm::normalize(qy * qx * qz);
}

Vec3 toEulerDegrees(Quat q) {
  // Inverse of eulerDegrees (Y * X * Z order).
  const Mat4 m = glm::mat4_cast(glm::normalize(q));
  const float sx = std::clamp(-m[2][1], -1.0F, 1.0F);
  const float x = std::asin(sx);
  float y = 0.0F;
  float z = 0.0F;
  // Near a pitch of 90 degrees up or down, yaw and roll turn about the same line and only their
  // combination can be recovered: z stays 0 and y takes all of it.
  if (std::abs(sx) < 0.9999F) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
  }
  auto wrap = [](float deg) {
    // fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 below.
    float d = std::fmod(deg, 360.0F);
    if (d < 0.0F) d += 360.0F;
    return d;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < 1e-8F) return identityRotation();
  const Vec3 f = glm::normalize(forward);
  // The order matters: Y cross Z is +X, while the reverse would turn the result upside down.
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6F) {
    // Forward parallel to up: pick any perpendicular right.
    r = glm::cross(std::abs(f.y) < 0.9F ? kUp : kForward, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m{r, u, f};  // columns: local X, Y, Z in world space
  return glm::normalize(glm::quat_cast(m));
}

Quat slerp(Quat a, Quat b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float clamp01(float v) { return std::clamp(v, 0.0F, 1.0F); }

float moveTowards(float current, float target, float maxDelta) {
  // Returning the target itself prevents overshoot: from 9 towards 10 with a step of 3 gives 10,
  // not 12.
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float angleBetween(Vec3 a, Vec3 b) {
  const float la = glm::length(a);
  const float lb = glm::length(b);
  if (la < 1e-8F || lb < 1e-8F) return 0.0F;
  const float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0F, 1.0F);
  return glm::degrees(std::acos(c));
}

}  // namespace gallop

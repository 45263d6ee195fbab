#pragma once
// Vector maths for the game and the engine, on GLM. Y is up, +Z is forward, +X is right;
// a positive turn about Y turns forward towards right, as seen from above.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace gallop {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0.0F, 0.0F, 1.0F};
inline constexpr Vec3 kUp{0.0F, 1.0F, 0.0F};
inline constexpr Vec3 kRight{1.0F, 0.0F, 0.0F};

inline Quat identityRotation() { return Quat{1.0F, 0.0F, 0.0F, 0.0F}; }

// Rotation of `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, Vec3 axis);

// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last).
Quat eulerDegrees(Vec3 degrees);
Vec3 toEulerDegrees(Quat q);

// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quat lookRotation(Vec3 forward, Vec3 up = kUp);

// Spherical interpolation, t clamped to 0…1; takes the short way round.
Quat slerp(Quat a, Quat b, float t);

Vec3 lerp(Vec3 a, Vec3 b, float t);
float lerp(float a, float b, float t);
float clamp01(float v);
float moveTowards(float current, float target, float maxDelta);

// Angle in degrees between two directions (0…180).
float angleBetween(Vec3 a, Vec3 b);

}  // namespace gallop

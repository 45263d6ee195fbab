/*
 * Stores a pose relative to the parent and works out world values on demand by walking up the
 * parent chain. Nothing is cached, so a world read costs more the deeper the object sits. World
 * setters convert their value into the parent's space and end in the local setters, which count
 * the write.
 */
#include "platform/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/object.h"

namespace gallop {

Transform* Transform::parentTransform() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  touched();
}
void Transform::setLocalRotation(Quat q) {
  // Every rotation write passes through here, so rounding cannot build up in the length over many
  // small turns.
  localRotation_ = glm::normalize(q);
  touched();
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  touched();
}
void Transform::setLocalEulerAngles(Vec3 degrees) { setLocalRotation(eulerDegrees(degrees)); }
Vec3 Transform::localEulerAngles() const { return toEulerDegrees(localRotation_); }

Mat4 Transform::localMatrix() const {
  Mat4 m = glm::translate(Mat4{1.0F}, localPosition_);
  m *= glm::mat4_cast(localRotation_);
  // The product is translate * rotate * scale, so a point is scaled first, then turned, then
  // moved.
  return glm::scale(m, localScale_);
}

Mat4 Transform::localToWorld() const {
  const Transform* p = parentTransform();
  return p ? p->localToWorld() * localMatrix() : localMatrix();
}
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
  const Transform* p = parentTransform();
  return p ? p->transformPoint(localPosition_) : localPosition_;
}

namespace {
Vec3 safeDivide(Vec3 v, Vec3 s) {
  // A scale of 0 cannot be undone; that axis yields 0 instead of an infinity or NaN.
  auto d = [](float a, float b) { return b != 0.0F ? a / b : 0.0F; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Quat Transform::rotation() const {
  const Transform* p = parentTransform();
  return p ? glm::normalize(p->rotation() * localRotation_) : localRotation_;
}

Vec3 Transform::lossyScale() const {
  const Transform* p = parentTransform();
  // Scales multiply axis by axis with rotations left out, so this is approximate under a turned,
  // unevenly scaled parent.
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(Vec3 p) {
  const Transform* parent = parentTransform();
  setLocalPosition(parent ? parent->inverseTransformPoint(p) : p);
}

void Transform::setRotation(Quat q) {
  const Transform* parent = parentTransform();
  // Solves parent * local = q for the local rotation.
  setLocalRotation(parent ? glm::inverse(parent->rotation()) * q : q);
}

void Transform::setEulerAngles(Vec3 degrees) { setRotation(eulerDegrees(degrees)); }
Vec3 Transform::eulerAngles() const { return toEulerDegrees(rotation()); }

Vec3 Transform::forward() const { return rotation() * kForward; }
Vec3 Transform::up() const { return rotation() * kUp; }
Vec3 Transform::right() const { return rotation() * kRight; }

// Scale, rotate, translate, then the same for each parent: the matrix product, step by step,
// without building a matrix (positions are read many times a frame).
Vec3 Transform::transformPoint(Vec3 local) const {
  const Vec3 v = localRotation_ * (localScale_ * local) + localPosition_;
  const Transform* p = parentTransform();
  return p ? p->transformPoint(v) : v;
}
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  const Transform* p = parentTransform();
  const Vec3 v = p ? p->inverseTransformPoint(world) : world;
  // Undoes transformPoint in reverse, after the parents: first the move, then the turn, then the
  // scale.
  return safeDivide(glm::inverse(localRotation_) * (v - localPosition_), localScale_);
}
Vec3 Transform::transformDirection(Vec3 local) const { return rotation() * local; }
Vec3 Transform::inverseTransformDirection(Vec3 world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::translate(Vec3 delta, Space space) {
  // A Self delta is turned but not scaled: a length of 1 moves one world unit even at scale 2.
  setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  const Quat q = angleAxis(degrees, axis);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    setLocalRotation(localRotation_ * q);
  } else {
    setRotation(q * rotation());
  }
}

void Transform::rotateEuler(Vec3 degrees, Space space) {
  const Quat q = eulerDegrees(degrees);
  if (space == Space::Self) {
    setLocalRotation(localRotation_ * q);
  } else {
    setRotation(q * rotation());
  }
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  setRotation(lookRotation(target - position(), worldUp));
}

std::uint64_t Transform::version() const {
  const Transform* p = parentTransform();
  // Own counts only grow, so under unchanged parents a write anywhere in the chain raises the sum.
  return ownVersion_ + (p ? p->version() : 0);
}

void Transform::setWorldPoseFromPhysics(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

}  // namespace gallop

/*
 * Derives world position, rotation, scale and matrix by recursing up the parent chain, keeping
 * each result behind its own bit in kept_. Local setters end in touched(), which raises the write
 * count and clears the subtree's bits. World setters convert the value into the parent's frame and
 * then call a local setter, so they share that bookkeeping. Const getters fill the mutable cache
 * on demand, so even reads of one hierarchy from several threads at once need outside locking.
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
  // Normalised at each write, so repeated turns multiplied into the stored value cannot let its
  // length drift.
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
  return glm::scale(m, localScale_);
}

// Reading the parent's version sets its kVersion bit, and those of the ancestors above it. Without
// that bit, a drop() coming from an ancestor would stop at the parent and leave stale values here.
const Transform* Transform::keptParent() const {
  const Transform* p = parentTransform();
  if (p) (void)p->version();
  return p;
}

void Transform::drop() {
  if (kept_ == 0) return;  // nothing below keeps anything either
  kept_ = 0;
  for (const auto& child : owner_->children()) child->transform().drop();
}

// If the old chain counted 9 writes and the new one counts 4, 9 - 4 + 1 = 6 is added and the total
// becomes 10. Equal counts add 1. Descendants sum through this transform, so their totals rise
// with it.
void Transform::reparented(std::uint64_t versionBefore) {
  drop();
  const std::uint64_t now = version();
  if (now > versionBefore) return;
  // The new chain has fewer writes: without this, the count could come back to a value
  // the physics backend already saw, and the move would pass for no move.
  ownVersion_ += versionBefore - now + 1;
  // The version() call above kept the total from before the raise, so it has to be forgotten
  // again.
  drop();
}

Mat4 Transform::localToWorld() const {
  if ((kept_ & kMatrix) == 0) {
    const Transform* p = keptParent();
    worldMatrix_ = p ? p->localToWorld() * localMatrix() : localMatrix();
    kept_ |= kMatrix;
  }
  return worldMatrix_;
}
Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::position() const {
  if ((kept_ & kPosition) == 0) {
    const Transform* p = keptParent();
    worldPosition_ = p ? p->transformPoint(localPosition_) : localPosition_;
    kept_ |= kPosition;
  }
  return worldPosition_;
}

namespace {
// An axis scaled to 0 has lost its local coordinate; it comes back as 0 instead of infinity or
// NaN.
Vec3 safeDivide(Vec3 v, Vec3 s) {
  auto d = [](float a, float b) { return b != 0.0F ? a / b : 0.0F; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Quat Transform::rotation() const {
  if ((kept_ & kRotation) == 0) {
    const Transform* p = keptParent();
    worldRotation_ = p ? glm::normalize(p->rotation() * localRotation_) : localRotation_;
    kept_ |= kRotation;
  }
  return worldRotation_;
}

// Multiplies axis by axis and ignores rotations in between. Under a parent scaled (2, 1, 1), a
// child turned 90 degrees about z still reports (2, 1, 1), though localToWorld() stretches the
// child's y axis.
Vec3 Transform::lossyScale() const {
  if ((kept_ & kScale) == 0) {
    const Transform* p = keptParent();
    worldScale_ = p ? p->lossyScale() * localScale_ : localScale_;
    kept_ |= kScale;
  }
  return worldScale_;
}

void Transform::setPosition(Vec3 p) {
  const Transform* parent = parentTransform();
  setLocalPosition(parent ? parent->inverseTransformPoint(p) : p);
}

// Solves parent * local = q. With the parent at 90 degrees and 120 wanted about the same axis, 30
// is stored.
void Transform::setRotation(Quat q) {
  const Transform* parent = parentTransform();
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
// Undoes transformPoint in reverse: the outermost ancestor first, then this transform's
// translation, rotation and scale.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  const Transform* p = parentTransform();
  const Vec3 v = p ? p->inverseTransformPoint(world) : world;
  return safeDivide(glm::inverse(localRotation_) * (v - localPosition_), localScale_);
}
Vec3 Transform::transformDirection(Vec3 local) const { return rotation() * local; }
Vec3 Transform::inverseTransformDirection(Vec3 world) const {
  return glm::inverse(rotation()) * world;
}

// A Self delta is rotated but not scaled, so its length is in world units whatever the scale.
void Transform::translate(Vec3 delta, Space space) {
  setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  const Quat q = angleAxis(degrees, axis);
  if (space == Space::Self) {
    // Multiplying on the right turns about the object's own axes; the World branch multiplies on
    // the left, about the world's axes.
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
  if ((kept_ & kVersion) == 0) {
    const Transform* p = parentTransform();
    worldVersion_ = ownVersion_ + (p ? p->version() : 0);
    kept_ |= kVersion;
  }
  return worldVersion_;
}

// Both calls are ordinary writes, so version() ends two higher; a caller comparing versions has to
// read it afterwards.
void Transform::setWorldPoseFromPhysics(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

}  // namespace gallop

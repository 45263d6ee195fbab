// The component side of physics: plain settings plus registration with the physics world
// when a component becomes live and enabled. Nothing here knows the backend.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics.h"

namespace gallop {

namespace {
// setMass raises smaller values to this floor, zero and negatives included, so a mass set through
// it can't make addForce or addTorque divide by zero.
constexpr float kMinMass = 1e-4F;

// An axis is cleared only when its flag is set in c; the others pass unchanged. With c holding
// just x, (3, 4, 5) becomes (0, 4, 5).
Vec3 maskAxes(Vec3 v, RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y,
              RigidbodyConstraints z) {
  if (hasAll(c, x)) v.x = 0.0F;
  if (hasAll(c, y)) v.y = 0.0F;
  if (hasAll(c, z)) v.z = 0.0F;
  return v;
}

Vec3 maskLinear(Vec3 v, RigidbodyConstraints c) {
  return maskAxes(v, c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                  RigidbodyConstraints::FreezePositionZ);
}

Vec3 maskAngular(Vec3 v, RigidbodyConstraints c) {
  return maskAxes(v, c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                  RigidbodyConstraints::FreezeRotationZ);
}

// std::max alone would let infinity through, hence the finite test first: -2 and infinity both
// give 0, while 0.5 stays 0.5.
float nonNegative(float v) { return std::isfinite(v) ? std::max(0.0F, v) : 0.0F; }

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- RigidBody -------------------------------------------------------------------------------

RigidBody::~RigidBody() {
  // A body still registered at destruction has to leave the world first, or the world could go on
  // using a dead object.
  if (physics_) physics_->removeBody(*this);
}

// Does nothing while the body is unregistered; the setters have then simply stored their values in
// the fields.
void RigidBody::changed() {
  if (physics_) physics_->bodyChanged(*this);
}

void RigidBody::setMass(float mass) {
  if (!std::isfinite(mass)) return;
  // Clamping before the comparison means a repeated setMass(0) compares equal to the stored floor
  // and does not notify the world again.
  mass = std::max(kMinMass, mass);
  if (mass == mass_) return;
  mass_ = mass;
  changed();
}

void RigidBody::setVelocity(Vec3 velocity) {
  if (!finite(velocity)) return;
  // The mask uses the constraints of this moment, which is why setConstraints has to apply it
  // again. No changed() call is made for velocities.
  velocity_ = maskLinear(velocity, constraints_);
}

void RigidBody::setAngularVelocity(Vec3 velocity) {
  if (!finite(velocity)) return;
  angularVelocity_ = maskAngular(velocity, constraints_);
}

void RigidBody::setUseGravity(bool on) {
  if (useGravity_ == on) return;
  useGravity_ = on;
  changed();
}

void RigidBody::setKinematic(bool on) {
  if (kinematic_ == on) return;
  kinematic_ = on;
  changed();
}

void RigidBody::setDrag(float drag) { drag_ = nonNegative(drag); }
void RigidBody::setAngularDrag(float drag) { angularDrag_ = nonNegative(drag); }

void RigidBody::setConstraints(RigidbodyConstraints constraints) {
  // Bits outside FreezeAll are dropped before the comparison, so they can't make an unchanged
  // setting look new.
  constraints &= RigidbodyConstraints::FreezeAll;
  if (constraints == constraints_) return;  // the drivers set them every frame
  constraints_ = constraints;
  // Motion already stored along a newly frozen axis is cleared here. Lifting the constraint later
  // does not bring it back.
  velocity_ = maskLinear(velocity_, constraints_);
  angularVelocity_ = maskAngular(angularVelocity_, constraints_);
  changed();
}

// Calls add up in the pending sums. Force and Impulse are divided by the mass at the time of the
// call, so a later setMass does not rescale them: with mass 2, a Force of (10, 0, 0) adds (5, 0,
// 0).
void RigidBody::addForce(Vec3 force, ForceMode mode) {
  if (!finite(force)) return;
  switch (mode) {
    case ForceMode::Force: pendingAcceleration_ += force / mass_; break;
    case ForceMode::Acceleration: pendingAcceleration_ += force; break;
    case ForceMode::Impulse: pendingVelocityChange_ += force / mass_; break;
    case ForceMode::VelocityChange: pendingVelocityChange_ += force; break;
  }
}

void RigidBody::addTorque(Vec3 torque, ForceMode mode) {
  if (!finite(torque)) return;
  // Torque is taken per unit of inertia: the game only spins bodies, never relies on shapes.
  switch (mode) {
    // The divisor is the mass, with no inertia tensor involved: a torque of 6 on a mass of 3 adds
    // 2, whatever the colliders look like.
    case ForceMode::Force: pendingAngularAcceleration_ += torque / mass_; break;
    case ForceMode::Acceleration: pendingAngularAcceleration_ += torque; break;
    case ForceMode::Impulse: pendingAngularVelocityChange_ += torque / mass_; break;
    case ForceMode::VelocityChange: pendingAngularVelocityChange_ += torque; break;
  }
}

void RigidBody::movePosition(Vec3 position) {
  if (!finite(position)) return;
  // A second call replaces the target instead of queueing it. The flag is needed because any
  // position, the origin included, is a valid target.
  moveTarget_ = position;
  hasMoveTarget_ = true;
}

void RigidBody::moveRotation(Quat rotation) {
  const float len = glm::length(rotation);
  // A near-zero quaternion has no direction to normalise. NaN needs the isfinite test, since
  // comparing it with 1e-6 is false.
  if (!std::isfinite(len) || len < 1e-6F) return;
  rotationTarget_ = rotation / len;
  hasRotationTarget_ = true;
}

// Any change of the transform's version since stepVersion_ was recorded makes this false, as does
// a body with stepped_ unset.
bool RigidBody::atStepPose() const { return stepped_ && transform().version() == stepVersion_; }

void RigidBody::onEnable() {
  // Guards against registering twice. If the world has no PhysicsWorld service, the body just
  // stays unregistered.
  if (physics_) return;
  if (auto* pw = world().service<PhysicsWorld>()) pw->addBody(*this);
}

void RigidBody::onDisable() {
  if (physics_) physics_->removeBody(*this);
}

// ---- Collider --------------------------------------------------------------------------------

Collider::~Collider() {
  if (physics_) physics_->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
  if (trigger_ == trigger) return;
  trigger_ = trigger;
  shapeChanged();
}

void Collider::setCenter(Vec3 center) {
  if (!finite(center)) return;
  center_ = center;
  shapeChanged();
}

// Looked up on each call and not cached, so the answer follows changes in the object hierarchy.
RigidBody* Collider::attachedRigidbody() const { return object().getInParent<RigidBody>(); }

void Collider::shapeChanged() {
  if (physics_) physics_->colliderChanged(*this);
}

void Collider::onEnable() {
  if (physics_) return;
  if (auto* pw = world().service<PhysicsWorld>()) pw->addCollider(*this);
}

void Collider::onDisable() {
  if (physics_) physics_->removeCollider(*this);
}

// Going through the setters gives constructor arguments the same checks: a non-finite size leaves
// size_ at its default.
BoxCollider::BoxCollider(Vec3 size, Vec3 center, bool trigger) {
  setSize(size);
  setCenter(center);
  setTrigger(trigger);
}

void BoxCollider::setSize(Vec3 size) {
  if (!finite(size)) return;
  // Negative extents are mirrored, not refused: (-1, 2, 3) is stored as (1, 2, 3).
  size_ = glm::abs(size);
  shapeChanged();
}

CapsuleCollider::CapsuleCollider(float radius, float height, CapsuleDirection direction, Vec3 center) {
  setRadius(radius);
  setHeight(height);
  setDirection(direction);
  setCenter(center);
}

void CapsuleCollider::setRadius(float radius) {
  radius_ = nonNegative(radius);
  shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
  height_ = nonNegative(height);
  shapeChanged();
}

void CapsuleCollider::setDirection(CapsuleDirection direction) {
  direction_ = direction;
  shapeChanged();
}

MeshCollider::MeshCollider(MeshRef mesh) : mesh_(std::move(mesh)) {}

void MeshCollider::setMesh(MeshRef mesh) {
  mesh_ = std::move(mesh);
  shapeChanged();
}

}  // namespace gallop

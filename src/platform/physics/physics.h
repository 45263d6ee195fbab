#pragma once
// Rigid bodies, colliders, triggers and collisions. The components hold their settings
// themselves, so they can be configured before (or without) a physics world; the world picks
// them up when they become live and enabled, and drops them when they stop being so.
//
// Semantics the game relies on:
// - A collider with no RigidBody on its object or any ancestor is static. A collider below a
//   body becomes part of that body (it moves with it) and still reports its own object.
// - Trigger and collision enter callbacks fire once when an overlap or contact begins, on the
//   live, enabled components of both colliders' objects and of each body's object when it is
//   a different one. At least one side belongs to a body; two static colliders never report.
// - Leaving and entering again fires again. A collider that is disabled, or whose object
//   stops being live, reports nothing more and its pairs are forgotten.
// - Transform writes by game code reach the body before the next step (a teleport for a
//   dynamic body, the next pose for a kinematic one). After a step, dynamic bodies write
//   their pose back to their transform.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/world.h"

namespace gallop {

class PhysicsWorld;
class RigidBody;
PhysicsWorld& installPhysics(World& world);

namespace physics_detail {
struct BodyRec;
struct ColliderRec;
}  // namespace physics_detail

// Per-axis freezes, in world axes. Combine with | and clear with & ~.
enum class RigidbodyConstraints : std::uint8_t {
  None = 0,
  FreezePositionX = 1U << 0U,
  FreezePositionY = 1U << 1U,
  FreezePositionZ = 1U << 2U,
  FreezeRotationX = 1U << 3U,
  FreezeRotationY = 1U << 4U,
  FreezeRotationZ = 1U << 5U,
  FreezePosition = 0x07,
  FreezeRotation = 0x38,
  FreezeAll = 0x3F,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr RigidbodyConstraints operator^(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint8_t>(a) ^ static_cast<std::uint8_t>(b));
}
// Complement within the six flags, so `c & ~FreezePositionX` keeps only real flags.
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<std::uint8_t>(a) & 0x3FU);
}
constexpr RigidbodyConstraints& operator|=(RigidbodyConstraints& a, RigidbodyConstraints b) {
  return a = a | b;
}
constexpr RigidbodyConstraints& operator&=(RigidbodyConstraints& a, RigidbodyConstraints b) {
  return a = a & b;
}
constexpr RigidbodyConstraints& operator^=(RigidbodyConstraints& a, RigidbodyConstraints b) {
  return a = a ^ b;
}
// True when every flag of `flags` is set in `c`.
constexpr bool hasAll(RigidbodyConstraints c, RigidbodyConstraints flags) { return (c & flags) == flags; }
constexpr bool hasAny(RigidbodyConstraints c, RigidbodyConstraints flags) {
  return (c & flags) != RigidbodyConstraints::None;
}

// How addForce interprets its vector: a force (N) or acceleration spread over the next step,
// or an impulse (N·s) or velocity change applied at once.
enum class ForceMode : std::uint8_t { Force, Acceleration, Impulse, VelocityChange };

// A dynamic or kinematic body. Settings are plain values; the physics world reads them
// before each step and writes the velocities back after it.
class RigidBody : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  float mass() const { return mass_; }
  // Kept above a small minimum: a body always has some mass.
  void setMass(float mass);

  // World-space velocity. Frozen position axes read and stay 0.
  Vec3 velocity() const { return velocity_; }
  void setVelocity(Vec3 velocity);
  // World-space angular velocity in radians per second. Frozen rotation axes stay 0.
  Vec3 angularVelocity() const { return angularVelocity_; }
  void setAngularVelocity(Vec3 velocity);

  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);

  // A kinematic body is moved only by its transform (or movePosition) and pushes dynamic
  // bodies aside; forces and gravity do not act on it.
  bool isKinematic() const { return kinematic_; }
  void setKinematic(bool on);

  // Linear and angular drag: each step scales the velocity by 1 / (1 + drag × dt).
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);

  RigidbodyConstraints constraints() const { return constraints_; }
  void setConstraints(RigidbodyConstraints constraints);

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  // Moves the body to this pose at the next step: a kinematic body travels there (pushing
  // what is in the way), a dynamic one is placed there keeping its velocity.
  void movePosition(Vec3 position);
  void moveRotation(Quat rotation);

  void onEnable() override;
  void onDisable() override;

  // For drawing between physics steps: the body's world pose before the last step, and
  // whether its transform still holds what that step wrote (nothing moved it since).
  Vec3 previousPosition() const { return previousPosition_; }
  Quat previousRotation() const { return previousRotation_; }
  bool atStepPose() const;

 private:
  friend class PhysicsWorld;
  void changed();

  float mass_ = 1.0F;
  Vec3 velocity_{0.0F};
  Vec3 angularVelocity_{0.0F};
  bool useGravity_ = true;
  bool kinematic_ = false;
  float drag_ = 0.0F;
  float angularDrag_ = 0.05F;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;

  // Pending pushes, consumed by the next step.
  Vec3 pendingAcceleration_{0.0F};    // applied over the step
  Vec3 pendingVelocityChange_{0.0F};  // applied at once
  Vec3 pendingAngularAcceleration_{0.0F};
  Vec3 pendingAngularVelocityChange_{0.0F};
  bool hasMoveTarget_ = false;
  bool hasRotationTarget_ = false;
  Vec3 moveTarget_{0.0F};
  Quat rotationTarget_{1.0F, 0.0F, 0.0F, 0.0F};

  PhysicsWorld* physics_ = nullptr;
  physics_detail::BodyRec* rec_ = nullptr;

  Vec3 previousPosition_{0.0F};
  Quat previousRotation_{1.0F, 0.0F, 0.0F, 0.0F};
  std::uint64_t stepVersion_ = 0;
  bool stepped_ = false;
};

// Base of the collision shapes. The component's enabled flag is the collider's.
class Collider : public Component {
 public:
  Collider() = default;
  ~Collider() override;

  // A trigger reports overlaps and pushes nothing.
  bool isTrigger() const { return trigger_; }
  void setTrigger(bool trigger);

  // Offset of the shape in its object's local space.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 center);

  // The body this collider is part of: the nearest RigidBody on its object or an ancestor,
  // or nullptr for a static collider.
  RigidBody* attachedRigidbody() const;

  void onEnable() final;
  void onDisable() final;

 protected:
  // Derived setters call this so a registered collider rebuilds its shape.
  void shapeChanged();

 private:
  friend class PhysicsWorld;

  bool trigger_ = false;
  Vec3 center_{0.0F};
  PhysicsWorld* physics_ = nullptr;
  physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() = default;
  explicit BoxCollider(Vec3 size, Vec3 center = Vec3{0.0F}, bool trigger = false);

  // Full edge lengths in the object's local space (scaled by the object's scale).
  Vec3 size() const { return size_; }
  void setSize(Vec3 size);

 private:
  Vec3 size_{1.0F};
};

enum class CapsuleDirection : std::uint8_t { X, Y, Z };

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() = default;
  CapsuleCollider(float radius, float height, CapsuleDirection direction = CapsuleDirection::Y,
                  Vec3 center = Vec3{0.0F});

  float radius() const { return radius_; }
  void setRadius(float radius);
  // Total length along the axis, caps included; a shorter one is taken as the diameter.
  float height() const { return height_; }
  void setHeight(float height);
  CapsuleDirection direction() const { return direction_; }
  void setDirection(CapsuleDirection direction);

 private:
  float radius_ = 0.5F;
  float height_ = 2.0F;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

// Static triangle-mesh geometry (ground, track). Placed under a body it is refused with an
// error: a moving concave mesh has no reliable contacts.
class MeshCollider : public Collider {
 public:
  MeshCollider() = default;
  explicit MeshCollider(MeshRef mesh);

  const MeshRef& mesh() const { return mesh_; }
  void setMesh(MeshRef mesh);

 private:
  MeshRef mesh_;
};

struct ContactPoint {
  Vec3 point;          // world position, on the other collider's surface
  Vec3 normal;         // from the other collider towards this one
  float separation;    // negative while penetrating
};

// What a collision enter callback receives: the other side of the contact.
struct Collision {
  Collider* collider = nullptr;     // the other collider
  SceneObject* object = nullptr;    // the other collider's own object
  RigidBody* rigidbody = nullptr;   // the other body, or nullptr for static geometry
  Collider* thisCollider = nullptr;
  // The other side's velocity minus this side's, at the start of the step.
  Vec3 relativeVelocity{0.0F};
  std::vector<ContactPoint> contacts;
};

struct PhysicsPair {
  std::string a;  // object names
  std::string b;
  bool trigger = false;
  bool operator==(const PhysicsPair&) const = default;
};

// What the physics world holds after its last step, for the inspector.
struct PhysicsSummary {
  int bodies = 0;     // bodies taking part
  int colliders = 0;  // colliders taking part
  int contacts = 0;   // touching collision pairs
  int overlaps = 0;   // overlapping trigger pairs
  long long steps = 0;
  std::vector<PhysicsPair> pairs;  // current pairs, by object names
};

class PhysicsWorld final : public PhysicsStepper {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void step(double dt) override;
  void dispatchEvents() override;

  Vec3 gravity() const;
  void setGravity(Vec3 gravity);

  PhysicsSummary summary() const;

 private:
  friend class RigidBody;
  friend class Collider;
  friend PhysicsWorld& installPhysics(World& world);

  void addBody(RigidBody& body);
  void removeBody(RigidBody& body);
  void bodyChanged(RigidBody& body);
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void colliderChanged(Collider& collider);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Creates the physics world of `world`, steps it with the world's physics step and offers it
// as a service (world.service<PhysicsWorld>()). A second call returns the same world.
PhysicsWorld& installPhysics(World& world);

}  // namespace gallop

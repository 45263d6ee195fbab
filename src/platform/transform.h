#pragma once
#include <cstdint>

#include "platform/math.h"

namespace gallop {

class SceneObject;

enum class Space { Self, World };

// Position, rotation and scale of a scene object relative to its parent. World values are
// derived through the parent chain and kept until a write to this transform or an ancestor
// (or a move to another parent) drops them for the whole subtree: the rigs read them many
// times a frame. A kept value is the one the derivation gives, computed the same way, so
// caching changes no result. Every write bumps `version()`, which is how the physics backend
// notices that game code moved or turned an object between steps.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 degrees);
  Vec3 localEulerAngles() const;

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 degrees);
  Vec3 eulerAngles() const;

  Vec3 forward() const;
  Vec3 up() const;
  Vec3 right() const;

  Mat4 localMatrix() const;
  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const;
  Vec3 inverseTransformDirection(Vec3 world) const;

  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void rotateEuler(Vec3 degrees, Space space = Space::Self);
  void lookAt(Vec3 target, Vec3 worldUp = kUp);

  // Total write count of this transform and its ancestors. It only ever grows: a move to
  // another parent raises it even where the new chain has fewer writes than the old.
  std::uint64_t version() const;
  // Writes by the physics backend go through here so they are not mistaken for teleports.
  void setWorldPoseFromPhysics(Vec3 p, Quat q);

  SceneObject& object() const { return *owner_; }

 private:
  friend class SceneObject;

  // Which world values are kept. A transform that keeps any has a parent that keeps some,
  // so dropping a subtree's values stops at the first transform that keeps none.
  enum Kept : std::uint8_t { kPosition = 1, kRotation = 2, kScale = 4, kMatrix = 8, kVersion = 16 };

  Transform* parentTransform() const;
  // The parent, made to keep at least its version (see Kept); nullptr at a root.
  const Transform* keptParent() const;
  void touched() {
    ++ownVersion_;
    drop();
  }
  // Forgets the world values of this transform and its descendants.
  void drop();
  // After SceneObject::setParent: the chain changed under this transform, which had
  // `versionBefore` under the old one.
  void reparented(std::uint64_t versionBefore);

  SceneObject* owner_;
  Vec3 localPosition_{0.0F};
  Quat localRotation_{1.0F, 0.0F, 0.0F, 0.0F};
  Vec3 localScale_{1.0F};
  std::uint64_t ownVersion_ = 0;

  mutable std::uint8_t kept_ = 0;
  mutable Vec3 worldPosition_{0.0F};
  mutable Quat worldRotation_{1.0F, 0.0F, 0.0F, 0.0F};
  mutable Vec3 worldScale_{1.0F};
  mutable std::uint64_t worldVersion_ = 0;
  mutable Mat4 worldMatrix_{1.0F};
};

}  // namespace gallop

#pragma once
// A camera that trails its target with damped position and rotation.
#include <cstdint>

#include "platform/object.h"
#include "platform/transform.h"

namespace gallop {

class CameraSmoothFollow : public Component {
 public:
  Transform* target = nullptr;  // the object followed; must be set
  float distance = 3.0F;        // along the target's forward axis
  float height = 3.0F;          // along the target's up axis
  float damping = 5.0F;         // position catch-up rate per second
  bool smoothRotation = true;
  bool followBehind = true;
  float rotationDamping = 10.0F;  // rotation catch-up rate per second

  // Runs on the physics step so the camera moves in lockstep with the bodies it follows.
  void fixedUpdate() override;

  // For drawing between steps: the pose before the last step, and whether the transform
  // still holds what that step wrote.
  Vec3 previousPosition() const { return previousPosition_; }
  Quat previousRotation() const { return previousRotation_; }
  bool atStepPose() const { return stepped_ && transform().version() == stepVersion_; }

 private:
  Vec3 previousPosition_{0.0F};
  Quat previousRotation_{1.0F, 0.0F, 0.0F, 0.0F};
  std::uint64_t stepVersion_ = 0;
  bool stepped_ = false;
};

}  // namespace gallop

#pragma once
// A camera that trails its target with damped position and rotation.
#include "platform/object.h"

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
};

}  // namespace gallop

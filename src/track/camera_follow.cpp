/*
 * Each fixed step moves the camera part of the way toward a point set relative to its target, then
 * turns it to face the target.
 */
#include "track/camera_follow.h"

#include "platform/log.h"
#include "platform/time.h"

namespace gallop {

void CameraSmoothFollow::fixedUpdate() {
  if (!target) {
    log().errorOnce("CameraSmoothFollow: target is not set");
    return;
  }
  const float dt = static_cast<float>(time().fixedDeltaTime());
  // In the target's own axes, so behind is negative z.
  const Vec3 offset{0.0F, height, followBehind ? -distance : distance};
  const Vec3 wanted = target->transformPoint(offset);

  Transform& own = transform();
  const Vec3 current = own.position();
  previousPosition_ = current;
  previousRotation_ = own.rotation();
  // The clamp prevents overshooting; dt 0.02 with damping 5 closes a tenth of the gap.
  const Vec3 next = current + (wanted - current) * clamp01(dt * damping);
  own.setPosition(next);

  const Vec3 aim = target->position();
  const Vec3 up = target->up();
  if (smoothRotation) {
    const Quat wantedRotation = lookRotation(aim - next, up);
    own.setRotation(slerp(own.rotation(), wantedRotation, dt * rotationDamping));
  } else {
    own.lookAt(aim, up);
  }
  stepVersion_ = own.version();
  stepped_ = true;
}

}  // namespace gallop

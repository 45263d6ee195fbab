#include "horse/rider.h"

#include "horse/horse_controller.h"
#include "platform/anim/animator.h"
#include "platform/log.h"

namespace gallop {

void RiderMount::start() {
  if (!horse && object().parent()) horse = object().parent()->getInParent<HorseController>();
  if (!anim) anim = get<Animator>();
}

bool RiderMount::ready() {
  if (!horse) {
    log().errorOnce("Rider: no horse to sit on");
    return false;
  }
  if (!anim) {
    log().errorOnce("Rider: no animator on the rider");
    return false;
  }
  return true;
}

void RiderMount::Mount(bool rightSide) {
  if (mounted_ || !ready()) return;
  mounted_ = true;
  horse->Mountedside = rightSide;
  horse->Mounted = true;
  anim->setBool("MountSide", rightSide);
  anim->setBool("Mount", true);
}

void RiderMount::Dismount() {
  if (!mounted_ || !ready()) return;
  mounted_ = false;
  anim->setBool("Mount", false);
}

void RiderMount::unmountingStarted() {
  // Getting on again before the state began keeps the horse mounted.
  if (mounted_ || !horse) return;
  horse->Mounted = false;
}

void RiderUnmountBehaviour::onStateEnter(Animator& animator, const AnimStateInfo& /*state*/, int /*layer*/) {
  if (RiderMount* rider = animator.get<RiderMount>()) {
    rider->unmountingStarted();
  } else {
    animator.log().errorOnce("Rider: the unmounting state is not on a rider");
  }
}

}  // namespace gallop

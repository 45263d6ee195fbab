/*
 * Adjusts the horse's sleep counter, animation values, root motion and drag as states of its graph
 * begin, run and end. BlendIdle and FallingBehavior reach the HorseController and rigid body
 * through one cached look-up and do nothing without a controller. What they store in the
 * controller reaches the animator later, when the controller links its fields.
 */
#include "horse/horse_behaviours.h"

#include "horse/horse_controller.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/physics/physics.h"
#include "platform/world.h"

namespace gallop {

namespace {

constexpr int kHorseFloat = animHash("HorseFloat");
constexpr int kIdleIndex = animHash("IdleIndex");
constexpr int kStand = animHash("Stand");
constexpr int kSpeed = animHash("Speed");

constexpr float kRecoverDrag = 3.0F;

}  // namespace

// ---- shared look-up -------------------------------------------------------------------------

void HorseStateBehaviour::find(Animator& animator) {
  // The flag is set before the search, so a failed look-up is remembered too: a component added to
  // the object afterwards is not picked up.
  if (looked_) return;
  looked_ = true;
  horse_ = animator.get<HorseController>();
  body_ = animator.get<RigidBody>();
  if (!horse_) animator.log().errorOnce("Horse state behaviour: no HorseController on the animator's object");
  if (!body_) animator.log().errorOnce("Horse state behaviour: no rigid body on the animator's object");
}

HorseController* HorseStateBehaviour::horse(Animator& animator) {
  find(animator);
  return horse_;
}

RigidBody* HorseStateBehaviour::body(Animator& animator) {
  find(animator);
  return body_;
}

// ---- BlendIdle ------------------------------------------------------------------------------

void BlendIdle::onStateEnter(Animator& animator, const AnimStateInfo& /*state*/, int /*layer*/) {
  HorseController* h = horse(animator);
  if (!h) return;
  // Written straight to the animator, and it lasts because the controller writes this parameter
  // only during a jump or a fall.
  animator.setFloat(kHorseFloat, animator.world().random().range(0.0F, 4.0F));
  h->SleepCount(h->SleepCount() + 1);
  // With GoToSleep at 10, the eleventh counted entry sends the horse to sleep. The controller
  // zeroes the count on an attack and while it moves the horse with stand unset.
  if (h->SleepCount() > h->GoToSleep) {
    h->Sleep(true);
    h->SleepCount(0);
  }
}

// ---- FallingBehavior ------------------------------------------------------------------------

void FallingBehavior::onStateEnter(Animator& animator, const AnimStateInfo& state, int /*layer*/) {
  HorseController* h = horse(animator);
  if (!h) return;
  if (state.isTag("Jump")) {
    h->HorseFloat(1.0F);
  } else if (state.isTag("Fall")) {
    // Skipped when the jump has already released root motion on its way into the fall.
    if (animator.applyRootMotion()) {
      animator.setApplyRootMotion(false);
      if (RigidBody* rb = body(animator)) rb->setDrag(0.0F);
    }
  }
}

void FallingBehavior::onStateUpdate(Animator& animator, const AnimStateInfo& state, int layer) {
  HorseController* h = horse(animator);
  if (!h) return;
  if (state.isTag("Jump")) {
    if (state.normalizedTime > 0.9F) h->HorseInt(0);
    // The fade into the fall has begun, so physics takes over before the jump state ends. Yaw
    // stays free; pitch and roll are frozen to keep the horse upright.
    if (h->isFalling() && animator.nextState(layer).isTag("Fall")) {
      animator.setApplyRootMotion(false);
      if (RigidBody* rb = body(animator)) {
        rb->setConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
      }
    }
  } else if (state.isTag("Recover")) {
    if (state.normalizedTime < 0.5F) {
      animator.setApplyRootMotion(false);
      if (RigidBody* rb = body(animator)) {
        // A 0.02 s frame gives t = 0.2, so drag climbs from 0 to 0.6, then to 1.08, towards 3. The
        // clamp keeps a long frame from overshooting.
        const float t = clamp01(static_cast<float>(animator.time().deltaTime()) * 10.0F);
        rb->setDrag(lerp(rb->drag(), kRecoverDrag, t));
      }
    } else {
      animator.setApplyRootMotion(true);
    }
  }
}

void FallingBehavior::onStateExit(Animator& animator, const AnimStateInfo& state, int /*layer*/) {
  HorseController* h = horse(animator);
  if (!h) return;
  // A jump that turns into a fall must leave root motion off, so only a clean landing or the end
  // of a recovery restores it and clears the drag.
  const bool jumpEnds = state.isTag("Jump") && !h->isFalling();
  if (jumpEnds || state.isTag("Recover")) {
    animator.setApplyRootMotion(true);
    if (RigidBody* rb = body(animator)) rb->setDrag(0.0F);
  }
}

// ---- RandomIdles ----------------------------------------------------------------------------

void RandomIdles::onStateMachineEnter(Animator& animator, int /*layer*/) {
  animator.setInteger(kIdleIndex, animator.world().random().range(1, 5));
}

void RandomIdles::onStateMachineExit(Animator& animator, int /*layer*/) {
  animator.setBool(kStand, animator.getFloat(kSpeed) != 0.0F);
}

}  // namespace gallop

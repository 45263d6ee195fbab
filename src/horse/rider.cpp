#include "horse/rider.h"

#include <algorithm>
#include <cmath>

#include "horse/horse_controller.h"
#include "horse/horse_gait.h"
#include "horse/limb_solver.h"
#include "platform/anim/animator.h"
#include "platform/log.h"
#include "platform/physics/physics.h"

namespace gallop {

void RiderMount::start() {
  if (!horse && object().parent()) horse = object().parent()->getInParent<HorseController>();
  if (!anim) anim = get<Animator>();
}

bool RiderMount::ready() {
  if (!horse && !forShow) {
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
  if (horse) {
    horse->Mountedside = rightSide;
    horse->Mounted = true;
  }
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

void MountZone::onTriggerEnter(Collider& other) {
  if (!other.object().compareTag("Rider")) return;
  RiderMount* who = other.object().getInParent<RiderMount>();
  if (!who || (rider && who != rider)) return;
  enter(*who);
}

void MountZone::enter(RiderMount& who) {
  if (who.isMounted()) {
    who.Dismount();
  } else {
    who.Mount(rightSide);
  }
}

bool MountZone::contains(Vec3 point) const {
  const Vec3 local = transform().inverseTransformPoint(point) - center;
  return std::abs(local.x) <= size.x * 0.5F && std::abs(local.y) <= size.y * 0.5F && std::abs(local.z) <= size.z * 0.5F;
}

void MountZone::update() {
  if (!watch || !rider) return;
  // Stepping in counts once, as a trigger's enter would: standing inside does nothing more.
  const bool inside = contains(rider->transform().position());
  if (inside && !inside_) enter(*rider);
  inside_ = inside;
}

void RiderWalk::start() { startedAt_ = time().time(); }

void RiderWalk::update() {
  if (arrived_ || time().time() - startedAt_ < delay) return;
  Transform& t = transform();
  Vec3 way = to - t.localPosition();
  way.y = 0.0F;
  const float left = glm::length(way);
  const float step = pace * static_cast<float>(std::max(0.0, time().deltaTime()));
  if (left <= std::max(step, 1e-4F)) {
    t.setLocalPosition(Vec3{to.x, t.localPosition().y, to.z});
    t.setLocalRotation(identityRotation());
    arrived_ = true;
    return;
  }
  const Vec3 dir = way / left;
  t.setLocalPosition(t.localPosition() + dir * step);
  t.setLocalRotation(slerp(t.localRotation(), lookRotation(dir, kUp), clamp01(step * 4.0F)));
}

namespace {

// How far the jockey folds forward at each "Speed": sitting up at a walk, crouched over the
// withers at the gallop, flatter still in the sprint.
float leanForSpeed(float speed) {
  constexpr std::array<float, 5> kSpeed{0.0F, 1.3F, 2.3F, 3.7F, 6.0F};
  constexpr std::array<float, 5> kLean{6.0F, 16.0F, 30.0F, 46.0F, 60.0F};
  if (speed <= kSpeed.front()) return kLean.front();
  for (std::size_t i = 1; i < kSpeed.size(); ++i) {
    if (speed <= kSpeed[i]) return lerp(kLean[i - 1], kLean[i], (speed - kSpeed[i - 1]) / (kSpeed[i] - kSpeed[i - 1]));
  }
  return kLean.back();
}

// How far the hands push forward along the reins, metres: none at a walk, working up the
// neck at the gallop and the sprint. Within reach, because the rider leans as far.
float pushForSpeed(float speed) { return 0.26F * clamp01((speed - 1.3F) / 4.7F); }

constexpr float kStep = 0.9F;  // metres of ground a pair of steps covers on foot

}  // namespace

void RiderPose::start() {
  if (!riderAnim) riderAnim = get<Animator>();
  // What the animator says now is taken at once, not eased into from the pose at building.
  posed_ = false;
  ready();
}

bool RiderPose::ready() {
  if (ready_) return true;
  bool complete = seat && pelvis && torso;
  for (int i = 0; i < 2; ++i) complete = complete && upperArm[i] && forearm[i] && thigh[i] && shin[i];
  if (!complete) {
    if (!warned_) log().errorOnce("RiderPose: the seat or the figure's parts are not set");
    warned_ = true;
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    shoulder_[i] = upperArm[i]->localPosition();
    hip_[i] = thigh[i]->localPosition();
  }
  ready_ = true;
  return true;
}

void RiderPose::enginePhase(EnginePhase phase, double delta) {
  if (phase == EnginePhase::Tween) pose(static_cast<float>(delta));
}

void RiderPose::placeLimb(Transform* parent, Transform* upper, Transform* lower, float a, float b, Vec3 target,
                          Vec3 pole, float& miss) {
  const Vec3 root = upper->position();
  const LimbSolution s = solveLimb(root, target, a, b, pole);
  const Vec3 forward = parent->forward();
  const Quat upperWorld = hangingRotation(s.joint - root, forward);
  const Quat lowerWorld = hangingRotation(s.end - s.joint, forward);
  upper->setLocalRotation(glm::inverse(parent->rotation()) * upperWorld);
  lower->setLocalRotation(glm::inverse(upperWorld) * lowerWorld);
  // Where the limb really ends, measured on the posed segments.
  miss = glm::length(lower->transformPoint(Vec3{0.0F, -b, 0.0F}) - target);
}

void RiderPose::stretch(Transform* strap, Vec3 from, Vec3 to, Vec3 up) {
  if (!strap) return;
  const Vec3 span = to - from;
  const float length = glm::length(span);
  strap->setPosition(from);
  if (length > 1e-3F && std::abs(glm::dot(span / length, up)) < 0.999F) strap->setRotation(lookRotation(span / length, up));
  strap->setLocalScale(Vec3{1.0F, 1.0F, std::max(length, 1e-3F)});
}

void RiderPose::pose(float delta) {
  if (!ready()) return;
  delta = std::max(0.0F, delta);
  const float follow = clamp01(delta * 6.0F);

  // On or off the horse, and on which side, from the rider's "Mounted" layer.
  float seated = 1.0F;
  bool rightSide = false;
  if (riderAnim) {
    const int layer = riderAnim->layerIndex("Mounted");
    if (layer >= 0) {
      AnimStateInfo state = riderAnim->nextState(layer);
      if (!state.valid()) state = riderAnim->currentState(layer);
      const float t = clamp01(state.normalizedTime);
      if (state.isTag("Unmounted")) seated = 0.0F;
      if (state.isTag("Mounting")) seated = t;
      if (state.isTag("Unmounting")) seated = 1.0F - t;
      rightSide = riderAnim->getBool("MountSide");
    }
  }
  seated_ = seated;

  // Forward over the withers with the pace and over a jump, into the turns.
  const float speed = gait ? gait->speed() : 0.0F;
  float lean = leanForSpeed(speed);
  float rise = speed > 1.8F ? 0.11F : speed > 1.0F ? 0.05F : 0.0F;
  float sideWanted = 0.0F;
  if (gait) {
    sideWanted = std::clamp(gait->turnRate() * 0.35F, -16.0F, 16.0F) * clamp01(speed / 2.0F);
    const float t = gait->actionTime();
    switch (gait->action()) {
      case HorseAction::Jump:
        // Folded low at the take-off, sitting back a little for the landing.
        lean = t < 0.2F ? lerp(lean, 62.0F, t / 0.2F) : lerp(62.0F, 34.0F, clamp01((t - 0.2F) / 0.7F));
        rise = 0.14F;
        break;
      case HorseAction::Fall:
      case HorseAction::Recover: lean = 35.0F; break;
      case HorseAction::Death: lean = 20.0F; break;
      case HorseAction::Move: break;
    }
  }
  lean = lerp(4.0F, lean, seated);
  if (!posed_) {
    // The first pose is taken at once rather than eased into.
    forward_ = lean;
    side_ = sideWanted * seated;
    rise_ = rise * seated;
    posed_ = true;
  }
  forward_ = gait && gait->action() == HorseAction::Jump ? lerp(forward_, lean, clamp01(delta * 14.0F))
                                                          : lerp(forward_, lean, follow);
  side_ = lerp(side_, sideWanted * seated, follow);
  rise_ = lerp(rise_, rise * seated, follow);

  // The pelvis: over the saddle, or on an arc from where the rider stands beside the horse.
  const Transform& ground = horseRoot ? *horseRoot : *seat;
  const Vec3 inSaddle = seat->position() + seat->up() * rise_;
  // Standing straight-legged, the soles just on the ground.
  const float hipHeight = (thighLength + shinLength) * 0.98F + 0.01F;
  const float out = rightSide ? 0.85F : -0.85F;
  const Vec3 standing = onFoot ? onFoot->position() : ground.transformPoint(Vec3{out, 0.0F, 0.15F});
  const Quat standingFacing = onFoot ? onFoot->rotation() : ground.rotation();
  if (haveFoot_) {
    Vec3 walked = standing - lastFoot_;
    walked.y = 0.0F;
    const float moved = glm::length(walked);
    stride_ = std::fmod(stride_ + moved, kStep);
    // The feet come together again once the rider stands still.
    walking_ = lerp(walking_, moved > 1e-4F ? 1.0F : 0.0F, clamp01(delta * 8.0F));
  }
  lastFoot_ = standing;
  haveFoot_ = true;
  const Vec3 beside = standing + kUp * hipHeight;
  const Vec3 pelvisAt = lerp(beside, inSaddle, seated) + kUp * (0.35F * std::sin(3.1415927F * seated));
  pelvis->setPosition(pelvisAt);
  pelvis->setRotation(slerp(standingFacing, seat->rotation(), seated));
  torso->setLocalRotation(angleAxis(-side_, kForward) * angleAxis(forward_, kRight));
  // Eyes stay on the track ahead.
  if (head) head->setLocalRotation(angleAxis(-forward_ * 0.8F, kRight) * angleAxis(side_ * 0.5F, kForward));

  const Vec3 up = pelvis->up();
  for (int i = 0; i < 2; ++i) {
    const float sign = i == Left ? -1.0F : 1.0F;
    // Hands on the reins; by the sides when standing.
    const Vec3 atSide = torso->transformPoint(shoulder_[i] + Vec3{sign * 0.06F, -0.55F, 0.08F});
    Vec3 rein = hands[i] ? hands[i]->position() : atSide;
    if (Transform* toward = reinGuide[i] ? reinGuide[i] : bit[i]; hands[i] && toward) {
      const Vec3 along = toward->position() - rein;
      const float length = glm::length(along);
      if (length > 1e-3F) rein += along * (std::min(pushForSpeed(speed), length * 0.5F) / length);
    }
    const Vec3 hand = lerp(atSide, rein, seated);
    const Vec3 elbow = torso->transformDirection(Vec3{sign * 0.6F, -0.2F, -1.0F});
    placeLimb(torso, upperArm[i], forearm[i], upperArmLength, forearmLength, hand, elbow, handMiss_[i]);
    if (bit[i]) {
      // From the fist over the crest of the neck to the bit ring; off the horse the reins
      // lie on the withers, where the hands find them again.
      const Vec3 inHand = forearm[i]->transformPoint(Vec3{0.0F, -forearmLength, 0.0F});
      const Vec3 fist = hands[i] ? lerp(hands[i]->position(), inHand, seated) : inHand;
      const Vec3 guide = reinGuide[i] ? reinGuide[i]->position() : lerp(fist, bit[i]->position(), 0.5F);
      stretch(reins[i], fist, guide, up);
      stretch(reinEnds[i], guide, bit[i]->position(), up);
    }

    // Feet in the stirrups; on the ground under the hips when standing, stepping out in
    // turn while walking.
    const Vec3 hipAt = pelvis->transformPoint(hip_[i]);
    const float swing = 6.2831853F * stride_ / kStep + (i == Left ? 0.0F : 3.1415927F);
    const Vec3 stepping = pelvis->forward() * (0.16F * std::sin(swing)) + up * (0.07F * std::max(0.0F, std::cos(swing)));
    const Vec3 onGround = hipAt - up * (thighLength + shinLength) * 0.98F + stepping * (walking_ * (1.0F - seated));
    const Vec3 stirrup = feet[i] ? feet[i]->position() : onGround;
    const Vec3 foot = lerp(onGround, stirrup, seated);
    const Vec3 knee = knees[i] ? knees[i]->position() - hipAt : pelvis->forward();
    placeLimb(pelvis, thigh[i], shin[i], thighLength, shinLength, foot, knee, footMiss_[i]);
  }
}

}  // namespace gallop

#include "horse/horse_gait.h"

#include <algorithm>
#include <cmath>

#include "horse/limb_solver.h"
#include "platform/anim/animator.h"
#include "platform/log.h"

namespace gallop {

namespace {

constexpr float kTau = 6.2831853F;
constexpr float kMetresPerSpeed = 3.0F;  // the clips' root speed per unit of "Speed"

struct GaitKey {
  float speed;
  GaitShape shape;
};

// Footfalls by HorseLeg (left fore, right fore, left hind, right hind). The walk is a
// four-beat lateral sequence, the trot goes in diagonal pairs, the canter is three beats on
// the right lead (left hind, then right hind with left fore, then right fore) and the
// gallop four beats with a moment of suspension. Values are kept unwrapped so neighbouring
// gaits blend without a hoof jumping a whole stride.
const GaitKey kGaits[] = {
    {0.5F, {Gait::Walk, 0.9F, 0.62F, {0.25F, 0.75F, 0.0F, 0.5F}, 0.50F, 0.12F, 0.02F, 1.0F}},
    {1.3F, {Gait::Trot, 1.35F, 0.45F, {0.5F, 1.0F, 0.0F, 0.5F}, 0.60F, 0.20F, 0.05F, 1.0F}},
    {2.3F, {Gait::Canter, 1.7F, 0.38F, {0.34F, 0.67F, 0.0F, 0.34F}, 0.66F, 0.26F, 0.07F, 5.0F}},
    {3.7F, {Gait::Gallop, 2.1F, 0.30F, {0.40F, 0.52F, 0.0F, 0.12F}, 0.72F, 0.30F, 0.06F, 4.0F}},
    {6.0F, {Gait::Sprint, 2.5F, 0.26F, {0.38F, 0.48F, 0.0F, 0.10F}, 0.78F, 0.34F, 0.07F, 5.0F}},
};

GaitShape blend(const GaitShape& a, const GaitShape& b, float t) {
  GaitShape s;
  s.gait = t < 0.5F ? a.gait : b.gait;
  s.rate = lerp(a.rate, b.rate, t);
  s.duty = lerp(a.duty, b.duty, t);
  for (int i = 0; i < kHorseLegs; ++i) s.touchdown[i] = lerp(a.touchdown[i], b.touchdown[i], t);
  s.sweep = lerp(a.sweep, b.sweep, t);
  s.lift = lerp(a.lift, b.lift, t);
  s.bob = lerp(a.bob, b.bob, t);
  s.rock = lerp(a.rock, b.rock, t);
  return s;
}

float frac(float v) { return v - std::floor(v); }

bool isFore(int leg) { return leg <= static_cast<int>(HorseLeg::RightFore); }

// A value through keyframes at times `t` (ascending), linear between them.
template <std::size_t N>
float keyed(const std::array<float, N>& times, const std::array<float, N>& values, float t) {
  if (t <= times.front()) return values.front();
  for (std::size_t i = 1; i < N; ++i) {
    if (t <= times[i]) return lerp(values[i - 1], values[i], (t - times[i - 1]) / (times[i] - times[i - 1]));
  }
  return values.back();
}
template <std::size_t N>
Vec3 keyed(const std::array<float, N>& times, const std::array<Vec3, N>& values, float t) {
  if (t <= times.front()) return values.front();
  for (std::size_t i = 1; i < N; ++i) {
    if (t <= times[i]) return lerp(values[i - 1], values[i], (t - times[i - 1]) / (times[i] - times[i - 1]));
  }
  return values.back();
}

Quat bodyRotation(Vec3 angles) {
  return angleAxis(angles.y, kUp) * angleAxis(-angles.z, kForward) * angleAxis(angles.x, kRight);
}

}  // namespace

const char* gaitName(Gait gait) {
  switch (gait) {
    case Gait::Idle: return "idle";
    case Gait::Walk: return "walk";
    case Gait::Trot: return "trot";
    case Gait::Canter: return "canter";
    case Gait::Gallop: return "gallop";
    case Gait::Sprint: return "sprint";
  }
  return "?";
}

GaitShape gaitAt(float speed) {
  if (!(speed >= kGaitWalkFrom)) {  // NaN stands too
    GaitShape idle = kGaits[0].shape;
    idle.gait = Gait::Idle;
    idle.rate = 0.0F;
    idle.duty = 1.0F;
    idle.sweep = idle.lift = idle.bob = idle.rock = 0.0F;
    return idle;
  }
  const GaitKey& first = kGaits[0];
  if (speed <= first.speed) {
    // Setting off: the walk's footfalls, slower and with shorter steps.
    GaitShape s = first.shape;
    const float t = (speed - kGaitWalkFrom) / (first.speed - kGaitWalkFrom);
    s.rate = lerp(0.55F, first.shape.rate, t);
    s.sweep *= 0.4F + 0.6F * t;
    s.lift *= 0.4F + 0.6F * t;
    return s;
  }
  constexpr std::size_t n = std::size(kGaits);
  for (std::size_t i = 1; i < n; ++i) {
    if (speed <= kGaits[i].speed) {
      const float t = (speed - kGaits[i - 1].speed) / (kGaits[i].speed - kGaits[i - 1].speed);
      return blend(kGaits[i - 1].shape, kGaits[i].shape, t);
    }
  }
  // Beyond the sprint the stride quickens a little more, up to a limit.
  GaitShape s = kGaits[n - 1].shape;
  s.rate = std::min(3.0F, s.rate + 0.1F * (speed - kGaits[n - 1].speed));
  return s;
}

void HorseGait::start() {
  if (!anim) anim = object().getInParent<Animator>();
  ready();
}

bool HorseGait::ready() {
  if (ready_) return true;
  bool complete = body != nullptr;
  for (int i = 0; i < kHorseLegs; ++i) complete = complete && upper[i] && lower[i];
  if (!complete) {
    if (!warned_) log().errorOnce("HorseGait: the horse's body or legs are not set");
    warned_ = true;
    return false;
  }
  bodyRest_ = body->localPosition();
  for (int i = 0; i < kHorseLegs; ++i) hip_[i] = upper[i]->localPosition();
  if (neck) neckRest_ = neck->localRotation();
  if (head) headRest_ = head->localRotation();
  if (tail) tailRest_ = tail->localRotation();
  // Legs start part-way through a stride, so a field set off at once is not in step.
  phase_ = frac(phaseOffset);
  for (int i = 0; i < kHorseLegs; ++i) planted_[i] = true;
  ready_ = true;
  return true;
}

void HorseGait::enginePhase(EnginePhase phase, double delta) {
  if (phase == EnginePhase::Tween) pose(static_cast<float>(delta));
}

float HorseGait::measuredSpeed(float delta) {
  const Transform& root = anim ? anim->transform() : transform();
  const Vec3 at = root.position();
  if (havePosition_ && delta > 1e-4F) {
    const Vec3 moved = at - lastPosition_;
    const float metresPerSecond = glm::length(Vec3{moved.x, 0.0F, moved.z}) / delta;
    // A teleport (a restart, a snap to the lane) is not a sprint.
    if (metresPerSecond < 40.0F) measured_ = metresPerSecond / kMetresPerSpeed;
  }
  lastPosition_ = at;
  havePosition_ = true;
  return measured_;
}

void HorseGait::readState(float delta) {
  // The state being faded into speaks for the horse as soon as the fade starts. A horse
  // without an animator (on show in the garage, walked in the intro) goes by its speed.
  AnimStateInfo state;
  if (anim) state = anim->nextState(0);
  if (anim && !state.valid()) state = anim->currentState(0);
  const float measured = measuredSpeed(delta);

  HorseAction action = HorseAction::Move;
  if (state.isTag("Jump")) {
    action = HorseAction::Jump;
  } else if (state.isTag("Fall")) {
    action = HorseAction::Fall;
  } else if (state.isTag("Recover")) {
    action = HorseAction::Recover;
  } else if (state.isTag("Death")) {
    action = HorseAction::Death;
    deathLeft_ = !state.isName("Death1");
  }
  if (action != action_) lastAction_ = action_;
  action_ = action;
  actionTime_ = action == HorseAction::Move ? 0.0F : clamp01(state.normalizedTime);

  float wanted = 0.0F;
  const bool resting = state.isTag("Idle") || state.isTag("Sleep");
  if (anim && anim->hasParameter("Speed")) {
    // The player's horse: the clips carry it at "Speed" whenever it is not resting.
    if (!resting && action != HorseAction::Death && action != HorseAction::Fall) wanted = anim->getFloat("Speed");
  } else {
    // Opponents are carried by their movers: the gait follows how fast they really go.
    wanted = measured;
  }
  // Gaits change over a few strides, not in a frame.
  speed_ = lerp(speed_, std::max(0.0F, wanted), clamp01(delta * 4.0F));
  if (speed_ < 0.02F && wanted == 0.0F) speed_ = 0.0F;

  const Vec3 f = (anim ? anim->transform() : transform()).forward();
  const Vec3 flat{f.x, 0.0F, f.z};
  if (glm::length(flat) > 1e-4F) {
    const Vec3 dir = glm::normalize(flat);
    if (haveYaw_ && delta > 1e-4F) {
      const float cross = lastForward_.z * dir.x - lastForward_.x * dir.z;  // + when turning right
      const float degrees = std::asin(std::clamp(cross, -1.0F, 1.0F)) * 57.29578F;
      turnRate_ = lerp(turnRate_, degrees / delta, clamp01(delta * 6.0F));
    }
    lastForward_ = dir;
    haveYaw_ = true;
  }
}

HorseGait::Pose HorseGait::movePose(float delta) {
  Pose p;
  shape_ = gaitAt(speed_);
  const GaitShape& g = shape_;
  const bool moving = g.gait != Gait::Idle;
  phase_ = frac(phase_ + g.rate * delta);
  clock_ += delta;

  // The body: a rise and fall with the beats (two a stride at the walk and trot, one in the
  // bounding gaits), a rock fore and aft, and a lean into the turn.
  const float beats = g.gait <= Gait::Trot ? 2.0F : 1.0F;
  p.bodyOffset.y = g.bob * std::cos(kTau * beats * (phase_ - 0.85F)) - g.bob;
  p.bodyAngles.x = g.rock * std::sin(kTau * (phase_ - 0.2F));
  p.bodyAngles.z = std::clamp(turnRate_ * 0.12F, -9.0F, 9.0F) * clamp01(speed_ / 2.0F);
  // The neck swings against the rock; at rest the head drifts and the tail swishes.
  p.neck = -1.4F * p.bodyAngles.x + (moving ? 0.0F : 2.5F * std::sin(clock_ * 0.7F));
  p.head = g.gait == Gait::Walk ? 4.0F * std::sin(kTau * 2.0F * phase_) : 0.0F;
  p.tailLift = std::min(30.0F, speed_ * 6.0F) + 4.0F * std::sin(kTau * phase_);
  p.tailSwing = moving ? 3.0F * std::sin(kTau * phase_) : 9.0F * std::sin(clock_ * 1.3F);

  for (int i = 0; i < kHorseLegs; ++i) {
    const Vec3 hip = bodyRest_ + hip_[i];
    Vec3 target{hip.x * 0.92F, 0.0F, hip.z};
    bool down = true;
    if (moving) {
      const float lp = frac(phase_ - g.touchdown[i]);
      legPhase_[i] = lp;
      if (lp < g.duty) {
        target.z += g.sweep * (0.5F - lp / g.duty);
      } else {
        const float u = (lp - g.duty) / (1.0F - g.duty);
        const float eased = u * u * (3.0F - 2.0F * u);
        target.z += g.sweep * (eased - 0.5F);
        // Forelegs fold high and reach; hind legs swing lower.
        target.y = g.lift * (isFore(i) ? 1.15F : 0.85F) * std::sin(3.1415927F * u);
        down = false;
      }
    } else if (i == static_cast<int>(HorseLeg::RightHind)) {
      // Standing, the horse rests one hind leg on the toe.
      target += Vec3{0.0F, 0.05F, 0.08F};
    }
    // A hoof that comes down while the horse is moving is a footfall.
    if (moving && down && !planted_[i] && action_ == HorseAction::Move) {
      contacts_.push_back({static_cast<HorseLeg>(i), Vec3{0.0F}, false});
    }
    planted_[i] = down;
    p.hoof[i] = target;
  }
  return p;
}

HorseGait::Pose HorseGait::actionPose() const {
  Pose p;
  const float t = actionTime_;
  // Targets of this pose are relative to each hip, in the body's own frame.
  std::array<Vec3, kHorseLegs> offset{};
  switch (action_) {
    case HorseAction::Move: break;
    case HorseAction::Jump: {
      // Gather on the hocks, fly with the forelegs tucked, reach down to land.
      const std::array<float, 5> k{0.0F, 0.15F, 0.45F, 0.75F, 1.0F};
      p.bodyAngles.x = keyed(k, std::array<float, 5>{0.0F, -14.0F, 0.0F, 8.0F, 0.0F}, t);
      p.bodyOffset.y = keyed(k, std::array<float, 5>{0.0F, -0.08F, 0.05F, 0.0F, -0.04F}, t);
      p.neck = keyed(k, std::array<float, 5>{0.0F, -12.0F, 12.0F, 4.0F, 0.0F}, t);
      p.head = keyed(k, std::array<float, 5>{0.0F, -6.0F, 8.0F, 0.0F, 0.0F}, t);
      p.tailLift = keyed(k, std::array<float, 5>{20.0F, 10.0F, 35.0F, 25.0F, 20.0F}, t);
      const Vec3 fore = keyed(k,
                              std::array<Vec3, 5>{Vec3{0, -1.05F, 0.1F}, Vec3{0, -0.55F, 0.2F}, Vec3{0, -0.5F, 0.25F},
                                                  Vec3{0, -1.0F, 0.35F}, Vec3{0, -1.06F, 0.15F}},
                              t);
      const Vec3 hind = keyed(k,
                              std::array<Vec3, 5>{Vec3{0, -1.1F, 0.0F}, Vec3{0, -1.05F, -0.4F}, Vec3{0, -0.65F, -0.15F},
                                                  Vec3{0, -0.75F, 0.1F}, Vec3{0, -1.05F, 0.05F}},
                              t);
      offset = {fore, fore + Vec3{0, 0.03F, -0.05F}, hind, hind + Vec3{0, 0.02F, 0.04F}};
      break;
    }
    case HorseAction::Fall:
    case HorseAction::Recover: {
      // Down onto the knees and chest; the recovery plays it back and stands up.
      const float down = action_ == HorseAction::Fall ? std::min(1.0F, t * 1.6F) : keyed(
          std::array<float, 3>{0.0F, 0.5F, 1.0F}, std::array<float, 3>{1.0F, 0.55F, 0.0F}, t);
      p.bodyAngles.x = 16.0F * down;
      p.bodyAngles.z = 12.0F * down;
      p.bodyOffset.y = -0.62F * down;
      p.neck = 25.0F * down;
      p.head = 10.0F * down;
      p.tailLift = 5.0F;
      const Vec3 fore = lerp(Vec3{0, -1.06F, 0.05F}, Vec3{0, -0.35F, 0.35F}, down);
      const Vec3 hind = lerp(Vec3{0, -1.1F, 0.0F}, Vec3{0, -0.45F, -0.25F}, down);
      offset = {fore, fore, hind, hind};
      break;
    }
    case HorseAction::Death: {
      // Over onto one side, legs out stiff, the head down last.
      const float over = std::min(1.0F, t * 1.4F);
      const float eased = over * over * (3.0F - 2.0F * over);
      p.bodyAngles.z = (deathLeft_ ? -84.0F : 84.0F) * eased;
      p.bodyOffset.y = -0.9F * eased;
      p.neck = keyed(std::array<float, 3>{0.0F, 0.6F, 1.0F}, std::array<float, 3>{0.0F, -10.0F, 20.0F}, t);
      p.head = 12.0F * clamp01((t - 0.6F) / 0.4F);
      p.tailLift = -5.0F;
      offset = {Vec3{0, -1.0F, 0.25F}, Vec3{0, -1.0F, 0.15F}, Vec3{0, -1.05F, -0.2F}, Vec3{0, -1.05F, -0.3F}};
      break;
    }
  }
  for (int i = 0; i < kHorseLegs; ++i) {
    p.hoof[i] = hip_[i] + offset[i];
    p.hoofInBody[i] = true;
  }
  return p;
}

void HorseGait::apply(const Pose& move, const Pose& act, float w) {
  const Vec3 offset = lerp(move.bodyOffset, act.bodyOffset, w);
  const Vec3 angles = lerp(move.bodyAngles, act.bodyAngles, w);
  Vec3 bodyPos = bodyRest_ + offset;
  const Quat bodyRot = bodyRotation(angles);
  // Hooves on the ground hold the body down: where the bob and rock would lift a hip beyond
  // its leg's reach, the body sinks until that leg reaches (twice over, as sinking moves the
  // other hips too).
  for (int pass = 0; pass < 2 && w < 1.0F; ++pass) {
    float sink = 0.0F;
    for (int i = 0; i < kHorseLegs; ++i) {
      if (move.hoofInBody[i]) continue;
      const Vec3 hip = bodyPos + bodyRot * hip_[i];
      const Vec3 target = lerp(move.hoof[i], act.hoofInBody[i] ? bodyPos + bodyRot * act.hoof[i] : act.hoof[i], w);
      const Vec3 toHoof = target - hip;
      const float reach = (upperLength[i] + lowerLength[i]) * 0.995F;
      const float horizontal = toHoof.x * toHoof.x + toHoof.z * toHoof.z;
      if (horizontal >= reach * reach) continue;  // no sinking brings it in reach
      // The drop that puts the hoof at full reach below the hip.
      const float drop = -toHoof.y - std::sqrt(reach * reach - horizontal);
      sink = std::max(sink, drop);
    }
    if (sink <= 0.0F) break;
    bodyPos.y -= sink;
  }
  body->setLocalPosition(bodyPos);
  body->setLocalRotation(bodyRot);
  if (neck) neck->setLocalRotation(neckRest_ * angleAxis(lerp(move.neck, act.neck, w), kRight));
  if (head) head->setLocalRotation(headRest_ * angleAxis(lerp(move.head, act.head, w), kRight));
  if (tail) {
    tail->setLocalRotation(tailRest_ * angleAxis(lerp(move.tailSwing, act.tailSwing, w), kUp) *
                           angleAxis(lerp(move.tailLift, act.tailLift, w), kRight));
  }

  const Quat toBody = glm::inverse(bodyRot);
  const SceneObject* holder = body->object().parent();
  const Transform* space = holder ? &holder->transform() : nullptr;
  for (int i = 0; i < kHorseLegs; ++i) {
    // Both targets in the body's parent's space, blended, then into the body's frame.
    const Vec3 m = move.hoofInBody[i] ? bodyPos + bodyRot * move.hoof[i] : move.hoof[i];
    const Vec3 a = act.hoofInBody[i] ? bodyPos + bodyRot * act.hoof[i] : act.hoof[i];
    const Vec3 target = lerp(m, a, w);
    targetWorld_[i] = space ? space->transformPoint(target) : target;
    const Vec3 local = toBody * (target - bodyPos);
    const Vec3 pole = isFore(i) ? kForward : -kForward;
    const LimbSolution s = solveLimb(hip_[i], local, upperLength[i], lowerLength[i], pole);
    const Quat up = hangingRotation(s.joint - hip_[i], kForward);
    upper[i]->setLocalRotation(up);
    lower[i]->setLocalRotation(glm::inverse(up) * hangingRotation(s.end - s.joint, kForward));
  }
}

void HorseGait::pose(float delta) {
  contacts_.clear();
  if (!ready()) return;
  delta = std::max(0.0F, delta);
  readState(delta);
  const Pose move = movePose(delta);
  const Pose act = actionPose();
  // Into a jump at once (the arc starts in the frame of the press), out of it and into the
  // rest a little slower.
  const bool acting = action_ != HorseAction::Move;
  const float rate = action_ == HorseAction::Jump ? 14.0F : acting ? 6.0F : 7.0F;
  actionWeight_ = moveTowards(actionWeight_, acting ? 1.0F : 0.0F, delta * rate);
  // Off the ground for a jump: hooves come down when it ends.
  if (action_ == HorseAction::Jump && actionTime_ < 0.9F) landingDue_ = true;
  const bool landed = landingDue_ && (action_ != HorseAction::Jump || actionTime_ >= 0.95F);
  apply(move, act, actionWeight_);
  if (landed) {
    landingDue_ = false;
    for (const HorseLeg leg : {HorseLeg::LeftFore, HorseLeg::RightFore}) contacts_.push_back({leg, Vec3{0.0F}, true});
  }
  const float ground = (anim ? anim->transform() : transform()).position().y;
  for (HoofContact& c : contacts_) {
    const Vec3 at = hoof(c.leg);
    c.position = {at.x, ground, at.z};
    if (listener) listener->hoofDown(*this, c);
  }
}

Vec3 HorseGait::hoof(HorseLeg leg) const {
  const int i = static_cast<int>(leg);
  const Transform* l = lower[i];
  return l ? l->transformPoint(Vec3{0.0F, -lowerLength[i], 0.0F}) : Vec3{0.0F};
}

void HorseCoat::dress() {
  if (!source) return;
  // Every frame: compared without taking a share of the material.
  if (source->materialPtr() == dressed_) return;
  const MaterialRef current = source->material();
  dressed_ = current.get();
  for (Renderer* r : coat) {
    if (r) r->setMaterial(current);
  }
  for (const auto& [coatMaterial, pointsMaterial] : pointsByCoat) {
    if (coatMaterial.get() != current.get()) continue;
    for (Renderer* r : points) {
      if (r) r->setMaterial(pointsMaterial);
    }
    break;
  }
}

}  // namespace gallop

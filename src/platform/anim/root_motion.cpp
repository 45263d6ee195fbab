// Root motion: layer 0's clips carry the animator's object.
#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/physics/physics.h"
#include "platform/transform.h"

namespace gallop {

RootMotion Animator::sample(const AnimLayer& layer, const Playing& p) const {
  if (p.state < 0) return {};
  const AnimState& s = layer.states[static_cast<std::size_t>(p.state)];
  if (!s.clip || !s.clip->rootMotion) return {};
  const double t = s.loop() ? p.time - std::floor(p.time) : std::min(p.time, 1.0);
  RootMotion rm = s.clip->rootMotion(static_cast<float>(t), params_);
  // A clip played faster covers its ground faster.
  const float scale = static_cast<float>(stateSpeed(s)) * speed_;
  rm.forward *= scale;
  rm.vertical *= scale;
  return rm;
}

void Animator::applyRoot(double delta) {
  lastRootMotion_ = {};
  rootVelocity_ = Vec3{0.0F};
  if (layers_.empty() || layers_[0].current.state < 0) return;
  const AnimLayer& def = graph_->layers()[0];
  const LayerRun& run = layers_[0];

  // A kinematic or switched-off body is not moved by velocity: the transform is, as without one.
  RigidBody* body = applyRootMotion_ ? object().getInParent<RigidBody>() : nullptr;
  if (body && (body->isKinematic() || !body->isActiveAndEnabled())) body = nullptr;
  const float keptVertical = body ? body->velocity().y : 0.0F;

  // Across a cross-fade both clips count by weight; a clip that leaves the vertical to
  // physics contributes the body's own vertical velocity.
  const RootMotion cur = sample(def, run.current);
  RootMotion out = cur;
  if (run.inTransition) {
    const RootMotion nxt = sample(def, run.next);
    const float w = run.duration > 0.0 ? static_cast<float>(std::clamp(run.elapsed / run.duration, 0.0, 1.0)) : 1.0F;
    out.forward = cur.forward + (nxt.forward - cur.forward) * w;
    out.hasVertical = cur.hasVertical || nxt.hasVertical;
    if (out.hasVertical) {
      const float a = cur.hasVertical ? cur.vertical : keptVertical;
      const float b = nxt.hasVertical ? nxt.vertical : keptVertical;
      out.vertical = a + (b - a) * w;
    } else {
      out.vertical = 0.0F;
    }
  }
  lastRootMotion_ = out;
  if (!applyRootMotion_) return;

  Vec3 facing = transform().forward();
  facing.y = 0.0F;
  const float len = std::sqrt(facing.x * facing.x + facing.z * facing.z);
  facing = len > 1e-6F ? facing / len : Vec3{0.0F};

  if (body) {
    const Vec3 v = facing * out.forward + kUp * (out.hasVertical ? out.vertical : keptVertical);
    body->setVelocity(v);
    rootVelocity_ = v;
    return;
  }
  const Vec3 v = facing * out.forward + kUp * (out.hasVertical ? out.vertical : 0.0F);
  if (v != Vec3{0.0F}) transform().translate(v * static_cast<float>(delta), Space::World);
  rootVelocity_ = v;
}

}  // namespace gallop

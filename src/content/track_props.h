#pragma once
// How the things on the track look: hurdles of posts and striped rails that scatter when a
// horse knocks them down, stamina apples that turn and glow, and rocks. Only looks: what the
// racers meet (the triggers and colliders) is built by the level set-up and stays as it is.
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/render.h"

namespace gallop {

class Animator;

// The hurdle's visible pieces. Standing, they stand where the hurdle stands. When the hurdle
// is knocked (its fall animator switched on) every piece comes loose: pushed along the
// hurdle's forward, it tumbles under gravity and bounces to rest on the ground, as a box
// with a single contact against the ground's plane. The pieces have no colliders and touch
// nothing, so a race runs exactly as it would without them.
class HurdleDebris : public Component {
 public:
  struct Piece {
    Transform* transform = nullptr;
    Vec3 half{0.1F};  // half its size, metres
    bool post = false;  // posts tip over where they stand; rails fly
  };
  Animator* fall = nullptr;  // taken from the object at start when unset
  std::vector<Piece> pieces;
  float gravity = 9.81F;
  float settleAfter = 6.0F;  // seconds after which every piece lies still

  HurdleDebris() { usePhase(EnginePhase::Tween); }
  void start() override;
  void enginePhase(EnginePhase phase, double delta) override;
  // Moves the loose pieces on by `delta` seconds (nothing before the hurdle is knocked).
  void step(float delta);

  bool knocked() const { return knocked_; }
  bool settled() const;
  float ground() const { return ground_; }

 private:
  struct Body {
    Vec3 position{0.0F};
    Quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    Vec3 velocity{0.0F};
    Vec3 spin{0.0F};  // world angular velocity, radians a second
    float still = 0.0F;
    bool resting = false;
  };
  void knock();
  void advance(Body& b, const Piece& piece, float dt) const;

  std::vector<Body> bodies_;
  float ground_ = 0.0F;
  float loose_ = 0.0F;
  bool knocked_ = false;
};

// Makes a glow swell and fade gently, so a pickup catches the eye from far off.
class GlowPulse : public Component {
 public:
  float rate = 1.6F;    // pulses a second
  float amount = 0.18F; // share of its size it swells by

  void start() override { base_ = transform().localScale(); }
  void update() override;

 private:
  Vec3 base_{1.0F};
};

// Builds a hurdle `width` wide and `height` tall on `hurdle` (facing its +Z, standing on its
// origin): two posts and three striped rails, with the HurdleDebris that scatters them.
HurdleDebris& addHurdlePieces(SceneObject& hurdle, float width, float height);

// Dresses a stamina pickup's turning object (its +Z up): an apple with stalk and leaf and a
// soft halo around it.
void dressStaminaApple(SceneObject& apple);

// A rock as wide as `size` and as tall, seeded, faceted.
Mesh rockMesh(Vec3 size, std::uint32_t seed);

}  // namespace gallop

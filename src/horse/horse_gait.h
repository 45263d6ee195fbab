#pragma once
// The horse's body language: reads the horse's animator every frame (its state, and "Speed"
// or, on horses without it, how fast the horse really goes) and poses the horse's visual
// parts — body, neck, head, tail and four two-segment legs — in the gait that speed calls
// for, the jump, the fall, the recovery and death. It writes only the transforms of those
// visual child objects: the body, its colliders and its root motion stay as they are.
//
// It also reports each hoof's contact with the ground, which the hoof effects (footsteps,
// dust, prints) listen to.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace gallop {

class Animator;

enum class HorseLeg : std::uint8_t { LeftFore, RightFore, LeftHind, RightHind };
inline constexpr int kHorseLegs = 4;

enum class Gait : std::uint8_t { Idle, Walk, Trot, Canter, Gallop, Sprint };
const char* gaitName(Gait gait);

// One gait, or a blend of two: how a stride goes.
struct GaitShape {
  Gait gait = Gait::Idle;  // the nearer of the two gaits blended
  float rate = 0.0F;       // strides a second
  float duty = 1.0F;       // share of a stride each hoof is on the ground
  // Where in the stride (0…1, before wrapping) each hoof lands, by HorseLeg.
  std::array<float, kHorseLegs> touchdown{};
  float sweep = 0.0F;  // metres a planted hoof travels back under the body
  float lift = 0.0F;   // metres a hoof rises in its swing
  float bob = 0.0F;    // metres the body rises and falls in a stride
  float rock = 0.0F;   // degrees the body pitches fore and aft in a stride
};

// "Speed" of the horse's animator, in its own units: the clips carry the horse 3 m/s each.
// Below kGaitWalkFrom the horse stands.
inline constexpr float kGaitWalkFrom = 0.15F;
GaitShape gaitAt(float speed);

// The pose the animator's state asks for besides the gaits.
enum class HorseAction : std::uint8_t { Move, Jump, Fall, Recover, Death };

struct HoofContact {
  HorseLeg leg = HorseLeg::LeftFore;
  Vec3 position{0.0F};  // world, on the ground under the hoof
  bool landing = false;  // the first hooves down after a jump
};

class HorseGait;

// Hears every hoof that comes down, as it lands.
class HoofListener {
 public:
  virtual ~HoofListener() = default;
  virtual void hoofDown(const HorseGait& horse, const HoofContact& contact) = 0;
};

class HorseGait : public Component {
 public:
  Animator* anim = nullptr;
  HoofListener* listener = nullptr;  // the hoof effects, when there are any  // the horse's animator; taken from the object or a parent at start

  // The visual parts. Legs hang from their upper segment's place on the body; the lower
  // segment is a child of the upper one, its pivot `upperLength` below.
  Transform* body = nullptr;
  Transform* neck = nullptr;
  Transform* head = nullptr;
  Transform* tail = nullptr;
  std::array<Transform*, kHorseLegs> upper{};
  std::array<Transform*, kHorseLegs> lower{};
  std::array<float, kHorseLegs> upperLength{};
  std::array<float, kHorseLegs> lowerLength{};

  // Strides start where the object is: horses set off in step otherwise.
  float phaseOffset = 0.0F;

  HorseGait() { usePhase(EnginePhase::Tween); }

  void start() override;
  void enginePhase(EnginePhase phase, double delta) override;

  // Poses the parts for `delta` more seconds at the animator's current state; the world
  // calls it after the animators have advanced.
  void pose(float delta);

  // ---- what the last pose found ----
  float speed() const { return speed_; }  // in "Speed" units, smoothed
  const GaitShape& shape() const { return shape_; }
  HorseAction action() const { return action_; }
  float actionTime() const { return actionTime_; }  // normalized time of the action's state
  float phase() const { return phase_; }            // 0…1 through the stride
  bool planted(HorseLeg leg) const { return planted_[static_cast<int>(leg)]; }
  // The hoof (bottom of the lower segment) in world space, and where the pose wanted it.
  Vec3 hoof(HorseLeg leg) const;
  Vec3 hoofTarget(HorseLeg leg) const { return targetWorld_[static_cast<int>(leg)]; }
  // Hooves that came down during the last pose, in the order they landed.
  const std::vector<HoofContact>& contacts() const { return contacts_; }
  // Yaw rate of the horse, degrees a second (positive: turning right), smoothed.
  float turnRate() const { return turnRate_; }

 private:
  struct Pose {
    Vec3 bodyOffset{0.0F};
    Vec3 bodyAngles{0.0F};  // pitch (nose down +), yaw, roll (right side down +), degrees
    float neck = 0.0F;      // degrees about the neck's pivot (head down +)
    float head = 0.0F;
    float tailLift = 0.0F;
    float tailSwing = 0.0F;
    std::array<Vec3, kHorseLegs> hoof{};  // targets in the root's space
    std::array<bool, kHorseLegs> hoofInBody{};  // the target moves with the body instead
  };

  bool ready();
  float measuredSpeed(float delta);
  void readState(float delta);
  Pose movePose(float delta);
  Pose actionPose() const;
  void apply(const Pose& move, const Pose& action, float weight);

  bool ready_ = false;
  bool warned_ = false;
  std::array<Vec3, kHorseLegs> hip_{};  // upper segments' places on the body
  Vec3 bodyRest_{0.0F};
  Quat neckRest_ = identityRotation();
  Quat headRest_ = identityRotation();
  Quat tailRest_ = identityRotation();

  float speed_ = 0.0F;
  GaitShape shape_;
  float phase_ = 0.0F;
  std::array<float, kHorseLegs> legPhase_{};
  std::array<bool, kHorseLegs> planted_{};
  HorseAction action_ = HorseAction::Move;
  HorseAction lastAction_ = HorseAction::Move;
  float actionTime_ = 0.0F;
  float actionWeight_ = 0.0F;
  bool deathLeft_ = true;
  bool landingDue_ = false;
  float clock_ = 0.0F;
  std::array<Vec3, kHorseLegs> targetWorld_{};
  std::vector<HoofContact> contacts_;

  bool havePosition_ = false;
  Vec3 lastPosition_{0.0F};
  float measured_ = 0.0F;
  bool haveYaw_ = false;
  Vec3 lastForward_{0.0F, 0.0F, 1.0F};
  float turnRate_ = 0.0F;
};

// Dresses every coat-coloured part of a horse in the material of one of them, the renderer
// the race controller and the garage change when a horse is chosen; the mane, tail and
// hooves take the colour that goes with that coat.
class HorseCoat : public Component {
 public:
  Renderer* source = nullptr;        // the part whose material is the coat
  std::vector<Renderer*> coat;       // the other coat-coloured parts
  std::vector<Renderer*> points;     // mane, tail, hooves
  // The points colour for each coat; a coat not listed keeps the points as they are.
  std::vector<std::pair<MaterialRef, MaterialRef>> pointsByCoat;

  void start() override { dress(); }
  void update() override { dress(); }
  // Applies the source's material now if it changed since the last time.
  void dress();

 private:
  const Material* dressed_ = nullptr;
};

}  // namespace gallop

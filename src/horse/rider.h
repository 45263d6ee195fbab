#pragma once
// The rider figure, as far as the horse needs it: a rider among the horse's descendants with
// its own animator, whose layer "Mounted" plays states tagged "Mounting" and "Unmounting"
// while the rider gets on and off. Mounting raises the horse's `Mounted` at once, so the horse
// waits for the "Mounting" state to end before it moves; getting off clears it only when the
// "Unmounting" state begins, so the horse keeps its rider link until the rider is down.
#include <array>

#include "platform/anim/animator.h"
#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class Collider;
class HorseController;
class HorseGait;

// What both rider kinds share: the horse they sit on and the mount/dismount sequence.
class RiderMount : public Component {
 public:
  // The horse; when unset, the nearest HorseController above the rider is taken at start.
  HorseController* horse = nullptr;
  // The rider's own animator, taken from the rider's object at start.
  Animator* anim = nullptr;
  // A horse for show (the race intro's) has no controller to tell: the rider only plays its
  // states.
  bool forShow = false;

  void start() override;

  // Gets on from the given side (true: the right). Ignored while already on.
  void Mount(bool rightSide);
  // Starts getting off. Ignored while not on.
  void Dismount();
  // On the horse, or getting on.
  bool isMounted() const { return mounted_; }

  // The rider's "Unmounting" state has begun.
  void unmountingStarted();

 private:
  bool ready();
  bool mounted_ = false;
};

// On the rider's "Unmounting" state: tells the rider on the animator's object.
class RiderUnmountBehaviour : public StateMachineBehaviour {
 public:
  void onStateEnter(Animator& animator, const AnimStateInfo& state, int layer) override;
};

// The third-person rider.
class Rider : public RiderMount {};

// The rider that sits on the horse for the player's mounted view.
class RiderControllerMounted : public RiderMount {};

// A volume beside the horse: a rider stepping into it gets on from that side; stepping into
// it again while on gets off. Riders are met two ways: as a trigger collider on the zone's
// object reports them (a collider tagged "Rider" whose object or a parent carries a
// RiderMount), or, with `watch`, by looking every frame whether the zone's own `rider`
// stands inside the box. The watch needs no collider, so a zone can stand beside a horse
// whose race the physics must run exactly as without it.
class MountZone : public Component {
 public:
  bool rightSide = false;  // the volume is on the horse's right
  RiderMount* rider = nullptr;  // the rider this horse takes; unset: whoever steps in
  bool watch = false;
  // The box watched for `rider`, in the zone object's frame: a standing rider's height and
  // a stride each way.
  Vec3 size{0.6F, 2.0F, 0.8F};
  Vec3 center{0.0F, 1.0F, 0.0F};

  void onTriggerEnter(Collider& other) override;
  void update() override;

  // Whether a point (world) is inside the watched box.
  bool contains(Vec3 point) const;

 private:
  void enter(RiderMount& who);
  bool inside_ = false;
};

// Walks a rider on foot over the ground to `to` (in the rider's parent's frame: beside its
// horse), at a walker's pace after standing `delay` scaled seconds, facing where it goes and,
// once there, the way the horse faces.
class RiderWalk : public Component {
 public:
  Vec3 to{0.0F};
  float pace = 1.5F;   // metres a second
  float delay = 0.0F;  // scaled seconds

  void start() override;
  void update() override;
  bool arrived() const { return arrived_; }

 private:
  double startedAt_ = 0.0;
  bool arrived_ = false;
};

// Poses the jockey figure every frame: seated on the horse's saddle (rising out of it at the
// gallop, folding forward in the sprint and over a jump, leaning into turns), hands on the
// reins and feet in the stirrups through the limb targets on the horse, each limb placed by
// the two-bone solver. While the rider's "Mounted" layer plays its mounting or dismounting
// states, the figure climbs between the saddle and the ground beside the horse. It writes
// only the transforms of the figure's own parts.
class RiderPose : public Component {
 public:
  enum Side { Left = 0, Right = 1 };

  HorseGait* gait = nullptr;       // the horse's gait: speed, jump, turning
  Animator* riderAnim = nullptr;   // the rider's animator; taken from the object at start
  Transform* horseRoot = nullptr;  // the horse's own object: the ground beside it
  // Where the rider stands and faces while off the horse (one walking up to it); unset:
  // beside the horse on the side it mounts from.
  Transform* onFoot = nullptr;
  Transform* seat = nullptr;       // the horse's RidersLink
  std::array<Transform*, 2> hands{};  // reins (LeftIK, RightIK)
  std::array<Transform*, 2> knees{};  // where the knees point (LeftKnee, RightKnee)
  std::array<Transform*, 2> feet{};   // stirrups
  // The reins, straps one metre long along their +Z, stretched each pose from the hand over
  // its guide on the neck's crest (`reins`) and on to the bit ring (`reinEnds`). Optional.
  std::array<Transform*, 2> reins{}, reinEnds{};
  std::array<Transform*, 2> reinGuide{};
  std::array<Transform*, 2> bit{};

  Transform* pelvis = nullptr;
  Transform* torso = nullptr;
  Transform* head = nullptr;
  std::array<Transform*, 2> upperArm{}, forearm{}, thigh{}, shin{};
  float upperArmLength = 0.3F, forearmLength = 0.3F, thighLength = 0.4F, shinLength = 0.4F;

  RiderPose() { usePhase(EnginePhase::Tween); }
  void start() override;
  void enginePhase(EnginePhase phase, double delta) override;
  void pose(float delta);

  // What the last pose did: the torso's lean forward and to the side (degrees, + to the
  // right), and how far each hand and foot ended from its target (0 when it reached).
  float forwardLean() const { return forward_; }
  float sideLean() const { return side_; }
  float handMiss(Side s) const { return handMiss_[s]; }
  float footMiss(Side s) const { return footMiss_[s]; }
  // 0 on the ground beside the horse, 1 in the saddle.
  float seated() const { return seated_; }

 private:
  bool ready();
  static void stretch(Transform* strap, Vec3 from, Vec3 to, Vec3 up);
  void placeLimb(Transform* parent, Transform* upper, Transform* lower, float a, float b, Vec3 target, Vec3 pole,
                 float& miss);

  bool ready_ = false;
  bool warned_ = false;
  bool posed_ = false;
  float forward_ = 0.0F;
  float side_ = 0.0F;
  float rise_ = 0.0F;
  float seated_ = 1.0F;
  float stride_ = 0.0F;   // metres walked on foot, for the legs' step
  float walking_ = 0.0F;  // 1 while walking, 0 standing
  bool haveFoot_ = false;
  Vec3 lastFoot_{0.0F};
  std::array<float, 2> handMiss_{};
  std::array<float, 2> footMiss_{};
  std::array<Vec3, 2> shoulder_{};
  std::array<Vec3, 2> hip_{};
};

}  // namespace gallop

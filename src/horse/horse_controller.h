#pragma once
// The player's horse: reads the player's input every frame, spends stamina while sprinting,
// writes the horse's state into its animator and turns it every physics step. It never sets a
// velocity: the animator's root motion carries the horse, so "Speed" chooses how fast.
#include <cstdint>

#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class Animator;
class RigidBody;
class Image;
class GController;
class HashIDs;

class HorseController : public Component {
 public:
  enum class HorseMeshType : std::int32_t {
    Horse1 = 0,
    Horse2 = 1,
    BigHorse = 2,
    PolyArt = 3,
    MineCraft = 4,
    Custom = 5,
  };

  // ---- fields, in the order the scene knows them ----
  bool PlayerControlled = false;
  HorseMeshType horseType = HorseMeshType::Horse1;
  bool Mounted = false;      // set by the rider's mounting component only
  bool Mountedside = false;  // set and used by the rider's mounting component only
  // The rider's animator, found among the horse's descendants; reads as none once destroyed.
  Handle<Animator> RiderAnimator;
  Animator* anim = nullptr;
  RigidBody* horseRigidBody = nullptr;
  HashIDs* hashs = nullptr;
  float speed = 0.0F;
  bool galoping = false;
  bool trotting = false;
  bool swimming = false;
  bool falling = false;
  bool fallingback = false;
  bool sleep = false;
  bool jump = false;
  bool Shift = false;
  bool attack = false;
  bool stand = false;
  bool fowardPressed = false;
  std::int32_t sleepCount = 0;
  std::int32_t horseInt = 0;
  float horizontal = 0.0F;
  float vertical = 0.0F;
  float horsefloat = 0.0F;
  float TurnSpeed = 5.0F;  // editor range 0 … 100
  bool istilt = false;
  std::int32_t GoToSleep = 10;  // editor range 1 … 100
  float swimSpeed = 1.0F;       // editor range 1 … 10
  float SwimTurnSpeed = 1.0F;   // editor range 1 … 100
  GController* gController = nullptr;
  float inclination = 0.0F;
  // Anchor and limb targets on the horse, read by the rider's components.
  Transform* RidersLink = nullptr;
  Transform* LeftIK = nullptr;
  Transform* RightIK = nullptr;
  Transform* LeftKnee = nullptr;
  Transform* RightKnee = nullptr;
  // The HUD stamina bar; its fill (0 … 1) is the stamina store.
  Image* Stamina = nullptr;
  float waitTime = 30.0F;

  // ---- operations ----
  void start() override;
  void update() override;       // frame step
  void fixedUpdate() override;  // TurnAmount

  void getButtons();
  void MovementSystem();
  void LinkingAnimator(Animator& animator);
  void TurnAmount();
  bool isJumping(float normalizedtime, bool half) const;

  // The race scene's tilt on/off controls.
  void TiltOff();
  void TiltON();

  // Accessors for the horse's animation-state behaviours.
  bool Stand() const { return stand; }
  void Sleep(bool value) { sleep = value; }
  std::int32_t SleepCount() const { return sleepCount; }
  void SleepCount(std::int32_t value) { sleepCount = value; }
  bool isFalling() const { return falling; }
  std::int32_t HorseInt() const { return horseInt; }
  void HorseInt(std::int32_t value) { horseInt = value; }
  float HorseFloat() const { return horsefloat; }
  void HorseFloat(float value) { horsefloat = value; }
};

}  // namespace gallop

#pragma once
// Opponent drivers. They decide nothing about the race: the waypoint mover carries the horse,
// and these only drive its animator (run by default, a jump after a jump marker) and keep
// its body free to move along world X and Z.
#include "platform/object.h"

namespace gallop {

class Animator;
class RigidBody;

class HorseAi : public Component {
 public:
  Animator* horse = nullptr;             // the animator of `Horse`, taken at start
  SceneObject* Horse = nullptr;          // the opponent's object: animator, body, waypoint mover
  inline static bool Walkcheck = false;  // cleared by every start; nothing reads it
  RigidBody* RGD = nullptr;              // the body of `Horse`, taken at start
  bool check = false;                    // jump flag: set by a jump marker, cleared by routine j

  // How long a jump marker keeps the jump animation up.
  static constexpr double kJumpSeconds = 0.5;

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;

  void jump();
  void jumpstop();
  Routine j();
  // Switches the animator and waypoint mover of `Horse` on after a second; nothing starts it.
  Routine s();

 private:
  bool wired();
};

// The same driver with a longer jump, other jump parameters and a sprint cycle.
class Horse3 : public Component {
 public:
  Animator* horse = nullptr;     // replaced at start by the animator on this object
  SceneObject* Horse = nullptr;  // not used
  inline static bool Walkcheck = false;
  RigidBody* RGD = nullptr;
  bool check = false;
  float t = 0.0F;  // seconds into the current sprint cycle
  bool r = false;  // long sprint cycle
  Transform* PlayerHorse = nullptr;
  float distance = 0.0F;  // to PlayerHorse, refreshed every frame

  static constexpr double kJumpSeconds = 1.0;
  // Sprint cycles: sprint from S seconds until the cycle ends after U seconds.
  static constexpr float kShortCycle = 8.0F;
  static constexpr float kShortSprint = 6.0F;
  static constexpr float kLongCycle = 13.0F;
  static constexpr float kLongSprint = 10.0F;

  void start() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;

  void jump();
  void jumpstop();
  Routine j();

 private:
  bool wired();
};

}  // namespace gallop

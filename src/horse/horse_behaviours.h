#pragma once
// Behaviours attached to states of the horse's animation graph. Each finds the horse's
// HorseController and rigid body on the animator's own object the first time it runs.
#include "platform/anim/animator.h"

namespace gallop {

class HorseController;
class RigidBody;

// Shared look-up of the horse the animator belongs to.
class HorseStateBehaviour : public StateMachineBehaviour {
 protected:
  // The controller, or nullptr (reported once) when the animator is not on a horse.
  HorseController* horse(Animator& animator);
  RigidBody* body(Animator& animator);

 private:
  void find(Animator& animator);
  bool looked_ = false;
  HorseController* horse_ = nullptr;
  RigidBody* body_ = nullptr;
};

// On an idle-blend state: picks the blend, counts idle cycles and sends the horse to sleep.
class BlendIdle : public HorseStateBehaviour {
 public:
  void onStateEnter(Animator& animator, const AnimStateInfo& state, int layer) override;
};

// On the states tagged "Jump", "Fall" and "Recover": hands the horse between root motion and
// free physics around a fall.
class FallingBehavior : public HorseStateBehaviour {
 public:
  void onStateEnter(Animator& animator, const AnimStateInfo& state, int layer) override;
  void onStateUpdate(Animator& animator, const AnimStateInfo& state, int layer) override;
  void onStateExit(Animator& animator, const AnimStateInfo& state, int layer) override;
};

// On the idle sub-state machine: picks one of four idles and, on the way out, whether the
// horse stands.
class RandomIdles : public StateMachineBehaviour {
 public:
  void onStateMachineEnter(Animator& animator, int layer) override;
  void onStateMachineExit(Animator& animator, int layer) override;
};

}  // namespace gallop

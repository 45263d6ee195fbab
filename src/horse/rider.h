#pragma once
// The rider figure, as far as the horse needs it: a rider among the horse's descendants with
// its own animator, whose layer "Mounted" plays states tagged "Mounting" and "Unmounting"
// while the rider gets on and off. Mounting raises the horse's `Mounted` at once, so the horse
// waits for the "Mounting" state to end before it moves; getting off clears it only when the
// "Unmounting" state begins, so the horse keeps its rider link until the rider is down.
#include "platform/anim/animator.h"
#include "platform/object.h"

namespace gallop {

class HorseController;

// What both rider kinds share: the horse they sit on and the mount/dismount sequence.
class RiderMount : public Component {
 public:
  // The horse; when unset, the nearest HorseController above the rider is taken at start.
  HorseController* horse = nullptr;
  // The rider's own animator, taken from the rider's object at start.
  Animator* anim = nullptr;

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

}  // namespace gallop

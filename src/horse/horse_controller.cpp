/*
 * Turns the player's input into the horse's state, copies that state into the animators of the
 * horse and its rider, and turns the horse in the physics step. The frame step reads input first
 * and links the animators after, so both see the same frame's values, while the physics step uses
 * the last horizontal value read. start() must come first, since it fetches the components the
 * rest relies on. The tilt choice is shared between this class, the store and the race controller.
 */
#include "horse/horse_controller.h"

#include <algorithm>
#include <string>

#include "horse/hash_ids.h"
#include "horse/rider.h"
#include "platform/anim/animator.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {

namespace {

// These two speeds equal the Gallop and Sprint keys in horse_gait.cpp, which reads "Speed" back
// from the animator. A value between them would blend the gaits: 4.85 lies halfway.
constexpr float kWalkGait = 3.7F;
constexpr float kSprintGait = 6.0F;
constexpr float kAngularDrag = 25.0F;

constexpr std::string_view kMountedLayer = "Mounted";

// The tag of the state layer "Mounted" of a rider's animator is playing; empty when the rider
// has no such layer.
std::string mountedLayerTag(const Animator& rider, Log& log) {
  const int layer = rider.layerIndex(kMountedLayer);
  if (layer < 0) {
    log.errorOnce("HorseController: the rider's animator has no layer \"Mounted\"");
    return {};
  }
  return rider.currentState(layer).tag;
}

}  // namespace

// LinkingAnimator writes through these ids, so they must be filled before the first frame step.
// Each name is hashed exactly as spelt and has to match the graph's parameter, "FowardPressed"
// included.
void HashIDs::awake() {
  jumpHash = animHash("Jumping");
  speedHash = animHash("Speed");
  horizontalHash = animHash("Horizontal");
  shiftHash = animHash("Shift");
  galopingHash = animHash("Galloping");
  trottingHash = animHash("Trotting");
  deathHash = animHash("Death");
  SwimHash = animHash("Swimming");
  standHash = animHash("Stand");
  fowardHash = animHash("FowardPressed");
  mountHash = animHash("Mount");
  mountSide = animHash("MountSide");
  inclinationHash = animHash("Inclination");
  fallingHash = animHash("Falling");
  fallingBackHash = animHash("FallingBack");
  sleepHash = animHash("Sleep");
  attackHash = animHash("HorseAttack");
  IntHash = animHash("HorseInt");
  FloatHash = animHash("HorseFloat");
}

// ---- start step -----------------------------------------------------------------------------

void HorseController::start() {
  anim = get<Animator>();
  hashs = get<HashIDs>();
  horseRigidBody = get<RigidBody>();

  if (anim) {
    anim->setInteger("HorseType", static_cast<int>(horseType));
  } else {
    log().errorOnce("HorseController: no animator on the horse");
  }
  if (horseRigidBody) {
    horseRigidBody->setDrag(0.0F);
    horseRigidBody->setAngularDrag(kAngularDrag);
  } else {
    log().errorOnce("HorseController: no rigid body on the horse");
  }
  if (!hashs) log().errorOnce("HorseController: no HashIDs on the horse");

  sleepCount = 0;

  // Any non-zero stored value counts as tilt on. The race controller is called directly here, so
  // loading the setting does not write it back.
  const int tilt = world().store().getInt("IsTilt");
  if (gController) {
    if (tilt == 0) {
      gController->TiltOff();
    } else {
      gController->TiltON();
    }
  } else {
    log().errorOnce("HorseController: gController is not set");
  }
  istilt = tilt != 0;
}

// ---- frame step -----------------------------------------------------------------------------

void HorseController::update() {
  // Tested before getButtons, so it sees the fowardPressed left by the previous frame.
  if (sleep && fowardPressed) sleep = false;

  getButtons();

  if (PlayerControlled) {
    MovementSystem();
    return;
  }

  if (Mounted) {
    // The frame that searches for the rider moves nothing, and the search repeats until an
    // animator is found. If both component kinds exist, Rider is assigned last and wins.
    if (!RiderAnimator) {
      if (auto* mounted = object().getInChildren<RiderControllerMounted>()) {
        RiderAnimator = mounted->object().get<Animator>();
      }
      if (auto* rider = object().getInChildren<Rider>()) {
        RiderAnimator = rider->object().get<Animator>();
      }
      return;
    }
    // A rider without the "Mounted" layer yields an empty tag, which does not hold the horse back.
    if (mountedLayerTag(*RiderAnimator, log()) == "Mounting") return;
    MovementSystem();
    return;
  }

  // Neither player-controlled nor mounted: drop the rider once it has finished getting off.
  if (RiderAnimator && mountedLayerTag(*RiderAnimator, log()) != "Unmounting") RiderAnimator = nullptr;
}

// Runs every frame, even with nobody mounted, so holding sprint spends stamina then too. Forward
// motion is constant: only steering, sprint, jump and attack depend on the player.
void HorseController::getButtons() {
  const Input& input = world().input();
  Random& random = world().random();

  galoping = true;
  fowardPressed = true;

  attack = input.down("Fire1");
  if (attack) {
    sleepCount = 0;
    horseInt = random.range(0, 3);
  }

  horizontal = input.axis(istilt ? "Horizontal" : "Horizontal1");
  vertical = 1.0F;

  if (!Stamina) {
    // Without the bar there is no stamina to spend: no sprint.
    log().errorOnce("HorseController: Stamina is not set");
    Shift = false;
  } else if (Stamina->fillAmount() <= 0.0F) {
    Shift = false;
  } else {
    Shift = input.held("LeftShift");
    if (Shift) {
      // A bar that lasts no time at all empties at once rather than dividing by zero.
      const float drain = waitTime > 0.0F ? static_cast<float>(time().deltaTime()) / waitTime : 1.0F;
      // With waitTime at 30, a full bar lasts 30 seconds: a 0.03 s frame takes 0.001 of it. The
      // frame that empties the bar still sprints; the next one finds it empty and stops.
      Stamina->setFillAmount(Stamina->fillAmount() - drain);
    }
  }

  jump = input.down("Jump");
  if (jump) {
    if (gController) {
      gController->tuttwoClose();
    } else {
      log().errorOnce("HorseController: gController is not set");
    }
  }

  // Comes after the attack draw, so pressing both in one frame keeps this value.
  if (input.down("K")) horseInt = random.range(0, 2);
}

void HorseController::MovementSystem() {
  speed = Shift ? kSprintGait : kWalkGait;
  if (!stand) sleepCount = 0;
  if (anim) {
    LinkingAnimator(*anim);
  } else {
    log().errorOnce("HorseController: no animator on the horse");
  }
  // Linked after the horse, so the rider's animator has the last word on the blur.
  if (Animator* rider = RiderAnimator.get()) LinkingAnimator(*rider);
}

void HorseController::LinkingAnimator(Animator& animator) {
  if (!hashs) {
    log().errorOnce("HorseController: no HashIDs on the horse");
    return;
  }
  const HashIDs& h = *hashs;

  animator.setFloat(h.speedHash, speed * vertical);

  animator.setBool(h.shiftHash, Shift);
  // Read back by name: a rider's animator without "Shift" reads false and stops the blur.
  if (gController) {
    if (animator.getBool("Shift")) {
      gController->Speed_blur();
    } else {
      gController->Speed_Bluroff();
    }
  } else {
    log().errorOnce("HorseController: gController is not set");
  }

  animator.setBool(h.galopingHash, galoping);
  animator.setBool(h.trottingHash, trotting);
  animator.setBool(h.standHash, stand);
  animator.setBool(h.jumpHash, jump);
  animator.setBool(h.fowardHash, fowardPressed);
  animator.setBool(h.SwimHash, swimming);

  animator.setFloat(h.inclinationHash, inclination);

  animator.setBool(h.fallingHash, falling);
  animator.setBool(h.fallingBackHash, fallingback);
  animator.setBool(h.sleepHash, sleep);
  animator.setBool(h.attackHash, attack);

  animator.setInteger(h.IntHash, horseInt);

  // Outside a jump or fall the parameter is left alone, which preserves the idle blend BlendIdle
  // picked.
  if (falling || isJumping(1.0F, true)) animator.setFloat(h.FloatHash, horsefloat);

  if (world().input().down("K")) animator.setTrigger(h.deathHash);
}

bool HorseController::isJumping(float normalizedtime, bool half) const {
  if (!anim) return false;
  const AnimStateInfo current = anim->currentState(0);
  const AnimStateInfo next = anim->nextState(0);
  if (half) {
    return (current.isTag("Jump") && current.normalizedTime < normalizedtime) ||
           (next.isTag("Jump") && next.normalizedTime < normalizedtime);
  }
  return (current.isTag("Jump") && current.normalizedTime > normalizedtime) ||
         (next.isTag("Jump") && next.normalizedTime > normalizedtime);
}

// ---- physics step ---------------------------------------------------------------------------

void HorseController::fixedUpdate() { TurnAmount(); }

void HorseController::TurnAmount() {
  if (falling) return;
  if (!Mounted && !PlayerControlled) return;

  const float step = static_cast<float>(time().fixedDeltaTime());
  const float rate = swimming ? SwimTurnSpeed : TurnSpeed;
  // Full steering at TurnSpeed 5 and a 0.02 s step gives 5 × 3 × 0.02 = 0.3 a step, or 15 a
  // second.
  transform().rotate(kUp, rate * 3.0F * horizontal * step, Space::Self);

  // Swimming is pushed forward here directly: swimSpeed 1 gives 0.01 per 0.02 s step, half a unit
  // a second.
  if (swimming && vertical > 0.0F) {
    transform().translate(kForward * (swimSpeed * vertical * 0.5F * std::min(step, 1.0F)), Space::Self);
  }
}

// ---- tilt switch ----------------------------------------------------------------------------

void HorseController::TiltOff() {
  if (gController) {
    gController->TiltOff();
  } else {
    log().errorOnce("HorseController: gController is not set");
  }
  // The flag and the store change even without a race controller. The flag switches the axis
  // getButtons reads, and the stored value decides the mode at the next start().
  istilt = false;
  world().store().setInt("IsTilt", 0);
}

void HorseController::TiltON() {
  if (gController) {
    gController->TiltON();
  } else {
    log().errorOnce("HorseController: gController is not set");
  }
  istilt = true;
  world().store().setInt("IsTilt", 1);
}

}  // namespace gallop

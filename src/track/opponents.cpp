/*
 * Drives the animators of opponent horses while a Waypoint moves their bodies. Touching a jump
 * marker only raises the check flag; update polls it each frame, sets the jump or run parameters
 * to match, and starts routine j, which lowers the flag after a delay. HorseAi works on a
 * separately assigned object, whereas Horse3 works on its own and adds a timed sprint. In both,
 * start must have found the animator and body before update can act.
 */
#include "track/opponents.h"

#include <glm/geometric.hpp>

#include "platform/anim/animator.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/time.h"
#include "track/waypoint.h"

namespace gallop {
namespace {

// The waypoint mover carries the horse along X and Z; a scene that froze those axes would
// pin it in place.
void freeXZ(RigidBody& body) {
  // Masking clears just these two bits, so other constraints the scene set, such as frozen
  // rotation, stay in force.
  body.setConstraints(body.constraints() &
                      ~(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ));
}

bool isJumpMarker(const Collider& other) { return other.object().compareTag("cube"); }

}  // namespace

// ---- HorseAi ----------------------------------------------------------------------------

void HorseAi::start() {
  check = false;
  Walkcheck = false;
  if (!Horse) {
    log().errorOnce("HorseAi: Horse is not set");
    return;
  }
  horse = Horse->get<Animator>();
  RGD = Horse->get<RigidBody>();
}

bool HorseAi::wired() {
  if (horse && RGD) return true;
  log().errorOnce("HorseAi: Horse needs an Animator and a RigidBody");
  return false;
}

void HorseAi::update() {
  if (!wired()) return;
  freeXZ(*RGD);
  // These are defaults that the branch below completes. A running horse ends with Idle and Run
  // true and Jump false; a jumping one ends with Idle and Jump true and Run false.
  horse->setBool("Idle", true);
  horse->setBool("Run", false);
  if (check) {
    jump();
    startRoutine(j());
  } else {
    jumpstop();
  }
}

void HorseAi::onTriggerEnter(Collider& other) {
  if (isJumpMarker(other)) check = true;
}

void HorseAi::jump() {
  if (!horse) return;
  horse->setBool("Run", false);
  horse->setBool("Jump", true);
}

void HorseAi::jumpstop() {
  if (!horse) return;
  horse->setBool("Run", true);
  horse->setBool("Jump", false);
}

// While the wait lasts, check stays true and update keeps the jump parameters up. Once it is
// cleared, the next update goes back to running.
Routine HorseAi::j() {
  co_await wait(kJumpSeconds);
  check = false;
}

Routine HorseAi::s() {
  co_await wait(1.0);
  if (!Horse) {
    log().errorOnce("HorseAi: Horse is not set");
    co_return;
  }
  // The components are looked up afresh from Horse, so this does not depend on the pointers taken
  // at start. A missing one is skipped without a report.
  if (Animator* a = Horse->get<Animator>()) a->setEnabled(true);
  if (Waypoint* w = Horse->get<Waypoint>()) w->setEnabled(true);
}

// ---- Horse3 -----------------------------------------------------------------------------

void Horse3::start() {
  check = false;
  Walkcheck = false;
  horse = get<Animator>();
  RGD = get<RigidBody>();
}

bool Horse3::wired() {
  if (horse && RGD) return true;
  log().errorOnce("Horse3: its object needs an Animator and a RigidBody");
  return false;
}

void Horse3::update() {
  if (PlayerHorse) {
    distance = glm::distance(transform().position(), PlayerHorse->position());
  } else {
    log().errorOnce("Horse3: PlayerHorse is not set");
  }
  // The cycle clock advances before the wiring check, so it runs even when there is no animator or
  // body to drive.
  t += static_cast<float>(time().deltaTime());
  if (!wired()) return;

  const float cycle = r ? kLongCycle : kShortCycle;
  const float sprintFrom = r ? kLongSprint : kShortSprint;
  bool sprint = false;
  // On the short cycle the horse runs normally below 6 seconds and sprints from 6 up to 8. The
  // first frame past 8 resets the clock to zero, dropping the excess, and ends the sprint.
  if (t > cycle) {
    t = 0.0F;
  } else {
    sprint = t >= sprintFrom;
  }
  // The parameter is written only when it changes, so the animator gets one write at each end of a
  // sprint.
  if (horse->getBool("Sprint") != sprint) horse->setBool("Sprint", sprint);

  freeXZ(*RGD);
  if (check) {
    jump();
    startRoutine(j());
  } else {
    jumpstop();
  }
}

void Horse3::onTriggerEnter(Collider& other) {
  if (isJumpMarker(other)) check = true;
}

// This animator is driven with Idle and Run alone: raising Idle and lowering Run stands for the
// jump, and jumpstop reverses both.
void Horse3::jump() {
  if (!horse) return;
  horse->setBool("Idle", true);
  horse->setBool("Run", false);
}

void Horse3::jumpstop() {
  if (!horse) return;
  horse->setBool("Idle", false);
  horse->setBool("Run", true);
}

Routine Horse3::j() {
  co_await wait(kJumpSeconds);
  check = false;
}

}  // namespace gallop

#include "horse/horse_controller.h"

#include "horse/hash_ids.h"

namespace gallop {

// Filled in once the animator and physics layers land.
void HashIDs::awake() {}

void HorseController::start() {}
void HorseController::update() {}
void HorseController::fixedUpdate() {}
void HorseController::getButtons() {}
void HorseController::MovementSystem() {}
void HorseController::LinkingAnimator(Animator& /*animator*/) {}
void HorseController::TurnAmount() {}
bool HorseController::isJumping(float /*normalizedtime*/, bool /*half*/) const { return false; }
void HorseController::TiltOff() {}
void HorseController::TiltON() {}
bool HorseController::wired(const char* /*step*/) { return false; }

}  // namespace gallop

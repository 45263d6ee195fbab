#include "race/race_controller.h"

namespace gallop {

void GController::CompleteLevel() {}
void GController::show_star() {}
void GController::Stars(int /*i*/) {}
void GController::rankingsystem() {}

}  // namespace gallop

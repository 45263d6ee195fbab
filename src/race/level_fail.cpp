#include "race/race_controller.h"

namespace gallop {

void GController::LevelFail(int /*value*/) {}
void GController::rankingsystemfail() {}

}  // namespace gallop

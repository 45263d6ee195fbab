#include "race/race_clock.h"

namespace gallop {

void TimerController::start() {}
void TimerController::update() {}
void TimerController::Finnish() {}
std::string TimerController::formatMinutes(float /*t*/) { return {}; }
std::string TimerController::formatSeconds(float /*t*/) { return {}; }
void distance::start() {}
void distance::update() {}

}  // namespace gallop

#include "track/finish_line.h"

namespace gallop {

void trigCube::start() { instance = this; }

void trigCube::onTriggerEnter(Collider& /*other*/) {}

void LapsComp::resetCounters() {
  counterLaps = counterLaps1 = counterLaps2 = counterLaps3 = counterLaps4 = counterLaps5 = 1;
}

void LapsComp::start() { instance = this; }

void LapsComp::onTriggerEnter(Collider& /*other*/) {}

void LapsComp::DelayComplete() {}

int LapsComp::levelIndex(const std::vector<std::int32_t>& /*values*/, const char* /*field*/) {
  return -1;
}

}  // namespace gallop

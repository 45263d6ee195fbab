#include "race/race_controller.h"

#include "platform/world.h"

namespace gallop {

void GController::start() { gc = this; }
void GController::update() {}
void GController::gamestart() {}
void GController::Tutorial() {}
void GController::Button_String(const char* name) {
  if (name) Button_String(std::string_view(name));
}
void GController::Button_String(std::string_view /*name*/) {}
void GController::settingsOn() {}
void GController::settingsOff() {}
void GController::TiltOff() {}
void GController::TiltON() {}
void GController::tutOneClose() {}
void GController::tuttwoClose() {}
void GController::Speed_blur() {}
void GController::Speed_Bluroff() {}
void GController::setmusicatstart() {}
void GController::showinter() {}
void GController::TimeScaleZero() { time().setTimeScale(kFrozenScale); }
void GController::levelStartAnalytics(int /*value*/) {}
void GController::levelcompleteAnalytics(int /*value*/) {}
void GController::levelFailedAnalytics(int /*value*/) {}
void GController::TUToneOPen() {}
void GController::DelayRestart() {}
void GController::delay_eff() {}
void GController::delay_effoff() {}

FinishOrder GController::finishOrder() const {
  static const std::vector<std::string> none;
  return {none, none};
}

}  // namespace gallop

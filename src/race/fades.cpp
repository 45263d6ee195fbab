#include "race/fades.h"

namespace gallop {

void fadeinout::start() { instance = this; }
void fadeinout::fade_in() {}
void fadeinout::Fade_out() {}
void fadeinout::object_close() {}
void fadeinout::object_open() {}
void fadeinout::Game_start() {}
void SplashScreen::start() {}
void SplashScreen::NextLevel() {}

}  // namespace gallop

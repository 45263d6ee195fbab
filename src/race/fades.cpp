/*
 * Runs the race scene's full-screen image fades and the timed step from the splash scene to the
 * next. The fade methods set a starting opacity and leave the timed change to the image itself.
 * Game_start hands over to the race controller and then switches the fade off.
 */
#include "race/fades.h"

#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {

// ---- fadeinout --------------------------------------------------------------------------------

void fadeinout::start() { instance = this; }

// Opacity is put at 0 first, so the fade covers the whole range whatever an earlier one left
// behind.
void fadeinout::fade_in() {
  if (!ImageFade) {
    log().errorOnce("fadeinout: ImageFade is not set");
    return;
  }
  ImageFade->setOpacity(0.0F);
  ImageFade->fade(1.0F, 2.0);
}

void fadeinout::Fade_out() {
  if (!ImageFade) {
    log().errorOnce("fadeinout: ImageFade is not set");
    return;
  }
  ImageFade->setOpacity(1.0F);
  ImageFade->fade(0.0F, 1.0);
}

void fadeinout::object_close() {
  if (Image_object) {
    Image_object->setActive(false);
  } else {
    log().errorOnce("fadeinout: Image_object is not set");
  }
  if (ImageFade) {
    ImageFade->setOpacity(1.0F);
  } else {
    log().errorOnce("fadeinout: ImageFade is not set");
  }
}

void fadeinout::object_open() {
  if (Image_object) {
    Image_object->setActive(true);
  } else {
    log().errorOnce("fadeinout: Image_object is not set");
  }
}

// A missing reference is logged and passed over, so the remaining steps still run.
void fadeinout::Game_start() {
  if (controller) {
    controller->gamestart();
  } else {
    log().errorOnce("fadeinout: controller is not set");
  }
  if (ImageFade) {
    ImageFade->object().setActive(false);
  } else {
    log().errorOnce("fadeinout: ImageFade is not set");
  }
  object().setActive(false);
}

// ---- SplashScreen -----------------------------------------------------------------------------

void SplashScreen::start() {
  // Whatever scene came before may have left the game frozen.
  time().setTimeScale(1.0);
  invoke("NextLevel", kSplashSeconds, [this] { NextLevel(); });
}

// The target comes from scene order alone: from index 0 this loads index 1.
void SplashScreen::NextLevel() { world().loadScene(world().activeSceneIndex() + 1); }

}  // namespace gallop

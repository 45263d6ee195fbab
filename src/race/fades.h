#pragma once
// The race scene's full-screen fade, which also ends the intro, and the splash scene.
#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class GController;
class Image;

class fadeinout : public Component {
 public:
  // The fade of the running race scene; reads as none once that scene is gone.
  inline static Handle<fadeinout> instance;

  Image* ImageFade = nullptr;
  SceneObject* Image_object = nullptr;
  GController* controller = nullptr;

  void start() override;
  void fade_in();       // transparent to opaque over 2 s
  void Fade_out();      // opaque to transparent over 1 s
  void object_close();  // hide the fade and leave it opaque for next time
  void object_open();
  // The intro has played: start the race and take the fade off the screen.
  void Game_start();
};

// Shows the splash for 3.5 s, then loads the next scene of the list (the menu).
class SplashScreen : public Component {
 public:
  static constexpr double kSplashSeconds = 3.5;

  void start() override;
  void NextLevel();
};

}  // namespace gallop

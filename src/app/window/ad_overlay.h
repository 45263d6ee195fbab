#pragma once
// Draws the simulated networks' banners and full-screen ads, and the consent form, over the
// game, and lets the player close them.
#include <SDL.h>

#include "app/window/ui_action.h"

namespace gallop {

class World;
class UiDraw;
class GameSession;

class AdOverlay {
 public:
  explicit AdOverlay(GameSession& session);
  ~AdOverlay();
  // Pointer events while something of the overlay is under the pointer or a full-screen ad
  // covers the app; true when used (the game below does not see it).
  bool handleEvent(World& world, const SDL_Event& event, int windowW, int windowH);
  // True when the overlay took the action (a full-screen ad or the consent form is up).
  bool action(World& world, UiAction action);
  void draw(World& world, UiDraw& painter, int width, int height);

 private:
  GameSession& session_;
};

}  // namespace gallop

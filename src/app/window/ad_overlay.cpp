#include "app/window/ad_overlay.h"

#include "app/game_session.h"

namespace gallop {

// Keeps a reference, so the session has to outlive the overlay.
AdOverlay::AdOverlay(GameSession& session) : session_(session) {}
AdOverlay::~AdOverlay() = default;

bool AdOverlay::handleEvent(World& /*world*/, const SDL_Event& /*event*/, int /*windowW*/, int /*windowH*/) {
  return false;
}
bool AdOverlay::action(World& /*world*/, UiAction /*action*/) { return false; }
void AdOverlay::draw(World& /*world*/, UiDraw& /*painter*/, int /*width*/, int /*height*/) {}

}  // namespace gallop

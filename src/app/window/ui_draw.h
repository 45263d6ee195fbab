#pragma once
// Draws the UI model over the 3D view and turns pointer events (mouse, fingers) and interface
// actions (focus moves, confirm, back, pause) into the same widget look-ups the scripts use.
// Also offers a small painter (sprites, rectangles, text on the reference canvas) to the
// other overlays drawn in the window.
#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/window/ui_action.h"
#include "platform/color.h"
#include "platform/ui.h"

namespace gallop {

class World;

enum class TextAlign { Left, Center, Right };

class UiDraw {
 public:
  UiDraw();
  ~UiDraw();
  UiDraw(const UiDraw&) = delete;
  UiDraw& operator=(const UiDraw&) = delete;

  bool init(std::string& error);
  // Draws every live widget into a `width`×`height` pixel framebuffer.
  void draw(World& world, int width, int height);
  // Mouse and finger events; true when the event was used. Coordinates are SDL's
  // (window points for the mouse, 0…1 for fingers); `windowW/H` is the window in points.
  bool handlePointer(World& world, const SDL_Event& event, int windowW, int windowH);
  void action(World& world, UiAction action);

  // ---- painter, for other overlays: call between beginPaint and endPaint ----
  void beginPaint(int width, int height);
  void paintSprite(std::string_view sprite, const Rect& canvasRect, Color color);
  void paintText(std::string_view text, const Rect& canvasRect, float size, TextAlign align, Color color);
  void endPaint();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gallop

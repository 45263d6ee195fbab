#pragma once
// Draws the UI model over the 3D view and turns pointer events (mouse, fingers) and interface
// actions (focus moves, confirm, back, pause) into the same widget look-ups the scripts use.
// Also offers a small painter (sprites, rectangles, text on the canvas) to the other overlays
// drawn in the window.
//
// Drawing is one batch of textured quads of our own rather than an immediate-mode toolkit:
// the UI model already holds every widget's rect, look and state, so all that is needed is a
// sprite atlas, a glyph cache and one shader; text is rasterised by stb_truetype at the
// framebuffer's own pixel size, so it stays crisp at every window size.
#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/front/ui_action.h"
#include "platform/color.h"
#include "platform/ui.h"

namespace gallop {

class Button;
class Slider;
class World;

class UiDraw {
 public:
  UiDraw();
  ~UiDraw();
  UiDraw(const UiDraw&) = delete;
  UiDraw& operator=(const UiDraw&) = delete;

  // Needs the GL context current. Loads the fonts, builds the sprite atlas, compiles the
  // shader; false with `error` set when any of it fails.
  bool init(std::string& error);
  // Draws every live widget into a `width`×`height` pixel framebuffer.
  void draw(World& world, int width, int height);
  // Mouse and finger events; true when the event was used. Coordinates are SDL's
  // (window points for the mouse, 0…1 for fingers); `windowW/H` is the window in points.
  bool handlePointer(World& world, const SDL_Event& event, int windowW, int windowH);
  void action(World& world, UiAction action);

  // The button keys and the d-pad move between, or nullptr (also while a slider has the focus).
  Button* focused() const;
  // The slider they are on instead, or nullptr: left and right move it.
  Slider* focusedSlider() const;

  // ---- painter, for other overlays: call between beginPaint and endPaint ----
  // Canvas rects are on the canvas of a `width`×`height` framebuffer (canvasSizeFor).
  void beginPaint(int width, int height);
  // A sprite of content/sprites (nine-sliced where it has borders); an unknown name paints
  // a plain rectangle of `color`.
  void paintSprite(std::string_view sprite, const Rect& canvasRect, Color color);
  // `size` is the line height in canvas pixels; the text wraps to the rect's width, shrinks
  // to fit when it must, and is centred in the rect's height.
  void paintText(std::string_view text, const Rect& canvasRect, float size, TextAlign align, Color color,
                 bool bold = false);
  void endPaint();
  // Quads and draw calls of every paint since the start, the widgets' and the painter's.
  long long quadsDrawn() const;
  long long drawCallsMade() const;

  struct State;

 private:
  void drawSaveNotice(World& world);
  std::unique_ptr<State> state_;
};

}  // namespace gallop

#pragma once
// UI model: labels, images, buttons, on-screen hold controls, sliders, scrollbars and a rect
// layout on a 1920×1080 landscape reference canvas. The window front end draws these and
// turns pointer events into `hitTest`/`holdControlAt` look-ups; headless runs and the
// automation script use the same look-ups, so what a player can click is decided in one place.
#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/math.h"
#include "platform/object.h"


namespace gallop {

class World;

// ---- widgets --------------------------------------------------------------------------------

enum class TextAlign { Left, Center, Right };

// A label laid out in its RectLayout: wrapped to the rect's width, centred in its height.
class Text : public Component {
 public:
  std::string text;
  Color color = Color::white();
  float fontSize = 40.0F;  // line height in canvas pixels
  TextAlign align = TextAlign::Center;
  bool bold = false;
};

// How an image shows its fill amount: not at all, as a bar growing from the left, or as a
// sweep clockwise from twelve o'clock.
enum class FillMethod { None, Horizontal, Radial };

class Image : public Component {
 public:
  Image() { usePhase(EnginePhase::Tween); }

  std::string sprite;
  Color color = Color::white();
  // A blocking image stops pointer hits reaching widgets drawn under it (panel backgrounds).
  bool blocksPointer = false;
  FillMethod fillMethod = FillMethod::None;

  // Fill amount, always within 0…1 (bars keep their value here).
  float fillAmount() const { return fill_; }
  void setFillAmount(float fill);

  // Opacity 0…1, multiplied into the colour when drawn. Setting it stops a running fade.
  float opacity() const { return opacity_; }
  void setOpacity(float opacity);
  // Fades from the current opacity to `targetOpacity` over `seconds` of scaled time; a
  // duration of 0 or less sets it at once. A fade is dropped when the image stops being live,
  // leaving the opacity where it got to.
  void fade(float targetOpacity, double seconds);
  bool fading() const { return fading_; }

  void onDisable() override { fading_ = false; }
  void enginePhase(EnginePhase phase, double delta) override;

 private:
  float fill_ = 1.0F;
  float opacity_ = 1.0F;
  float fadeFrom_ = 1.0F;
  float fadeTo_ = 1.0F;
  double fadeElapsed_ = 0.0;
  double fadeDuration_ = 0.0;
  bool fading_ = false;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::function<void()> onClick;
  // Run instead of `onClick` by a press on the button while it is not interactable, so a
  // locked button can say why; none by default, and then such a press does nothing.
  std::function<void()> onLockedClick;

  // Runs `onClick` when interactable, enabled and live; `onLockedClick` when only enabled
  // and live; otherwise does nothing.
  void click();
  bool clickable() const;
  // Takes presses: clickable, or locked with something to say.
  bool pressable() const;
};

// An on-screen control that holds an input while pressed: a button or key name ("Jump",
// "LeftShift"), or an axis name with the value it holds ("Horizontal1" at -1). Each control
// feeds its own input source, so two controls on the same name don't release each other.
class HoldControl : public Component {
 public:
  std::string inputName;
  // 0: `inputName` is a button or key. Otherwise the axis value held while pressed.
  float axisValue = 0.0F;

  // Only a live, enabled control can be pressed.
  void press();
  void release();
  bool pressed() const { return pressed_; }

  // Let go when hidden, disabled or destroyed, so no input stays stuck.
  void onDisable() override { release(); }

 private:
  std::string source() const;
  bool pressed_ = false;
};

// Value within minValue…maxValue (minValue 0 by default).
class Slider : public Component {
 public:
  float value() const { return value_; }
  void setValue(float value);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // Changing a bound keeps the value inside the new range; a maximum below the minimum
  // is raised to it.
  void setMinValue(float min);
  void setMaxValue(float max);
  // Value as a fraction of the range (0 when the range is empty).
  float normalizedValue() const;

  // What the player asks for by dragging the slider or pressing left and right on it: the
  // value wanted, inside the range and on a whole `step` from the minimum (0: any value, and
  // a tenth of the range a key press). Without it the slider only shows its value.
  std::function<void(float)> onValueChanged;
  float step = 0.0F;

 private:
  float value_ = 0.0F;
  float min_ = 0.0F;
  float max_ = 1.0F;
};

// Scroll position 0…1.
class Scrollbar : public Component {
 public:
  float value() const { return value_; }
  void setValue(float value);

 private:
  float value_ = 0.0F;
};

// ---- layout ---------------------------------------------------------------------------------

inline constexpr float kCanvasWidth = 1920.0F;
inline constexpr float kCanvasHeight = 1080.0F;

// Canvas pixels, origin at the bottom-left corner, y up.
struct Rect {
  float x = 0.0F;
  float y = 0.0F;
  float width = 0.0F;
  float height = 0.0F;

  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5F, y + height * 0.5F}; }
  // Edges inclusive of the minimum, exclusive of the maximum.
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  bool operator==(const Rect&) const = default;
};

// Marks the root of a UI tree. Trees are drawn, and hit-tested, in `sortingOrder`, then in
// scene order; widgets outside any canvas count as order 0.
class UiCanvas : public Component {
 public:
  int sortingOrder = 0;
};

// Clips the widgets under it to its own RectLayout's rect, for drawing and for pointer hits
// (a scroll view's viewport).
class RectMask : public Component {};

// A rectangle relative to the nearest RectLayout above it (or to the whole canvas):
// anchors are fractions of the parent rect; the pivot is a fraction of this rect placed at
// the anchors' pivot point plus `anchoredPosition`; the size is the anchors' span plus
// `sizeDelta` (with both anchors at one point, `sizeDelta` is the size). The object's local
// scale (x, y) scales the rect, and its children, about the pivot.
class RectLayout : public Component {
 public:
  Vec2 anchorMin{0.5F, 0.5F};
  Vec2 anchorMax{0.5F, 0.5F};
  Vec2 pivot{0.5F, 0.5F};
  Vec2 anchoredPosition{0.0F, 0.0F};
  Vec2 sizeDelta{100.0F, 100.0F};

  // Anchors and pivot at `anchor`, at `position` from it, `size` big.
  void place(Vec2 anchor, Vec2 position, Vec2 size);
  // Stretches over the parent rect, inset by `margin` on every side.
  void stretch(float margin = 0.0F);

  // Where this rect lies on the canvas, in canvas pixels.
  Rect screenRect() const;
};

// The canvas follows the window's shape: the 1920×1080 reference grows in width on wider
// windows and in height on narrower ones, so the whole reference layout always shows and
// widgets anchored to an edge sit on that edge. Without a window (headless) it is the
// reference itself.
Vec2 canvasSizeFor(Vec2 windowSize);
Vec2 canvasSize(const World& world);
// The front end tells the world the shape of the window it draws into.
void setCanvasWindow(World& world, Vec2 windowSize);

// One live widget in canvas order: back to front, as drawn. `clip` is the intersection of
// the masks above it (the whole canvas when none).
struct UiNode {
  SceneObject* object = nullptr;
  Rect rect;
  Rect clip;
  int sortingOrder = 0;
};
// Every live object with a RectLayout, back to front: trees in `sortingOrder` (stable, so
// equal orders keep scene order), within a tree parents before children and earlier
// siblings before later ones. Drawing and hit-testing both walk this list.
std::vector<UiNode> uiTraversal(World& world);

// The topmost live, enabled, interactable button under `canvasPoint`, or nullptr. Widgets
// with a RectLayout take part; later ones in scene order are on top (children over their
// parent, later siblings over earlier ones). A non-interactable button or a blocking image on
// top takes the hit and yields nullptr, as a player's tap would land on it.
Button* hitTest(World& world, Vec2 canvasPoint);
// The same look-up for hold controls (the topmost target must be the control itself).
HoldControl* holdControlAt(World& world, Vec2 canvasPoint);

// Maps between window pixels (origin top-left, y down) and the canvas of that window
// (canvasSizeFor), which is scaled uniformly to fill it.
Vec2 windowToCanvas(Vec2 windowPoint, Vec2 windowSize);
Vec2 canvasToWindow(Vec2 canvasPoint, Vec2 windowSize);

}  // namespace gallop

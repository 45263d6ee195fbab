/*
 * Implements widget state changes, rect layout and pointer look-ups. Layout flows from the canvas
 * down: place() turns a parent's Placement into a child's, collect() does this over the live scene
 * while carrying clip and sorting order, and uiTraversal() sorts the result back to front. The hit
 * tests walk that list backwards to the first pointer target and then ask whether it is the kind
 * they want. The canvas size they all start from is a service held by the world, set through
 * setCanvasWindow().
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/world.h"

namespace gallop {

namespace {
// std::clamp lets NaN through; a bar or slider must never hold one.
float within(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }
float within01(float v) { return within(v, 0.0F, 1.0F); }
}  // namespace

// ---- Image ----------------------------------------------------------------------------------

void Image::setFillAmount(float fill) { fill_ = within01(fill); }

void Image::setOpacity(float opacity) {
  opacity_ = within01(opacity);
  fading_ = false;
}

void Image::fade(float targetOpacity, double seconds) {
  const float target = within01(targetOpacity);
  if (seconds <= 0.0) {
    setOpacity(target);
    return;
  }
  // Starts from the opacity reached so far, so a fade begun during another one continues without a
  // jump.
  fadeFrom_ = opacity_;
  fadeTo_ = target;
  fadeElapsed_ = 0.0;
  fadeDuration_ = seconds;
  fading_ = true;
}

void Image::enginePhase(EnginePhase phase, double delta) {
  if (phase != EnginePhase::Tween || !fading_) return;
  fadeElapsed_ += delta;
  // A whole number of frames should land exactly on the end, not one frame after it.
  constexpr double kEps = 1e-9;
  // Ten steps of 0.1 sum to 0.9999999999999999 in doubles, so without the tolerance a 1 second
  // fade would need an eleventh frame.
  if (fadeElapsed_ + kEps >= fadeDuration_) {
    opacity_ = fadeTo_;
    fading_ = false;
    return;
  }
  opacity_ = lerp(fadeFrom_, fadeTo_, static_cast<float>(fadeElapsed_ / fadeDuration_));
}

// ---- Button ---------------------------------------------------------------------------------

bool Button::clickable() const { return interactable && enabled() && object().live(); }

// A locked button counts only when onLockedClick is set, which is what lets hitTest() return it.
bool Button::pressable() const { return clickable() || (onLockedClick && enabled() && object().live()); }

void Button::click() {
  if (!pressable()) return;
  // A clickable button with no onClick does nothing; it does not fall back to onLockedClick.
  const auto& chosen = clickable() ? onClick : onLockedClick;
  if (!chosen) return;
  const Input::Scope input(world().input(), InputKind::Click, {}, {}, 0.0F, 0, &object());
  // The action may destroy or rewire this button; run a copy.
  const auto action = chosen;
  action();
}

// ---- HoldControl ----------------------------------------------------------------------------

std::string HoldControl::source() const {
  // The address tells living controls apart and stays the same from press to release, so the
  // release clears the entry the press made.
  return "hold#" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void HoldControl::press() {
  if (pressed_ || inputName.empty() || !isActiveAndEnabled()) return;
  pressed_ = true;
  Input& in = world().input();
  const Input::Scope scope(in, InputKind::HoldPress, {}, {}, 0.0F, 0, &object());
  if (axisValue != 0.0F) {
    in.setAxis(inputName, source(), axisValue);
  } else {
    in.setHeld(inputName, source(), true);
  }
}

// Does not ask whether the control is still active, because onDisable() relies on it. It reads
// inputName and axisValue again, so both must stay unchanged while pressed or the release goes to
// another input.
void HoldControl::release() {
  if (!pressed_) return;
  pressed_ = false;
  Input& in = world().input();
  const Input::Scope scope(in, InputKind::HoldRelease, {}, {}, 0.0F, 0, &object());
  if (axisValue != 0.0F) {
    in.setAxis(inputName, source(), 0.0F);
  } else {
    in.setHeld(inputName, source(), false);
  }
}

// ---- Slider / Scrollbar ---------------------------------------------------------------------

void Slider::setValue(float value) { value_ = within(value, min_, max_); }

// A minimum above the maximum pushes the maximum up: 0 to 1 with a new minimum of 3 becomes 3 to
// 3. When replacing both bounds, set the minimum first; going from 5–10 to 0–1 the other way round
// would end at 0–5.
void Slider::setMinValue(float min) {
  if (std::isnan(min)) return;
  min_ = min;
  if (max_ < min_) max_ = min_;
  value_ = std::clamp(value_, min_, max_);
}

void Slider::setMaxValue(float max) {
  if (std::isnan(max)) return;
  max_ = std::max(max, min_);
  value_ = std::clamp(value_, min_, max_);
}

float Slider::normalizedValue() const {
  const float span = max_ - min_;
  return span > 0.0F ? (value_ - min_) / span : 0.0F;
}

void Scrollbar::setValue(float value) { value_ = within01(value); }

// ---- RectLayout -----------------------------------------------------------------------------

namespace {

// Maps a layout's own coordinates (origin at its pivot) to canvas pixels.
struct Placement {
  // Where the pivot lies on the canvas; localMin is the lower-left corner measured from that
  // pivot, before scaling.
  Vec2 origin{0.0F};
  Vec2 scale{1.0F};
  Vec2 localMin{0.0F};
  Vec2 size{kCanvasWidth, kCanvasHeight};
};

// A 200×100 rect anchored and pivoted at the centre of the 1920×1080 canvas with anchoredPosition
// (100, 0) gets origin (1060, 540) and localMin (-100, -50), so it covers x 960 to 1160 and y 490
// to 590. The parent's scale moves the origin but the rect's own does not, which is why it scales
// about its pivot.
Placement place(const RectLayout& r, const Placement& parent) {
  const Vec2 aMin = parent.localMin + r.anchorMin * parent.size;
  const Vec2 aMax = parent.localMin + r.anchorMax * parent.size;
  const Vec2 span = aMax - aMin;
  const Vec2 pivotPoint = aMin + span * r.pivot + r.anchoredPosition;
  const Vec3 s3 = r.object().transform().localScale();
  Placement p;
  p.size = span + r.sizeDelta;
  p.localMin = -r.pivot * p.size;
  p.origin = parent.origin + parent.scale * pivotPoint;
  p.scale = parent.scale * Vec2{s3.x, s3.y};
  return p;
}

Placement canvasPlacement(const World& world) {
  Placement p;
  p.size = canvasSize(world);
  return p;
}

// Collects layouts from the inside out and applies them from the outside in, since each needs its
// parent's result. Objects without a RectLayout are skipped, and their local scale has no effect.
Placement placementOf(const RectLayout& r) {
  std::vector<const RectLayout*> chain{&r};
  for (const SceneObject* o = r.object().parent(); o; o = o->parent()) {
    if (const auto* up = o->get<RectLayout>()) chain.push_back(up);
  }
  Placement p = canvasPlacement(r.world());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = place(**it, p);
  return p;
}

// A negative scale swaps the corners, so they are sorted to keep width and height from going
// negative.
Rect toCanvas(const Placement& p) {
  const Vec2 a = p.origin + p.scale * p.localMin;
  const Vec2 b = p.origin + p.scale * (p.localMin + p.size);
  const Vec2 lo = glm::min(a, b);
  const Vec2 hi = glm::max(a, b);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

struct CanvasWindow {
  Vec2 size{kCanvasWidth, kCanvasHeight};
};

// Rects that do not meet give a zero width or height, and contains() is then false for any point.
Rect intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0F, x1 - x0), std::max(0.0F, y1 - y0)};
}

// An object that is not live hides its whole subtree. A nested enabled canvas replaces the
// inherited order for itself and what lies below it.
void collect(SceneObject& o, const Placement& parent, const Rect& clip, int order, std::vector<UiNode>& out) {
  if (!o.live()) return;
  if (const auto* canvas = o.get<UiCanvas>(); canvas && canvas->enabled()) order = canvas->sortingOrder;
  Placement p = parent;
  Rect childClip = clip;
  if (const auto* layout = o.get<RectLayout>()) {
    p = place(*layout, parent);
    const Rect rect = toCanvas(p);
    // The node gets the clip from above; its own mask narrows only its children.
    out.push_back({&o, rect, clip, order});
    if (const auto* mask = o.get<RectMask>(); mask && mask->enabled()) childClip = intersect(clip, rect);
  }
  for (const auto& child : o.children()) collect(*child, p, childClip, order, out);
}

// A button that is not interactable still counts, so it shields what lies under it. Text does not,
// so a label over a button lets the press through.
bool isPointerTarget(const SceneObject& o) {
  if (const auto* b = o.get<Button>(); b && b->enabled()) return true;
  if (const auto* h = o.get<HoldControl>(); h && h->enabled()) return true;
  const auto* img = o.get<Image>();
  return img && img->enabled() && img->blocksPointer;
}

SceneObject* topmostTarget(World& world, Vec2 point) {
  const std::vector<UiNode> nodes = uiTraversal(world);
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (isPointerTarget(*it->object) && it->rect.contains(point) && it->clip.contains(point)) return it->object;
  }
  return nullptr;
}

// The smaller ratio wins, so the whole reference fits. Zero or non-finite results become 1 because
// callers divide by this.
float fitScale(Vec2 windowSize) {
  const float s = std::min(windowSize.x / kCanvasWidth, windowSize.y / kCanvasHeight);
  return s > 0.0F && std::isfinite(s) ? s : 1.0F;
}

}  // namespace

void RectLayout::place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchor;
  anchorMax = anchor;
  pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

// The centred pivot splits the reduction evenly: a margin of 10 in a 400×300 parent leaves
// 380×280.
void RectLayout::stretch(float margin) {
  anchorMin = Vec2{0.0F};
  anchorMax = Vec2{1.0F};
  pivot = Vec2{0.5F};
  anchoredPosition = Vec2{0.0F};
  sizeDelta = Vec2{-2.0F * margin};
}

Rect RectLayout::screenRect() const { return toCanvas(placementOf(*this)); }

Button* hitTest(World& world, Vec2 canvasPoint) {
  SceneObject* top = topmostTarget(world, canvasPoint);
  if (!top) return nullptr;
  Button* b = top->get<Button>();
  return b && b->pressable() ? b : nullptr;
}

HoldControl* holdControlAt(World& world, Vec2 canvasPoint) {
  SceneObject* top = topmostTarget(world, canvasPoint);
  if (!top) return nullptr;
  HoldControl* h = top->get<HoldControl>();
  return h && h->enabled() ? h : nullptr;
}

// A 2560×1080 window has scale 1 and a 2560×1080 canvas; 1024×768 has scale 0.533 and a 1920×1440
// canvas. The negated test also catches NaN sizes.
Vec2 canvasSizeFor(Vec2 windowSize) {
  if (!(windowSize.x > 0.0F && windowSize.y > 0.0F)) return {kCanvasWidth, kCanvasHeight};
  const float s = fitScale(windowSize);
  // Rounding can leave the grown side a hair short of the reference; never below it.
  return glm::max(windowSize / s, Vec2{kCanvasWidth, kCanvasHeight});
}

Vec2 canvasSize(const World& world) {
  const auto* w = world.service<CanvasWindow>();
  return w ? w->size : Vec2{kCanvasWidth, kCanvasHeight};
}

void setCanvasWindow(World& world, Vec2 windowSize) {
  auto* w = world.service<CanvasWindow>();
  if (!w) w = &world.provide(std::make_unique<CanvasWindow>());
  w->size = canvasSizeFor(windowSize);
}

std::vector<UiNode> uiTraversal(World& world) {
  std::vector<UiNode> nodes;
  const Placement root = canvasPlacement(world);
  const Rect whole = toCanvas(root);
  for (const auto& o : world.roots()) collect(*o, root, whole, 0, nodes);
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const UiNode& a, const UiNode& b) { return a.sortingOrder < b.sortingOrder; });
  return nodes;
}

// In a 960×540 window the scale is 0.5, so point (100, 40) becomes (200, 80) and, with y flipped
// on the 1080 high canvas, (200, 1000). canvasToWindow() flips first and scales after, giving
// (100, 40) back.
Vec2 windowToCanvas(Vec2 windowPoint, Vec2 windowSize) {
  const float s = fitScale(windowSize);
  const Vec2 canvas = canvasSizeFor(windowSize);
  const Vec2 p = windowPoint / s;
  return {p.x, canvas.y - p.y};
}

Vec2 canvasToWindow(Vec2 canvasPoint, Vec2 windowSize) {
  const float s = fitScale(windowSize);
  const Vec2 canvas = canvasSizeFor(windowSize);
  return Vec2{canvasPoint.x, canvas.y - canvasPoint.y} * s;
}

}  // namespace gallop

#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
  if (fadeElapsed_ + kEps >= fadeDuration_) {
    opacity_ = fadeTo_;
    fading_ = false;
    return;
  }
  opacity_ = lerp(fadeFrom_, fadeTo_, static_cast<float>(fadeElapsed_ / fadeDuration_));
}

// ---- Button ---------------------------------------------------------------------------------

bool Button::clickable() const { return interactable && enabled() && object().live(); }

void Button::click() {
  if (!clickable() || !onClick) return;
  // The action may destroy or rewire this button; run a copy.
  const auto action = onClick;
  action();
}

// ---- HoldControl ----------------------------------------------------------------------------

std::string HoldControl::source() const {
  return "hold#" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void HoldControl::press() {
  if (pressed_ || inputName.empty() || !isActiveAndEnabled()) return;
  pressed_ = true;
  Input& in = world().input();
  if (axisValue != 0.0F) {
    in.setAxis(inputName, axisValue);
  } else {
    in.setHeld(inputName, source(), true);
  }
}

void HoldControl::release() {
  if (!pressed_) return;
  pressed_ = false;
  Input& in = world().input();
  if (axisValue != 0.0F) {
    // Leave the axis alone when another control (the opposite direction) took it over.
    if (in.axis(inputName) == std::clamp(axisValue, -1.0F, 1.0F)) in.setAxis(inputName, 0.0F);
  } else {
    in.setHeld(inputName, source(), false);
  }
}

// ---- Slider / Scrollbar ---------------------------------------------------------------------

void Slider::setValue(float value) { value_ = within(value, min_, max_); }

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
  Vec2 origin{0.0F};
  Vec2 scale{1.0F};
  Vec2 localMin{0.0F};
  Vec2 size{kCanvasWidth, kCanvasHeight};
};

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

Placement placementOf(const RectLayout& r) {
  std::vector<const RectLayout*> chain{&r};
  for (const SceneObject* o = r.object().parent(); o; o = o->parent()) {
    if (const auto* up = o->get<RectLayout>()) chain.push_back(up);
  }
  Placement p;  // the canvas itself
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = place(**it, p);
  return p;
}

Rect toCanvas(const Placement& p) {
  const Vec2 a = p.origin + p.scale * p.localMin;
  const Vec2 b = p.origin + p.scale * (p.localMin + p.size);
  const Vec2 lo = glm::min(a, b);
  const Vec2 hi = glm::max(a, b);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

struct Hit {
  SceneObject* object = nullptr;
  int sortingOrder = 0;
  long long sequence = -1;
};

bool above(const Hit& a, const Hit& b) {
  if (!b.object) return true;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  return a.sequence > b.sequence;
}

bool isPointerTarget(const SceneObject& o) {
  if (const auto* b = o.get<Button>(); b && b->enabled()) return true;
  if (const auto* h = o.get<HoldControl>(); h && h->enabled()) return true;
  const auto* img = o.get<Image>();
  return img && img->enabled() && img->blocksPointer;
}

void collectHits(SceneObject& o, Vec2 point, int order, long long& sequence, Hit& best) {
  if (!o.live()) return;
  if (const auto* canvas = o.get<UiCanvas>(); canvas && canvas->enabled()) order = canvas->sortingOrder;
  const long long seq = sequence++;
  if (const auto* layout = o.get<RectLayout>(); layout && isPointerTarget(o) &&
                                                layout->screenRect().contains(point)) {
    const Hit hit{&o, order, seq};
    if (above(hit, best)) best = hit;
  }
  for (const auto& child : o.children()) collectHits(*child, point, order, sequence, best);
}

SceneObject* topmostTarget(World& world, Vec2 point) {
  Hit best;
  long long sequence = 0;
  for (const auto& root : world.roots()) collectHits(*root, point, 0, sequence, best);
  return best.object;
}

struct Letterbox {
  float scale;
  Vec2 offset;
};

Letterbox letterbox(Vec2 windowSize) {
  const float s = std::min(windowSize.x / kCanvasWidth, windowSize.y / kCanvasHeight);
  if (s <= 0.0F) return {1.0F, Vec2{0.0F}};
  return {s, (windowSize - Vec2{kCanvasWidth, kCanvasHeight} * s) * 0.5F};
}

}  // namespace

void RectLayout::place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin = anchor;
  anchorMax = anchor;
  pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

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
  return b && b->clickable() ? b : nullptr;
}

HoldControl* holdControlAt(World& world, Vec2 canvasPoint) {
  SceneObject* top = topmostTarget(world, canvasPoint);
  if (!top) return nullptr;
  HoldControl* h = top->get<HoldControl>();
  return h && h->enabled() ? h : nullptr;
}

Vec2 windowToCanvas(Vec2 windowPoint, Vec2 windowSize) {
  const Letterbox lb = letterbox(windowSize);
  const Vec2 p = (windowPoint - lb.offset) / lb.scale;
  return {p.x, kCanvasHeight - p.y};
}

Vec2 canvasToWindow(Vec2 canvasPoint, Vec2 windowSize) {
  const Letterbox lb = letterbox(windowSize);
  return Vec2{canvasPoint.x, kCanvasHeight - canvasPoint.y} * lb.scale + lb.offset;
}

}  // namespace gallop

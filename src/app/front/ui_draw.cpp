#include "app/front/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/gl/ui_batch.h"
#include "content/ui_commands.h"
#include "menu/menu_manager.h"
#include "content/ui_style.h"
#include "platform/handle.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {

namespace {

struct Pointer {
  SDL_FingerID finger = 0;  // fingers only
  Handle<Button> button;    // pressed on; clicks when released over it again
  Handle<HoldControl> hold; // held while the pointer stays on it
  Handle<Slider> slider;    // dragged while the pointer stays down
};

// A slider the player can move: live, enabled and listened to.
bool draggable(const Slider* s) { return s && s->enabled() && s->onValueChanged; }

// The part of a slider's rect its run fills and its knob rides, and where the knob sits.
Rect sliderTrack(const Rect& r) {
  const float pad = std::min(r.height * 0.18F, 6.0F);
  return {r.x + pad, r.y + pad, r.width - 2.0F * pad, r.height - 2.0F * pad};
}
float knobSize(const Rect& r) { return r.height * 1.5F; }

// Where a finger can take a slider: its track, the knob past either end, and a finger's
// height above and below the thin bar.
Rect sliderGrip(const Rect& r) {
  const float half = knobSize(r) * 0.5F;
  const float tall = std::max(r.height, 84.0F);
  return {r.x - half, r.center().y - tall * 0.5F, r.width + 2.0F * half, tall};
}

// The value a pointer at canvas x asks of `s`, on its steps.
float sliderValueAt(const Slider& s, const Rect& r, float x) {
  const Rect track = sliderTrack(r);
  const float t = track.width > 0.0F ? std::clamp((x - track.x) / track.width, 0.0F, 1.0F) : 0.0F;
  const float lo = s.minValue(), hi = s.maxValue();
  float v = lo + t * (hi - lo);
  if (s.step > 0.0F) v = lo + std::round((v - lo) / s.step) * s.step;
  return std::clamp(v, lo, hi);
}

// Asks `s` for `value` unless it already holds it, so a drag sends one change a step.
void askSlider(Slider& s, float value) {
  if (std::abs(value - s.value()) > 1e-4F) s.onValueChanged(value);
}

Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color greyed(Color c) {
  const float l = 0.3F * c.r + 0.59F * c.g + 0.11F * c.b;
  return {lerp(c.r, l, 0.7F) * 0.75F, lerp(c.g, l, 0.7F) * 0.75F, lerp(c.b, l, 0.7F) * 0.75F, c.a};
}

Rect inset(const Rect& r, float k) {
  const float dx = r.width * (1.0F - k) * 0.5F;
  const float dy = r.height * (1.0F - k) * 0.5F;
  return {r.x + dx, r.y + dy, r.width - 2.0F * dx, r.height - 2.0F * dy};
}

Rect visible(const UiNode& n) {
  const float x0 = std::max(n.rect.x, n.clip.x);
  const float y0 = std::max(n.rect.y, n.clip.y);
  const float x1 = std::min(n.rect.x + n.rect.width, n.clip.x + n.clip.width);
  const float y1 = std::min(n.rect.y + n.rect.height, n.clip.y + n.clip.height);
  return {x0, y0, std::max(0.0F, x1 - x0), std::max(0.0F, y1 - y0)};
}

bool takesPointer(const SceneObject& o) {
  if (const auto* b = o.get<Button>(); b && b->enabled()) return true;
  if (draggable(o.get<Slider>())) return true;
  if (const auto* h = o.get<HoldControl>(); h && h->enabled()) return true;
  const auto* img = o.get<Image>();
  return img && img->enabled() && img->blocksPointer;
}

// The object a tap at `p` lands on, from one traversal (as hitTest finds it).
const SceneObject* topmostAt(const std::vector<UiNode>& nodes, Vec2 p) {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (takesPointer(*it->object) && it->rect.contains(p) && it->clip.contains(p)) return it->object;
  }
  return nullptr;
}

// The slider a press at `p` takes hold of: the topmost whose grip holds it, unless something
// that takes the pointer is drawn over it there or a button beside it reaches under the grip.
Slider* sliderAt(const std::vector<UiNode>& nodes, Vec2 p) {
  for (std::size_t i = nodes.size(); i-- > 0;) {
    Slider* s = nodes[i].object->get<Slider>();
    if (!draggable(s) || !sliderGrip(nodes[i].rect).contains(p) || !nodes[i].clip.contains(p)) continue;
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      if (takesPointer(*nodes[j].object) && nodes[j].rect.contains(p) && nodes[j].clip.contains(p)) return nullptr;
    }
    const SceneObject* top = topmostAt(nodes, p);
    if (top && top != nodes[i].object && top->get<Button>()) return nullptr;
    return s;
  }
  return nullptr;
}

// A button or slider the keys and the d-pad can move to.
struct Focusable {
  Button* button = nullptr;
  Slider* slider = nullptr;
  Rect rect;
};

// The buttons a player could tap now, and the sliders they could drag: live, and on top at
// their own centre, so those under a panel or scrolled out of their view are left out.
std::vector<Focusable> focusables(World& world) {
  const std::vector<UiNode> nodes = uiTraversal(world);
  std::vector<Focusable> out;
  for (const UiNode& n : nodes) {
    Button* b = n.object->get<Button>();
    Slider* slider = n.object->get<Slider>();
    if (b ? !b->clickable() : !draggable(slider)) continue;
    const Rect v = visible(n);
    if (v.width <= 0.0F || v.height <= 0.0F) continue;
    if (topmostAt(nodes, v.center()) == n.object) out.push_back({b, b ? nullptr : slider, v});
  }
  return out;
}

bool panelShown(const std::vector<UiNode>& nodes) {
  return std::any_of(nodes.begin(), nodes.end(), [](const UiNode& n) {
    const auto* img = n.object->get<Image>();
    return img && img->enabled() && img->blocksPointer;
  });
}

bool shown(const SceneObject* o) { return o && o->live(); }

// Presses the button at `path` under `panel` as a tap would; false when there is none to press.
bool press(SceneObject* panel, std::string_view path) {
  if (!shown(panel)) return false;
  SceneObject* o = panel->findPath(path);
  Button* b = o ? o->get<Button>() : nullptr;
  if (!b || !b->clickable()) return false;
  b->click();
  return true;
}

// Reading order: top row first, then left to right.
bool readsBefore(const Focusable& a, const Focusable& b) {
  const float ay = a.rect.center().y;
  const float by = b.rect.center().y;
  if (std::abs(ay - by) > 20.0F) return ay > by;
  return a.rect.center().x < b.rect.center().x;
}

// What the player is told while the disk refuses the save: the store's summary ends with
// the disk's own words in brackets; the path and the keys are for the log, not the screen.
std::string saveProblem(const std::string& summary) {
  const auto open = summary.rfind('(');
  if (open == std::string::npos || summary.empty() || summary.back() != ')') return {};
  return summary.substr(open + 1, summary.size() - open - 2);
}

}  // namespace

struct UiDraw::State {
  UiBatch batch;
  bool ready = false;
  Handle<Button> hovered;
  Pointer mouse;
  std::vector<Pointer> fingers;
  Handle<Button> focus;
  Handle<Slider> focusSlider;  // focused instead of a button
  bool showFocus = false;  // keys or a pad were used last, not a pointer

  bool focusedOn(const Focusable& f) const {
    return f.button ? focus == f.button : (f.slider && focusSlider == f.slider);
  }
  void focusOn(const Focusable& f) {
    focus = f.button;
    focusSlider = f.button ? nullptr : f.slider;
  }

  bool dragged(const Slider* sl) const {
    if (mouse.slider == sl) return true;
    return std::any_of(fingers.begin(), fingers.end(), [sl](const Pointer& f) { return f.slider == sl; });
  }

  bool pressedLook(const Button* b) const {
    if (!b) return false;
    if (mouse.button == b) return true;
    return std::any_of(fingers.begin(), fingers.end(), [b](const Pointer& f) { return f.button == b; });
  }

  void drawNode(const UiNode& n) {
    SceneObject& o = *n.object;
    const Button* button = o.get<Button>();
    if (button && !button->enabled()) button = nullptr;
    const HoldControl* hold = o.get<HoldControl>();
    if (hold && !hold->enabled()) hold = nullptr;
    if (const Image* img = o.get<Image>(); img && img->enabled()) {
      Color c = img->color;
      c.a *= img->opacity();
      Rect r = n.rect;
      if (button && !button->interactable) {
        c = greyed(c);
      } else if ((button && pressedLook(button)) || (hold && hold->pressed())) {
        c = scaled(c, hold ? 1.35F : 0.82F);
        r = inset(r, 0.95F);
      } else if (button && hovered == button) {
        c = scaled(c, 1.12F);
      }
      batch.sprite(img->sprite, r, c, img->fillMethod, img->fillAmount());
    }
    if (const Slider* s = o.get<Slider>(); s && s->enabled()) {
      // The track is the object's image; the run so far fills it and a knob rides its end.
      const Rect& r = n.rect;
      const Rect inner = sliderTrack(r);
      const float t = s->normalizedValue();
      batch.sprite("barfill", inner, Color::fromHex("#ffd166"), FillMethod::Horizontal, t);
      const float knob = knobSize(r) * (dragged(s) ? 1.15F : 1.0F);
      batch.sprite("slider_handle", {inner.x + inner.width * t - knob * 0.5F, r.center().y - knob * 0.5F, knob, knob},
                   Color::white());
    }
    if (const Scrollbar* s = o.get<Scrollbar>(); s && s->enabled()) {
      const Rect& r = n.rect;
      const float h = r.height * 0.3F;
      const float y = r.y + (r.height - h) * (1.0F - s->value());  // 0 is the top of the list
      batch.sprite("scrollbar_handle", {r.x + 3.0F, y, r.width - 6.0F, h}, Color::white());
    }
    if (const Text* t = o.get<Text>(); t && t->enabled()) {
      Color c = t->color;
      const SceneObject* parent = o.parent();
      const Button* owner = parent ? parent->get<Button>() : nullptr;
      // Dimmed but opaque: a see-through caption would show its own shadow through it.
      if (owner && !owner->interactable) c = greyed(c);
      batch.text(t->text, n.rect, t->fontSize, t->align, c, t->bold);
    }
  }

  // A slider follows the pointer that took it until that pointer lets go, wherever it goes.
  void drag(Pointer& slot, Vec2 p) {
    Slider* sl = slot.slider.get();
    if (!draggable(sl)) return;
    if (const auto* layout = sl->object().get<RectLayout>()) askSlider(*sl, sliderValueAt(*sl, layout->screenRect(), p.x));
  }

  void pointerDown(World& world, Vec2 p, Pointer& slot) {
    showFocus = false;
    if (Slider* sl = sliderAt(uiTraversal(world), p)) {
      slot.slider = sl;
      focus = nullptr;
      focusSlider = sl;
      drag(slot, p);
      return;
    }
    slot.button = hitTest(world, p);
    if (HoldControl* h = holdControlAt(world, p); h && !h->pressed()) {
      h->press();
      slot.hold = h;
    }
  }

  // A finger or held mouse moving: it lets go of a control it leaves and takes one it slides
  // onto, so a thumb can roll from Left to Right without lifting.
  void pointerMove(World& world, Vec2 p, Pointer& slot) {
    if (slot.slider) {
      drag(slot, p);
      return;
    }
    HoldControl* under = holdControlAt(world, p);
    if (HoldControl* h = slot.hold.get(); h && h != under) {
      h->release();
      slot.hold = nullptr;
    }
    if (under && !slot.hold && !under->pressed()) {
      under->press();
      slot.hold = under;
    }
  }

  void pointerUp(World& world, Vec2 p, Pointer& slot) {
    if (slot.slider) {
      drag(slot, p);
      slot.slider = nullptr;
      return;
    }
    if (HoldControl* h = slot.hold.get()) h->release();
    slot.hold = nullptr;
    Button* pressed = slot.button.get();
    slot.button = nullptr;
    // Like a phone: the press counts when it is let go over the button it began on.
    if (pressed && hitTest(world, p) == pressed) pressed->click();
  }
};

UiDraw::UiDraw() : state_(std::make_unique<State>()) {}
UiDraw::~UiDraw() = default;

bool UiDraw::init(std::string& error) {
  state_->ready = state_->batch.init(error);
  return state_->ready;
}

Button* UiDraw::focused() const { return state_->focus.get(); }

Slider* UiDraw::focusedSlider() const { return state_->focusSlider.get(); }

void UiDraw::draw(World& world, int width, int height) {
  State& s = *state_;
  if (!s.ready || width <= 0 || height <= 0) return;
  setCanvasWindow(world, {static_cast<float>(width), static_cast<float>(height)});
  s.batch.begin(width, height);
  for (const UiNode& n : uiTraversal(world)) {
    s.batch.setClip(n.clip);
    s.drawNode(n);
  }
  s.batch.clearClip();
  drawSaveNotice(world);
  const SceneObject* ringed = nullptr;
  if (Button* f = s.focus.get(); f && f->clickable()) ringed = &f->object();
  if (Slider* f = s.focusSlider.get(); draggable(f) && f->object().live()) ringed = &f->object();
  if (ringed && s.showFocus) {
    if (const auto* layout = ringed->get<RectLayout>()) {
      Rect r = layout->screenRect();
      // A slider's ring takes in its knob at either end.
      if (ringed->get<Slider>()) r = sliderGrip(r);
      const float grow = ringed->get<Slider>() ? 6.0F : 14.0F;
      s.batch.sprite("focus_ring", {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow},
                     Color::fromHex("#fff3b0"));
    }
  }
  s.batch.end();
}

// While progress lives only in memory, one line along the bottom edge says so. It is low
// enough to leave the captions of the buttons there readable, and it takes no taps.
void UiDraw::drawSaveNotice(World& world) {
  const std::string summary = world.store().unsavedSummary();
  if (summary.empty()) return;
  const std::string problem = saveProblem(summary);
  const std::string heading = "Progress not saved: ";
  const std::string line = (problem.empty() ? std::string("the disk refused it") : problem) + "; the game keeps trying";
  constexpr float kSize = 30.0F;
  UiBatch& b = state_->batch;
  const float w0 = b.textWidth(heading, kSize, true);
  const float w1 = b.textWidth(line, kSize, false);
  const Vec2 canvas = canvasSize(world);
  const float width = std::min(w0 + w1 + 56.0F, canvas.x - 40.0F);
  const Rect box{(canvas.x - width) * 0.5F, 4.0F, width, 58.0F};
  b.sprite("notice", box, Color::white());
  const float scale = std::min(1.0F, (box.width - 56.0F) / (w0 + w1));
  const float x = box.x + 28.0F;
  b.text(heading, {x, box.y + 6.0F, w0 * scale, 46.0F}, kSize * scale, TextAlign::Left, ui_style::kGold, true);
  b.text(line, {x + w0 * scale, box.y + 6.0F, w1 * scale + 4.0F, 46.0F}, kSize * scale, TextAlign::Left,
         ui_style::kInk, false);
}

bool UiDraw::handlePointer(World& world, const SDL_Event& e, int windowW, int windowH) {
  State& s = *state_;
  const Vec2 window{static_cast<float>(windowW), static_cast<float>(windowH)};
  if (window.x <= 0.0F || window.y <= 0.0F) return false;
  setCanvasWindow(world, window);
  const auto at = [&](float x, float y) { return windowToCanvas({x, y}, window); };
  const auto finger = [&](SDL_FingerID id) -> Pointer& {
    for (Pointer& f : s.fingers) {
      if (f.finger == id) return f;
    }
    s.fingers.push_back({id, nullptr, nullptr, nullptr});
    return s.fingers.back();
  };
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // the finger events carry it
      const Vec2 p = at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      s.hovered = hitTest(world, p);
      if (e.motion.state & SDL_BUTTON_LMASK) s.pointerMove(world, p, s.mouse);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      world.input().setLastDevice(InputDevice::Mouse);
      s.pointerDown(world, at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), s.mouse);
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      s.pointerUp(world, at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), s.mouse);
      return true;
    case SDL_FINGERDOWN:
      world.input().setLastDevice(InputDevice::Touch);
      s.pointerDown(world, at(e.tfinger.x * window.x, e.tfinger.y * window.y), finger(e.tfinger.fingerId));
      return true;
    case SDL_FINGERMOTION:
      s.pointerMove(world, at(e.tfinger.x * window.x, e.tfinger.y * window.y), finger(e.tfinger.fingerId));
      return true;
    case SDL_FINGERUP: {
      s.pointerUp(world, at(e.tfinger.x * window.x, e.tfinger.y * window.y), finger(e.tfinger.fingerId));
      std::erase_if(s.fingers, [&](const Pointer& f) { return f.finger == e.tfinger.fingerId; });
      return true;
    }
    default:
      return false;
  }
}

void UiDraw::action(World& world, UiAction a) {
  State& s = *state_;
  GController* race = world.activeSceneName() == "race" ? GController::gc.get() : nullptr;
  MenuManager* menu = world.activeSceneName() == "menu" ? MenuManager::mManager.get() : nullptr;

  if (a == UiAction::Settings) {
    // As a tap on the HUD's button, where it is up; again, as the panel's Close.
    if (race && !press(race->SettingPanel, "Window/Close")) press(race->hud, "SettingsButton");
    return;
  }
  if (a == UiAction::Back || a == UiAction::Pause) {
    if (race) {
      // An open panel closes or resumes where it has a way to; the results stay up.
      if (press(race->pausePanel, "Window/Resume")) return;
      if (a == UiAction::Pause && shown(race->pausePanel)) return;
      if (a == UiAction::Back) {
        if (press(race->SettingPanel, "Window/Close") || press(race->rateusPanel, "Window/RateUsClose") ||
            press(race->tut1, "Close") || press(race->tut2, "Close")) {
          return;
        }
      }
      const bool panelUp = shown(race->SettingPanel) || shown(race->rateusPanel) || shown(race->completePanel) ||
                           shown(race->failPanel) || shown(race->loadingPanel);
      if (!panelUp) runUiCommand(world, {UiVerb::Race, "Pause", 0});
      return;
    }
    // Through the buttons' dispatcher, so Back closes the options screen as the script's `back` does.
    if (menu && a == UiAction::Back) runUiCommand(world, {UiVerb::Back});
    return;
  }

  s.showFocus = true;
  const bool move = a != UiAction::Confirm;
  const bool arrows = a == UiAction::Up || a == UiAction::Down || a == UiAction::Left || a == UiAction::Right;
  // In a running race the arrows steer; focus moves there only with Next and Previous.
  if (race && arrows && !panelShown(uiTraversal(world))) return;

  std::vector<Focusable> all = focusables(world);
  if (all.empty()) {
    s.focus = nullptr;
    s.focusSlider = nullptr;
    return;
  }
  const auto current = std::find_if(all.begin(), all.end(), [&](const Focusable& f) { return s.focusedOn(f); });
  if (current == all.end()) {
    // Nothing focused yet on this screen: the first key picks its main button (the largest).
    const auto main = std::max_element(all.begin(), all.end(), [](const Focusable& x, const Focusable& y) {
      if ((x.button != nullptr) != (y.button != nullptr)) return x.button == nullptr;
      const float ax = x.rect.width * x.rect.height;
      const float ay = y.rect.width * y.rect.height;
      if (std::abs(ax - ay) > 1.0F) return ax < ay;
      return readsBefore(y, x);
    });
    s.focusOn(*main);
    return;
  }
  if (!move) {
    if (current->button) current->button->click();
    return;
  }
  // Left and right move a focused slider by a step; up and down leave it.
  if (Slider* sl = current->slider; sl && (a == UiAction::Left || a == UiAction::Right)) {
    const float range = sl->maxValue() - sl->minValue();
    const float step = sl->step > 0.0F ? sl->step : range * 0.1F;
    askSlider(*sl, std::clamp(sl->value() + (a == UiAction::Right ? step : -step), sl->minValue(), sl->maxValue()));
    return;
  }
  if (a == UiAction::Next || a == UiAction::Previous) {
    std::vector<Focusable> order = all;
    std::stable_sort(order.begin(), order.end(), readsBefore);
    const auto it = std::find_if(order.begin(), order.end(), [&](const Focusable& f) { return s.focusedOn(f); });
    const auto i = static_cast<std::size_t>(it - order.begin());
    const std::size_t n = order.size();
    s.focusOn(order[a == UiAction::Next ? (i + 1) % n : (i + n - 1) % n]);
    return;
  }
  // The nearest button that way, favouring ones in line with this one.
  const Vec2 dir = a == UiAction::Up     ? Vec2{0.0F, 1.0F}
                   : a == UiAction::Down ? Vec2{0.0F, -1.0F}
                   : a == UiAction::Left ? Vec2{-1.0F, 0.0F}
                                         : Vec2{1.0F, 0.0F};
  const Vec2 from = current->rect.center();
  float best = std::numeric_limits<float>::max();
  const Focusable* pick = nullptr;
  for (const Focusable& f : all) {
    if (s.focusedOn(f)) continue;
    const Vec2 d = f.rect.center() - from;
    const float along = glm::dot(d, dir);
    if (along <= 1.0F) continue;
    const float across = std::abs(dir.x * d.y - dir.y * d.x);
    const float score = along + 2.5F * across;
    if (score < best) {
      best = score;
      pick = &f;
    }
  }
  if (pick) s.focusOn(*pick);
}

void UiDraw::beginPaint(int width, int height) {
  if (state_->ready) state_->batch.begin(width, height);
}

void UiDraw::paintSprite(std::string_view sprite, const Rect& canvasRect, Color color) {
  state_->batch.sprite(sprite, canvasRect, color);
}

void UiDraw::paintText(std::string_view text, const Rect& canvasRect, float size, TextAlign align, Color color,
                       bool bold) {
  state_->batch.text(text, canvasRect, size, align, color, bold);
}

void UiDraw::endPaint() { state_->batch.end(); }
long long UiDraw::quadsDrawn() const { return state_->batch.totalQuads(); }
long long UiDraw::drawCallsMade() const { return state_->batch.totalDrawCalls(); }

}  // namespace gallop

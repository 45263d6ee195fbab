#include "platform/input.h"

#include <algorithm>

namespace gallop {

float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0F : it->second;
}

const Input::Button* Input::find(std::string_view name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : &it->second;
}

Input::Button& Input::button(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Button{}).first;
  return it->second;
}

bool Input::held(std::string_view name) const {
  const Button* b = find(name);
  return b && b->held;
}
bool Input::down(std::string_view name) const {
  const Button* b = find(name);
  return b && b->down;
}
bool Input::up(std::string_view name) const {
  const Button* b = find(name);
  return b && b->up;
}

void Input::setAxis(std::string_view name, float value) {
  const float v = std::clamp(value, -1.0F, 1.0F);
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    axes_.emplace(std::string(name), v);
  } else {
    it->second = v;
  }
}

void Input::press(std::string_view name) { setHeld(name, "", true); }
void Input::release(std::string_view name) { setHeld(name, "", false); }

void Input::tap(std::string_view name) {
  Button& b = button(name);
  b.pendingDown = true;
}

void Input::setHeld(std::string_view name, std::string_view source, bool held) {
  Button& b = button(name);
  auto it = b.sources.find(source);
  const bool was = it != b.sources.end() && it->second;
  if (held == was) return;
  if (it == b.sources.end()) {
    b.sources.emplace(std::string(source), held);
  } else {
    it->second = held;
  }
  const int before = b.holders;
  b.holders += held ? 1 : -1;
  if (before == 0 && b.holders > 0) b.pendingDown = true;
  if (before > 0 && b.holders == 0) b.pendingUp = true;
}

void Input::clear() {
  axes_.clear();
  buttons_.clear();
}

void Input::latch() {
  for (auto& [name, b] : buttons_) {
    const bool wasHeld = b.held;
    b.down = b.pendingDown;
    // A press released again before the frame still reads held for that one frame.
    b.held = b.holders > 0 || b.down;
    b.up = wasHeld && !b.held;
    b.pendingDown = false;
    b.pendingUp = false;
  }
}

}  // namespace gallop

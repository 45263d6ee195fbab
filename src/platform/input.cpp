/*
 * Merges input fed by several named sources into one value per axis and one state per button. Axis
 * feeds take effect at once through merge, while button feeds count holders and set pending marks,
 * which latch turns into down, held and up for the frame. Feeders open a Scope first, so one
 * called from inside another is not reported to the tap a second time.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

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

std::string Input::controlName(std::string_view control, InputDevice device) const {
  auto it = controlNames_.find(std::pair{std::string(control), device});
  return it == controlNames_.end() ? std::string() : it->second;
}

void Input::setControlName(std::string_view control, InputDevice device, std::string name) {
  std::string& slot = controlNames_[std::pair{std::string(control), device}];
  // An unchanged name leaves the revision alone, so whatever watches it has nothing to redo.
  if (slot == name) return;
  slot = std::move(name);
  ++namesRevision_;
}

Input::Scope::Scope(Input& input, InputKind kind, std::string_view name, std::string_view source, float value,
                    int number, const SceneObject* object)
    : input_(input) {
  // Only the outermost input is reported, and before it changes any state here.
  if (input_.tap_ && input_.depth_ == 0) {
    input_.tap_->take({kind, std::string(name), std::string(source), value, number, object});
  }
  ++input_.depth_;
}

void Input::setAxis(std::string_view name, std::string_view source, float value) {
  const Scope scope(*this, InputKind::Axis, name, source, value);
  const float v = std::isnan(value) ? 0.0F : std::clamp(value, -1.0F, 1.0F);
  auto it = axisSources_.find(name);
  if (it == axisSources_.end()) it = axisSources_.emplace(std::string(name), AxisSources{}).first;
  AxisSources& sources = it->second;
  auto feed = sources.find(source);
  if (v == 0.0F) {
    // A source at rest takes no part; dropping it keeps the merge short.
    if (feed != sources.end()) sources.erase(feed);
  } else if (feed == sources.end()) {
    sources.emplace(std::string(source), AxisFeed{v, ++axisSeq_});
  } else if (feed->second.value != v) {
    // Only a changed value gets a new number. With A at 1 and then B at -1 the axis reads -1, and
    // feeding A the same 1 again does not win the tie back.
    feed->second = {v, ++axisSeq_};
  }
  merge(name, sources);
}

void Input::merge(std::string_view name, const AxisSources& sources) {
  float best = 0.0F;
  std::uint64_t bestSeq = 0;
  for (const auto& [source, feed] : sources) {
    const float m = std::fabs(feed.value);
    const float b = std::fabs(best);
    if (m > b || (m == b && feed.seq > bestSeq)) {
      best = feed.value;
      bestSeq = feed.seq;
    }
  }
  // With no source left `best` is 0, so the axis keeps its entry and reads as at rest.
  auto it = axes_.find(name);
  if (it == axes_.end()) {
    axes_.emplace(std::string(name), best);
  } else {
    it->second = best;
  }
}

void Input::releaseSource(std::string_view source) {
  const Scope scope(*this, InputKind::ReleaseSource, {}, source);
  for (auto& [name, sources] : axisSources_) {
    auto feed = sources.find(source);
    if (feed == sources.end()) continue;
    sources.erase(feed);
    merge(name, sources);
  }
  for (auto& [name, b] : buttons_) {
    auto it = b.sources.find(source);
    // Going through setHeld keeps the holder count right, so a button that another source still
    // holds stays down. It finds the existing entries and adds none to the map being walked.
    if (it != b.sources.end() && it->second) setHeld(name, source, false);
  }
}

void Input::press(std::string_view name) { setHeld(name, "", true); }
void Input::release(std::string_view name) { setHeld(name, "", false); }

void Input::tap(std::string_view name) {
  const Scope scope(*this, InputKind::Tap, name);
  Button& b = button(name);
  // No holder is counted, so if nothing else holds the button it reads held for one frame and up
  // in the next.
  b.pendingDown = true;
}

void Input::setHeld(std::string_view name, std::string_view source, bool held) {
  const Scope scope(*this, InputKind::Held, name, source, 0.0F, held ? 1 : 0);
  Button& b = button(name);
  auto it = b.sources.find(source);
  const bool was = it != b.sources.end() && it->second;
  if (held == was) return;
  if (it == b.sources.end()) {
    b.sources.emplace(std::string(source), held);
  } else {
    it->second = held;
  }
  // Edges come from the count: with two sources on one button, the second press (1 to 2) and the
  // first release (2 to 1) mark nothing.
  const int before = b.holders;
  b.holders += held ? 1 : -1;
  if (before == 0 && b.holders > 0) b.pendingDown = true;
  if (before > 0 && b.holders == 0) b.pendingUp = true;
}

void Input::clear() {
  const Scope scope(*this, InputKind::Clear);
  // Dropping the entries drops the latched state too, so a button held until now gives no up edge.
  axes_.clear();
  axisSources_.clear();
  buttons_.clear();
}

void Input::latch() {
  for (auto& [name, b] : buttons_) {
    const bool wasHeld = b.held;
    b.down = b.pendingDown;
    // A press released again before the frame still reads held for that one frame.
    b.held = b.holders > 0 || b.down;
    // A press and release between two frames gives down and held in the first frame, then up in
    // the second.
    b.up = wasHeld && !b.held;
    b.pendingDown = false;
    b.pendingUp = false;
  }
}

}  // namespace gallop

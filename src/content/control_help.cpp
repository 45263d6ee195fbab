/*
 * Builds the sentences that tell the player which key, button or on-screen control does what, and
 * keeps them current in the menu and the race. The text functions take the input state and a
 * device and return a string, falling back to on-screen wording when no control name is available.
 * Two components place the results into their text objects: each frame they ask their own change
 * tracker whether the device or the names moved on, and rebuild only then. The race component also
 * retires the one-line hint at the first input and shows the settings marker alongside the
 * steering prompt.
 */
#include "content/control_help.h"

#include "platform/ui.h"
#include "platform/world.h"

namespace gallop {

namespace {

// Touch and mouse players work the drawn buttons, so the text functions skip the key lookup for
// them and use button captions instead.
bool onScreen(InputDevice device) { return device == InputDevice::Touch || device == InputDevice::Mouse; }

std::string name(const Input& input, std::string_view control, InputDevice device) {
  return input.controlName(control, device);
}

// The one hint a session shows: set once its first race has shown it.
struct HintShown {
  bool shown = false;
};

// These are names for reading input, a different set from the control names such as "SteerLeft" or
// "Sprint" that are looked up for display.
constexpr const char* kSteerAxes[] = {"Horizontal1", "Horizontal"};
constexpr const char* kButtons[] = {"Jump", "LeftShift", "CameraView"};

}  // namespace

// An empty key selects the on-screen wording, which uses `button` and drops `doing`. For Jump, a
// key named Space gives "Press Space to jump", while touch gives "Tap Jump".
std::string controlPhrase(const Input& input, InputDevice device, std::string_view control, std::string_view button,
                          std::string_view doing, bool hold) {
  const std::string key = onScreen(device) ? std::string() : name(input, control, device);
  if (key.empty()) {
    // Holding outranks the device: a held control reads "Hold" for the mouse too, and only a press
    // differs between "Click" and "Tap".
    const char* verb = hold ? "Hold" : device == InputDevice::Mouse ? "Click" : "Tap";
    return std::string(verb) + " " + std::string(button);
  }
  return std::string(hold ? "Hold " : "Press ") + key + " to " + std::string(doing);
}

std::string sprintPromptText(const Input& input, InputDevice device) {
  const std::string key = onScreen(device) ? std::string() : name(input, "Sprint", device);
  return "Your horse gallops by itself. Hold " + (key.empty() ? std::string("Sprint") : key) +
         " to go faster while your stamina lasts; apples on the track fill it up again.";
}

std::string jumpPromptText(const Input& input, InputDevice device) {
  return "A hurdle is coming up. " + controlPhrase(input, device, "Jump", "Jump", "jump") +
         " now to clear it: every hurdle you clear counts towards the level's target.";
}

std::string steerPromptText(const Input& input, InputDevice device) {
  const std::string left = onScreen(device) ? std::string() : name(input, "SteerLeft", device);
  const std::string right = onScreen(device) ? std::string() : name(input, "SteerRight", device);
  const std::string settings = onScreen(device) ? std::string() : name(input, "Settings", device);
  std::string steer;
  // One missing name is enough to fall back, since a sentence naming a single direction would be
  // no use.
  if (left.empty() || right.empty()) {
    steer = "Steer with the Left and Right buttons, or tilt your phone.";
  } else if (left == right) {
    // Both directions can share one name, as when a single stick steers; it is then named once.
    steer = "Steer with the " + left + ".";
  } else {
    steer = "Steer with " + left + " and " + right + ".";
  }
  if (settings.empty()) {
    return steer + " " + (device == InputDevice::Mouse ? "Click" : "Tap") +
           " the Settings button (top right) to choose how you steer.";
  }
  return steer + " Press " + settings + " to open Settings and choose how you steer.";
}

std::string controlsHintText(const Input& input, InputDevice device) {
  if (onScreen(device)) return "Hold Left / Right to steer \u00b7 Tap Jump \u00b7 Hold Sprint \u00b7 Pause top right";
  // Each control falls back on its own, so one unnamed control does not turn the whole line into
  // on-screen wording.
  const auto part = [&](std::string_view control, std::string_view fallback, std::string_view doing) {
    std::string n = name(input, control, device);
    return (n.empty() ? std::string(fallback) : n) + " " + std::string(doing);
  };
  std::string left = name(input, "SteerLeft", device);
  const std::string right = name(input, "SteerRight", device);
  // Two empty names also count as equal, which leaves `steer` empty and brings in "Left / Right"
  // below.
  const std::string steer = left == right ? left : left + " " + right;
  return (steer.empty() ? std::string("Left / Right") : steer) + " steer \u00b7 " + part("Jump", "Jump", "jump") +
         " \u00b7 " + part("Sprint", "Sprint", "sprint") + " \u00b7 " + part("Pause", "Pause", "pause");
}

std::string steerTipText(const Input& input, InputDevice device) {
  constexpr const char* kTail = " to keep to the track.";
  if (device == InputDevice::Touch) return std::string("Tilt the phone or hold the arrow buttons") + kTail;
  // Touch has already returned, so only the mouse still needs its names blanked to reach the
  // button wording.
  const std::string left = device == InputDevice::Mouse ? std::string() : name(input, "SteerLeft", device);
  const std::string right = device == InputDevice::Mouse ? std::string() : name(input, "SteerRight", device);
  if (left.empty() || right.empty()) return std::string("Hold the Left and Right buttons") + kTail;
  if (left == right) return "Steer with the " + left + kTail;
  return "Hold " + left + " or " + right + kTail;
}

std::string sprintTipText(const Input& input, InputDevice device) {
  const std::string key = onScreen(device) ? std::string() : name(input, "Sprint", device);
  return "Hold " + (key.empty() ? std::string("Sprint") : key) +
         " to gallop faster while your stamina lasts. Apples refill it.";
}

std::string jumpTipText(const Input& input, InputDevice device) {
  const std::string key = onScreen(device) ? std::string() : name(input, "Jump", device);
  const std::string how = key.empty() ? std::string(device == InputDevice::Mouse ? "Click" : "Tap") + " Jump" : "Press " + key;
  return how + " just before a hurdle. Knocked hurdles do not count.";
}

// Asking also records the answer: a second call in the same frame returns false. Each component
// therefore holds its own tracker and asks once per refresh.
bool ControlNamesSeen::changed(const Input& input) {
  // `named_` forces the first call through even if the device and revision happen to equal the
  // initial values.
  if (named_ && input.lastDevice() == device_ && input.namesRevision() == revision_) return false;
  named_ = true;
  device_ = input.lastDevice();
  revision_ = input.namesRevision();
  return true;
}

void TipCards::refresh() {
  const Input& in = world().input();
  if (!seen_.changed(in)) return;
  const InputDevice device = in.lastDevice();
  if (steer) steer->text = steerTipText(in, device);
  if (sprint) sprint->text = sprintTipText(in, device);
  if (jump) jump->text = jumpTipText(in, device);
}

void ControlHelp::start() {
  auto* shown = world().service<HintShown>();
  // The flag lives in the world's services rather than in this component, so a later ControlHelp
  // in the same world finds it.
  if (!shown) shown = &world().provide(std::make_unique<HintShown>());
  hintUp_ = !shown->shown;
  // Marked as soon as the race starts, so the hint counts as shown even if the player never
  // touches a control.
  shown->shown = true;
  if (hint) hint->setActive(hintUp_);
  refresh();
}

// Only steering, jump, sprint and camera inputs count; pausing leaves the hint up.
bool ControlHelp::anyInput() const {
  const Input& in = world().input();
  for (const char* a : kSteerAxes) {
    if (in.axis(a) != 0.0F) return true;
  }
  for (const char* b : kButtons) {
    if (in.held(b) || in.down(b)) return true;
  }
  return false;
}

void ControlHelp::update() {
  // `hintUp_` only ever drops here, so once hidden the hint stays hidden and the input is no
  // longer polled.
  if (hintUp_ && anyInput()) {
    hintUp_ = false;
    if (hint) hint->setActive(false);
  }
  if (settingsMarker) {
    // Without a steering prompt this is false, which keeps the marker off.
    const bool on = steerPrompt && steerPrompt->live();
    if (settingsMarker->activeSelf() != on) settingsMarker->setActive(on);
  }
  refresh();
}

void ControlHelp::refresh() {
  const Input& in = world().input();
  // The texts are rebuilt only when the device or a name changes.
  if (!seen_.changed(in)) return;
  const InputDevice device = in.lastDevice();
  if (sprintText) sprintText->text = sprintPromptText(in, device);
  if (jumpText) jumpText->text = jumpPromptText(in, device);
  if (steerText) steerText->text = steerPromptText(in, device);
  if (hintText) hintText->text = controlsHintText(in, device);
  // Captions always name the keyboard key, whatever device was used last, because they label the
  // on-screen buttons.
  for (const Caption& c : captions) {
    if (!c.text) continue;
    // Hidden rather than emptied where there is nothing to name.
    const std::string key = in.hasKeyboard() ? in.controlName(c.control, InputDevice::Keyboard) : std::string();
    if (!key.empty()) c.text->text = key;
    // The text's own object is switched, and only when its state differs from what is wanted.
    if (c.text->object().activeSelf() != !key.empty()) c.text->object().setActive(!key.empty());
  }
}

}  // namespace gallop

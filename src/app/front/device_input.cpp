#include "app/front/device_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "content/player_settings.h"
#include "content/settings_screen.h"
#include "content/ui_commands.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace gallop {

namespace {

constexpr const char* kSteer = "Horizontal1";
constexpr const char* kTilt = "Horizontal";  // read instead of the steering while tilt steering is on
constexpr const char* kSprint = "LeftShift";

constexpr const char* kKeysSource = "keys";
constexpr const char* kSensorSource = "accelerometer";

// Sticks rest a little off centre; inside this share of the travel they read 0.
constexpr float kStickDeadZone = 0.2F;
// The left stick moves the focus once it is pushed past this share of its travel, and stops
// once it falls back under the lower one, so a stick wobbling at the edge sends one move.
constexpr float kStickNavOn = 0.5F;
constexpr float kStickNavOff = 0.3F;
// Held over, it moves again after a pause and then steadily, as a held arrow key does.
constexpr double kStickFirstRepeat = 0.45;
constexpr double kStickRepeat = 0.15;
// The right trigger counts as pressed past this share of its travel, and let go below the
// lower one, so a finger resting on it does not flicker the sprint.
constexpr float kTriggerOn = 0.4F;
constexpr float kTriggerOff = 0.25F;
// Tilting the device this far sideways steers fully (about 30°).
constexpr float kFullTiltShare = 0.5F;

// A race is running with nothing over it: keys and buttons that also work the interface
// are the horse's there.
bool raceRunning(World& world) {
  if (world.activeSceneName() != "race") return false;
  for (const UiNode& n : uiTraversal(world)) {
    const auto* img = n.object->get<Image>();
    if (img && img->enabled() && img->blocksPointer) return false;
  }
  return true;
}

std::string padSource(SDL_JoystickID id, const char* part) {
  return "pad " + std::to_string(id) + (part[0] ? " " : "") + part;
}

// Both steering axes: the controls steer directly, and stand in for tilting the device
// while tilt steering is on (a laptop has nothing to tilt).
void feedSteer(World& world, const std::string& source, float value) {
  world.input().setAxis(kSteer, source, value);
  world.input().setAxis(kTilt, source, value);
}

// The race's settings panel opens from a key and a button of the interface's own, named by
// the prompt that sends the player there.
constexpr SDL_Keycode kSettingsKey = SDLK_o;
constexpr int kSettingsButton = SDL_CONTROLLER_BUTTON_BACK;

// The interface's own keys and buttons; bindings never take them away (see the header).
struct NavKey {
  SDL_Keycode key;
  UiAction action;
};
constexpr NavKey kNavKeys[] = {
    {SDLK_LEFT, UiAction::Left},    {SDLK_RIGHT, UiAction::Right},    {SDLK_UP, UiAction::Up},
    {SDLK_w, UiAction::Up},         {SDLK_DOWN, UiAction::Down},      {SDLK_s, UiAction::Down},
    {SDLK_ESCAPE, UiAction::Back},  {SDLK_RETURN, UiAction::Confirm}, {SDLK_KP_ENTER, UiAction::Confirm},
    {SDLK_TAB, UiAction::Next},     {kSettingsKey, UiAction::Settings},
};
struct NavButton {
  int button;
  UiAction action;
};
constexpr NavButton kNavButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, UiAction::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, UiAction::Right},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, UiAction::Up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, UiAction::Down},
    {SDL_CONTROLLER_BUTTON_A, UiAction::Confirm},      {SDL_CONTROLLER_BUTTON_B, UiAction::Back},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, UiAction::Previous}, {kSettingsButton, UiAction::Settings},
};
// The developers' key that kills the horse, when bound and no action has it.
constexpr SDL_Keycode kDevKillKey = SDLK_k;
constexpr const char* kDevKillInput = "K";

std::optional<UiAction> navKey(SDL_Keycode key) {
  for (const NavKey& n : kNavKeys) {
    if (n.key == key) return n.action;
  }
  return std::nullopt;
}
std::optional<UiAction> navButton(int button) {
  for (const NavButton& n : kNavButtons) {
    if (n.button == button) return n.action;
  }
  return std::nullopt;
}

struct KeyName {
  SDL_Keycode key;
  const char* name;
};
constexpr KeyName kKeyNames[] = {
    {SDLK_SPACE, "Space"},
    {SDLK_RETURN, "Enter"},
    {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"},
    {SDLK_LSHIFT, "LeftShift"},
    {SDLK_RSHIFT, "RightShift"},
    {SDLK_LCTRL, "LeftCtrl"},
    {SDLK_RCTRL, "RightCtrl"},
    {SDLK_LALT, "LeftAlt"},
    {SDLK_RALT, "RightAlt"},
    {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},
    {SDLK_UP, "Up"},
    {SDLK_DOWN, "Down"},
    {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},
    {SDLK_HOME, "Home"},
    {SDLK_END, "End"},
    {SDLK_PAGEUP, "PageUp"},
    {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_COMMA, "Comma"},
    {SDLK_PERIOD, "Period"},
    {SDLK_SLASH, "Slash"},
    {SDLK_SEMICOLON, "Semicolon"},
    {SDLK_QUOTE, "Quote"},
    {SDLK_LEFTBRACKET, "LeftBracket"},
    {SDLK_RIGHTBRACKET, "RightBracket"},
    {SDLK_MINUS, "Minus"},
    {SDLK_EQUALS, "Equals"},
    {SDLK_BACKQUOTE, "Backquote"},
    {SDLK_BACKSLASH, "Backslash"},
    {SDLK_KP_ENTER, "KeypadEnter"},
    {SDLK_KP_PLUS, "KeypadPlus"},
    {SDLK_KP_MINUS, "KeypadMinus"},
    {SDLK_KP_MULTIPLY, "KeypadMultiply"},
    {SDLK_KP_DIVIDE, "KeypadDivide"},
    {SDLK_KP_PERIOD, "KeypadPeriod"},
    {SDLK_KP_0, "Keypad0"},
    {SDLK_F12, "F12"},
};

// By SDL_GameControllerButton; B and the guide button are kept for the interface.
constexpr const char* kPadNames[] = {
    "A", "", "X", "Y", "Back", "", "Start", "LeftStick", "RightStick", "LB", "RB",
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
};
static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == 14);

// Which way a steering action turns, 0 for the others.
float steerWay(GameAction a) {
  return a == GameAction::SteerLeft ? -1.0F : a == GameAction::SteerRight ? 1.0F : 0.0F;
}

// What one key or button going down does, from its binding and its place in the interface:
// a steering binding steers and also moves the focus its way; another binding on a key the
// interface uses is the horse's in a running race and the interface's elsewhere; a binding
// on a key of its own works everywhere (Space jumps behind a menu as it always has).
struct Meaning {
  std::optional<GameAction> bound;
  std::optional<UiAction> action;  // sent to the interface
  bool feeds = false;              // the binding's input is fed
};
Meaning meaning(World& world, std::optional<GameAction> bound, std::optional<UiAction> nav) {
  Meaning m;
  m.bound = bound;
  if (!bound) {
    m.action = nav;
    return m;
  }
  if (steerWay(*bound) != 0.0F) {
    m.feeds = true;
    m.action = *bound == GameAction::SteerLeft ? UiAction::Left : UiAction::Right;
    return m;
  }
  const bool race = !nav || raceRunning(world);
  if (*bound == GameAction::Pause) {
    m.action = race ? UiAction::Pause : nav;
    return m;
  }
  m.feeds = race;
  if (!race) m.action = nav;
  return m;
}

bool repeats(UiAction a) {
  return a != UiAction::Confirm && a != UiAction::Back && a != UiAction::Pause && a != UiAction::Settings;
}

// A key as prompts name it: short, as printed on the key ("Space", "Shift", "←").
std::string shortKeyName(std::string_view name) {
  if (name == "Left") return "\u2190";
  if (name == "Right") return "\u2192";
  if (name == "Up") return "\u2191";
  if (name == "Down") return "\u2193";
  if (name == "LeftShift" || name == "RightShift") return "Shift";
  if (name == "LeftCtrl" || name == "RightCtrl") return "Ctrl";
  if (name == "LeftAlt" || name == "RightAlt") return "Alt";
  return keyLabel(name);
}

// What the player's bindings call each control on the keyboard and the gamepad, for the
// prompts, hints and captions game code shows.
void nameControls(World& world) {
  const PlayerSettings& settings = playerSettings(world);
  Input& in = world.input();
  for (GameAction a : kGameActions) {
    const ActionBinding& b = settings.binding(a);
    in.setControlName(actionName(a), InputDevice::Keyboard, shortKeyName(b.key1));
    in.setControlName(actionName(a), InputDevice::Gamepad, padLabel(b.pad));
  }
  // Esc pauses whatever the binding says, and is the key a player tries first.
  in.setControlName("Pause", InputDevice::Keyboard, "Esc");
  in.setControlName("SteerLeft", InputDevice::Gamepad, "Left stick");
  in.setControlName("SteerRight", InputDevice::Gamepad, "Left stick");
  // A binding on the settings key or button takes it in a race: then it has no name to give.
  const std::string key = bindingKeyName(kSettingsKey);
  in.setControlName("Settings", InputDevice::Keyboard, settings.actionForKey(key) ? "" : shortKeyName(key));
  const std::string button = bindingPadName(kSettingsButton);
  in.setControlName("Settings", InputDevice::Gamepad, settings.actionForPad(button) ? "" : padLabel(button));
}

}  // namespace

std::string bindingKeyName(SDL_Keycode key) {
  // Every name is appended to one empty string: GCC 12, once this is inlined, warns falsely
  // (-Wrestrict) on a string assigned from a literal or a literal put in front of one.
  std::string name;
  if (key >= SDLK_a && key <= SDLK_z) {
    name += static_cast<char>('A' + (key - SDLK_a));
  } else if (key >= SDLK_0 && key <= SDLK_9) {
    name += static_cast<char>('0' + (key - SDLK_0));
  } else if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    name.append("Keypad").append(std::to_string(1 + (key - SDLK_KP_1)));
  } else if (key >= SDLK_F1 && key <= SDLK_F10) {
    name.append("F").append(std::to_string(1 + (key - SDLK_F1)));
  } else {
    for (const KeyName& k : kKeyNames) {
      if (k.key == key) {
        name.append(k.name);
        break;
      }
    }
  }
  return name;
}

std::string bindingPadName(int button) {
  if (button < 0 || button >= static_cast<int>(std::size(kPadNames))) return {};
  return kPadNames[button];
}

DeviceInput::DeviceInput(bool devKeys) : devKeys_(devKeys) {}

DeviceInput::~DeviceInput() {
  for (auto& [id, pad] : pads_) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
  }
  if (sensor_) SDL_SensorClose(sensor_);
}

void DeviceInput::handleEvent(World& world, const SDL_Event& e, const std::function<void(UiAction)>& onAction) {
  // The device the player last reached for is the one prompts name.
  if (e.type == SDL_KEYDOWN) {
    world.input().setLastDevice(InputDevice::Keyboard);
    world.input().setHasKeyboard(true);
  } else if (e.type == SDL_CONTROLLERBUTTONDOWN ||
             (e.type == SDL_CONTROLLERAXISMOTION && std::abs(e.caxis.value) > 16000)) {
    world.input().setLastDevice(InputDevice::Gamepad);
  }
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(world, e.key, onAction);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      padButton(world, e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, onAction);
      break;
    case SDL_CONTROLLERAXISMOTION:
      padAxis(world, e.caxis.which, e.caxis.axis, e.caxis.value, onAction);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      padAdded(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      padRemoved(world, e.cdevice.which);
      break;
    default:
      break;
  }
}

bool DeviceInput::captured(World& world, bool pad, const std::string& name, bool cancel) {
  SettingsScreen* screen = world.activeSceneName() == "menu" ? SettingsScreen::instance.get() : nullptr;
  if (!screen || !screen->capturing()) return false;
  std::string command = cancel ? "Cancel" : (pad ? "Pad." : "Key.") + name;
  if (!cancel && name.empty()) command += "?";  // refused with a word to the player
  runUiCommand(world, {UiVerb::Settings, command});
  return true;
}

void DeviceInput::key(World& world, const SDL_KeyboardEvent& e, const std::function<void(UiAction)>& onAction) {
  const SDL_Keycode sym = e.keysym.sym;
  const bool down = e.type == SDL_KEYDOWN;
  if (down && e.repeat == 0 && captured(world, false, bindingKeyName(sym), sym == SDLK_ESCAPE)) return;
  if (sym == SDLK_TAB && (e.keysym.mod & KMOD_SHIFT) != 0 && down) {
    if (onAction) onAction(UiAction::Previous);
    return;
  }
  if (!down) {
    if (auto it = heldKeys_.find(sym); it != heldKeys_.end()) {
      const std::string input = it->second;
      heldKeys_.erase(it);
      // Another key bound to the same input may still hold it.
      const bool still = std::ranges::any_of(heldKeys_, [&](const auto& k) { return k.second == input; });
      if (!still) world.input().setHeld(input, kKeysSource, false);
    }
    if (steerKeys_.erase(sym) != 0) steer(world);
    return;
  }
  const std::string name = bindingKeyName(sym);
  const Meaning m = meaning(world, playerSettings(world).actionForKey(name), navKey(sym));
  if (!m.bound && !m.action) {
    if (devKeys_ && sym == kDevKillKey && e.repeat == 0) {
      world.input().setHeld(kDevKillInput, kKeysSource, true);
      heldKeys_[sym] = std::string(kDevKillInput);  // not from the literal itself: GCC 12 warns falsely (-Wrestrict)
    }
    return;
  }
  // Held keys repeat: moving the focus repeats with them, pressing and going back do not.
  if (e.repeat != 0) {
    if (m.action && repeats(*m.action) && onAction) onAction(*m.action);
    return;
  }
  if (m.action && onAction) onAction(*m.action);
  if (!m.feeds) return;
  if (const float way = steerWay(*m.bound); way != 0.0F) {
    steerKeys_[sym] = way;
    steer(world);
  } else if (const char* input = actionInput(*m.bound)) {
    world.input().setHeld(input, kKeysSource, true);
    heldKeys_[sym] = input;
  }
}

void DeviceInput::padButton(World& world, SDL_JoystickID id, int button, bool down,
                            const std::function<void(UiAction)>& onAction) {
  if (down && captured(world, true, bindingPadName(button), button == SDL_CONTROLLER_BUTTON_B)) return;
  Pad& pad = pads_[id];
  const std::string source = padSource(id, "");
  if (!down) {
    if (auto it = pad.held.find(button); it != pad.held.end()) {
      const std::string input = it->second;
      pad.held.erase(it);
      const bool still = std::ranges::any_of(pad.held, [&](const auto& b) { return b.second == input; });
      if (!still) world.input().setHeld(input, source, false);
    }
    if (pad.steering.erase(button) != 0) steerPad(world, id);
    return;
  }
  const Meaning m = meaning(world, playerSettings(world).actionForPad(bindingPadName(button)), navButton(button));
  if (m.action && onAction) onAction(*m.action);
  if (!m.feeds) return;
  if (const float way = steerWay(*m.bound); way != 0.0F) {
    pad.steering[button] = way;
    steerPad(world, id);
  } else if (const char* input = actionInput(*m.bound)) {
    world.input().setHeld(input, source, true);
    pad.held[button] = input;
  }
}

void DeviceInput::steerPad(World& world, SDL_JoystickID id) {
  float value = 0.0F;
  for (const auto& [button, way] : pads_[id].steering) value += way;
  feedSteer(world, padSource(id, "steer"), std::clamp(value, -1.0F, 1.0F));
}

// Where the stick points the focus: along its stronger axis once pushed far enough; a way
// already taken holds until the stick falls back near the centre.
std::optional<UiAction> DeviceInput::stickWay(const Pad& pad) {
  const auto along = [&](UiAction a) {
    switch (a) {
      case UiAction::Left: return -pad.navX;
      case UiAction::Right: return pad.navX;
      case UiAction::Up: return -pad.navY;  // SDL's y grows downwards
      default: return pad.navY;
    }
  };
  const bool sideways = std::fabs(pad.navX) >= std::fabs(pad.navY);
  const float v = sideways ? pad.navX : pad.navY;
  std::optional<UiAction> fresh;
  if (std::fabs(v) >= kStickNavOn) {
    fresh = sideways ? (v < 0.0F ? UiAction::Left : UiAction::Right) : (v < 0.0F ? UiAction::Up : UiAction::Down);
  }
  // The way taken holds until the stick comes back, unless it swings further another way.
  if (pad.nav && along(*pad.nav) > kStickNavOff && (!fresh || along(*fresh) <= along(*pad.nav))) return pad.nav;
  return fresh;
}

void DeviceInput::padAxis(World& world, SDL_JoystickID id, int axis, int value,
                          const std::function<void(UiAction)>& onAction) {
  Pad& pad = pads_[id];
  const float v = std::clamp(static_cast<float>(value) / 32767.0F, -1.0F, 1.0F);
  if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) {
    (axis == SDL_CONTROLLER_AXIS_LEFTX ? pad.navX : pad.navY) = v;
    const std::optional<UiAction> way = stickWay(pad);
    if (way != pad.nav) {
      pad.nav = way;
      pad.navWait = kStickFirstRepeat;
      if (way && onAction) onAction(*way);
    }
  }
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    const float m = std::fabs(v);
    pad.stick = m <= kStickDeadZone ? 0.0F : std::copysign((m - kStickDeadZone) / (1.0F - kStickDeadZone), v);
    feedSteer(world, padSource(id, "stick"), pad.stick);
  } else if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
    const bool on = pad.trigger ? v > kTriggerOff : v > kTriggerOn;
    if (on != pad.trigger) {
      pad.trigger = on;
      world.input().setHeld(kSprint, padSource(id, "trigger"), on);
    }
  }
}

void DeviceInput::padAdded(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  Pad& pad = pads_[id];
  if (pad.controller && pad.controller != c) SDL_GameControllerClose(pad.controller);
  pad.controller = c;
}

void DeviceInput::padRemoved(World& world, SDL_JoystickID id) {
  auto it = pads_.find(id);
  if (it == pads_.end()) return;
  releasePad(world, id);
  if (it->second.controller) SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
}

void DeviceInput::releasePad(World& world, SDL_JoystickID id) {
  for (const char* part : {"", "stick", "steer", "trigger"}) world.input().releaseSource(padSource(id, part));
  Pad& pad = pads_[id];
  pad.stick = 0.0F;
  pad.steering.clear();
  pad.trigger = false;
  pad.held.clear();
  pad.navX = 0.0F;
  pad.navY = 0.0F;
  pad.nav.reset();
}

void DeviceInput::steer(World& world) {
  float value = 0.0F;
  for (const auto& [key, way] : steerKeys_) value += way;
  // Left and right bound twice (arrows and letters) still steer one full step each way.
  feedSteer(world, kKeysSource, std::clamp(value, -1.0F, 1.0F));
}

void DeviceInput::openSensor() {
  sensorTried_ = true;
  if (SDL_WasInit(SDL_INIT_SENSOR) == 0) return;
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      sensor_ = SDL_SensorOpen(i);
      if (sensor_) return;
    }
  }
}

void DeviceInput::beforeFrame(World& world, double delta, const std::function<void(UiAction)>& onAction) {
  nameControls(world);
  for (auto& [id, pad] : pads_) {
    if (!pad.nav) continue;
    pad.navWait -= delta;
    // A long frame still moves the focus once: a stalled frame is no reason to skip buttons.
    if (pad.navWait <= 0.0) {
      pad.navWait = pad.navWait + kStickRepeat > 0.0 ? pad.navWait + kStickRepeat : kStickRepeat;
      if (onAction) onAction(*pad.nav);
    }
  }
  if (!sensorTried_) openSensor();
  if (!sensor_) return;
  SDL_SensorUpdate();
  std::array<float, 3> a{};
  if (SDL_SensorGetData(sensor_, a.data(), static_cast<int>(a.size())) != 0) return;
  // Sideways acceleration of a device held in landscape: gravity along its x axis as it tilts.
  feedTilt(world, a[0] / SDL_STANDARD_GRAVITY);
}

void DeviceInput::feedTilt(World& world, float share) {
  const float sensitivity = static_cast<float>(playerSettings(world).tiltSensitivity) / 100.0F;
  const float tilt = std::isfinite(share) ? std::clamp(share * sensitivity / kFullTiltShare, -1.0F, 1.0F) : 0.0F;
  world.input().setAxis(kTilt, kSensorSource, tilt);
}

void DeviceInput::releaseAll(World& world) {
  Input& in = world.input();
  in.releaseSource(kKeysSource);
  in.releaseSource(kSensorSource);
  steerKeys_.clear();
  heldKeys_.clear();
  for (auto& [id, pad] : pads_) releasePad(world, id);
}

}  // namespace gallop

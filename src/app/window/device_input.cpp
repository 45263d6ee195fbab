#include "app/window/device_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/ui.h"
#include "platform/world.h"

namespace gallop {

namespace {

using Device = DeviceBinding::Device;

constexpr const char* kSteer = "Horizontal1";
constexpr const char* kTilt = "Horizontal";  // read instead of the steering while tilt steering is on
constexpr const char* kJump = "Jump";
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

constexpr std::array kBindings = {
    // Keyboard.
    DeviceBinding{Device::Key, SDLK_LEFT, kSteer, -1.0F, UiAction::Left, false, false, "Left arrow"},
    DeviceBinding{Device::Key, SDLK_a, kSteer, -1.0F, UiAction::Left, false, false, "A"},
    DeviceBinding{Device::Key, SDLK_RIGHT, kSteer, 1.0F, UiAction::Right, false, false, "Right arrow"},
    DeviceBinding{Device::Key, SDLK_d, kSteer, 1.0F, UiAction::Right, false, false, "D"},
    DeviceBinding{Device::Key, SDLK_UP, nullptr, 0.0F, UiAction::Up, false, false, "Up arrow"},
    DeviceBinding{Device::Key, SDLK_w, nullptr, 0.0F, UiAction::Up, false, false, "W"},
    DeviceBinding{Device::Key, SDLK_DOWN, nullptr, 0.0F, UiAction::Down, false, false, "Down arrow"},
    DeviceBinding{Device::Key, SDLK_s, nullptr, 0.0F, UiAction::Down, false, false, "S"},
    DeviceBinding{Device::Key, SDLK_SPACE, kJump, 0.0F, std::nullopt, false, false, "Space"},
    DeviceBinding{Device::Key, SDLK_LSHIFT, kSprint, 0.0F, std::nullopt, false, false, "Left Shift"},
    DeviceBinding{Device::Key, SDLK_ESCAPE, nullptr, 0.0F, UiAction::Back, false, false, "Esc"},
    DeviceBinding{Device::Key, SDLK_RETURN, nullptr, 0.0F, UiAction::Confirm, false, false, "Enter"},
    DeviceBinding{Device::Key, SDLK_KP_ENTER, nullptr, 0.0F, UiAction::Confirm, false, false, "Keypad Enter"},
    DeviceBinding{Device::Key, SDLK_TAB, nullptr, 0.0F, UiAction::Next, false, false, "Tab"},
    DeviceBinding{Device::Key, SDLK_v, "CameraView", 0.0F, std::nullopt, false, false, "V"},
    DeviceBinding{Device::Key, SDLK_k, "K", 0.0F, std::nullopt, false, true, "K"},
    // Gamepad.
    DeviceBinding{Device::PadAxis, SDL_CONTROLLER_AXIS_LEFTX, kSteer, 1.0F, std::nullopt, false, false, "Left stick"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT, kSteer, -1.0F, UiAction::Left, false, false,
                  "D-pad left"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kSteer, 1.0F, UiAction::Right, false, false,
                  "D-pad right"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_DPAD_UP, nullptr, 0.0F, UiAction::Up, false, false,
                  "D-pad up"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_DPAD_DOWN, nullptr, 0.0F, UiAction::Down, false, false,
                  "D-pad down"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_A, kJump, 0.0F, UiAction::Confirm, true, false, "A"},
    DeviceBinding{Device::PadAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kSprint, 0.0F, std::nullopt, false, false,
                  "Right trigger"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kSprint, 0.0F, std::nullopt, false, false,
                  "RB"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_START, nullptr, 0.0F, UiAction::Pause, false, false,
                  "Start"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_B, nullptr, 0.0F, UiAction::Back, false, false, "B"},
    DeviceBinding{Device::PadButton, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, nullptr, 0.0F, UiAction::Previous, false,
                  false, "LB"},
};

const DeviceBinding* find(Device device, int code, bool devKeys) {
  for (const DeviceBinding& b : kBindings) {
    if (b.device == device && b.code == code && (devKeys || !b.devOnly)) return &b;
  }
  return nullptr;
}

bool isSteer(const DeviceBinding& b) { return b.input && b.axisValue != 0.0F; }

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

}  // namespace

std::span<const DeviceBinding> DeviceInput::bindings() { return kBindings; }

DeviceInput::DeviceInput(bool devKeys) : devKeys_(devKeys) {}

DeviceInput::~DeviceInput() {
  for (auto& [id, pad] : pads_) {
    if (pad.controller) SDL_GameControllerClose(pad.controller);
  }
  if (sensor_) SDL_SensorClose(sensor_);
}

void DeviceInput::handleEvent(World& world, const SDL_Event& e, const std::function<void(UiAction)>& onAction) {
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

void DeviceInput::key(World& world, const SDL_KeyboardEvent& e, const std::function<void(UiAction)>& onAction) {
  SDL_Keycode sym = e.keysym.sym;
  if (sym == SDLK_TAB && (e.keysym.mod & KMOD_SHIFT) != 0 && e.type == SDL_KEYDOWN) {
    if (onAction) onAction(UiAction::Previous);
    return;
  }
  const DeviceBinding* b = find(Device::Key, sym, devKeys_);
  if (!b) return;
  const bool down = e.type == SDL_KEYDOWN;
  if (down) {
    // Held keys repeat: moving the focus repeats with them, pressing and going back do not.
    const bool repeats = b->action && *b->action != UiAction::Confirm && *b->action != UiAction::Back &&
                         *b->action != UiAction::Pause;
    if (e.repeat != 0 && !repeats) return;
    const bool asInput = b->input && (!b->raceElseAction || raceRunning(world));
    if (b->action && onAction && (!b->raceElseAction || !asInput)) onAction(*b->action);
    if (e.repeat != 0) return;
    keys_.insert(sym);
    if (asInput && !isSteer(*b)) {
      world.input().setHeld(b->input, kKeysSource, true);
      raceKeys_.insert(sym);
    }
  } else {
    keys_.erase(sym);
    if (raceKeys_.erase(sym) != 0) {
      // Another key bound to the same input may still hold it.
      bool still = false;
      for (SDL_Keycode k : raceKeys_) {
        const DeviceBinding* o = find(Device::Key, k, devKeys_);
        still = still || (o && o->input && std::string_view(o->input) == b->input);
      }
      if (!still) world.input().setHeld(b->input, kKeysSource, false);
    }
  }
  if (isSteer(*b)) steer(world);
}

void DeviceInput::padButton(World& world, SDL_JoystickID id, int button, bool down,
                            const std::function<void(UiAction)>& onAction) {
  const DeviceBinding* b = find(Device::PadButton, button, devKeys_);
  if (!b) return;
  Pad& pad = pads_[id];
  if (isSteer(*b)) {
    (b->axisValue < 0.0F ? pad.dpadLeft : pad.dpadRight) = down;
    feedSteer(world, padSource(id, "dpad"), (pad.dpadRight ? 1.0F : 0.0F) - (pad.dpadLeft ? 1.0F : 0.0F));
    if (down && b->action && onAction) onAction(*b->action);
    return;
  }
  const std::string source = padSource(id, "");
  if (down) {
    const bool asInput = b->input && (!b->raceElseAction || raceRunning(world));
    if (b->action && onAction && (!b->raceElseAction || !asInput)) onAction(*b->action);
    if (asInput) {
      world.input().setHeld(b->input, source, true);
      pad.raceHeld.insert(button);
    }
  } else if (pad.raceHeld.erase(button) != 0) {
    bool still = false;
    for (int other : pad.raceHeld) {
      const DeviceBinding* o = find(Device::PadButton, other, devKeys_);
      still = still || (o && o->input && std::string_view(o->input) == b->input);
    }
    if (!still) world.input().setHeld(b->input, source, false);
  }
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
  for (const char* part : {"", "stick", "dpad", "trigger"}) world.input().releaseSource(padSource(id, part));
  Pad& pad = pads_[id];
  pad.stick = 0.0F;
  pad.dpadLeft = false;
  pad.dpadRight = false;
  pad.trigger = false;
  pad.raceHeld.clear();
  pad.navX = 0.0F;
  pad.navY = 0.0F;
  pad.nav.reset();
}

void DeviceInput::steer(World& world) {
  float value = 0.0F;
  for (SDL_Keycode k : keys_) {
    const DeviceBinding* b = find(Device::Key, k, devKeys_);
    if (b && isSteer(*b)) value += b->axisValue;
  }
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
  const float share = a[0] / SDL_STANDARD_GRAVITY;
  const float tilt = std::isfinite(share) ? std::clamp(share / kFullTiltShare, -1.0F, 1.0F) : 0.0F;
  world.input().setAxis(kTilt, kSensorSource, tilt);
}

void DeviceInput::releaseAll(World& world) {
  Input& in = world.input();
  in.releaseSource(kKeysSource);
  in.releaseSource(kSensorSource);
  keys_.clear();
  raceKeys_.clear();
  for (auto& [id, pad] : pads_) releasePad(world, id);
}

}  // namespace gallop

#pragma once
// Keyboard, gamepad and accelerometer into the input facility. The race's actions (steering,
// jump, sprint, pause, camera view) follow the player's bindings in the settings, read as each
// key or button goes down; the keys and buttons that move about the interface (arrows, Enter,
// Esc, Tab, the d-pad, A, B, LB) are fixed, so no binding can lock the player out of the
// menus. Everything bound comes out here, through the input facility's feeders and the
// UiActions handed to the caller: the one point where devices become the game's input.
//
// While the options screen waits for a binding, the next key or button goes to it alone.
//
// Every device feeds its own input sources (the keyboard, each controller's stick, d-pad,
// buttons and trigger, the accelerometer), so an axis reads the strongest of them and a
// stick at rest never cancels a held key. The on-screen controls are fed by the UI drawing.
#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/front/ui_action.h"

namespace gallop {

class World;

// The names the bindings use (content/player_settings.h) for an SDL key or controller
// button; "" for one no action can take.
std::string bindingKeyName(SDL_Keycode key);
std::string bindingPadName(int button);

class DeviceInput {
 public:
  // `devKeys`: bind the developer-only keys (K).
  explicit DeviceInput(bool devKeys = false);
  ~DeviceInput();
  DeviceInput(const DeviceInput&) = delete;
  DeviceInput& operator=(const DeviceInput&) = delete;

  // Keyboard, controller and sensor events; other events are ignored.
  void handleEvent(World& world, const SDL_Event& event, const std::function<void(UiAction)>& onAction);
  // Once a frame before the world steps: tilt into the axes, and the repeats of a left stick
  // held over to one side to move the focus (`delta` is the frame's real time).
  void beforeFrame(World& world, double delta = 0.0, const std::function<void(UiAction)>& onAction = {});
  // Focus lost: let go of everything held, so nothing stays stuck.
  void releaseAll(World& world);

  // An accelerometer is open: tilt comes from it rather than from the steering controls.
  bool hasAccelerometer() const { return sensor_ != nullptr; }
  // A reading of a motion sensor the platform has (SDL's accelerometer here, the page's
  // device orientation in the browser): `share` of gravity along the screen's horizontal
  // axis, + towards its right edge. Steers by the tilt axis, scaled by the player's tilt
  // sensitivity; let go with everything else by releaseAll.
  void feedTilt(World& world, float share);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;  // null for a controller we only hear of
    float stick = 0.0F;                        // left stick x, after the dead zone
    std::map<int, float> steering;             // buttons held that steer, with their way
    bool trigger = false;
    std::map<int, std::string> held;           // buttons whose race input is held, with it
    float navX = 0.0F;                         // left stick, raw, for moving the focus
    float navY = 0.0F;
    std::optional<UiAction> nav;               // the way the stick points the focus
    double navWait = 0.0;                      // seconds until that move repeats
  };
  void key(World& world, const SDL_KeyboardEvent& e, const std::function<void(UiAction)>& onAction);
  void padButton(World& world, SDL_JoystickID id, int button, bool down,
                 const std::function<void(UiAction)>& onAction);
  void padAxis(World& world, SDL_JoystickID id, int axis, int value, const std::function<void(UiAction)>& onAction);
  static std::optional<UiAction> stickWay(const Pad& pad);
  void padAdded(int deviceIndex);
  void padRemoved(World& world, SDL_JoystickID id);
  void steer(World& world);
  void steerPad(World& world, SDL_JoystickID id);
  void releasePad(World& world, SDL_JoystickID id);
  void openSensor();

  // A key or button went down while the options screen waits for one: it is the answer.
  bool captured(World& world, bool pad, const std::string& name, bool cancel);

  bool devKeys_;
  // What a held key feeds is kept from when it went down, so a binding changed meanwhile
  // still lets go of what the key held.
  std::map<SDL_Keycode, float> steerKeys_;       // keys held that steer, with their way
  std::map<SDL_Keycode, std::string> heldKeys_;  // keys whose race input is held, with it
  std::map<SDL_JoystickID, Pad> pads_;
  SDL_Sensor* sensor_ = nullptr;
  bool sensorTried_ = false;
};

}  // namespace gallop

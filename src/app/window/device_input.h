#pragma once
// Keyboard, gamepad and accelerometer into the input facility, through one binding table.
// Keys and buttons that mean something to the interface come out as UiActions.
//
// Every device feeds its own input sources (the keyboard, each controller's stick, d-pad,
// buttons and trigger, the accelerometer), so an axis reads the strongest of them and a
// stick at rest never cancels a held key. The on-screen controls are fed by the UI drawing.
#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "app/window/ui_action.h"

namespace gallop {

class World;

// One row of the binding table: a key or controller button, what it feeds, and the
// interface action it sends.
struct DeviceBinding {
  enum class Device { Key, PadButton, PadAxis };
  Device device;
  int code;                  // SDL_Keycode, SDL_GameControllerButton or SDL_GameControllerAxis
  const char* input;         // button or axis fed, or nullptr
  float axisValue;           // for an axis: the value held while pressed (0: a button)
  std::optional<UiAction> action;
  bool raceElseAction;       // in a running race only the input, elsewhere only the action
  bool devOnly;              // bound only with the developer keys
  const char* label;         // as the Controls table names it
};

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

  // The whole binding table, in the order the Controls table lists it.
  static std::span<const DeviceBinding> bindings();
  // An accelerometer is open: tilt comes from it rather than from the steering controls.
  bool hasAccelerometer() const { return sensor_ != nullptr; }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;  // null for a controller we only hear of
    float stick = 0.0F;                        // left stick x, after the dead zone
    bool dpadLeft = false;
    bool dpadRight = false;
    bool trigger = false;
    std::set<int> raceHeld;                    // buttons whose race input is held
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
  void releasePad(World& world, SDL_JoystickID id);
  void openSensor();

  bool devKeys_;
  std::set<SDL_Keycode> keys_;         // bound keys held down
  std::set<SDL_Keycode> raceKeys_;     // keys whose race input is held
  std::map<SDL_JoystickID, Pad> pads_;
  SDL_Sensor* sensor_ = nullptr;
  bool sensorTried_ = false;
};

}  // namespace gallop

#pragma once
// Keyboard, gamepad and accelerometer into the input facility, through one binding table.
// Keys and buttons that mean something to the interface come out as UiActions.
#include <SDL.h>

#include <functional>

#include "app/window/ui_action.h"

namespace gallop {

class World;

class DeviceInput {
 public:
  // `devKeys`: bind the developer-only keys (K).
  explicit DeviceInput(bool devKeys = false);
  ~DeviceInput();
  DeviceInput(const DeviceInput&) = delete;
  DeviceInput& operator=(const DeviceInput&) = delete;

  // Keyboard, controller and sensor events; other events are ignored.
  void handleEvent(World& world, const SDL_Event& event, const std::function<void(UiAction)>& onAction);
  // Once a frame before the world steps: sticks, triggers and tilt into the axes.
  void beforeFrame(World& world);
  // Focus lost: let go of everything held, so nothing stays stuck.
  void releaseAll(World& world);

 private:
  bool devKeys_;
};

}  // namespace gallop

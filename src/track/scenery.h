#pragma once
// Small scenery effects: texture scrollers, an icon spinner, a light that low-memory devices
// switch off, and an empty component the scenes still carry.
#include <cstdint>

#include "platform/object.h"

namespace gallop {

class Renderer;

// Scrolls the "_MainTex" texture of its renderer's own material along U.
class MoveOffset : public Component {
 public:
  float scrollSpeed = 0.5F;  // texture widths per second of scaled time
  Renderer* rend = nullptr;  // the renderer on this object, taken at start

  void start() override;
  void update() override;
};

// Scrolls the main texture of its renderer's own material, whatever property it is bound to.
class OffsetMat : public Component {
 public:
  float scrollSpeed = 0.0F;
  Renderer* rend = nullptr;

  void start() override;
  void update() override;
};

// Spins its object about its own Z axis.
class rotationIcon : public Component {
 public:
  std::int32_t speed = 0;  // degrees per second

  void update() override;
};

// Switches a light off at scene start on devices with little memory.
class lightOffScript : public Component {
 public:
  // Devices reporting this much memory or less lose the light.
  static constexpr int kLowMemoryMB = 2035;

  SceneObject* Light = nullptr;

  void start() override;
  void update() override {}
};

class vvv : public Component {
 public:
  void start() override {}
  void update() override {}
};

}  // namespace gallop

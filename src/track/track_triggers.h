#pragma once
// Hurdle, pickup, obstacle and tutorial triggers along the track.
#include <cstdint>

#include "platform/object.h"

namespace gallop {

class Image;

// A hurdle's body: a horse touching it knocks it over, once.
class JumpingHence : public Component {
 public:
  SceneObject* NextTrigger = nullptr;  // hidden when the hurdle is touched; may be unset

  void onTriggerEnter(Collider& other) override;

 private:
  void knockOver(bool withSound);
};

// A hurdle's clear volume: the player crossing it earns a cleared hurdle.
class JumpingHence1 : public Component {
 public:
  SceneObject* NextTrigger = nullptr;  // shown for a moment when the hurdle is cleared

  static constexpr double kShowSeconds = 1.5;

  void onTriggerEnter(Collider& other) override;
  void off();
};

// The tutorial's hurdle clear volume; pops up the race controller's TutPlus1.
class JumpingHence2 : public Component {
 public:
  static constexpr double kShowSeconds = 1.5;

  void onTriggerEnter(Collider& other) override;
  void off();
};

// Refills the player's stamina bar and disappears.
class staminaboost : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
};

// Takes a third of a health bar off for every obstacle hit.
class Failed : public Component {
 public:
  static constexpr float kHitCost = 0.3335F;

  Image* healthimage = nullptr;
  std::int32_t Counter = 0;

  void start() override {}
  void update() override;
  void onCollisionEnter(const Collision& collision) override;
};

// Tutorial prompt 2 (jump): shows the prompt and the jump button and freezes the game.
class tutorial2Sc : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
};

// Tutorial prompt 3 (settings): shows the prompt and freezes the game.
class tutorial3Sc : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
};

}  // namespace gallop

#pragma once
// A racer's race clock and the HUD progress bar.
#include <array>
#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class Slider;

// Counts a racer's time in scaled seconds from the moment its object first becomes active,
// until the finish line calls Finnish.
class TimerController : public Component {
 public:
  float startTime = 0.0F;
  bool finished = false;
  std::string minutes;
  std::string seconds;
  std::string compTime;  // "<minutes>:<seconds>", empty before the first reading

  void start() override;
  void update() override;
  void Finnish();

  // The reading for `t` seconds: whole minutes, ":", remaining seconds with two decimals
  // (65.437 reads 1:5.44).
  static std::string formatMinutes(float t);
  static std::string formatSeconds(float t);
};

// Advances the HUD progress bar while its object climbs or descends; the bar's maximum is
// the length of the closed path through six track markers.
class distance : public Component {
 public:
  Slider* progressbarr = nullptr;
  std::array<SceneObject*, 6> points{};
  float dist = 0.0F;
  float currentDist = 0.0F;
  Vec3 lastPos{0.0F};

  void start() override;
  void update() override;
};

}  // namespace gallop

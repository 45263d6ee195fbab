#pragma once
// The race's own sounds beside the controller's: the player's horse taking off, and the
// result stings, heard over the frozen race (they ignore the global pause the results turn
// on), a win's coins ringing in after its fanfare.
#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class AudioSource;
class GController;
class HorseController;
class World;

class RaceSounds : public Component {
 public:
  // Unscaled seconds from the win's fanfare to its coins.
  static constexpr double kCoinDelay = 0.7;

  AudioSource* jump = nullptr;
  AudioSource* win = nullptr;
  AudioSource* fail = nullptr;
  AudioSource* coin = nullptr;

  void update() override;

 private:
  HorseController* player();

  Handle<HorseController> player_;
  bool wasJumping_ = false;
  bool wasWon_ = false;
  bool wasLost_ = false;
  double coinAt_ = -1.0;
};

// Adds the sources and the component under `parent` (the race's "Sounds").
RaceSounds& addRaceSounds(SceneObject& parent);

}  // namespace gallop

#pragma once
// The game's sounds beside the controllers' own. The race's: the player's horse taking off, and the
// result stings, heard over the frozen race (they ignore the global pause the results turn
// on), a win's coins ringing in after its fanfare.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  // The results are not left silent: the menu's tune comes in under them once the sting
  // has had its moment, rising over a few seconds. It is music, so the music switch and the
  // player's music volume hold it as they hold every tune.
  static constexpr double kResultsMusicDelay = 2.5;
  static constexpr double kResultsMusicRise = 3.0;
  static constexpr float kResultsMusicVolume = 0.6F;

  AudioSource* jump = nullptr;
  AudioSource* win = nullptr;
  AudioSource* fail = nullptr;
  AudioSource* coin = nullptr;
  AudioSource* resultsMusic = nullptr;

  void update() override;

 private:
  HorseController* player();

  Handle<HorseController> player_;
  std::vector<Handle<HorseController>> horses_;
  std::optional<std::uint64_t> horsesAt_;  // the hierarchy's revision they were found at
  bool wasJumping_ = false;
  bool wasWon_ = false;
  bool wasLost_ = false;
  double coinAt_ = -1.0;
  double musicAt_ = -1.0;  // when the results' music comes in (unscaled), or -1
  bool musicStarted_ = false;
};

// Adds the sources and the component under `parent` (the race's "Sounds").
RaceSounds& addRaceSounds(SceneObject& parent);

class Text;

// Coins ringing whenever the shown balance changes after the scene opened: coins earned from
// a rewarded ad, or spent on a horse.
class CoinSound : public Component {
 public:
  Text* balance = nullptr;  // none: the menu's coin label
  AudioSource* coin = nullptr;
  void update() override;

 private:
  bool seen_ = false;
  std::string last_;
};

}  // namespace gallop

#pragma once
// The master bus's last stage, the same on every front end: the channels are mixed with
// headroom (each at a share of its volume), and this brings the mix back up and holds every
// sample under a ceiling below full scale. A peak follower turns the gain down ahead of a
// loud stretch and lets it back slowly; what still overshoots in the attack is rounded off by
// a soft knee that never reaches the ceiling and never flattens a wave into a plateau.
#include <cstddef>
#include <cstdint>

namespace gallop {

class MasterLimiter {
 public:
  // How much of a channel's volume it is mixed at; the limiter's make-up gain undoes it.
  static constexpr float kHeadroom = 0.4F;
  static constexpr float kMakeUp = 1.0F / kHeadroom;
  // Where the follower starts to turn the gain down, and the ceiling the knee bends towards
  // (shares of full scale).
  static constexpr float kThreshold = 0.7F;
  static constexpr float kCeiling = 0.95F;

  explicit MasterLimiter(int sampleRate = 44100);

  // Interleaved 16-bit frames of `channels` samples each, in place.
  void process(std::int16_t* samples, std::size_t frames, int channels);
  // The follower's gain now (1: not limiting).
  float gain() const { return gain_; }

 private:
  float attack_;   // per-sample share of the way to a lower gain
  float release_;  // per-sample share of the way back up
  float gain_ = 1.0F;
};

// The soft knee alone: `x` (a share of full scale, any size) bent so that it stays under
// kCeiling, unchanged up to kThreshold, rising steadily beyond.
float softKnee(float x);

}  // namespace gallop

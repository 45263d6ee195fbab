/*
 * Boosts interleaved 16-bit audio and limits it in place, frame by frame. The loudest channel of a
 * frame sets a target gain, the stored gain moves part of the way towards it, and all channels are
 * scaled alike before the knee bends them. The gain outlives the call, so a stream can be fed in
 * consecutive blocks.
 */
#include "platform/audio_limiter.h"

#include <algorithm>
#include <cmath>

namespace gallop {

namespace {

constexpr float kAttackSeconds = 0.002F;
constexpr float kReleaseSeconds = 0.15F;

// After `seconds` worth of samples about 63% of the gap is closed: 0.002 s at 44100 Hz gives about
// 0.011 per sample.
float perSample(float seconds, int rate) {
  return 1.0F - std::exp(-1.0F / (seconds * static_cast<float>(std::max(rate, 1))));
}

}  // namespace

MasterLimiter::MasterLimiter(int sampleRate)
    : attack_(perSample(kAttackSeconds, sampleRate)), release_(perSample(kReleaseSeconds, sampleRate)) {}

float softKnee(float x) {
  const float a = std::fabs(x);
  if (a <= MasterLimiter::kThreshold) return x;
  // Past the knee the rest of the way to the ceiling is approached as 1 - e^-t: continuous
  // in value and slope at the knee, strictly rising, never arriving.
  const float room = MasterLimiter::kCeiling - MasterLimiter::kThreshold;
  const float bent = MasterLimiter::kThreshold + room * (1.0F - std::exp(-(a - MasterLimiter::kThreshold) / room));
  return std::copysign(bent, x);
}

void MasterLimiter::process(std::int16_t* samples, std::size_t frames, int channels) {
  if (!samples || channels <= 0) return;
  constexpr float kFull = 32768.0F;
  for (std::size_t f = 0; f < frames; ++f) {
    std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
    float peak = 0.0F;
    for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(static_cast<float>(frame[c]) / kFull));
    peak *= kMakeUp;
    // A peak of 16384 is 0.5, or 1.25 after make-up, giving a target of 0.56.
    const float wanted = peak > kThreshold ? kThreshold / peak : 1.0F;
    gain_ += (wanted - gain_) * (wanted < gain_ ? attack_ : release_);
    for (int c = 0; c < channels; ++c) {
      const float x = softKnee(static_cast<float>(frame[c]) / kFull * kMakeUp * gain_);
      frame[c] = static_cast<std::int16_t>(std::lround(std::clamp(x, -kCeiling, kCeiling) * kFull));
    }
  }
}

}  // namespace gallop

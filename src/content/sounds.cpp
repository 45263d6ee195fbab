#include "content/sounds.h"

#include <cmath>
#include <algorithm>
#include <vector>

namespace gallop {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.2831853F;

struct Note {
  float hz;      // 0: rest
  float beats;
};

// A plain square-ish lead over a bass line, looped by the source.
std::shared_ptr<const AudioClip> tune(const char* name, const std::vector<Note>& lead, float bpm, float bassHz) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  const float beat = 60.0F / bpm;
  std::size_t t = 0;
  for (const Note& n : lead) {
    const auto len = static_cast<std::size_t>(n.beats * beat * kRate);
    for (std::size_t i = 0; i < len; ++i, ++t) {
      const float s = static_cast<float>(t) / kRate;
      const float env = std::min(1.0F, static_cast<float>(i) / 200.0F) * std::exp(-2.0F * static_cast<float>(i) / kRate);
      float v = n.hz > 0 ? 0.35F * env * (std::sin(kTau * n.hz * s) > 0 ? 1.0F : -1.0F) * 0.5F : 0.0F;
      v += 0.25F * std::sin(kTau * bassHz * s) * (std::fmod(s, beat) < beat * 0.5F ? 1.0F : 0.4F);
      clip->samples.push_back(static_cast<std::int16_t>(std::clamp(v, -1.0F, 1.0F) * 12000.0F));
    }
  }
  return clip;
}

std::shared_ptr<const AudioClip> effect(const char* name, float seconds, float (*wave)(float)) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  const auto n = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < n; ++i) {
    const float s = static_cast<float>(i) / kRate;
    clip->samples.push_back(static_cast<std::int16_t>(std::clamp(wave(s), -1.0F, 1.0F) * 16000.0F));
  }
  return clip;
}

}  // namespace

std::shared_ptr<const AudioClip> raceMusicClip() {
  static const auto clip = tune("race music",
                                {{523, 0.5F}, {659, 0.5F}, {784, 0.5F}, {659, 0.5F}, {587, 0.5F}, {698, 0.5F},
                                 {880, 1.0F}, {784, 0.5F}, {659, 0.5F}, {523, 1.0F}, {0, 0.5F}, {392, 0.5F}},
                                150.0F, 130.8F);
  return clip;
}

std::shared_ptr<const AudioClip> menuMusicClip() {
  static const auto clip = tune("menu music",
                                {{392, 1.0F}, {440, 1.0F}, {494, 1.0F}, {587, 2.0F}, {494, 1.0F}, {440, 2.0F}},
                                96.0F, 98.0F);
  return clip;
}

std::shared_ptr<const AudioClip> hurdleKnockClip() {
  static const auto clip = effect("hurdle knock", 0.25F, [](float s) {
    return std::exp(-30.0F * s) * (std::sin(kTau * 140.0F * s) + 0.5F * std::sin(kTau * 67.0F * s));
  });
  return clip;
}

std::shared_ptr<const AudioClip> pickupChimeClip() {
  static const auto clip = effect("pickup chime", 0.4F, [](float s) {
    const float hz = s < 0.12F ? 880.0F : 1320.0F;
    return 0.6F * std::exp(-6.0F * s) * std::sin(kTau * hz * s);
  });
  return clip;
}

std::shared_ptr<const AudioClip> clickClip() {
  static const auto clip = effect("click", 0.05F, [](float s) { return std::exp(-120.0F * s) * std::sin(kTau * 1800.0F * s); });
  return clip;
}

}  // namespace gallop

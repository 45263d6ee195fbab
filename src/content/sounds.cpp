#include "content/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace gallop {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.28318531F;
constexpr float kNyquist = kRate * 0.5F;

// ---- building blocks -------------------------------------------------------------------------

// One cycle of a waveform, read with linear interpolation. Built from a few harmonics, so the
// tones stay round and never alias at the pitches the tunes use.
class Wave {
 public:
  static constexpr int kSize = 2048;
  template <typename F>
  explicit Wave(F harmonic, int harmonics) {
    float peak = 0.0F;
    for (int i = 0; i < kSize; ++i) {
      float v = 0.0F;
      for (int h = 1; h <= harmonics; ++h) v += harmonic(h) * std::sin(kTau * static_cast<float>(h * i) / kSize);
      table_[static_cast<std::size_t>(i)] = v;
      peak = std::max(peak, std::fabs(v));
    }
    if (peak > 0.0F) {
      for (float& v : table_) v /= peak;
    }
  }
  float at(float phase) const {  // phase in cycles, 0…1
    const float x = phase * kSize;
    const int i = static_cast<int>(x);
    const float f = x - static_cast<float>(i);
    const float a = table_[static_cast<std::size_t>(i & (kSize - 1))];
    const float b = table_[static_cast<std::size_t>((i + 1) & (kSize - 1))];
    return a + (b - a) * f;
  }

 private:
  std::array<float, kSize> table_{};
};

// A waveform as a set of tables, one for each number of harmonics: a note reads the richest
// table whose top harmonic stays under the Nyquist frequency, so high notes never alias.
class Timbre {
 public:
  template <typename F>
  Timbre(F harmonic, int harmonics) {
    for (int top = 1; top <= harmonics; ++top) {
      tables_.push_back(std::make_unique<Wave>([&](int h) { return h <= top ? harmonic(h) : 0.0F; }, top));
    }
  }
  const Wave& forPitch(float highestHz) const {
    const int fit = static_cast<int>(kNyquist * 0.9F / std::max(highestHz, 1.0F));
    return *tables_[static_cast<std::size_t>(std::clamp(fit, 1, static_cast<int>(tables_.size())) - 1)];
  }

 private:
  std::vector<std::unique_ptr<Wave>> tables_;
};

const Timbre& sineWave() {
  static const Timbre w([](int h) { return h == 1 ? 1.0F : 0.0F; }, 1);
  return w;
}
// Odd harmonics falling off fast: a hollow, woody tone (flute, clarinet-ish lead).
const Timbre& hollowWave() {
  static const Timbre w([](int h) { return h % 2 == 1 ? 1.0F / static_cast<float>(h * h) * 3.0F : 0.0F; }, 9);
  return w;
}
// All harmonics at 1/h, cut off early: a soft brass or string tone.
const Timbre& brassWave() {
  static const Timbre w([](int h) { return 1.0F / static_cast<float>(h); }, 8);
  return w;
}
// Fundamental with a little octave and twelfth: a warm pad or bass.
const Timbre& warmWave() {
  static const Timbre w(
      [](int h) {
        switch (h) {
          case 1: return 1.0F;
          case 2: return 0.35F;
          case 3: return 0.15F;
          case 4: return 0.06F;
          default: return 0.0F;
        }
      },
      4);
  return w;
}

// Repeatable white noise.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1U) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.0F - 1.0F;
  }

 private:
  std::uint32_t s_;
};

// A state-variable filter (the trapezoidal kind, stable at any corner): low and band pass
// from one pass. Set the corner with `tune`, which is dearer than `run`.
struct Filter {
  float low = 0.0F;
  float band = 0.0F;
  // `hz` the corner, `q` the resonance (0.5 gentle … 5 ringing).
  void tune(float hz, float q) {
    const float g = std::tan(3.14159265F * std::clamp(hz, 20.0F, kNyquist * 0.9F) / kRate);
    k_ = 1.0F / std::max(q, 0.5F);
    a1_ = 1.0F / (1.0F + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  void run(float in) {
    const float v3 = in - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0F * v1 - ic1_;
    ic2_ = 2.0F * v2 - ic2_;
    band = v1;
    low = v2;
  }

 private:
  float k_ = 1.0F, a1_ = 0.0F, a2_ = 0.0F, a3_ = 0.0F;
  float ic1_ = 0.0F, ic2_ = 0.0F;
};

// Filters follow their moving corners in steps this many samples long.
constexpr std::size_t kTuneEvery = 32;

float hz(int midi) { return 440.0F * std::pow(2.0F, static_cast<float>(midi - 69) / 12.0F); }

// Attack, then an exponential fall with time constant `decay` (seconds), released linearly
// over the last `release` seconds of `length`. Stepped one sample at a time.
class Envelope {
 public:
  Envelope(float length, float attack, float decay, float release)
      : n_(static_cast<long>(length * kRate)),
        attack_(std::max(1L, static_cast<long>(attack * kRate))),
        release_(std::max(1L, static_cast<long>(release * kRate))),
        fall_(std::exp(-1.0F / (std::max(decay, 1e-4F) * kRate))) {}
  long samples() const { return n_; }
  float next() {
    float e;
    if (i_ < attack_) {
      e = static_cast<float>(i_) / static_cast<float>(attack_);
    } else {
      e = level_;
      level_ *= fall_;
    }
    const long left = n_ - i_;
    if (left < release_) e *= static_cast<float>(left) / static_cast<float>(release_);
    ++i_;
    return i_ > n_ ? 0.0F : e;
  }

 private:
  long n_, attack_, release_;
  float fall_;
  float level_ = 1.0F;
  long i_ = 0;
};

// A mono buffer being mixed in floats.
// With `loop`, whatever runs past the end (a note's release, the room's tail) comes round to
// the start, so the clip joins itself without a seam.
struct Mix {
  std::vector<float> s;
  bool loop;
  explicit Mix(float seconds, bool loops = false) : s(static_cast<std::size_t>(seconds * kRate), 0.0F), loop(loops) {}
  std::size_t at(float seconds) const { return static_cast<std::size_t>(std::max(0.0F, seconds) * kRate); }
  void add(std::size_t i, float v) {
    if (i < s.size()) {
      s[i] += v;
    } else if (loop && !s.empty()) {
      s[i % s.size()] += v;
    }
  }
  bool past(std::size_t i) const { return !loop && i >= s.size(); }

  // A tone from `wave` with a shaped envelope, a touch of vibrato, and a low-pass that opens
  // with the note's loudness (brighter when struck, mellower as it fades).
  void tone(const Timbre& wave, float start, float freq, float length, float gain, float attack, float decay,
            float release, float brightness = 1.0F, float vibrato = 0.0F) {
    chord(wave, start, {freq}, length, gain, attack, decay, release, brightness, vibrato);
  }

  // Several tones under one envelope and one filter (a pad's chord): the notes of `freqs`.
  void chord(const Timbre& timbre, float start, std::initializer_list<float> freqs, float length, float gain,
             float attack, float decay, float release, float brightness = 1.0F, float vibrato = 0.0F) {
    const Wave& lfo = sineWave().forPitch(1.0F);
    Filter f;
    Envelope env(length + release, attack, decay, release);
    std::array<float, 6> phase{};
    std::array<float, 6> step{};
    std::size_t voices = 0;
    float lowest = 0.0F;
    float highest = 0.0F;
    for (float fr : freqs) {
      if (voices == step.size()) break;
      step[voices++] = fr / kRate;
      lowest = lowest == 0.0F ? fr : std::min(lowest, fr);
      highest = std::max(highest, fr);
    }
    // Vibrato bends the pitch up a little too.
    const Wave& wave = timbre.forPitch(highest * (1.0F + vibrato));
    float wobblePhase = 0.0F;
    const float wobbleStep = 5.2F / kRate;
    const float fadeInStep = 1.0F / (0.33F * kRate);
    float fadeIn = 0.0F;
    const std::size_t from = at(start);
    const auto n = static_cast<std::size_t>(env.samples());
    for (std::size_t i = 0; i < n && !past(from + i); ++i) {
      const float e = env.next();
      float bend = 1.0F;
      if (vibrato > 0.0F) {
        wobblePhase += wobbleStep;
        if (wobblePhase >= 1.0F) wobblePhase -= 1.0F;
        fadeIn = std::min(1.0F, fadeIn + fadeInStep);
        bend += vibrato * fadeIn * lfo.at(wobblePhase);
      }
      float v = 0.0F;
      for (std::size_t k = 0; k < voices; ++k) {
        phase[k] += step[k] * bend;
        if (phase[k] >= 1.0F) phase[k] -= 1.0F;
        v += wave.at(phase[k]);
      }
      if (i % kTuneEvery == 0) f.tune(lowest * (1.5F + 10.0F * brightness * e), 0.7F);
      f.run(v);
      add(from + i, gain * e * f.low);
    }
  }

  // Noise through a band-pass whose centre moves from `fromHz` to `toHz`.
  void noise(std::uint32_t seed, float start, float length, float gain, float attack, float decay, float fromHz,
             float toHz, float q) {
    Noise rnd(seed);
    Filter f;
    Envelope env(length, attack, decay, length * 0.2F);
    const std::size_t from = at(start);
    const auto n = static_cast<std::size_t>(env.samples());
    for (std::size_t i = 0; i < n && !past(from + i); ++i) {
      if (i % kTuneEvery == 0) {
        f.tune(fromHz * std::pow(toHz / fromHz, static_cast<float>(i) / static_cast<float>(n)), q);
      }
      f.run(rnd.next());
      add(from + i, gain * env.next() * f.band);
    }
  }

  // A struck body: a sine whose pitch drops from `fromHz` to `toHz` as it rings out.
  void thump(float start, float fromHz, float toHz, float gain, float decay, float length) {
    const Wave& sine = sineWave().forPitch(fromHz);
    float phase = 0.0F;
    float sweep = 1.0F;
    const float sweepFall = std::exp(-1.0F / (decay * 0.5F * kRate));
    Envelope env(length, 0.002F, decay, 0.01F);
    const std::size_t from = at(start);
    const auto n = static_cast<std::size_t>(env.samples());
    for (std::size_t i = 0; i < n && !past(from + i); ++i) {
      phase += (toHz + (fromHz - toHz) * sweep) / kRate;
      sweep *= sweepFall;
      if (phase >= 1.0F) phase -= 1.0F;
      add(from + i, gain * env.next() * sine.at(phase));
    }
  }

  // A small room: four combs and two all-passes (Schroeder), mixed in at `wet`. With `wrap`
  // the tail that runs past the end comes round to the start, so a loop joins seamlessly.
  void reverb(float wet, float size) {
    const bool wrap = loop;
    static constexpr std::array<float, 4> kCombs{0.0297F, 0.0371F, 0.0411F, 0.0437F};
    static constexpr std::array<float, 2> kPasses{0.0050F, 0.0017F};
    const std::size_t len = s.size();
    const std::size_t tail = wrap ? static_cast<std::size_t>(1.5F * kRate) : 0;
    std::vector<float> out(len + tail, 0.0F);
    for (float d : kCombs) {
      std::vector<float> line(static_cast<std::size_t>(d * size * kRate) + 1, 0.0F);
      std::size_t p = 0;
      float damp = 0.0F;
      for (std::size_t i = 0; i < len + tail; ++i) {
        const float in = i < len ? s[i] : 0.0F;
        const float y = line[p];
        damp = y * 0.6F + damp * 0.4F;  // highs die first, as in a room
        line[p] = in + damp * 0.78F;
        if (++p == line.size()) p = 0;
        out[i] += y * 0.25F;
      }
    }
    for (float d : kPasses) {
      std::vector<float> line(static_cast<std::size_t>(d * kRate) + 1, 0.0F);
      std::size_t p = 0;
      for (float& v : out) {
        const float y = line[p];
        const float x = v + y * 0.5F;
        line[p] = x;
        v = y - x * 0.5F;
        if (++p == line.size()) p = 0;
      }
    }
    for (std::size_t i = 0; i < len + tail; ++i) {
      const float w = out[i] * wet;
      if (i < len) {
        s[i] += w;
      } else {
        s[(i - len) % len] += w;
      }
    }
  }

  // Holds the peaks down to `ceiling` of the loudest one, looking a few milliseconds ahead and
  // letting go slowly, so the whole mix can then be brought up without its hits clipping: how
  // a tune is made loud enough to carry at a low playback volume. A loop is limited as it
  // plays round, so its gain runs on across the join.
  void limit(float ceiling) {
    const std::size_t n = s.size();
    float top = 0.0F;
    for (float x : s) top = std::max(top, std::fabs(x));
    if (n == 0 || top <= 0.0F) return;
    const float threshold = ceiling * top;
    const std::size_t ahead = static_cast<std::size_t>(0.004F * kRate);
    const float attack = 1.0F - std::exp(-3.0F / static_cast<float>(ahead));
    const float release = 1.0F - std::exp(-1.0F / (0.15F * kRate));
    const auto sample = [&](std::size_t i) { return loop ? s[i % n] : (i < n ? s[i] : 0.0F); };
    std::vector<float> gain(n, 1.0F);
    float g = 1.0F;
    // A loop runs its last second first, so the gain it starts with is the one it ends with.
    const std::size_t preroll = loop ? std::min(n, static_cast<std::size_t>(kRate)) : 0;
    for (std::size_t k = 0; k < preroll + n; ++k) {
      const std::size_t i = (k + n - preroll) % n;
      float peak = 0.0F;
      for (std::size_t j = 0; j <= ahead; ++j) peak = std::max(peak, std::fabs(sample(i + j)));
      const float want = peak > threshold ? threshold / peak : 1.0F;
      g += (want - g) * (want < g ? attack : release);
      if (k >= preroll) gain[i] = g;
    }
    for (std::size_t i = 0; i < n; ++i) s[i] *= gain[i];
  }

  // Rounds off what the limiter let through, as tape does when driven: the mix, brought to a
  // peak of 1, through tanh(drive·x), so the loud parts thicken instead of clipping.
  void saturate(float drive) {
    float top = 0.0F;
    for (float x : s) top = std::max(top, std::fabs(x));
    if (top <= 0.0F) return;
    const float norm = std::tanh(drive);
    for (float& x : s) x = std::tanh(drive * x / top) / norm;
  }

  // The finished clip, brought to `heardDb` (heardLevel) unless its peaks would pass 0.9 of
  // full scale first. Any constant offset goes: a loop's mean comes off whole, so it still
  // joins itself; a one-shot runs through a blocker a few hertz low, so it starts at rest.
  std::shared_ptr<const AudioClip> clip(const char* name, float heardDb) const {
    std::vector<float> v = s;
    if (loop) {
      double mean = 0.0;
      for (float x : v) mean += x;
      mean /= static_cast<double>(std::max<std::size_t>(v.size(), 1));
      for (float& x : v) x -= static_cast<float>(mean);
    } else {
      constexpr float kPole = 1.0F - kTau * 8.0F / kRate;
      float inPrev = 0.0F, outPrev = 0.0F;
      for (float& x : v) {
        const float y = x - inPrev + kPole * outPrev;
        inPrev = x;
        outPrev = y;
        x = y;
      }
    }
    float top = 0.0F;
    for (float x : v) top = std::max(top, std::fabs(x));
    const float level = heardLevel(v);
    float g = top > 0.0F ? std::pow(10.0F, (heardDb - level) / 20.0F) : 0.0F;
    if (top * g > kCeiling) g = kCeiling / top;
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->sampleRate = kRate;
    c->samples.reserve(v.size());
    for (float x : v) c->samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(x * g, -1.0F, 1.0F) * 32767.0F)));
    return c;
  }
  static constexpr float kCeiling = 0.9F;

  // How loud a clip is heard, in dB of full scale: the RMS of its loudest 400 ms once the lows
  // that laptop and phone speakers cannot play (under about 200 Hz) are taken out. Clips
  // shorter than that count as the 400 ms they are heard in, so a tick reads quieter than a
  // held note of the same peak, as it sounds.
  static float heardLevel(const std::vector<float>& v) {
    // A second-order high-pass at 200 Hz (the audio cookbook's biquad).
    const float w0 = kTau * 200.0F / kRate;
    const float alpha = std::sin(w0) / (2.0F * 0.7071F);
    const float cw = std::cos(w0);
    const float a0 = 1.0F + alpha;
    const float b0 = (1.0F + cw) * 0.5F / a0, b1 = -(1.0F + cw) / a0, a1 = -2.0F * cw / a0, a2 = (1.0F - alpha) / a0;
    float x1 = 0.0F, x2 = 0.0F, y1 = 0.0F, y2 = 0.0F;
    const std::size_t window = static_cast<std::size_t>(0.4F * kRate);
    std::vector<double> energy(v.size());
    double sum = 0.0, best = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const float y = b0 * v[i] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = v[i];
      y2 = y1;
      y1 = y;
      energy[i] = static_cast<double>(y) * y;
      sum += energy[i];
      if (i >= window) sum -= energy[i - window];
      best = std::max(best, sum);
    }
    return 10.0F * static_cast<float>(std::log10(best / static_cast<double>(window) + 1e-12));
  }
};

// ---- music -----------------------------------------------------------------------------------

struct Chord {
  int root;                // MIDI note of the bass
  std::array<int, 3> pad;  // the chord's voicing
};

struct Tune {
  float bpm;
  std::vector<Chord> bars;           // one chord a bar, four beats
  std::vector<std::array<float, 3>> melody;  // {beat, midi note, beats long}
};

// The menu: an easy-going waltz of a loop in G major, a plucked melody over soft pads.
std::shared_ptr<const AudioClip> menuTune() {
  const Tune t{92.0F,
               {{43, {59, 62, 67}}, {40, {59, 64, 67}}, {36, {60, 64, 67}}, {38, {57, 62, 66}},
                {43, {59, 62, 67}}, {40, {59, 64, 67}}, {36, {60, 64, 69}}, {38, {57, 62, 66}}},
               {{0, 74, 1.5F},  {1.5F, 71, 0.5F}, {2, 74, 1},   {3, 76, 1},   {4, 79, 2},  {6, 76, 1},
                {7, 74, 1},     {8, 72, 1.5F},    {9.5F, 71, 0.5F}, {10, 72, 1}, {11, 74, 1}, {12, 69, 3},
                {16, 74, 1.5F}, {17.5F, 71, 0.5F}, {18, 74, 1}, {19, 79, 1},  {20, 83, 2}, {22, 81, 1},
                {23, 79, 1},    {24, 76, 1.5F},   {25.5F, 74, 0.5F}, {26, 72, 1}, {27, 69, 1}, {28, 67, 4}}};
  const float beat = 60.0F / t.bpm;
  const float length = static_cast<float>(t.bars.size()) * 4.0F * beat;
  Mix m(length, true);
  for (std::size_t b = 0; b < t.bars.size(); ++b) {
    const float bar = static_cast<float>(b) * 4.0F * beat;
    const Chord& c = t.bars[b];
    // Pads: slow swell, held through the bar.
    m.chord(warmWave(), bar, {hz(c.pad[0]), hz(c.pad[1]), hz(c.pad[2])}, 4.0F * beat - 0.1F, 0.10F, 0.35F, 3.0F,
            0.3F, 0.15F, 0.004F);
    // Bass: root on one, fifth on three.
    m.tone(warmWave(), bar, hz(c.root), 1.8F * beat, 0.30F, 0.01F, 0.6F, 0.08F, 0.3F);
    m.tone(warmWave(), bar + 2.0F * beat, hz(c.root + 7), 1.8F * beat, 0.24F, 0.01F, 0.6F, 0.08F, 0.3F);
    // A gentle shaker on the off-beats.
    for (int k = 0; k < 4; ++k) {
      m.noise(0x5EED + static_cast<std::uint32_t>(b * 8 + k), bar + (static_cast<float>(k) + 0.5F) * beat, 0.06F,
              0.05F, 0.004F, 0.02F, 6000.0F, 7000.0F, 1.2F);
    }
  }
  for (const auto& n : t.melody) {
    // A plucked, bell-like lead: quick attack, long ring.
    m.tone(hollowWave(), n[0] * beat, hz(static_cast<int>(n[1])), n[2] * beat * 0.95F, 0.26F, 0.008F, 0.45F, 0.06F,
           0.8F, 0.003F);
  }
  m.reverb(0.35F, 1.3F);
  return m.clip("menu music", -14.0F);
}

constexpr float kRaceMusicLimit = 0.2F;
constexpr float kRaceMusicDrive = 2.0F;
constexpr float kRaceMusicHeardDb = -4.0F;

// The race: a driving loop in A minor at a gallop's pace; the drums keep the hoofbeat rhythm.
std::shared_ptr<const AudioClip> raceTune() {
  const Tune t{144.0F,
               {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}},
                {45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {40, {56, 59, 64}}},
               {{0, 69, 0.5F},  {0.5F, 72, 0.5F}, {1, 76, 1},    {2, 74, 0.5F}, {2.5F, 72, 0.5F}, {3, 74, 1},
                {4, 72, 0.5F},  {4.5F, 69, 0.5F}, {5, 65, 1},    {6, 69, 1},    {7, 72, 1},
                {8, 67, 0.5F},  {8.5F, 72, 0.5F}, {9, 76, 1},    {10, 79, 1},   {11, 76, 1},
                {12, 74, 1.5F}, {13.5F, 71, 0.5F}, {14, 67, 2},
                {16, 69, 0.5F}, {16.5F, 72, 0.5F}, {17, 76, 1},  {18, 81, 1},   {19, 79, 1},
                {20, 77, 0.5F}, {20.5F, 76, 0.5F}, {21, 74, 1},  {22, 72, 1},   {23, 74, 1},
                {24, 76, 1},    {25, 72, 1},      {26, 79, 1},   {27, 76, 1},
                {28, 71, 1},    {29, 74, 1},      {30, 76, 2}}};
  const float beat = 60.0F / t.bpm;
  const float length = static_cast<float>(t.bars.size()) * 4.0F * beat;
  Mix m(length, true);
  for (std::size_t b = 0; b < t.bars.size(); ++b) {
    const float bar = static_cast<float>(b) * 4.0F * beat;
    const Chord& c = t.bars[b];
    // Stabs of the chord on the off-beats, brass-like.
    for (int k = 0; k < 4; ++k) {
      m.chord(brassWave(), bar + (static_cast<float>(k) + 0.5F) * beat, {hz(c.pad[0]), hz(c.pad[1]), hz(c.pad[2])},
              0.3F * beat, 0.06F, 0.006F, 0.12F, 0.03F, 0.35F);
    }
    // Bass in eighths: root, root, octave, root — the gallop's da-da-DUM; an octave above the
    // chord's root, where a laptop's or a phone's speaker still plays it.
    for (int k = 0; k < 8; ++k) {
      const int note = c.root + 12 + (k % 4 == 2 ? 12 : 0);
      m.tone(warmWave(), bar + static_cast<float>(k) * 0.5F * beat, hz(note), 0.42F * beat, 0.28F, 0.004F, 0.18F,
             0.02F, 0.5F);
    }
    // Drums: kick on one and three, snare on two and four, hats on every eighth.
    for (int k = 0; k < 4; ++k) {
      const float at = bar + static_cast<float>(k) * beat;
      if (k % 2 == 0) {
        m.thump(at, 150.0F, 50.0F, 0.4F, 0.09F, 0.25F);
      } else {
        m.noise(0xD2u + static_cast<std::uint32_t>(b * 4 + k), at, 0.18F, 0.35F, 0.001F, 0.05F, 1800.0F, 1400.0F, 0.8F);
        m.thump(at, 240.0F, 180.0F, 0.18F, 0.04F, 0.1F);
      }
    }
    for (int k = 0; k < 8; ++k) {
      m.noise(0xA7u + static_cast<std::uint32_t>(b * 8 + k), bar + static_cast<float>(k) * 0.5F * beat, 0.05F,
              k % 2 ? 0.08F : 0.12F, 0.001F, 0.012F, 8000.0F, 9000.0F, 1.5F);
    }
  }
  for (const auto& n : t.melody) {
    m.tone(hollowWave(), n[0] * beat, hz(static_cast<int>(n[1])), n[2] * beat * 0.9F, 0.22F, 0.01F, 0.6F, 0.04F, 0.9F,
           0.004F);
    // Doubled an octave down, quieter, for body.
    m.tone(brassWave(), n[0] * beat, hz(static_cast<int>(n[1]) - 12), n[2] * beat * 0.9F, 0.07F, 0.015F, 0.6F, 0.04F,
           0.4F);
  }
  m.reverb(0.2F, 1.0F);
  // The race plays its music quietly under the hooves and the crowd of effects, so the tune
  // itself is mastered loud: the drum peaks held down, the rest brought up to the ceiling.
  m.limit(kRaceMusicLimit);
  m.saturate(kRaceMusicDrive);
  return m.clip("race music", kRaceMusicHeardDb);
}

// A hoof on packed dirt: the thud of the hoof, the crunch of the ground under it, and a small
// click of the shoe. `variant` shifts pitch and grit a little.
std::shared_ptr<const AudioClip> hoofstep(int variant) {
  static constexpr std::array<float, kHoofstepVariants> kPitch{1.0F, 0.92F, 1.07F, 0.97F};
  static constexpr std::array<float, kHoofstepVariants> kGrit{1.0F, 1.2F, 0.85F, 1.1F};
  const float p = kPitch[static_cast<std::size_t>(variant)];
  const float g = kGrit[static_cast<std::size_t>(variant)];
  Mix m(0.16F);
  m.thump(0.0F, 220.0F * p, 95.0F * p, 0.6F, 0.035F, 0.14F);
  m.noise(0x40F + static_cast<std::uint32_t>(variant), 0.0F, 0.09F, 0.8F * g, 0.001F, 0.02F, 1400.0F * p,
          500.0F * p, 0.9F);
  m.noise(0x51A + static_cast<std::uint32_t>(variant), 0.0F, 0.012F, 0.25F, 0.0005F, 0.003F, 3500.0F, 3000.0F, 1.5F);
  return m.clip(variant == 0 ? "hoofstep" : variant == 1 ? "hoofstep 2" : variant == 2 ? "hoofstep 3" : "hoofstep 4",
                -24.0F);
}

// Wood knocked over: the rail's hollow clack, a bounce, and the thud as it lands.
std::shared_ptr<const AudioClip> hurdleKnock() {
  Mix m(0.6F);
  for (const auto& [at, gain] : {std::pair{0.0F, 1.0F}, std::pair{0.11F, 0.45F}}) {
    // A wooden bar's modes are inharmonic and short-lived.
    m.tone(sineWave(), at, 420.0F, 0.06F, 0.35F * gain, 0.001F, 0.035F, 0.02F);
    m.tone(sineWave(), at, 1160.0F, 0.04F, 0.2F * gain, 0.001F, 0.018F, 0.01F);
    m.tone(sineWave(), at, 2240.0F, 0.025F, 0.1F * gain, 0.001F, 0.008F, 0.01F);
    m.noise(0x4B0C + static_cast<std::uint32_t>(at * 100), at, 0.03F, 0.25F * gain, 0.0005F, 0.006F, 2500.0F,
            1500.0F, 1.0F);
  }
  m.thump(0.24F, 160.0F, 80.0F, 0.45F, 0.06F, 0.25F);
  m.noise(0x7A11, 0.24F, 0.25F, 0.6F, 0.002F, 0.06F, 1100.0F, 350.0F, 0.8F);
  m.reverb(0.15F, 0.6F);
  return m.clip("hurdle knock", -19.0F);
}

// A stamina pickup: a quick rising arpeggio of bells, C–E–G–C.
std::shared_ptr<const AudioClip> pickupChime() {
  Mix m(0.8F);
  const std::array<int, 4> notes{84, 88, 91, 96};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const float at = static_cast<float>(i) * 0.055F;
    m.tone(sineWave(), at, hz(notes[i]), 0.4F, 0.4F, 0.003F, 0.16F, 0.15F);
    m.tone(sineWave(), at, hz(notes[i]) * 2.76F, 0.15F, 0.08F, 0.002F, 0.05F, 0.05F);  // the bell's bright partial
  }
  m.reverb(0.25F, 0.8F);
  return m.clip("pickup chime", -15.0F);
}

// A button: a soft wooden tock, short and never sharp.
std::shared_ptr<const AudioClip> click() {
  Mix m(0.07F);
  m.tone(sineWave(), 0.0F, 1250.0F, 0.03F, 0.6F, 0.0008F, 0.010F, 0.02F);
  m.tone(sineWave(), 0.0F, 2900.0F, 0.012F, 0.2F, 0.0005F, 0.004F, 0.008F);
  m.noise(0xC11C, 0.0F, 0.008F, 0.2F, 0.0003F, 0.002F, 4000.0F, 3000.0F, 1.0F);
  return m.clip("click", -24.0F);
}

// The horse takes off: a push of air rising and falling, over the thud of the hind legs.
std::shared_ptr<const AudioClip> jumpSound() {
  Mix m(0.55F);
  m.thump(0.0F, 140.0F, 70.0F, 0.7F, 0.05F, 0.15F);
  m.noise(0x0A1E, 0.02F, 0.22F, 0.9F, 0.09F, 0.08F, 500.0F, 1700.0F, 1.6F);
  m.noise(0x0A1F, 0.24F, 0.28F, 0.5F, 0.03F, 0.1F, 1500.0F, 500.0F, 1.6F);
  return m.clip("jump", -18.0F);
}

// A coin: two bright notes, B–E, the second ringing on.
std::shared_ptr<const AudioClip> coin() {
  Mix m(0.6F);
  m.tone(hollowWave(), 0.0F, hz(83), 0.07F, 0.35F, 0.002F, 0.2F, 0.01F, 1.0F);
  m.tone(hollowWave(), 0.075F, hz(88), 0.3F, 0.4F, 0.002F, 0.14F, 0.15F, 1.0F);
  m.tone(sineWave(), 0.075F, hz(100), 0.15F, 0.06F, 0.002F, 0.06F, 0.05F);
  m.reverb(0.2F, 0.7F);
  return m.clip("coin", -15.0F);
}

// Winning: a rising fanfare, C–E–G, landing on a full C major chord that swells and fades.
std::shared_ptr<const AudioClip> winSting() {
  Mix m(2.6F);
  const std::array<int, 3> rise{72, 76, 79};
  for (std::size_t i = 0; i < rise.size(); ++i) {
    const float at = static_cast<float>(i) * 0.13F;
    m.tone(brassWave(), at, hz(rise[i]), 0.11F, 0.3F, 0.01F, 0.3F, 0.03F, 0.7F);
    m.tone(brassWave(), at, hz(rise[i] - 12), 0.11F, 0.12F, 0.01F, 0.3F, 0.03F, 0.5F);
  }
  m.chord(brassWave(), 0.4F, {hz(60), hz(64), hz(67), hz(72)}, 1.3F, 0.18F, 0.02F, 1.2F, 0.6F, 0.6F, 0.005F);
  m.chord(brassWave(), 0.4F, {hz(76), hz(84)}, 1.3F, 0.12F, 0.02F, 1.2F, 0.6F, 0.4F, 0.005F);
  m.thump(0.4F, 110.0F, 55.0F, 0.5F, 0.15F, 0.5F);
  m.reverb(0.35F, 1.2F);
  return m.clip("win sting", -13.0F);
}

// Losing: a slow fall down a minor line, G–F♯–F–E, the last note sagging; soft, never harsh.
std::shared_ptr<const AudioClip> failSting() {
  Mix m(2.4F);
  const std::array<int, 4> fall{67, 66, 65, 64};
  for (std::size_t i = 0; i < fall.size(); ++i) {
    const float at = static_cast<float>(i) * 0.32F;
    const float len = i + 1 == fall.size() ? 0.9F : 0.28F;
    m.tone(hollowWave(), at, hz(fall[i]), len, 0.35F, 0.02F, i + 1 == fall.size() ? 0.7F : 0.3F, 0.1F, 0.6F,
           i + 1 == fall.size() ? 0.012F : 0.0F);
    m.tone(warmWave(), at, hz(fall[i] - 24), len, 0.25F, 0.02F, 0.5F, 0.1F, 0.3F);
  }
  // Under the last note, the minor chord it settles in.
  m.chord(warmWave(), 0.96F, {hz(52), hz(55), hz(59)}, 0.9F, 0.1F, 0.1F, 0.8F, 0.4F, 0.2F);
  m.reverb(0.3F, 1.1F);
  return m.clip("fail sting", -14.0F);
}

// Each clip is made once, on first use, and shared from then on.
template <std::shared_ptr<const AudioClip> (*Make)()>
std::shared_ptr<const AudioClip> once() {
  static const auto clip = Make();
  return clip;
}

}  // namespace

// ---- the clips -------------------------------------------------------------------------------

std::shared_ptr<const AudioClip> raceMusicClip() { return once<raceTune>(); }
std::shared_ptr<const AudioClip> menuMusicClip() { return once<menuTune>(); }
std::shared_ptr<const AudioClip> hurdleKnockClip() { return once<hurdleKnock>(); }
std::shared_ptr<const AudioClip> pickupChimeClip() { return once<pickupChime>(); }
std::shared_ptr<const AudioClip> clickClip() { return once<click>(); }
std::shared_ptr<const AudioClip> jumpSoundClip() { return once<jumpSound>(); }
std::shared_ptr<const AudioClip> coinClip() { return once<coin>(); }
std::shared_ptr<const AudioClip> winStingClip() { return once<winSting>(); }
std::shared_ptr<const AudioClip> failStingClip() { return once<failSting>(); }

std::shared_ptr<const AudioClip> hoofstepClip(int variant) {
  static const std::array<std::shared_ptr<const AudioClip>, kHoofstepVariants> clips{hoofstep(0), hoofstep(1),
                                                                                      hoofstep(2), hoofstep(3)};
  const int i = ((variant % kHoofstepVariants) + kHoofstepVariants) % kHoofstepVariants;
  return clips[static_cast<std::size_t>(i)];
}

}  // namespace gallop

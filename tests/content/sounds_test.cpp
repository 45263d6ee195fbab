// The generated clips: each one heard (not silent, not clipped), shaped (effects die away to
// nothing rather than stopping with a click), and the music loops joining without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/sounds.h"

namespace gallop {
namespace {

double rmsOf(const AudioClip& c, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) / 32768.0 : 0.0;
}
double db(double level) { return 20.0 * std::log10(level + 1e-12); }

// How loud a clip is heard through small speakers: the lows under 200 Hz taken out (a
// second-order high-pass), then the RMS of the loudest 400 ms, in dB of full scale. A clip
// shorter than that is heard as those 400 ms, so a tick counts quieter than a held note.
double heardDb(const AudioClip& c) {
  const double w0 = 2.0 * 3.14159265358979 * 200.0 / c.sampleRate;
  const double alpha = std::sin(w0) / (2.0 * std::sqrt(0.5));
  const double cw = std::cos(w0);
  const double a0 = 1.0 + alpha;
  const double b0 = (1.0 + cw) / 2.0 / a0, b1 = -(1.0 + cw) / a0, a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  const auto window = static_cast<std::size_t>(0.4 * c.sampleRate);
  std::vector<double> e(c.samples.size());
  double sum = 0, best = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const double x = c.samples[i] / 32768.0;
    const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    e[i] = y * y;
    sum += e[i];
    if (i >= window) sum -= e[i - window];
    best = std::max(best, sum);
  }
  return 10.0 * std::log10(best / static_cast<double>(window) + 1e-12);
}

struct ClipCase {
  const char* name;
  std::function<std::shared_ptr<const AudioClip>()> make;
  bool loops;
  double minSeconds, maxSeconds;
};

const ClipCase kClips[] = {
    {"menu music", menuMusicClip, true, 8.0, 60.0},
    {"race music", raceMusicClip, true, 8.0, 60.0},
    {"hurdle knock", hurdleKnockClip, false, 0.2, 1.0},
    {"pickup chime", pickupChimeClip, false, 0.2, 1.5},
    {"click", clickClip, false, 0.02, 0.2},
    {"jump", jumpSoundClip, false, 0.2, 1.0},
    {"coin", coinClip, false, 0.2, 1.0},
    {"win sting", winStingClip, false, 1.0, 4.0},
    {"fail sting", failStingClip, false, 1.0, 4.0},
    {"hoofstep", [] { return hoofstepClip(0); }, false, 0.05, 0.3},
    {"hoofstep 2", [] { return hoofstepClip(1); }, false, 0.05, 0.3},
    {"hoofstep 3", [] { return hoofstepClip(2); }, false, 0.05, 0.3},
    {"hoofstep 4", [] { return hoofstepClip(3); }, false, 0.05, 0.3},
};

TEST(Sounds, EveryClipIsHeardShapedAndJoinsWhereItLoops) {
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    const auto clip = c.make();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip, c.make()) << "made again instead of shared";
    EXPECT_GE(clip->seconds(), c.minSeconds);
    EXPECT_LE(clip->seconds(), c.maxSeconds);
    const std::size_t n = clip->samples.size();
    ASSERT_GT(n, 100U);

    int peak = 0;
    double sum = 0.0;
    for (std::int16_t s : clip->samples) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      sum += s;
    }
    EXPECT_LT(peak, 31000) << "clipped, or with no headroom left for the mix";
    EXPECT_GT(db(rmsOf(*clip, 0, n)), -30.0) << "nearly silent";
    // An offset a speaker cone pushes against: it thumps as the clip starts and stops.
    EXPECT_LT(std::fabs(sum / static_cast<double>(n)) / 32768.0, 0.001) << "DC offset";

    const auto ms = [&](double t) { return static_cast<std::size_t>(t * clip->sampleRate); };
    if (c.loops) {
      // The end runs on into the start: the step across the turn is like the steps around it.
      int around = 1;
      for (std::size_t i = 1; i < 64; ++i) {
        around = std::max({around, std::abs(clip->samples[i] - clip->samples[i - 1]),
                           std::abs(clip->samples[n - i] - clip->samples[n - i - 1])});
      }
      EXPECT_LE(std::abs(clip->samples.front() - clip->samples.back()), 2 * around) << "a click at the turn";
      EXPECT_GT(db(rmsOf(*clip, 0, ms(0.005))), -40.0) << "the loop starts from silence: a gap at every turn";
    } else {
      // Starts and ends at rest: no click either side.
      EXPECT_LT(std::abs(static_cast<int>(clip->samples.front())), 300);
      EXPECT_LT(std::abs(clip->samples[1] - clip->samples[0]), 3000) << "starts with a step";
      EXPECT_LT(std::abs(static_cast<int>(clip->samples.back())), 300);
      EXPECT_LT(db(rmsOf(*clip, n - ms(0.005), n)), -40.0) << "cut off while still sounding";
    }
  }
}

// Heard side by side, no clip drowns the others or gets lost under the music: every effect sits
// within a band under the menu music's level, the button click and the hoofbeats (heard many
// times a second) lowest, and none louder than the music by more than a little.
TEST(Sounds, TheClipsAreHeardAtLevelsThatSitTogether) {
  const double music = heardDb(*menuMusicClip());
  EXPECT_GT(music, -18.0);
  EXPECT_LT(music, -10.0);
  for (const ClipCase& c : kClips) {
    if (std::string(c.name) == "race music") continue;  // mastered for its low volume, below
    const double level = heardDb(*c.make());
    EXPECT_LT(level, music + 2.0) << c.name << " is far louder than the music";
    EXPECT_GT(level, music - 13.0) << c.name << " is lost under the music";
  }
  // The events the player must notice stand above the bed of hoofbeats.
  const double hooves = heardDb(*hoofstepClip(0));
  for (const auto& event : {hurdleKnockClip(), pickupChimeClip(), jumpSoundClip(), winStingClip(), failStingClip()}) {
    EXPECT_GT(heardDb(*event), hooves + 3.0) << event->name;
  }
}

// As the game plays them: the race runs its music at a twentieth of full volume and the menu
// at a quarter, the hoofbeats at a third and the other effects at full. The race music's clip
// is mastered loud for that, so in the race it is heard near the menu's music and above the
// bed of hoofbeats rather than under everything; its peaks still keep their headroom.
TEST(Sounds, TheRaceMusicCarriesAtTheVolumeTheRacePlaysIt) {
  const auto played = [](const AudioClip& c, double volume) { return heardDb(c) + 20.0 * std::log10(volume); };
  const double menu = played(*menuMusicClip(), 0.25);
  const double race = played(*raceMusicClip(), 0.05);
  const double hooves = played(*hoofstepClip(0), 0.35);
  EXPECT_GT(race, menu - 6.0) << "race " << race << " dB against the menu's " << menu << " dB";
  EXPECT_GT(race, hooves) << "race " << race << " dB under the hoofbeats' " << hooves << " dB";
  for (const auto& effect : {hurdleKnockClip(), pickupChimeClip(), jumpSoundClip()}) {
    EXPECT_GT(race, played(*effect, 1.0) - 16.0) << "lost under the " << effect->name;
  }
}

// A gallop's hoofbeats come in a few slightly different strikes; any index picks one.
TEST(Sounds, HoofstepsVaryAndAnyIndexPicksOne) {
  for (int v = 0; v < kHoofstepVariants; ++v) {
    for (int w = v + 1; w < kHoofstepVariants; ++w) {
      EXPECT_NE(hoofstepClip(v)->samples, hoofstepClip(w)->samples) << v << " and " << w << " sound the same";
    }
  }
  EXPECT_EQ(hoofstepClip(kHoofstepVariants + 1), hoofstepClip(1));
  EXPECT_EQ(hoofstepClip(-1), hoofstepClip(kHoofstepVariants - 1));
}

}  // namespace
}  // namespace gallop

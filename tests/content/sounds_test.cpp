// The generated clips: each one heard (not silent, not clipped), shaped (effects die away to
// nothing rather than stopping with a click), and the music loops joining without a seam.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "content/sounds.h"

namespace gallop {
namespace {

double rmsOf(const AudioClip& c, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) / 32768.0 : 0.0;
}
double db(double level) { return 20.0 * std::log10(level + 1e-12); }

struct ClipCase {
  const char* name;
  std::function<std::shared_ptr<const AudioClip>()> make;
  bool loops;
  double minSeconds, maxSeconds;
};

TEST(Sounds, EveryClipIsHeardShapedAndJoinsWhereItLoops) {
  const ClipCase cases[] = {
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
  };
  for (const ClipCase& c : cases) {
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
    for (std::int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 16000) << "too quiet beside the others";
    EXPECT_GT(db(rmsOf(*clip, 0, n)), -30.0) << "nearly silent";

    const std::size_t edge = static_cast<std::size_t>(0.005 * clip->sampleRate);
    if (c.loops) {
      // The end runs on into the start: no step between them bigger than the music's own.
      int largestStep = 0;
      for (std::size_t i = 1; i < n; ++i) {
        largestStep = std::max(largestStep, std::abs(clip->samples[i] - clip->samples[i - 1]));
      }
      EXPECT_LE(std::abs(clip->samples.front() - clip->samples.back()), largestStep);
      EXPECT_GT(db(rmsOf(*clip, 0, edge)), -40.0) << "the loop starts from silence: a gap at every turn";
    } else {
      // Starts and ends at rest: no click either side.
      EXPECT_LT(std::abs(static_cast<int>(clip->samples.front())), 2000);
      EXPECT_LT(db(rmsOf(*clip, n - edge, n)), -40.0) << "cut off while still sounding";
    }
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

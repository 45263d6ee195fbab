// The mix as the player hears it, recorded through SDL's disk audio driver from a real window
// run: a race with its jump, the coin reward and the stings stays under full scale, and its
// loudest moments are rounded off rather than flattened.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio_limiter.h"
#include "support/temp_dir.h"

namespace gallop::test {
namespace {

namespace fs = std::filesystem;

struct Heard {
  std::size_t samples = 0;
  int peak = 0;
  std::size_t fullScale = 0;  // samples at ±32767 or -32768
  std::size_t flatAtPeak = 0; // runs of 3 or more equal samples of one channel at the peak
};

Heard listen(const fs::path& raw) {
  Heard h;
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> pcm(bytes.size() / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                       (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  h.samples = pcm.size();
  for (std::int16_t v : pcm) {
    h.peak = std::max(h.peak, std::abs(static_cast<int>(v)));
    if (v >= 32767 || v <= -32767) ++h.fullScale;
  }
  for (int c = 0; c < 2; ++c) {
    int run = 0;
    for (std::size_t i = static_cast<std::size_t>(c); i < pcm.size(); i += 2) {
      const bool atPeak = std::abs(static_cast<int>(pcm[i])) == h.peak;
      run = atPeak && i >= 2 && pcm[i] == pcm[i - 2] ? run + 1 : (atPeak ? 1 : 0);
      if (run == 3) ++h.flatAtPeak;
    }
  }
  return h;
}

TEST(MasterBus, ARaceWithItsJumpCoinsAndStingsNeverClips) {
  TempDir dir;
  const fs::path raw = dir.path() / "mix.raw";
  const fs::path script = dir.path() / "race.txt";
  std::ofstream(script) << "until-scene menu 60\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 1\n"
                           "frames 3\nstart-level\nuntil-scene race 60\nautopilot on\nuntil-end 300\nwait 5\n";
  const std::string cmd = "env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() +
                          " SDL_VIDEODRIVER=offscreen " + GALLOP_BINARY + " --width 320 --height 180 --fixed-step" +
                          " --seed 3 --store " + (dir.path() / "save.db").string() + " --script " + script.string() +
                          " >" + (dir.path() / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  ASSERT_TRUE(fs::exists(raw)) << "the disk driver wrote nothing";
  const Heard h = listen(raw);
  ASSERT_GT(h.samples, 44100U * 2U * 10U) << "under ten seconds recorded";
  EXPECT_GT(h.peak, 32768 / 8) << "the race is barely heard";
  EXPECT_EQ(h.fullScale, 0U) << "samples at full scale (peak " << h.peak << ")";
  EXPECT_LE(h.peak, static_cast<int>(std::lround(MasterLimiter::kCeiling * 32768.0F)));
  EXPECT_EQ(h.flatAtPeak, 0U) << "the loudest moments are flattened (peak " << h.peak << ")";
}

// The limiter alone: quiet sound passes at unity, a loud burst is held under the ceiling
// without a plateau, and the gain comes back after it.
TEST(MasterBus, TheLimiterHoldsLoudBurstsUnderTheCeilingWithoutPlateaus) {
  MasterLimiter limiter(44100);
  std::vector<std::int16_t> quiet(2 * 4410), loud(2 * 44100);
  for (std::size_t i = 0; i < quiet.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(std::lround(3000.0 * std::sin(static_cast<double>(i) * 0.05)));
    quiet[i] = quiet[i + 1] = v;
  }
  std::vector<std::int16_t> heard = quiet;
  limiter.process(heard.data(), heard.size() / 2, 2);
  for (std::size_t i = 0; i < quiet.size(); ++i) {
    ASSERT_NEAR(heard[i], std::lround(quiet[i] * MasterLimiter::kMakeUp), 1) << "quiet sound is changed at " << i;
  }
  // A mix at full scale, two and a half times what the headroom leaves room for.
  for (std::size_t i = 0; i < loud.size(); i += 2) {
    loud[i] = loud[i + 1] = static_cast<std::int16_t>(std::lround(32767.0 * std::sin(static_cast<double>(i) * 0.02)));
  }
  limiter.process(loud.data(), loud.size() / 2, 2);
  int peak = 0;
  int longest = 0;
  int run = 0;
  for (std::size_t i = 0; i < loud.size(); i += 2) {
    peak = std::max(peak, std::abs(static_cast<int>(loud[i])));
    run = i >= 2 && loud[i] == loud[i - 2] ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(peak, 32767);
  // Where the knee bends hardest a few neighbours may round alike; a clipped wave would
  // sit flat for dozens.
  EXPECT_LT(longest, 4) << "a plateau of " << longest + 1 << " equal samples";
  EXPECT_LE(peak, static_cast<int>(std::lround(MasterLimiter::kCeiling * 32768.0F)));
  EXPECT_LT(limiter.gain(), 1.0F);
  for (int i = 0; i < 20; ++i) {
    heard = quiet;
    limiter.process(heard.data(), heard.size() / 2, 2);
  }
  EXPECT_GT(limiter.gain(), 0.99F) << "the gain comes back once the burst has passed";
}

}  // namespace
}  // namespace gallop::test

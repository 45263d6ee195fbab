// The settings reader under seeded fuzzing: whatever the file holds, it loads settings within
// their ranges or gives one message naming the file; it never crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/settings.h"
#include "support/fuzz.h"

namespace gallop {
namespace {

// Feeds mutated copies of the shipped settings text to parseSettings and accepts two outcomes:
// settings in which unsound finds no fault, or an error that starts with the file name. unsound
// checks the loaded values themselves and returns the name of the first group out of range, or an
// empty string. The seed and case number that go into each mutation are also in the trace, so a
// failure points to its input.
std::string unsound(const Settings& s) {
  // Both ends are allowed, so a fill of exactly 0 or 1 passes; NaN and the infinities do not.
  auto within = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  const SimAdsSettings& sim = s.simulation;
  for (const SimFormatSettings* f : {&sim.banner, &sim.rectBanner, &sim.interstitial, &sim.rewarded, &sim.appOpen}) {
    if (!within(f->fill, 0, 1) || !within(f->latency, 0, 600) || !within(f->showFailure, 0, 1)) return "a format";
  }
  for (const SimPlacementSettings* p : {&sim.secondInterstitial, &sim.secondRewarded}) {
    if (!within(p->fill, 0, 1) || !within(p->latency, 0, 600) || !within(p->showFailure, 0, 1)) return "a placement";
  }
  if (!within(sim.initLatency, 0, 600) || !within(sim.displaySeconds, 0, 600) ||
      !within(sim.secondInitLatency, 0, 600) || !within(sim.consent.latency, 0, 600) ||
      !within(sim.consent.answerSeconds, 0, 600)) {
    return "a latency";
  }
  if (sim.secondInitFailures < 0) return "init failures";
  // An absent memory_mb is valid; only a value that is present has to be at least 1.
  if (s.system.memory_mb && *s.system.memory_mb < 1) return "memory";
  if (s.ads.ovraid.size() != 7 || s.ads.testGameId.size() != 7) return "a game id";
  return {};
}

TEST(SettingsFuzz, AnyFileLoadsSettingsInRangeOrIsRefusedWithOneMessage) {
  std::ifstream in(std::string(GALLOP_DATA_DIR) + "/settings.toml", std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string shipped = buf.str();
  // The unmutated text has to load first, or a refusal below would say nothing about the mutation.
  ASSERT_TRUE(parseSettings(shipped, "settings.toml"));

  const std::uint64_t seed = test::fuzzSeed();
  const int cases = test::fuzzCases(600);
  int refused = 0;
  for (int i = 0; i < cases; ++i) {
    SCOPED_TRACE("GALLOP_FUZZ_SEED=" + std::to_string(seed) + ", case " + std::to_string(i));
    const std::string text = test::mutate(shipped, seed, i);
    const SettingsLoad load = parseSettings(text, "settings.toml");
    if (!load) {
      ++refused;
      EXPECT_EQ(load.error.rfind("settings.toml: ", 0), 0U) << load.error;
      continue;
    }
    EXPECT_EQ(unsound(*load.settings), "");
  }
  // These two bounds check the fuzzing itself: of 600 cases more than 60 must be refused and at
  // least one must load, so both branches of the loop are exercised.
  EXPECT_GT(refused, cases / 10);
  EXPECT_LT(refused, cases);
}

}  // namespace
}  // namespace gallop

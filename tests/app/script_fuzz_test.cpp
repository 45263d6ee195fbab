// The script reader under seeded fuzzing: whatever a script holds, it parses into commands
// with finite, in-range numbers or stops at one line it names; it never crashes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "app/script.h"
#include "support/fuzz.h"

namespace gallop {
namespace {

// Every command a script may hold, with arguments of each kind.
const char* const kScript =
    "# a morning at the track\n"
    "until-scene menu 30\n"
    "menu Start\n"
    "level 3\n"
    "frames 12\n"
    "start-level\n"
    "until-scene race\n"
    "autopilot nojump\n"
    "axis Horizontal1 -0.5\n"
    "press Jump\n"
    "hold LeftShift\n"
    "wait 2.5\n"
    "release LeftShift\n"
    "race Pause\n"
    "app pause\n"
    "app resume\n"
    "call MenuManager.BackFunc\n"
    "until-end 120\n"
    "screenshot /tmp/x.png\n"
    "back\n"
    "dump\n";

TEST(ScriptFuzz, AnyScriptParsesToSoundCommandsOrStopsAtOneLine) {
  ASSERT_TRUE(parseScript(kScript).ok()) << parseScript(kScript).error;
  const std::uint64_t seed = test::fuzzSeed();
  const int cases = test::fuzzCases(2000);
  int refused = 0;
  for (int i = 0; i < cases; ++i) {
    SCOPED_TRACE("GALLOP_FUZZ_SEED=" + std::to_string(seed) + ", case " + std::to_string(i));
    const std::string text = test::mutate(kScript, seed, i);
    const ScriptParse p = parseScript(text);
    if (!p.ok()) {
      ++refused;
      EXPECT_EQ(p.error.rfind("line ", 0), 0U) << p.error;
      EXPECT_TRUE(p.commands.empty());
      continue;
    }
    for (const ScriptCommand& c : p.commands) {
      EXPECT_TRUE(std::isfinite(c.number)) << c.verb;
      EXPECT_GE(c.number, c.verb == "axis" || c.verb == "level" ? static_cast<double>(INT_MIN) : 0.0) << c.verb;
      EXPECT_LE(c.number, 1e9) << c.verb;
      if (c.verb == "axis") {
        EXPECT_LE(std::abs(c.number), 1.0);
      }
    }
  }
  EXPECT_GT(refused, cases / 10);
  EXPECT_LT(refused, cases);
}

}  // namespace
}  // namespace gallop

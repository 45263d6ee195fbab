// The level reader under seeded fuzzing: whatever the file holds, it loads a set the race can
// run or gives one message naming the file; it never crashes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "content/levels.h"
#include "support/fuzz.h"

namespace gallop {
namespace {

// What the race relies on in a level that loaded.
std::string unsound(const LevelData& L) {
  // NaN compares false with everything, so a test such as v < 4 || v > 60 would let it through;
  // the range checks below therefore ask for a finite value first.
  auto finite = [](double v) { return std::isfinite(v); };
  auto fraction = [&](double v) { return finite(v) && v >= 0.0 && v <= 1.0; };
  if (L.laps < 1 || L.laps > 9) return "laps";
  if (!finite(L.width) || L.width < 4.0F || L.width > 60.0F) return "width";
  if (L.track.size() < 4 || L.track.size() > 1000) return "track";
  double length = 0.0;
  for (std::size_t i = 0; i < L.track.size(); ++i) {
    const Vec3& p = L.track[i];
    if (!finite(p.x) || !finite(p.y) || !finite(p.z)) return "track";
    if (i > 0) length += glm::length(p - L.track[i - 1]);
  }
  // A closed track also has the leg from its last point back to its first: four corners of a
  // square 100 apart measure 300 open and 400 closed.
  if (L.closed) length += glm::length(L.track.front() - L.track.back());
  if (length > 10000.0) return "track length";
  for (const auto* list : {&L.hurdles, &L.pickups, &L.markers}) {
    for (float f : *list) {
      if (!fraction(f)) return "a list of fractions";
    }
  }
  for (const ObstacleData& o : L.obstacles) {
    // Offsets run to either side of zero, so a width of 10 allows -5 to 5. The width itself was
    // checked above.
    if (!fraction(o.at) || !finite(o.offset) || std::abs(o.offset) > L.width / 2.0F) return "obstacles";
  }
  // fraction() accepts 0, so a finish at the very start has to be turned down separately.
  if (L.singleLap() && (!fraction(L.finish) || L.finish <= 0.0F)) return "finish";
  if (!L.singleLap() && (L.posval < 0 || L.posval > 5)) return "posval";
  for (const OpponentData& o : L.opponents) {
    if (!finite(o.speed) || o.speed <= 0.0F || o.speed > 40.0F) return "opponent speed";
    if (!finite(o.lane) || std::abs(o.lane) > L.width / 2.0F) return "opponent lane";
    if (o.name.empty()) return "opponent name";
  }
  // An empty string means the level is sound; otherwise the text names the first rule it broke.
  return {};
}

TEST(LevelsFuzz, AnyFileLoadsASoundSetOrIsRefusedWithOneMessage) {
  std::ifstream in(GALLOP_DATA_DIR "/levels.toml", std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string shipped = buf.str();
  // The unmutated file must load, or refusals in the loop would say nothing about the mutations.
  ASSERT_TRUE(parseLevels(shipped, "levels.toml").set);

  const std::uint64_t seed = test::fuzzSeed();
  const int cases = test::fuzzCases(600);
  int refused = 0;
  for (int i = 0; i < cases; ++i) {
    SCOPED_TRACE("GALLOP_FUZZ_SEED=" + std::to_string(seed) + ", case " + std::to_string(i));
    const std::string text = test::mutate(shipped, seed, i);
    const LevelLoadResult r = parseLevels(text, "levels.toml");
    if (!r.set) {
      ++refused;
      // rfind from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(r.error.rfind("levels.toml: ", 0), 0U) << r.error;
      EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
      continue;
    }
    EXPECT_TRUE(r.error.empty());
    for (int n = 1; n <= kLevelsInGame; ++n) {
      const LevelData* L = r.set->level(n);
      // Stops the test here, because the next lines dereference L.
      ASSERT_NE(L, nullptr);
      EXPECT_EQ(L->number, n);
      EXPECT_EQ(unsound(*L), "") << "level " << n;
    }
  }
  // The mutations reach the checks rather than only the syntax.
  EXPECT_GT(refused, cases / 10);
  // At least one case must load, or the level checks above would never have run.
  EXPECT_LT(refused, cases);
}

}  // namespace
}  // namespace gallop

// The game's own draws give, from the same engine, the very numbers the desktop's standard
// library gives: the desktop's runs are unchanged, and the browser build (another library)
// draws the same.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <random>

#include "platform/random_draws.h"

namespace gallop {
namespace {

#ifdef __GLIBCXX__
constexpr int kDraws = 20000;
constexpr std::uint64_t kSeeds[] = {1, 42, 0xDEADBEEFULL};

template <class F, class G>
void expectSameDraws(F ours, G theirs) {
  for (const std::uint64_t seed : kSeeds) {
    draws::Engine a(seed);
    draws::Engine b(seed);
    for (int i = 0; i < kDraws; ++i) {
      const auto x = ours(a);
      const auto y = theirs(b);
      ASSERT_EQ(std::bit_cast<decltype(y)>(x), y) << "seed " << seed << ", draw " << i;
    }
  }
}

TEST(RandomDraws, WholeNumbersInRanges) {
  const std::pair<int, int> ranges[] = {{0, 0}, {0, 1}, {3, 9}, {-5, 5}, {0, 999999}, {INT_MIN, INT_MAX}};
  for (const auto& [lo, hi] : ranges) {
    SCOPED_TRACE(std::to_string(lo) + "…" + std::to_string(hi));
    std::uniform_int_distribution<int> d(lo, hi);
    expectSameDraws([lo = lo, hi = hi](draws::Engine& g) { return draws::uniformInt(g, lo, hi); },
                    [&d](draws::Engine& g) { return d(g); });
  }
}

TEST(RandomDraws, UniformAndExponentialReals) {
  std::uniform_real_distribution<float> uf(-2.0F, 3.0F);
  expectSameDraws([](draws::Engine& g) { return draws::uniform(g, -2.0F, 3.0F); }, [&](draws::Engine& g) { return uf(g); });
  std::uniform_real_distribution<double> ud(0.0, 1.0);
  expectSameDraws([](draws::Engine& g) { return draws::uniform(g, 0.0, 1.0); }, [&](draws::Engine& g) { return ud(g); });
  std::exponential_distribution<float> e(0.25F);
  expectSameDraws([](draws::Engine& g) { return draws::exponential(g, 0.25F); }, [&](draws::Engine& g) { return e(g); });
}

TEST(RandomDraws, NormalKeptAcrossCallsAndFreshEachCall) {
  // One object for many draws hands out both values of each pair.
  draws::Normal<float> ours(0.3F, 1.5F);
  std::normal_distribution<float> theirs(0.3F, 1.5F);
  expectSameDraws([&](draws::Engine& g) { return ours(g); }, [&](draws::Engine& g) { return theirs(g); });
  // A new object a draw gives the pair's second value each time.
  expectSameDraws([](draws::Engine& g) { return draws::Normal<float>(0.0F, 0.2F)(g); },
                  [](draws::Engine& g) { return std::normal_distribution<float>(0.0F, 0.2F)(g); });
}
#endif

}  // namespace
}  // namespace gallop

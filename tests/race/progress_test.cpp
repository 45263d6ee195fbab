// Coin arithmetic and the ownership key names.
#include <gtest/gtest.h>

#include <climits>

#include "race/progress.h"

namespace gallop {
namespace {

// Checks that coin sums stop at the limits of int and that ownership keys are "mat" followed by
// the plain number.
TEST(Progress, CoinSumsSaturateAtTheEndsOfTheRange) {
  struct Case {
    int balance, amount, sum;
  };
  // INT_MAX - 400 plus 400 lands exactly on the limit, while INT_MAX - 399 would pass it by one.
  for (const Case c : {Case{0, 400, 400}, Case{INT_MAX - 400, 400, INT_MAX}, Case{INT_MAX - 399, 400, INT_MAX},
                       Case{INT_MAX, 500, INT_MAX}, Case{1500, -1500, 0}, Case{INT_MIN, -1, INT_MIN}}) {
    EXPECT_EQ(progress::addSaturating(c.balance, c.amount), c.sum) << c.balance << " + " << c.amount;
  }
}

TEST(Progress, OwnershipKeysHaveNoLeadingZeros) {
  EXPECT_EQ(progress::matKey(0), "mat0");
  EXPECT_EQ(progress::matKey(2), "mat2");
  EXPECT_EQ(progress::matKey(12), "mat12");
  // Item 0 must not share a key with kMat.
  EXPECT_NE(progress::matKey(0), progress::kMat);
}

}  // namespace
}  // namespace gallop

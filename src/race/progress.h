#pragma once
// Names of the persistent progress keys and the arithmetic used when they change.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace gallop::progress {

inline constexpr std::string_view kGameCoins = "gamecoins";  // coin balance
inline constexpr std::string_view kLevels = "levels";        // highest unlocked level, from 0
inline constexpr std::string_view kMat = "mat";              // selected horse index
inline constexpr std::string_view kMusic = "music";          // 1 = music off
inline constexpr std::string_view kRateClick = "rateclick";  // rate button pressed once
inline constexpr std::string_view kIsTilt = "IsTilt";        // 1 = tilt steering

// Ownership key of horse `horse`: "mat0", "mat1", …
inline std::string matKey(int horse) { return std::string(kMat) + std::to_string(horse); }

// Coins from a race or an ad: the stored balance is a 32-bit value and must never wrap
// round to a negative balance, so sums clamp at the ends of the range.
constexpr std::int32_t addSaturating(std::int32_t balance, std::int32_t amount) {
  const std::int64_t sum = static_cast<std::int64_t>(balance) + amount;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

inline constexpr std::int32_t kRaceReward = 400;

}  // namespace gallop::progress

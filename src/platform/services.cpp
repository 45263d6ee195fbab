/*
 * Reads system memory from an override or the OS, and shapes one seeded engine's draws into
 * numbers, so call order affects results.
 */
#include "platform/services.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/random_draws.h"

namespace gallop {

int SystemInfo::systemMemoryMB() const {
  if (override_ >= 0) return override_;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying, as long may be 32 bits: 2097152 pages of 4096 bytes give 8192.
  return static_cast<int>((static_cast<long long>(pages) * pageSize) / (1024LL * 1024LL));
}

int Random::range(int min, int maxExclusive) {
  // An empty range draws nothing, so the engine's sequence does not advance.
  if (maxExclusive <= min) return min;
  return draws::uniformInt(engine_, min, maxExclusive - 1);
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  // Inclusive of both ends: draw in [0,1] with the closed-interval trick.
  const double u = static_cast<double>(engine_() >> 11) / static_cast<double>((1ULL << 53) - 1);
  return static_cast<float>(min + (max - min) * u);
}

double Random::value01() {
  // Dividing by 2^53 keeps the result below 1.
  return static_cast<double>(engine_() >> 11) / static_cast<double>(1ULL << 53);
}

}  // namespace gallop

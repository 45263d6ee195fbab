#pragma once
// Draws from a 64-bit random engine that come out the same in every build. The standard
// library's distributions are each library's own design: from one engine and seed, the
// desktop's libstdc++ and the browser build's libc++ give different numbers, and a race
// would run differently. These follow the desktop library's algorithms step by step, so
// the desktop's runs stay what they were and the browser's match them.
#include <cmath>
#include <cstdint>
#include <random>

namespace gallop::draws {

using Engine = std::mt19937_64;
__extension__ typedef unsigned __int128 Wide;  // both compilers have it; ISO C++ does not

// [0, 1) from one draw of the engine.
template <class Real>
Real canonical(Engine& g) {
  const Real r = static_cast<Real>(g()) / static_cast<Real>(18446744073709551616.0L);  // 2^64
  return r >= Real(1) ? std::nextafter(Real(1), Real(0)) : r;
}

// [lo, hi).
template <class Real>
Real uniform(Engine& g, Real lo, Real hi) {
  return canonical<Real>(g) * (hi - lo) + lo;
}

// lo … hi, both included: the range is reduced by multiplying (Lemire's method).
inline int uniformInt(Engine& g, int lo, int hi) {
  const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
  std::uint64_t v = 0;
  if (range == UINT64_MAX) {
    v = g();
  } else {
    const std::uint64_t span = range + 1;
    Wide product = static_cast<Wide>(g()) * span;
    auto low = static_cast<std::uint64_t>(product);
    if (low < span) {
      const std::uint64_t threshold = -span % span;
      while (low < threshold) {
        product = static_cast<Wide>(g()) * span;
        low = static_cast<std::uint64_t>(product);
      }
    }
    v = static_cast<std::uint64_t>(product >> 64U);
  }
  return static_cast<int>(v + static_cast<std::uint64_t>(lo));
}

// Exponentially distributed with rate `lambda`.
template <class Real>
Real exponential(Engine& g, Real lambda) {
  return -std::log(Real(1) - canonical<Real>(g)) / lambda;
}

// Normally distributed (Marsaglia's polar method): each pair of uniform draws gives two
// values; the second is kept for the next call on the same object.
template <class Real>
class Normal {
 public:
  Normal(Real mean, Real stddev) : mean_(mean), stddev_(stddev) {}
  Real operator()(Engine& g) {
    Real v = 0;
    if (saved_) {
      saved_ = false;
      v = kept_;
    } else {
      Real x = 0;
      Real y = 0;
      Real r2 = 0;
      do {
        // The subtraction is in double, as in the desktop's library.
        x = static_cast<Real>(Real(2) * canonical<Real>(g) - 1.0);
        y = static_cast<Real>(Real(2) * canonical<Real>(g) - 1.0);
        r2 = x * x + y * y;
      } while (r2 > Real(1) || r2 == Real(0));
      const Real mult = std::sqrt(-2 * std::log(r2) / r2);
      kept_ = x * mult;
      saved_ = true;
      v = y * mult;
    }
    return v * stddev_ + mean_;
  }

 private:
  Real mean_;
  Real stddev_;
  Real kept_ = 0;
  bool saved_ = false;
};

}  // namespace gallop::draws

/*
 * Keeps two clocks: unscaled time takes the whole delta, game time a capped and scaled one.
 */
#include "platform/time.h"

#include <algorithm>

#include "platform/routine.h"

namespace gallop {

void Time::advance(double unscaledDelta) {
  unscaledDelta = std::max(0.0, unscaledDelta);
  unscaledDelta_ = unscaledDelta;
  unscaledTime_ += unscaledDelta;
  // The cap comes before the scale: 0.5 s at scale 2 gives 2/3 s.
  delta_ = std::min(unscaledDelta, kMaxUnscaledDelta) * timeScale_;
  time_ += delta_;
  ++frame_;
}

void Time::idle(double unscaledDelta) {
  unscaledDelta = std::max(0.0, unscaledDelta);
  unscaledDelta_ = unscaledDelta;
  unscaledTime_ += unscaledDelta;
  delta_ = 0.0;
}

double scaledNow(const Time& time) { return time.time(); }

}  // namespace gallop

#include "platform/star_rating.h"

#include <algorithm>

#include "platform/log.h"

namespace gallop {

int StarRatingEffect::clampedCount() const {
  return std::clamp(ea, 0, static_cast<int>(stars.size()));
}

void StarRatingEffect::onEnable() {
  stopAllRoutines();
  revealed_ = 0;
  for (SceneObject* s : stars) {
    if (s) s->setActive(false);
  }
  startRoutine(reveal());
}

Routine StarRatingEffect::reveal() {
  // The count is read at each step, not when shown: callers show the effect's view first
  // and set the count right after.
  for (;;) {
    co_await wait(interval);
    if (revealed_ >= clampedCount()) break;
    SceneObject* star = stars[static_cast<std::size_t>(revealed_)];
    ++revealed_;
    if (star) {
      star->setActive(true);
    } else {
      log().errorOnce("StarRatingEffect: star " + std::to_string(revealed_ - 1) + " is not set");
    }
  }
}

}  // namespace gallop

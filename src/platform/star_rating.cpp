#include "platform/star_rating.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/time.h"
#include "platform/transform.h"

namespace gallop {

int StarRatingEffect::clampedCount() const {
  return std::clamp(ea, 0, static_cast<int>(stars.size()));
}

void StarRatingEffect::onEnable() {
  stopAllRoutines();
  revealed_ = 0;
  ages_.clear();
  for (SceneObject* s : stars) {
    if (s) s->setActive(false);
    setScale(s, 1.0F);
  }
  startRoutine(reveal());
}

float StarRatingEffect::popScale(double age) const {
  if (!(popSeconds > 0.0) || age >= popSeconds) return 1.0F;
  // Out from 40 % with a small overshoot past full size, then back to it.
  const double t = std::clamp(age / popSeconds, 0.0, 1.0) - 1.0;
  constexpr double kBack = 1.70158;
  const double eased = 1.0 + (kBack + 1.0) * t * t * t + kBack * t * t;
  return static_cast<float>(0.4 + 0.6 * eased);
}

void StarRatingEffect::setScale(SceneObject* star, float scale) {
  if (star) star->transform().setLocalScale({scale, scale, 1.0F});
}

void StarRatingEffect::update() {
  const double delta = time().deltaTime();
  for (std::size_t i = 0; i < ages_.size() && i < stars.size(); ++i) {
    if (ages_[i] >= popSeconds) continue;
    ages_[i] += delta;
    setScale(stars[i], popScale(ages_[i]));
  }
}

Routine StarRatingEffect::reveal() {
  // The count is read at each step, not when shown: callers show the effect's view first
  // and set the count right after.
  for (;;) {
    co_await wait(interval);
    if (revealed_ >= clampedCount()) break;
    SceneObject* star = stars[static_cast<std::size_t>(revealed_)];
    ++revealed_;
    ages_.push_back(0.0);
    if (star) {
      setScale(star, popScale(0.0));
      star->setActive(true);
    } else {
      log().errorOnce("StarRatingEffect: star " + std::to_string(revealed_ - 1) + " is not set");
    }
  }
}

}  // namespace gallop

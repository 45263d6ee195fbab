#include "race/race_clock.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/ui.h"
#include "platform/world.h"

namespace gallop {

// ---- TimerController --------------------------------------------------------------------------

void TimerController::start() {
  // Every clock starts the race proper, even when its racer appears during the intro.
  time().setTimeScale(1.0);
  startTime = static_cast<float>(time().time());
  finished = false;
  compTime.clear();
}

void TimerController::update() {
  if (finished) return;
  const float t = static_cast<float>(time().time()) - startTime;
  minutes = formatMinutes(t);
  seconds = formatSeconds(t);
  compTime = minutes + ":" + seconds;
}

void TimerController::Finnish() {
  finished = true;
  compTime = minutes + ":" + seconds;
}

std::string TimerController::formatMinutes(float t) {
  return std::to_string(static_cast<long long>(t) / 60);
}

std::string TimerController::formatSeconds(float t) {
  // Fixed two decimals, exactly rounded like printf's "%.2f" but without its cost: every
  // racer's clock is formatted every frame.
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(std::fmod(t, 60.0F)),
                               std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

// ---- distance ---------------------------------------------------------------------------------

void distance::start() {
  currentDist = 0.0F;
  lastPos = transform().position();
  dist = 0.0F;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SceneObject* from = points[i];
    const SceneObject* to = points[(i + 1) % points.size()];
    if (!from || !to) {
      log().errorOnce("distance: points has an unset marker");
      return;
    }
    dist += glm::distance(from->transform().position(), to->transform().position());
  }
  if (progressbarr) {
    progressbarr->setMaxValue(dist);
  } else {
    log().errorOnce("distance: progressbarr is not set");
  }
}

void distance::update() {
  // Only a change of height counts, by a fixed step per frame: the bar tracks the rise and
  // fall of the course, not the ground covered.
  const Vec3 pos = transform().position();
  if (pos.y != lastPos.y) {
    lastPos = pos;
    currentDist += 0.1F;
  }
  if (progressbarr) progressbarr->setValue(currentDist);
}

}  // namespace gallop

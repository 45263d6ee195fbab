#include "race/race_clock.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_format.h"

namespace gallop {

// ---- TimerController --------------------------------------------------------------------------

void TimerController::start() {
  // Every clock starts the race proper, even when its racer appears during the intro.
  time().setTimeScale(1.0);
  startTime = static_cast<float>(time().time());
  finished = false;
  started_ = true;
  reading_.reset();
  compTime.clear();
}

void TimerController::update() {
  if (finished) return;
  const double t = static_cast<double>(static_cast<float>(time().time()) - startTime);
  reading_ = t;
  compTime = formatRaceTime(t);
  // The two halves of the same text, rounded together (59.996 reads 1 and 00.00).
  const std::size_t colon = compTime.find(':');
  minutes.assign(compTime, 0, colon);
  if (colon == std::string::npos) {
    seconds.clear();
  } else {
    seconds.assign(compTime, colon + 1);
  }
}

void TimerController::Finnish() {
  finished = true;
  compTime = minutes.empty() && seconds.empty() ? std::string() : minutes + ":" + seconds;
}

double TimerController::elapsed() const {
  if (!started_) return 0.0;
  if (finished) return reading_.value_or(0.0);
  return static_cast<double>(static_cast<float>(time().time()) - startTime);
}

// ---- RaceProgress -----------------------------------------------------------------------------

namespace {
// Less than this run gives no pace worth projecting from.
constexpr float kProjectAfter = 5.0F;
}  // namespace

void RaceProgress::start() {
  started_ = true;
  finished_ = false;
  covered_ = 0.0F;
  last_ = -1.0F;
  if (!course) {
    log().errorOnce("RaceProgress: no course on " + object().name());
    return;
  }
  last_ = course->locate(transform().position(), -1.0F);
}

void RaceProgress::update() { refresh(); }

void RaceProgress::refresh() {
  if (!started_ || finished_ || !course || last_ < 0.0F) return;
  const float here = course->locate(transform().position(), last_);
  float step = here - last_;
  // Across the line of a loop the lap distance jumps by a lap; no racer runs half a lap in
  // a frame.
  const float lap = course->lapLength();
  if (course->loops() && lap > 0.0F) {
    if (step < -lap * 0.5F) step += lap;
    if (step > lap * 0.5F) step -= lap;
  }
  covered_ += step;
  last_ = here;
}

void RaceProgress::finish() {
  refresh();
  finished_ = true;
  covered_ = std::max(covered_, raceLength);
}

float RaceProgress::share() const {
  if (raceLength <= 0.0F) return finished_ ? 1.0F : 0.0F;
  return std::clamp(covered_ / raceLength, 0.0F, 1.0F);
}

std::optional<double> RaceProgress::projectedSeconds(double elapsed) const {
  if (finished_ || covered_ >= raceLength) return elapsed;
  if (covered_ < kProjectAfter || elapsed <= 0.0 || raceLength <= 0.0F) return std::nullopt;
  return elapsed * static_cast<double>(raceLength) / static_cast<double>(covered_);
}

// ---- distance ---------------------------------------------------------------------------------

void distance::start() {
  currentDist = 0.0F;
  lastPos = transform().position();
  const RaceProgress* racer = get<RaceProgress>();
  if (!racer) log().errorOnce("distance: no RaceProgress on " + object().name());
  dist = racer ? racer->raceLength : 0.0F;
  if (progressbarr) {
    progressbarr->setMaxValue(dist);
    progressbarr->setValue(0.0F);
  } else {
    log().errorOnce("distance: progressbarr is not set");
  }
}

void distance::update() {
  if (!racer_) racer_ = get<RaceProgress>();
  RaceProgress* racer = racer_.get();
  if (!racer) return;
  // The racer's own measure may not have run yet this frame.
  racer->refresh();
  lastPos = transform().position();
  currentDist = racer->share() * dist;
  if (progressbarr) progressbarr->setValue(currentDist);
}

}  // namespace gallop

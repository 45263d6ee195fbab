/*
 * Turns the time since start() into a distance covered, then places both horse groups at that
 * point of the course and the camera relative to them. Each pose is computed afresh from the time,
 * so uneven frames add no drift. The end comes from the timer set in start(), not from the pose.
 */
#include "content/race_intro.h"

#include <algorithm>

#include "content/track_path.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/transform.h"
#include "race/fades.h"

namespace gallop {

void RaceIntro::start() {
  startedAt_ = time().time();
  started_ = true;
  // The scene opens from black onto the intro.
  if (fade) fade->Fade_out();
  pose(0.0);
  invoke("IntroEnd", length, [this] { IntroEnd(); });
}

void RaceIntro::update() { pose(elapsed()); }

void RaceIntro::onDisable() { cancelInvoke("IntroEnd"); }

double RaceIntro::elapsed() const { return started_ ? time().time() - startedAt_ : 0.0; }

void RaceIntro::IntroEnd() {
  // Drops the timer's call when this runs early, so the hand-over isn't made twice.
  cancelInvoke("IntroEnd");
  fadeinout* f = fadeinout::instance.get();
  if (!f) {
    log().errorOnce("RaceIntro: the scene has no fade to start the race with");
    return;
  }
  f->Game_start();
}

float RaceIntro::run(double t) const {
  constexpr double kPickUp = 1.0;
  const double going = t - setOff;
  if (setOff <= 0.0) return kCanter * static_cast<float>(t);
  if (going <= 0.0) return 0.0F;
  if (going < kPickUp) return kCanter * static_cast<float>(going * going / (2.0 * kPickUp));
  // The half second taken off matches the ground lost while picking up: both formulas give 4 m at
  // going = 1, so the field doesn't jump. With setOff 2, t = 4 gives 8 * 1.5 = 12 m.
  return kCanter * static_cast<float>(going - kPickUp / 2.0);
}

void RaceIntro::pose(double t) {
  const float metres = run(t);
  Vec3 horse = origin;
  Vec3 ahead = glm::length(heading) > 1e-4F ? glm::normalize(heading) : kForward;
  if (path) {
    const TrackPoint p = path->at(startDistance + metres);
    horse = p.position;
    ahead = p.tangent;
  } else {
    horse += ahead * metres;
  }
  // Flattened so the horses stay level on a slope; their height still follows the path.
  ahead.y = 0.0F;
  ahead = glm::length(ahead) > 1e-4F ? glm::normalize(ahead) : kForward;
  const Vec3 side = glm::normalize(glm::cross(kUp, ahead));  // to the right of travel
  const Quat facing = lookRotation(ahead, kUp);
  for (Transform* shown : {playerHorse, opponentHorses}) {
    if (!shown) continue;
    shown->setPosition(horse);
    shown->setRotation(facing);
  }
  if (!introCamera) return;
  // From low in front of the field round to its side, closing in as the horses come on.
  const float u = length > 0.0 ? std::clamp(static_cast<float>(t / length), 0.0F, 1.0F) : 1.0F;
  const float along = lerp(14.0F, -2.0F, u);
  const float across = lerp(4.0F, 9.0F, u);
  const float up = lerp(1.6F, 3.2F, u);
  introCamera->setPosition(horse + ahead * along + side * across + kUp * up);
  introCamera->lookAt(horse + kUp * 1.2F);
}

}  // namespace gallop

/*
 * Each frame the current waypoint index yields an offset, which sets both the body's velocity and
 * the facing; index, offset and velocity persist between frames.
 */
#include "track/waypoint.h"

#include <glm/geometric.hpp>

#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/time.h"

namespace gallop {

// Every mover puts the game back at normal speed, whatever froze it before.
void Waypoint::start() { time().setTimeScale(1.0); }

void Waypoint::update() {
  if (!body_) body_ = get<RigidBody>();
  RigidBody* body = body_.get();
  if (!body) {
    log().errorOnce("Waypoint: no RigidBody on " + object().name());
    return;
  }
  const auto n = static_cast<std::int32_t>(waypooints.size());
  if (curwayPoint < 0) {
    log().errorOnce("Waypoint: curwayPoint is negative on " + object().name());
    return;
  }

  if (curwayPoint < n) {
    const Transform* point = waypooints[static_cast<std::size_t>(curwayPoint)];
    if (!point) {
      log().errorOnce("Waypoint: waypooints has an unset entry on " + object().name());
      return;
    }
    Target = point->position();
    MoveDirection = Target - transform().position();
    if (ischeck) Velocity = body->velocity();
    // Inside this branch the length is at least 1, so normalize never divides by zero.
    if (glm::length(MoveDirection) >= kReachDistance) {
      Velocity = glm::normalize(MoveDirection) * Speed;
    } else {
      // This frame keeps the earlier velocity, or the body's own with ischeck; the new index is
      // first read next frame.
      ++curwayPoint;
    }
  } else if (doPatrol) {
    curwayPoint = 0;
  } else {
    Velocity = Vec3{0.0F};
  }

  body->setVelocity(Velocity);
  const Quat facing = lookRotation(MoveDirection, kUp);
  // A 0.02 s frame gives a factor of 0.06, so 6% of the remaining turn is made.
  transform().setRotation(
      slerp(transform().rotation(), facing, static_cast<float>(time().deltaTime()) * kTurnRate));
}

}  // namespace gallop

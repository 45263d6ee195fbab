#pragma once
// Moves an object with a rigid body along waypoints by setting the body's velocity every
// frame, turning it smoothly toward its direction of travel.
#include <cstdint>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class RigidBody;

class Waypoint : public Component {
 public:
  std::vector<Transform*> waypooints;  // in travel order
  float Speed = 0.0F;                  // world units per second
  std::int32_t curwayPoint = 0;        // the waypoint being approached
  Vec3 Target{0.0F};
  Vec3 MoveDirection{0.0F};
  Vec3 Velocity{0.0F};
  bool doPatrol = true;  // after the last waypoint, start again from the first
  bool ischeck = false;  // start each frame from the body's own velocity

  // Closer than this to a waypoint moves on to the next one.
  static constexpr float kReachDistance = 1.0F;
  // Turn rate: fraction of the way per second of frame time.
  static constexpr float kTurnRate = 3.0F;

  void start() override;
  void update() override;

 private:
  Handle<RigidBody> body_;  // looked up again only when it has gone
};

}  // namespace gallop

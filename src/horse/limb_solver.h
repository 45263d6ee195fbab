#pragma once
// A two-bone limb (upper and lower segment) reaching for a target: used for the horse's legs
// and the rider's arms and legs. Works in whatever space the caller gives it.
#include "platform/math.h"

namespace gallop {

struct LimbSolution {
  Vec3 joint{0.0F};  // knee or elbow
  Vec3 end{0.0F};    // hoof, hand or foot: the target, or as near as the limb reaches
  bool reached = false;
};

// Solves the limb rooted at `root` with segments `upper` and `lower` long towards `target`;
// the joint bends towards `pole` (a direction). A target out of reach is met along the line
// to it at full stretch (a little short of straight, so the joint keeps its bend side); one
// closer than the two lengths allow folds the limb as far as it goes.
LimbSolution solveLimb(Vec3 root, Vec3 target, float upper, float lower, Vec3 pole);

// The rotation that turns a segment hanging along -Y (forward +Z) to point along `down`,
// keeping its forward as close to `forward` as possible.
Quat hangingRotation(Vec3 down, Vec3 forward);

}  // namespace gallop

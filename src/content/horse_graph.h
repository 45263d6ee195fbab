#pragma once
// Animation graphs of the player's horse and of its rider. The horse travels by its clips'
// root motion, so the figures below are what sets the horse's pace and its jump; track
// content sizes hurdles and their trigger volumes from them.
#include <memory>

#include "platform/anim/anim_graph.h"

namespace gallop {

// Metres per second of forward root motion per unit of "Speed": the controller's 3.7 becomes
// an 11.1 m/s gallop and its sprint value 6.0 an 18 m/s dash.
inline constexpr float kHorseRootSpeedPerSpeed = 3.0F;

// The jump clip: a ballistic arc on top of the gallop's forward motion. It takes off at
// 9 m/s and comes down under 20 m/s², peaking about 2 m up 0.45 s in and landing about
// 0.9 s after take-off; at a gallop that is some 10 m of ground. A press that finds the
// horse's nose 1.5 … 6 m before a 1 m hurdle carries a 2 m long horse over it.
inline constexpr float kHorseJumpTakeOff = 9.0F;   // m/s upwards at take-off
inline constexpr float kHorseJumpGravity = 20.0F;  // m/s² the arc comes down with
inline constexpr float kHorseJumpLength = 0.9F;    // seconds of the jump clip
inline constexpr float kHorseJumpPeak = kHorseJumpTakeOff * kHorseJumpTakeOff / (2.0F * kHorseJumpGravity);

// Seconds of the rider's getting on and off.
inline constexpr float kRiderMountLength = 1.2F;
inline constexpr float kRiderUnmountLength = 1.0F;

// The player's horse: every parameter the controller writes, plus "HorseType" and
// "IdleIndex"; the layer "Base Layer" with the gallop ("Locomotion"), the jump (tag "Jump"),
// the fall and recovery (tags "Fall", "Recover"), idle-blend states with BlendIdle, the idle
// group "Idles" with RandomIdles, sleep, attack and death.
std::shared_ptr<const AnimatorGraph> buildHorseGraph();

// The rider: the same parameters as the horse plus its own "Mount" and "MountSide", a base
// layer that rides along, and the layer "Mounted" whose "Mounting" and "Unmounting" states
// (tagged so) play while the rider gets on and off.
std::shared_ptr<const AnimatorGraph> buildRiderGraph();

}  // namespace gallop

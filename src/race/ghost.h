#pragma once
// The ghost: the player's best run of a level kept as a pose track and raced again as a
// see-through horse that touches nothing.
//
// A track holds the horse's pose at 20 samples a second of race time (from the moment the
// player's race clock starts): position, heading, the animator's "Speed" (the gait) and
// whether a jump is under way. Stored, it is packed: positions to the millimetre and
// headings to 1/10000 of a turn, each sample as its difference from a straight-line guess
// from the two before it, in variable-length integers. A level's minute of racing takes a
// few kilobytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/save_table.h"

namespace gallop {

class Animator;
class TimerController;

struct GhostPose {
  Vec3 position{0.0F};
  float yaw = 0.0F;    // radians about the up axis, 0 facing +Z, positive towards +X
  float speed = 0.0F;  // the animator's "Speed"
  bool jumping = false;
};

class GhostTrack {
 public:
  static constexpr float kRate = 20.0F;  // samples a second
  // Past this a track stops growing: no race runs for an hour.
  static constexpr std::size_t kMaxSamples = 20 * 60 * 60;

  const std::vector<GhostPose>& samples() const { return samples_; }
  bool empty() const { return samples_.empty(); }
  // Seconds from the first sample to the last.
  float duration() const;
  void add(const GhostPose& pose);
  void clear() { samples_.clear(); }
  // The pose at `t` seconds: between samples, positions and headings are blended and the
  // jump is that of the sample before; outside the track, its first or last pose.
  GhostPose at(float t) const;

  // The packed form, as stored.
  Blob encode() const;
  // The track of a packed form; none, with `error` set, for anything that is not one (a
  // damaged or foreign blob never yields a half-read track).
  static std::optional<GhostTrack> decode(const Blob& packed, std::string* error = nullptr);

 private:
  std::vector<GhostPose> samples_;
};

// The heading of `rotation` as GhostPose::yaw, and back.
float yawOf(Quat rotation);
Quat yawRotation(float yaw);

// Records the player's run: on the player's horse beside its race clock, so that its time
// starts with the clock's; samples until the clock is stopped at the finish.
class GhostRecorder : public Component {
 public:
  Animator* anim = nullptr;          // the horse's; its "Speed" and jump state are recorded
  TimerController* clock = nullptr;  // the race clock it follows

  void start() override;
  void update() override;

  bool running() const { return running_; }
  // Race time: scaled seconds since the race clock started.
  float elapsed() const;
  const GhostTrack& track() const { return track_; }
  // True once the clock has stopped or stop() was called: the track is the whole run.
  bool complete() const { return complete_; }
  // Ends the track here (the player has finished); it then covers the run to this moment.
  void stop();

 private:
  GhostPose poseNow() const;
  void sampleTo(float t, const GhostPose& now);
  float nextSampleTime() const;

  GhostTrack track_;
  double startTime_ = 0.0;
  bool running_ = false;
  bool complete_ = false;
  float lastT_ = 0.0F;  // the last frame seen, and the one before it
  GhostPose last_;
  float prevT_ = 0.0F;
  GhostPose prev_;
};

// Plays a track on the ghost's figure in step with the race clock of the player's run.
// The figure has no collider: it is seen, never met. It shows while the track runs and a
// little after its end, then leaves.
class GhostRunner : public Component {
 public:
  const GhostRecorder* race = nullptr;  // whose clock the ghost follows
  SceneObject* figure = nullptr;        // the see-through horse, hidden until the race starts
  Animator* anim = nullptr;             // the figure's, for its gait and jumps
  GhostTrack track;
  static constexpr float kLinger = 1.0F;  // seconds it stays at its finish

  void update() override;
  // The pose shown last (for tests and the inspector).
  const GhostPose& shown() const { return shown_; }

 private:
  GhostPose shown_;
  bool wasJumping_ = false;
};

}  // namespace gallop

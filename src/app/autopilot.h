#pragma once
// Plays a race through the input facility the way a person would: steers along the track,
// sprints while stamina lasts and on the last stretch, heads for stamina pickups when low,
// jumps at the right distance before each hurdle and closes the tutorial prompts.
#include <memory>
#include <vector>

#include "content/track_path.h"
#include "platform/handle.h"

namespace gallop {

class GameSession;
class HorseController;
class World;
enum class AutopilotMode;

class Autopilot {
 public:
  explicit Autopilot(GameSession& session);
  void setMode(AutopilotMode mode);
  AutopilotMode mode() const { return mode_; }
  // Feeds the input for the coming frame.
  void beforeFrame();

  // How far before a hurdle, in metres, the jump is pressed at a given speed (m/s).
  static float jumpDistance(float speed);

 private:
  void releaseAll();
  void prepareLevel(int level);
  bool closePrompts();

  GameSession& session_;
  World& world_;
  AutopilotMode mode_;
  int preparedLevel_ = 0;
  int preparedLoad_ = -1;
  TrackPath path_;
  Handle<HorseController> horse_;
  std::vector<float> hurdles_;  // distances along one lap
  std::vector<float> pickups_;
  std::vector<std::pair<float, float>> obstacles_;  // distance, lateral
  float lapLength_ = 0.0F;
  float finishDistance_ = 0.0F;
  int laps_ = 1;
  float lastDistance_ = -1.0F;
  float travelled_ = 0.0F;  // along the course, all laps
  float lastJumpAt_ = -100.0F;
  float lastStep_ = -1.0F;     // metres covered in the last frame
  float groundSpeed_ = 0.0F;   // smoothed, m/s
  bool sprinting_ = false;
  bool steering_ = false;
};

}  // namespace gallop

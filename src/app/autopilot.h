#pragma once
// Plays a race through the input facility the way a person would: steers along the track,
// sprints while stamina lasts and on the last stretch, heads for stamina pickups when low,
// jumps at the right distance before each hurdle and closes the tutorial prompts.
//
// By default it rides perfectly. A rider profile makes it ride like a person instead: late
// to react, uneven on the jump button, unsteady on the steering and careless with the sprint,
// all drawn from its own seeded random source so a race can be replayed.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "content/track_path.h"
#include "platform/handle.h"

namespace gallop {

class GameSession;
class HorseController;
class World;
enum class AutopilotMode;

struct RiderProfile {
  std::string name = "perfect";
  bool human = false;            // false: the perfect rider, and every field below is unused
  float reaction = 0.0F;         // s between seeing the track and moving the steering
  float jumpSpread = 0.0F;       // s, spread of the jump press around the right moment
  float jumpLate = 0.0F;         // s, how late the press comes on average (early if negative)
  float jumpForget = 0.0F;       // chance of not pressing at all for a hurdle
  float wobble = 0.0F;           // m, how far the held line drifts to the side
  float steerNoise = 0.0F;       // steering jitter, in axis units
  float sprintFocus = 1.0F;      // share of the time spent minding the sprint
  float sprintLapse = 6.0F;      // s, how long a lapse of attention lasts on average
  float reserve = 0.25F;         // stamina kept back for the last stretch
  float finalDash = 120.0F;      // m from the end where the reserve is spent
  bool seeksPickups = true;      // steers for an apple when running low

  static RiderProfile perfect();
  static RiderProfile skilled();
  static RiderProfile novice();
  // "perfect", "skilled" or "novice" into `out`; false for any other name.
  static bool byName(const std::string& name, RiderProfile& out);
};

class Autopilot {
 public:
  explicit Autopilot(GameSession& session);
  void setMode(AutopilotMode mode);
  AutopilotMode mode() const { return mode_; }
  // The rider from the next race on; `seed` starts its random source.
  void setRider(const RiderProfile& rider, std::uint64_t seed);
  const RiderProfile& rider() const { return rider_; }
  // Feeds the input for the coming frame.
  void beforeFrame();

  // How far before a hurdle, in metres, the jump is pressed at a given speed (m/s).
  static float jumpDistance(float speed);

 private:
  void releaseAll();
  void prepareLevel(int level);
  bool closePrompts();
  // The person's share of the frame: drifts the held line, delays and jitters the steering,
  // lapses on the sprint and picks each hurdle's press point.
  float humanLateral(float lateral, float dt);
  float humanSteer(float steer, float dt);
  bool humanSprint(bool sprint, float dt);
  float humanJumpDistance(std::size_t hurdle, float ideal, float speed);

  GameSession& session_;
  World& world_;
  AutopilotMode mode_;
  int preparedLevel_ = 0;
  int preparedLoad_ = -1;
  TrackPath path_;
  Handle<HorseController> horse_;
  std::optional<std::uint64_t> horseSearchedAt_;  // the hierarchy's revision at the last search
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

  RiderProfile rider_;
  std::uint64_t seed_ = 1;
  std::mt19937_64 rng_;
  float drift_ = 0.0F;             // current sideways drift of the held line, m
  std::deque<float> steerQueue_;   // steering decided, waiting out the reaction time
  bool minding_ = true;            // paying attention to the sprint
  float mindTimer_ = 0.0F;         // s until attention may change
  int jumpLap_ = -1;               // the lap the press points were drawn for
  std::vector<float> pressAt_;     // per hurdle: m before it to press, or < 0 for no press
};

}  // namespace gallop

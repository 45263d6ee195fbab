#pragma once
// A racer's race clock, its progress along the course, and the HUD progress bar.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class Slider;

// Counts a racer's time in scaled seconds from the moment its object first becomes active,
// until the finish line calls Finnish.
class TimerController : public Component {
 public:
  float startTime = 0.0F;
  bool finished = false;
  std::string minutes;
  std::string seconds;
  std::string compTime;  // "<minutes>:<seconds>" ("1:05.44"), empty before the first reading

  void start() override;
  void update() override;
  void Finnish();

  // Whether the clock has started: its racer has appeared in the race.
  bool started() const { return started_; }
  // The last reading in seconds (what compTime says); none before the first.
  std::optional<double> reading() const { return reading_; }
  // Seconds on the clock at this moment: the stopped reading once finished, 0 before start.
  double elapsed() const;

 private:
  bool started_ = false;
  std::optional<double> reading_;
};

// The line a race is run along, as progress is measured on it.
class RaceCourse {
 public:
  virtual ~RaceCourse() = default;
  // Metres along one lap of the line, from its start to the point nearest `p`; searched
  // near `hint` (metres) when it is not negative.
  virtual float locate(Vec3 p, float hint) const = 0;
  virtual float lapLength() const = 0;
  // The line closes on itself: lap levels run round it.
  virtual bool loops() const = 0;
};

// How far a racer has come along the course since its start, laps unrolled, and what share
// of its whole race that is. Measured from where the racer is, so the same at any frame rate.
class RaceProgress : public Component {
 public:
  std::shared_ptr<const RaceCourse> course;
  float raceLength = 0.0F;  // metres from the racer's start to its finish line, all laps

  void start() override;
  void update() override;
  // Brings the measure up to where the racer is now (mid-frame, as at the line).
  void refresh();
  // Called by the finish line when the racer is recorded there: the whole race is run.
  void finish();

  float covered() const { return covered_; }     // metres, all laps; may dip below 0 at the start
  bool finished() const { return finished_; }
  // covered / raceLength, kept to 0…1.
  float share() const;
  // The race time this racer is expected to finish in, from `elapsed` seconds on its clock
  // and the pace it has kept so far; none before it has come a few metres.
  std::optional<double> projectedSeconds(double elapsed) const;

 private:
  bool started_ = false;
  bool finished_ = false;
  float last_ = -1.0F;  // metres along the lap at the last measure
  float covered_ = 0.0F;
};

// Drives the HUD progress bar from the racer progress on its own object: the share of the
// whole course the player has run (every lap on lap levels), reaching the maximum at the line.
class distance : public Component {
 public:
  Slider* progressbarr = nullptr;
  // The level's six track markers. The bar is measured along the course itself; the markers
  // stay for the scenes that carry them.
  std::array<SceneObject*, 6> points{};
  float dist = 0.0F;         // the whole course, metres
  float currentDist = 0.0F;  // run so far, metres, 0…dist
  Vec3 lastPos{0.0F};

  void start() override;
  void update() override;

 private:
  Handle<RaceProgress> racer_;  // looked up again only when it has gone
};

}  // namespace gallop

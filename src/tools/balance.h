#pragma once
// The balance report: plays levels with simulated riders through the real game, the way a
// player reaches a race through the menus, and measures how each race went.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autopilot.h"

namespace gallop {

// How one race went for the player.
struct RaceOutcome {
  int level = 0;
  std::string rider;        // the profile's name, "nosprint" for a perfect rider without sprint
  std::uint64_t seed = 0;
  bool finished = false;    // the player reached the line (false: an error or timeout, see `error`)
  bool completed = false;
  int failReason = 0;       // 0 completed, 1 too few hurdles, 2 place or rank missed
  int place = 0;            // 1-based, among those who had finished by the player's arrival
  int hurdles = 0;          // cleared by the player
  double seconds = 0.0;     // the player's race clock at the line
  // Seconds between the player's arrival and the nearest opponent's (+ when it came after),
  // and the last opponent's.
  double gapNearest = 0.0;
  double gapLast = 0.0;
  // With RaceRequest::watchField: each opponent's race time as the finish order recorded it
  // when it crossed the line, after the player; in crossing order.
  std::vector<double> fieldAtLine;
  std::string error;
};

struct RaceRequest {
  int level = 1;
  std::string rider = "perfect";  // "perfect", "skilled", "novice" or "nosprint"
  std::uint64_t seed = 1;
  // Overrides of the rider's profile fields, "field=value" each (for trying out riders).
  std::vector<std::string> tweaks;
  // Keeps the race going behind the results until every opponent is at the line.
  bool watchField = false;
};

// Applies "field=value" to a profile; false for an unknown field or a bad number.
bool tweakRider(RiderProfile& rider, const std::string& assignment);

// Plays one race in a fresh game session reading levels and settings from `dataDir`.
RaceOutcome playRace(const std::filesystem::path& dataDir, const RaceRequest& request);

// Per level and rider, over its seeds.
struct BalanceRow {
  int level = 0;
  std::string rider;
  int races = 0;
  int completed = 0;
  int failPlace = 0;
  int failHurdles = 0;
  int errors = 0;
  double place = 0.0;       // means over the finished races
  double hurdles = 0.0;
  double seconds = 0.0;
  double gapNearest = 0.0;
  double gapLast = 0.0;
  double winRate() const { return races > 0 ? static_cast<double>(completed) / races : 0.0; }
};

std::vector<BalanceRow> summarise(const std::vector<RaceOutcome>& outcomes);

// One aim of the difficulty curve, over a run of levels for one rider.
struct CurveTarget {
  enum class Measure {
    Completed,      // share of the races completed
    FailedOnPlace,  // share of the races lost on the place or rank goal
    Seconds,        // every level's mean race time
  };
  std::string rider;
  int first = 1;
  int last = 1;
  Measure measure = Measure::Completed;
  double low = 0.0;  // a share (0…1) or seconds, inclusive
  double high = 1.0;
};

struct CurveCheck {
  CurveTarget target;
  int races = 0;       // finished races counted (0: the rider did not race those levels)
  double value = 0.0;  // the share, or the lowest level mean for Seconds
  double upper = 0.0;  // the highest level mean for Seconds, else the share again
  bool met = false;
};

// What the tuned levels aim for.
const std::vector<CurveTarget>& curveTargets();
// Each target measured on the outcomes; targets whose rider and levels were not raced are left out.
std::vector<CurveCheck> checkCurve(const std::vector<RaceOutcome>& outcomes);

// One line per race, tab-separated, and back; for passing outcomes between processes.
std::string formatOutcome(const RaceOutcome& o);
bool parseOutcome(const std::string& line, RaceOutcome& out);

}  // namespace gallop

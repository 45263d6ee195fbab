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
  std::string error;
};

struct RaceRequest {
  int level = 1;
  std::string rider = "perfect";  // "perfect", "skilled", "novice" or "nosprint"
  std::uint64_t seed = 1;
  // Overrides of the rider's profile fields, "field=value" each (for trying out riders).
  std::vector<std::string> tweaks;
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

// One line per race, tab-separated, and back; for passing outcomes between processes.
std::string formatOutcome(const RaceOutcome& o);
bool parseOutcome(const std::string& line, RaceOutcome& out);

}  // namespace gallop

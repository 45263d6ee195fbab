#pragma once
// The rows of the results tables: who finished where, in what time. Racers at the line come
// first, in the order they crossed it, with the time their race clock read there; racers
// still on the course follow in the order of the time their pace so far gives them.
#include <optional>
#include <string>
#include <vector>

namespace gallop {

// One racer of the field as the tables need it.
struct RacerState {
  std::string name;       // its object's name (the single-lap finish line lists it by this)
  std::string tag;        // its tag (the lap counter lists it by this)
  bool player = false;
  bool racing = false;    // its clock has started: it is out on the course
  std::optional<double> projected;  // expected race time, for a racer not yet at the line
};

struct Standing {
  std::string name;     // as the table shows it
  std::string time;     // as the table shows it: "1:08.94", "≈ 1:02.4", or "-" when unknown
  double seconds = -1.0;  // the time at the line or the expected one; < 0 unknown
  bool arrived = false;   // at the line; otherwise expected
  bool player = false;
};

// The table's rows from the finish order (`positions` and the clock texts `times` beside
// them) and the field. An entry of the finish order that is no racer of the field keeps its
// text; a racer is listed once, at its first entry.
std::vector<Standing> rankStandings(const std::vector<std::string>& positions,
                                    const std::vector<std::string>& times, const std::vector<RacerState>& field);

}  // namespace gallop

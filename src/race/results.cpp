/*
 * Builds the rows of a results table in two passes. Entries of the finish order come first, in
 * crossing order and matched to the field by name or tag; racers still on the course follow,
 * sorted by expected time. The placed flags link the passes, so a racer who has crossed is not
 * listed again as running.
 */
#include "race/results.h"

#include <algorithm>

#include "race/race_format.h"
#include "race/records.h"

namespace gallop {

std::vector<Standing> rankStandings(const std::vector<std::string>& positions,
                                    const std::vector<std::string>& times, const std::vector<RacerState>& field) {
  std::vector<Standing> out;
  std::vector<bool> placed(field.size(), false);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::string& entry = positions[i];
    // field.size() stands for no match; such an entry still gets a row under its own text.
    std::size_t who = field.size();
    for (std::size_t k = 0; k < field.size(); ++k) {
      if (field[k].name == entry || field[k].tag == entry) {
        who = k;
        break;
      }
    }
    // A second crossing of the same racer is skipped, so the first one sets the place.
    if (who < field.size() && placed[who]) continue;
    Standing s;
    s.arrived = true;
    if (who < field.size()) {
      placed[who] = true;
      s.name = field[who].player ? "Player" : field[who].name;
      s.player = field[who].player;
    } else {
      s.name = entry;
      s.player = entry == "Player";
    }
    const std::string text = i < times.size() ? times[i] : std::string();
    if (const auto t = parseRaceClock(text)) {
      s.seconds = *t;
      // Reformatting evens out older texts: 1:5.44 is shown as 1:05.44.
      s.time = formatRaceTime(*t);
    } else {
      s.time = text.empty() ? "-" : text;
    }
    out.push_back(std::move(s));
  }

  std::vector<Standing> onCourse;
  for (std::size_t k = 0; k < field.size(); ++k) {
    const RacerState& r = field[k];
    // Racers who do not race this level are left out here, but one found in the finish order has
    // its row already.
    if (placed[k] || !r.racing) continue;
    Standing s;
    s.name = r.player ? "Player" : r.name;
    s.player = r.player;
    if (r.projected && *r.projected >= 0.0) {
      s.seconds = *r.projected;
      s.time = formatProjectedTime(*r.projected);
    } else {
      s.time = std::string(1, '-');  // not from the literal itself: GCC 12 warns falsely (-Wrestrict)
    }
    onCourse.push_back(std::move(s));
  }
  // Expected times in order; a racer with none comes last, the field's order kept.
  std::stable_sort(onCourse.begin(), onCourse.end(), [](const Standing& a, const Standing& b) {
    // Negative seconds mean no expected time: 62.4 goes before -1, and two negatives compare
    // equal, so the stable sort leaves them in field order.
    if ((a.seconds < 0.0) != (b.seconds < 0.0)) return b.seconds < 0.0;
    return a.seconds >= 0.0 && a.seconds < b.seconds;
  });
  out.insert(out.end(), onCourse.begin(), onCourse.end());
  return out;
}

}  // namespace gallop

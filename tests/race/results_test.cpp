// The rows of the results tables: arrivals first in crossing order, then the racers still
// on the course by their expected time, each racer once, only racers who race.
#include "race/results.h"

#include <gtest/gtest.h>

#include "race/race_format.h"

namespace gallop {
namespace {

using Rows = std::vector<std::string>;

// Builds one entry of the field. The player flag comes from the tag, not the name, and is set
// before the tag is moved away, since a moved-from string can no longer be compared.
RacerState racer(std::string name, std::string tag, std::optional<double> projected, bool racing = true) {
  RacerState r;
  r.player = tag == "Player";
  r.name = std::move(name);
  r.tag = std::move(tag);
  r.racing = racing;
  r.projected = projected;
  return r;
}

TEST(Standings, ArrivalsThenProjectionsEachRacerOnce) {
  // Bramble has no projection, so it must come last with "-". The player has none either, but
  // arrives in every case below.
  const std::vector<RacerState> field = {
      racer("Player", "Player", std::nullopt),   racer("Comet", "Opponent1", 71.2),
      racer("Nimbus", "Opponent2", 64.05),       racer("Bramble", "Opponent3", std::nullopt),
      racer("Tempest", "Opponent4", 58.0),       racer("Ember", "Opponent5", 62.44),
  };
  // `positions` and `times` are parallel inputs, while `names` and `shown` are the expected rows.
  // The first `arrivals` rows must be marked as arrived and the rest not.
  struct Case {
    const char* what;
    Rows positions, times;
    Rows names, shown;
    std::size_t arrivals;
  };
  // An arrival may be given by tag or by name: "Opponent4" becomes Tempest. Arrivals stay ahead of
  // faster projections, so Nimbus at 1:05.44 precedes Tempest's expected 0:58.0. Its repeat at
  // 1:20.00 is dropped and the first time stands. An unmatched entry adds a row, making seven from
  // a field of six.
  const Case cases[] = {
      {"lap level, by tag",
       {"Opponent4", "Player"},
       {"0:57.9", "1:00.5"},
       {"Tempest", "Player", "Ember", "Nimbus", "Comet", "Bramble"},
       {"0:57.90", "1:00.50", "\u2248 1:02.4", "\u2248 1:04.1", "\u2248 1:11.2", "-"},
       2},
      {"single-lap level, by name; a second entry of one racer is no second row",
       {"Nimbus", "Player", "Nimbus"},
       {"1:5.44", "1:08.94", "1:20.00"},
       {"Nimbus", "Player", "Tempest", "Ember", "Comet", "Bramble"},
       {"1:05.44", "1:08.94", "\u2248 0:58.0", "\u2248 1:02.4", "\u2248 1:11.2", "-"},
       2},
      {"an entry of no racer keeps its text",
       {"Stranger", "Player"},
       {"bad", ""},
       {"Stranger", "Player", "Tempest", "Ember", "Nimbus", "Comet", "Bramble"},
       {"bad", "-", "\u2248 0:58.0", "\u2248 1:02.4", "\u2248 1:04.1", "\u2248 1:11.2", "-"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Standing> rows = rankStandings(c.positions, c.times, field);
    Rows names, shown;
    for (const Standing& s : rows) {
      names.push_back(s.name);
      shown.push_back(s.time);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(shown, c.shown);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].arrived, i < c.arrivals) << i;
      EXPECT_EQ(rows[i].player, rows[i].name == "Player") << i;
    }
  }
}

// Nimbus has a projection of 50.0 here but is not racing, so a projection alone must not earn a
// row.
TEST(Standings, OnlyRacersWhoRaceAreListed) {
  // The tutorial: the opponents never came out.
  const std::vector<RacerState> field = {racer("Player", "Player", std::nullopt),
                                         racer("Comet", "AIjump", std::nullopt, false),
                                         racer("Nimbus", "AIjump", 50.0, false)};
  const std::vector<Standing> rows = rankStandings({"Player"}, {"0:41.72"}, field);
  // Fatal on failure, because the checks below index the first row.
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].name, "Player");
  EXPECT_EQ(rows[0].time, "0:41.72");
  EXPECT_DOUBLE_EQ(rows[0].seconds, 41.72);
  EXPECT_TRUE(rankStandings({}, {}, {}).empty());
}

TEST(TimeFormat, OneFormatForTimesAndOneForExpectedTimes) {
  struct Case {
    double seconds;
    const char* time;
    const char* expected;
  };
  for (const Case c : {Case{68.94, "1:08.94", "\u2248 1:08.9"}, Case{0.0, "0:00.00", "\u2248 0:00.0"},
                       Case{59.996, "1:00.00", "\u2248 1:00.0"}, Case{59.94, "0:59.94", "\u2248 0:59.9"},
                       Case{62.44, "1:02.44", "\u2248 1:02.4"}, Case{3599.999, "60:00.00", "\u2248 60:00.0"},
                       Case{-1.0, "-:--.--", "-:--.-"}}) {
    EXPECT_EQ(formatRaceTime(c.seconds), c.time) << c.seconds;
    EXPECT_EQ(formatProjectedTime(c.seconds), c.expected) << c.seconds;
  }
}

}  // namespace
}  // namespace gallop

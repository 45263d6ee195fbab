// The level data file and its validating loader.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "content/levels.h"

namespace gallop {
namespace {

// Walks all the shipped levels by number, so a gap or a bad entry in the data file fails here with
// the level named by the trace.
TEST(LevelsTest, TheShippedFileHoldsTwentyRaceableLevels) {
  const auto result = loadLevels(GALLOP_DATA_DIR "/levels.toml");
  // A failed load leaves the set empty, so the test stops with the loader's own message before the
  // dereference below.
  ASSERT_TRUE(result.set) << result.error;
  const LevelSet& set = *result.set;
  for (int n = 1; n <= kLevelsInGame; ++n) {
    const LevelData* L = set.level(n);
    ASSERT_NE(L, nullptr);
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_EQ(L->number, n);
    // The least number of hurdles grows with the level: 3 for level 1, 22 for level 20. The loader
    // enforces the same n + 2 rule on the small texts further down.
    EXPECT_GE(static_cast<int>(L->hurdles.size()), n + 2);
    EXPECT_EQ(L->markers.size(), 6U);
    EXPECT_EQ(L->opponents.size(), n == 1 ? 0U : 5U);
    // Levels 1 to 10 are single-lap courses, 11 to 15 are closed with two laps, and 16 to 20 are
    // closed with three.
    if (n <= 10) {
      EXPECT_TRUE(L->singleLap());
    } else {
      EXPECT_TRUE(L->closed);
      EXPECT_EQ(L->laps, n <= 15 ? 2 : 3);
      // The stored value is one below the rank target, so a target of 2 goes with a posval of 1.
      EXPECT_EQ(L->posval, levelRankTarget(n) - 1);
    }
    // A name containing "Opponent" counts as a placeholder, and the loader refuses one as well.
    for (const auto& o : L->opponents) EXPECT_EQ(o.name.find("Opponent"), std::string::npos);
  }
  // Numbers run from 1, so both 0 and 21 lie just outside the set and must give null, not a
  // neighbouring level.
  EXPECT_EQ(set.level(0), nullptr);
  EXPECT_EQ(set.level(21), nullptr);
}

// A valid one-level body that each case below spoils in one field.
std::string levelText(int number, const std::string& extra, const std::string& drop = "") {
  std::string hurdles = "[0.1, 0.2, 0.3]";
  std::string body = "number = " + std::to_string(number) +
                     "\nlaps = 1\nwidth = 14.0\ntrack = [[0,0,0],[0,0,10],[0,0,20],[0,0,30]]\n"
                     "hurdles = " + hurdles + "\nmarkers = [0, 0.1, 0.2, 0.3, 0.4, 0.5]\nfinish = 0.9\n";
  // Removes the whole line of the named field. The name goes into the regex as it stands, and the
  // match ends at the first newline, so each field of the body has to stay on one line.
  if (!drop.empty()) body = std::regex_replace(body, std::regex(drop + " = [^\n]*\n"), "");
  // The extra text follows the level's own keys. Plain keys in it still belong to the level, but
  // after a [[level.opponent]] header any further key would belong to that opponent.
  return "[[level]]\n" + body + extra;
}

TEST(LevelsTest, ErrorsNameTheFileTheLevelAndTheField) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // These texts hold one or two levels at most, so they are incomplete sets too; the field errors
  // must therefore be reported ahead of missing levels. The default text has three hurdles, enough
  // for level 1 but not for level 2, which needs 2 + 2 = 4. A number outside the range cannot name
  // a level, so that message gives the entry's position instead.
  const std::vector<Case> cases = {
      {"[[level]\nnumber=1", "bad.toml: line 1"},
      {"x = 1", "bad.toml: level: missing"},
      {levelText(1, "", "hurdles"), "bad.toml: level 1: hurdles: missing"},
      {levelText(2, ""), "bad.toml: level 2: hurdles: needs at least 4 hurdles"},
      {levelText(1, "", "markers"), "bad.toml: level 1: markers: missing"},
      {levelText(1, "", "width"), "bad.toml: level 1: width: missing"},
      {levelText(1, "", "finish"), "bad.toml: level 1: finish: missing"},
      {levelText(1, "obstacles = [{ at = 2.0, offset = 1 }]\n"), "bad.toml: level 1: obstacles: entry 1"},
      {levelText(1, "[[level.opponent]]\nname = \"Comet\"\nspeed = 7\ndriver = \"HorseAi\"\n"),
       "bad.toml: level 1: opponent: needs 0 opponents, found 1"},
      {levelText(1, ""), "bad.toml: level 2: missing"},
      {levelText(1, "") + levelText(1, ""), "bad.toml: level 1: number: repeated"},
      {levelText(25, ""), "bad.toml: level entry 1: number: must be 1…20"},
  };
  for (const auto& c : cases) {
    const auto r = parseLevels(c.text, "bad.toml");
    EXPECT_FALSE(r.set) << c.text;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test: the loader may add detail after the expected words.
    EXPECT_EQ(r.error.rfind(c.expected, 0), 0U) << "got: " << r.error << "\nwanted: " << c.expected;
  }
}

TEST(LevelsTest, OpponentFieldsAreChecked) {
  // Four sound opponents, H0 to H3, so that the one each check supplies is the fifth and is the
  // entry the message must name.
  std::string four;
  for (int i = 0; i < 4; ++i) {
    four += "[[level.opponent]]\nname = \"H" + std::to_string(i) + "\"\nspeed = 7\ndriver = \"HorseAi\"\n";
  }
  const auto fifth = [&](const std::string& body) {
    // Level 2 needs four hurdles, so the default three are dropped and a longer list is added.
    // That line must come before the opponents, or TOML would read it as a field of the last one.
    std::string t = levelText(2, "", "hurdles") + "hurdles = [0.1, 0.2, 0.3, 0.4]\n" + four +
                    "[[level.opponent]]\n" + body;
    return parseLevels(t, "f.toml").error;
  };
  // The text has no level 1 and would be refused even with a sound fifth opponent, so the checks
  // look for the field's own words and not merely for an error.
  EXPECT_NE(fifth("name = \"Opponent 5\"\nspeed = 7\ndriver = \"HorseAi\"\n").find("opponent 5: name"),
            std::string::npos);
  EXPECT_NE(fifth("name = \"H0\"\nspeed = 7\ndriver = \"HorseAi\"\n").find("repeats"), std::string::npos);
  EXPECT_NE(fifth("name = \"Z\"\nspeed = -1\ndriver = \"HorseAi\"\n").find("opponent 5: speed"),
            std::string::npos);
  EXPECT_NE(fifth("name = \"Z\"\nspeed = 7\ndriver = \"Robot\"\n").find("opponent 5: driver"),
            std::string::npos);
  // The body's width is 14, and lanes are expected to lie between -7 and 7, so 30 falls off the
  // track.
  EXPECT_NE(fifth("name = \"Z\"\nspeed = 7\ndriver = \"Horse3\"\nlane = 30\n").find("opponent 5: lane"),
            std::string::npos);
}

// Twenty sound levels; `first` replaces the body of level 1 when given.
std::string fullSet(const std::string& first = "") {
  std::string text;
  for (int n = 1; n <= kLevelsInGame; ++n) {
    // The replacement must be a complete level, header included, since it is copied in as it
    // stands.
    if (n == 1 && !first.empty()) {
      text += first;
      continue;
    }
    std::string hurdles;
    // Spaces the hurdles 0.04 apart. Level 20 gets 22 of them, the last at 0.88, still short of
    // the finish at 0.9.
    for (int h = 0; h < n + 2; ++h) hurdles += (h ? ", " : "") + std::to_string(0.04 * (h + 1));
    text += levelText(n, "", "hurdles") + "hurdles = [" + hurdles + "]\n";
    // Level 1 gets no opponents and the others get five. The names H0 to H4 come back in each
    // level, so names need to differ only within a level.
    for (int o = 0; n > 1 && o < 5; ++o) {
      text += "[[level.opponent]]\nname = \"H" + std::to_string(o) + "\"\nspeed = 9\ndriver = \"HorseAi\"\n";
    }
  }
  return text;
}

// A value of the wrong type or out of range, in every kind of field: refused, naming the
// level and the field, never read as 0, 1 or a default.
TEST(LevelsTest, NumbersMustBeFiniteInRangeAndEveryFieldOfItsType) {
  struct Case {
    std::string field;   // the line of level 1 to change ("" to add `to`)
    std::string to;
    std::string expected;
  };
  // The 1001 points lie one metre apart and make a course of just 1 km, so it is the count that
  // breaks a limit and not the length.
  std::string manyPoints = "track = [";
  for (int i = 0; i < 1001; ++i) manyPoints += (i ? ", [0, 0, " : "[0, 0, ") + std::to_string(i) + "]";
  manyPoints += "]";
  // Several values are picked to slip through a careless conversion. 4294967297 is 2^32 + 1 and
  // would become a valid 1 if cut to 32 bits; 1e39 fits a double but not a float. The 360 km track
  // ends 20 m from its start, which shows that length is summed from point to point: 90000 + 89990
  // + 89990 + 89980 metres.
  const std::vector<Case> cases = {
      {"width", "width = nan", "bad.toml: level 1: width: must be between 4 and 60 (got nan)"},
      {"width", "width = inf", "bad.toml: level 1: width: must be between 4 and 60 (got inf)"},
      {"width", "width = \"wide\"", "bad.toml: level 1: width: must be a number"},
      {"finish", "finish = nan", "bad.toml: level 1: finish: must be between 0 and 1 (got nan)"},
      {"finish", "finish = 0", "bad.toml: level 1: finish: must lie after the start"},
      {"hurdles", "hurdles = [0.1, nan, 0.3]", "bad.toml: level 1: hurdles: entry 2: must be between 0 and 1"},
      {"hurdles", "hurdles = [0.1, true, 0.3]", "bad.toml: level 1: hurdles: entry 2: must be a number"},
      {"hurdles", "hurdles = 0.5", "bad.toml: level 1: hurdles: must be a list"},
      {"", "pickups = [-inf]", "bad.toml: level 1: pickups: entry 1: must be between 0 and 1 (got -inf)"},
      {"markers", "markers = [0, 0.1, 0.2, 0.3, 0.4, nan]", "bad.toml: level 1: markers: entry 6"},
      {"", "obstacles = [{ at = nan, offset = 1 }]", "bad.toml: level 1: obstacles: entry 1: at: must be between"},
      {"", "obstacles = [{ at = 0.5, offset = nan }]", "bad.toml: level 1: obstacles: entry 1: offset: must be"},
      {"", "obstacles = [{ at = 0.5, offset = 1e39 }]", "bad.toml: level 1: obstacles: entry 1: offset: must be"},
      {"", "obstacles = [{ at = 0.5 }]", "bad.toml: level 1: obstacles: entry 1: offset: missing"},
      {"", "obstacles = [1]", "bad.toml: level 1: obstacles: entry 1: must be a table"},
      {"track", "track = [[0,0,0],[0,0,10],[0,0,1e39],[0,0,30]]", "bad.toml: level 1: track: point 3: must be between"},
      {"track", "track = [[0,0,0],[0,0,10],[0,nan,20],[0,0,30]]", "bad.toml: level 1: track: point 3: must be between"},
      {"track", "track = [[0,0,0],[0,0,10],[0,\"up\",20],[0,0,30]]", "bad.toml: level 1: track: point 3: must be a number"},
      // A course far past any of the game's, its points each in range: the race's meshes
      // would grow past what the physics world can number.
      {"track", "track = [[0,0,0],[0,0,4000],[0,0,8000],[0,0,12000]]",
       "bad.toml: level 1: track: runs 12.0 km through its points, at most 10 km"},
      {"track", "track = [[0,0,0],[0,0,90000],[0,0,10],[0,0,90000],[0,0,20]]",
       "bad.toml: level 1: track: runs 360.0 km through its points, at most 10 km"},
      {"track", manyPoints, "bad.toml: level 1: track: has 1001 control points, at most 1000 are read"},
      {"laps", "laps = true", "bad.toml: level 1: laps: must be a whole number"},
      {"laps", "laps = 1.0", "bad.toml: level 1: laps: must be a whole number"},
      {"laps", "laps = 4294967297", "bad.toml: level 1: laps: must be between 1 and 9 (got 4294967297)"},
      {"number", "number = 4294967297", "bad.toml: level entry 1: number: must be 1…20 (got 4294967297)"},
      {"number", "number = true", "bad.toml: level entry 1: number: must be a whole number"},
      {"", "closed = \"yes\"", "bad.toml: level 1: closed: must be true or false"},
      {"", "fences = 1", "bad.toml: level 1: fences: must be true or false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // A named field is taken out first and its new line added at the end, because TOML forbids a
    // key twice. With no name, the line is simply added to an otherwise sound level.
    std::string first = levelText(1, c.field.empty() ? c.to + "\n" : "", c.field);
    if (!c.field.empty()) first += c.to + "\n";
    // The other nineteen levels are sound, so the spoiled line is the one thing left to refuse.
    const auto r = parseLevels(fullSet(first), "bad.toml");
    EXPECT_FALSE(r.set);
    EXPECT_EQ(r.error.rfind(c.expected, 0), 0U) << "got: " << r.error << "\nwanted: " << c.expected;
  }
}

TEST(LevelsTest, OpponentValuesMustBeOfTheirTypeAndFinite) {
  const struct {
    std::string line;
    std::string expected;
  } cases[] = {
      {"speed = nan", "bad.toml: level 2: opponent 5: speed: must be between 0 and 40 (got nan)"},
      {"speed = 0", "bad.toml: level 2: opponent 5: speed: must be more than 0"},
      {"speed = \"fast\"", "bad.toml: level 2: opponent 5: speed: must be a number"},
      {"lane = nan", "bad.toml: level 2: opponent 5: lane: must be between -7 and 7 (got nan)"},
      {"lane = \"x\"", "bad.toml: level 2: opponent 5: lane: must be a number"},
      {"lane = true", "bad.toml: level 2: opponent 5: lane: must be a number"},
      {"r = 1", "bad.toml: level 2: opponent 5: r: must be true or false"},
      {"r = \"true\"", "bad.toml: level 2: opponent 5: r: must be true or false"},
      {"driver = 3", "bad.toml: level 2: opponent 5: driver: must be one of HorseAi, Horse3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = fullSet();
    // The fifth opponent of level 2 gets the line, after its own fields (TOML forbids a key twice).
    const std::string key = c.line.substr(0, c.line.find(' '));
    // Must match the text that fullSet writes for its last opponent character for character, or
    // the search below finds nothing.
    const std::string fifth = "name = \"H4\"\nspeed = 9\ndriver = \"HorseAi\"\n";
    // The search starts at level 2's number because the same opponent text occurs in each later
    // level too.
    const auto at = text.find(fifth, text.find("number = 2\n"));
    ASSERT_NE(at, std::string::npos);
    std::string body;
    std::istringstream lines(fifth);
    for (std::string l; std::getline(lines, l);) {
      // Leaves out the line whose key is being replaced: "speed = nan" drops "speed = 9". Keys
      // such as lane and r are not there to begin with, so nothing is dropped for them.
      if (l.rfind(key + " = ", 0) != 0) body += l + "\n";
    }
    text.replace(at, fifth.size(), body + c.line + "\n");
    const auto r = parseLevels(text, "bad.toml");
    EXPECT_FALSE(r.set);
    EXPECT_EQ(r.error.rfind(c.expected, 0), 0U) << "got: " << r.error << "\nwanted: " << c.expected;
  }
}

// Optional fields left out take their defaults; whole numbers stand for numbers.
TEST(LevelsTest, MissingOptionalFieldsTakeTheirDefaults) {
  // The width is written as the integer 12 to show that a field for numbers takes it. The reverse
  // is refused: laps = 1.0 is an error.
  const auto r = parseLevels(fullSet(levelText(1, "", "width") + "width = 12\n"), "ok.toml");
  ASSERT_TRUE(r.set) << r.error;
  const LevelData& one = *r.set->level(1);
  EXPECT_FLOAT_EQ(one.width, 12.0F);
  EXPECT_FALSE(one.closed);
  EXPECT_TRUE(one.fences);
  EXPECT_TRUE(one.pickups.empty());
  EXPECT_TRUE(one.obstacles.empty());
  // Level 2 is the first with opponents, and fullSet gives them neither lane nor r, so both must
  // come from the defaults.
  const OpponentData& horse = r.set->level(2)->opponents.at(0);
  EXPECT_FLOAT_EQ(horse.lane, 0.0F);
  EXPECT_FALSE(horse.r);
  EXPECT_FLOAT_EQ(horse.speed, 9.0F);
}

TEST(LevelsTest, AMissingFileIsReportedByName) {
  const auto r = loadLevels("/nonexistent/levels.toml");
  EXPECT_FALSE(r.set);
  // Compared in full: with no file read there is no level or field to name.
  EXPECT_EQ(r.error, "/nonexistent/levels.toml: cannot be read");
}

}  // namespace
}  // namespace gallop

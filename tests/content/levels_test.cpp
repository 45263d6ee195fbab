// The level data file and its validating loader.
#include <gtest/gtest.h>

#include <regex>

#include "content/levels.h"

namespace gallop {
namespace {

TEST(LevelsTest, TheShippedFileHoldsTwentyRaceableLevels) {
  const auto result = loadLevels(GALLOP_DATA_DIR "/levels.toml");
  ASSERT_TRUE(result.set) << result.error;
  const LevelSet& set = *result.set;
  for (int n = 1; n <= kLevelsInGame; ++n) {
    const LevelData* L = set.level(n);
    ASSERT_NE(L, nullptr);
    SCOPED_TRACE("level " + std::to_string(n));
    EXPECT_EQ(L->number, n);
    EXPECT_GE(static_cast<int>(L->hurdles.size()), n + 2);
    EXPECT_EQ(L->markers.size(), 6U);
    EXPECT_EQ(L->opponents.size(), n == 1 ? 0U : 5U);
    if (n <= 10) {
      EXPECT_TRUE(L->singleLap());
    } else {
      EXPECT_TRUE(L->closed);
      EXPECT_EQ(L->laps, n <= 15 ? 2 : 3);
      EXPECT_EQ(L->posval, levelRankTarget(n) - 1);
    }
    for (const auto& o : L->opponents) EXPECT_EQ(o.name.find("Opponent"), std::string::npos);
  }
  EXPECT_EQ(set.level(0), nullptr);
  EXPECT_EQ(set.level(21), nullptr);
}

// A valid one-level body that each case below spoils in one field.
std::string levelText(int number, const std::string& extra, const std::string& drop = "") {
  std::string hurdles = "[0.1, 0.2, 0.3]";
  std::string body = "number = " + std::to_string(number) +
                     "\nlaps = 1\nwidth = 14.0\ntrack = [[0,0,0],[0,0,10],[0,0,20],[0,0,30]]\n"
                     "hurdles = " + hurdles + "\nmarkers = [0, 0.1, 0.2, 0.3, 0.4, 0.5]\nfinish = 0.9\n";
  if (!drop.empty()) body = std::regex_replace(body, std::regex(drop + " = [^\n]*\n"), "");
  return "[[level]]\n" + body + extra;
}

TEST(LevelsTest, ErrorsNameTheFileTheLevelAndTheField) {
  struct Case {
    std::string text;
    std::string expected;
  };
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
    EXPECT_EQ(r.error.rfind(c.expected, 0), 0U) << "got: " << r.error << "\nwanted: " << c.expected;
  }
}

TEST(LevelsTest, OpponentFieldsAreChecked) {
  std::string four;
  for (int i = 0; i < 4; ++i) {
    four += "[[level.opponent]]\nname = \"H" + std::to_string(i) + "\"\nspeed = 7\ndriver = \"HorseAi\"\n";
  }
  const auto fifth = [&](const std::string& body) {
    std::string t = levelText(2, "", "hurdles") + "hurdles = [0.1, 0.2, 0.3, 0.4]\n" + four +
                    "[[level.opponent]]\n" + body;
    return parseLevels(t, "f.toml").error;
  };
  EXPECT_NE(fifth("name = \"Opponent 5\"\nspeed = 7\ndriver = \"HorseAi\"\n").find("opponent 5: name"),
            std::string::npos);
  EXPECT_NE(fifth("name = \"H0\"\nspeed = 7\ndriver = \"HorseAi\"\n").find("repeats"), std::string::npos);
  EXPECT_NE(fifth("name = \"Z\"\nspeed = -1\ndriver = \"HorseAi\"\n").find("opponent 5: speed"),
            std::string::npos);
  EXPECT_NE(fifth("name = \"Z\"\nspeed = 7\ndriver = \"Robot\"\n").find("opponent 5: driver"),
            std::string::npos);
  EXPECT_NE(fifth("name = \"Z\"\nspeed = 7\ndriver = \"Horse3\"\nlane = 30\n").find("opponent 5: lane"),
            std::string::npos);
}

TEST(LevelsTest, AMissingFileIsReportedByName) {
  const auto r = loadLevels("/nonexistent/levels.toml");
  EXPECT_FALSE(r.set);
  EXPECT_EQ(r.error, "/nonexistent/levels.toml: cannot be read");
}

}  // namespace
}  // namespace gallop

// The automation script's parser: every command, comments, and the errors that stop a run.
#include <gtest/gtest.h>

#include "app/script.h"

namespace gallop {
namespace {

// One script goes through a single parseScript call, and the commands are then read back by index.
// Comment and blank lines produce no command but still count as lines, so for the unbroken run
// from "wait" to "app resume" the index is the line number minus 2.
TEST(ScriptTest, ParsesEveryCommandWithCommentsAndBlankLines) {
  const std::string text =
      "# a whole race\n"
      "wait 1.5\n"
      "frames 10\n"
      "until-scene menu\n"
      "until-scene race 30   # with a timeout\n"
      "until-end\n"
      "menu Start\n"
      "back\n"
      "level 3\n"
      "start-level\n"
      "race Pause\n"
      "call GController.gamestart\n"
      "press Jump\n"
      "hold LeftShift\n"
      "release LeftShift\n"
      "axis Horizontal1 -0.5\n"
      "autopilot nosprint\n"
      "app pause\n"
      "app resume\n"
      "\n"
      "dump\n";
  const ScriptParse p = parseScript(text);
  // Both checks are ASSERTs because the lines below index into the vector; going on with a refused
  // or shorter list would read past its end.
  ASSERT_TRUE(p.ok()) << p.error;
  // 21 lines less the opening comment and the blank one. Adding a line to the script shifts this
  // count and the indexes after it.
  ASSERT_EQ(p.commands.size(), 19U);
  EXPECT_EQ(p.commands[0].verb, "wait");
  EXPECT_DOUBLE_EQ(p.commands[0].number, 1.5);
  EXPECT_EQ(p.commands[0].line, 2);
  // "until-scene menu" gives no timeout, so the number falls back to the default.
  EXPECT_DOUBLE_EQ(p.commands[2].number, kDefaultUntilSeconds);
  // The optional timeout lands in number while the scene name stays in args. The trailing comment
  // on that line adds nothing to either and causes no argument count error.
  EXPECT_DOUBLE_EQ(p.commands[3].number, 30.0);
  EXPECT_EQ(p.commands[3].args[0], "race");
  EXPECT_DOUBLE_EQ(p.commands[7].number, 3.0);
  EXPECT_DOUBLE_EQ(p.commands[14].number, -0.5);
  EXPECT_EQ(p.commands.back().verb, "dump");
  EXPECT_EQ(p.commands.back().line, 21);
}

// Each case compares the full message, so the wording, the quoting of the offending word and the
// line number are all fixed here.
TEST(ScriptTest, ABadLineStopsTheWholeScriptNamingTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"wait 1\njump\n", "line 2: unknown command 'jump'"},
      {"wait\n", "line 1: 'wait' takes 1 argument, got 0"},
      {"wait soon\n", "line 1: 'wait': 'soon' is not a number of seconds (0 to 1e9)"},
      {"wait -1\n", "line 1: 'wait': '-1' is not a number of seconds (0 to 1e9)"},
      {"frames 2.5\n", "line 1: 'frames': '2.5' is not a frame count (0 to 2147483647)"},
      {"until-scene garage\n", "line 1: 'until-scene': scene must be splash, menu or race, got 'garage'"},
      {"level three\n", "line 1: 'level': 'three' is not a level number (1 to 20)"},
      {"call gamestart\n", "line 1: 'call': expected Class.operation, got 'gamestart'"},
      {"axis Horizontal 2\n", "line 1: 'axis': value must be a number within -1…1, got '2'"},
      {"autopilot fast\n", "line 1: 'autopilot': mode must be on, off, nojump or nosprint, got 'fast'"},
      {"app quit\n", "line 1: 'app': expected pause or resume, got 'quit'"},
      {"ghost maybe\n", "line 1: 'ghost': expected on or off, got 'maybe'"},
      {"ghost\n", "line 1: 'ghost' takes 1 argument, got 0"},
      {"dump now\n", "line 1: 'dump' takes 0 arguments, got 1"},
      {"# fine\n\nmenu\n", "line 3: 'menu' takes 1 argument, got 0"},
  };
  for (const auto& c : cases) {
    const ScriptParse p = parseScript(c.text);
    EXPECT_EQ(p.error, c.error) << c.text;
    // Commands read before the bad line are dropped too: "wait 1" in the first case is valid, yet
    // nothing of that script remains to run.
    EXPECT_TRUE(p.commands.empty());
  }
}

// Names no scene answers to and values outside a slider's range would run as nothing at all;
// they are refused before the run, naming the line.
TEST(ScriptTest, ArgumentsTheGameDoesNotKnowAreRefused) {
  struct Case {
    std::string line;
    std::string error;  // empty: accepted
  };
  // Refused and accepted neighbours mark the edges. Names are case-sensitive ("Start" passes,
  // "start" does not), and the range belongs to the slider: 40 suits Music but is below Tilt's
  // minimum of 50.
  const std::vector<Case> cases = {
      {"menu Bogus", "'menu': unknown name 'Bogus'"},
      {"menu start", "'menu': unknown name 'start'"},
      {"menu Start", ""},
      {"race Bogus", "'race': unknown name 'Bogus'"},
      {"race RateUsClose", ""},
      {"press Bogus", "'press': unknown name 'Bogus'"},
      {"hold Sprint", "'hold': unknown name 'Sprint'"},
      {"release LeftShift", ""},
      {"press CameraView", ""},
      {"axis Bogus 0.5", "'axis': unknown axis 'Bogus' (Horizontal, Horizontal1)"},
      {"settings Bogus", "'settings': unknown command 'Bogus'"},
      {"settings Music=nan", "'settings': Music must be a whole number from 0 to 100, got 'nan'"},
      {"settings Music=150", "'settings': Music must be a whole number from 0 to 100, got '150'"},
      {"settings Effects=-1", "'settings': Effects must be a whole number from 0 to 100, got '-1'"},
      {"settings Music=55.5", "'settings': Music must be a whole number from 0 to 100, got '55.5'"},
      {"settings Music=", "'settings': Music must be a whole number from 0 to 100, got ''"},
      {"settings Music=40", ""},
      {"settings Tilt=40", "'settings': Tilt must be a whole number from 50 to 200, got '40'"},
      {"settings Tilt=200", ""},
      {"settings Volume=50", "'settings': no slider 'Volume' (Music, Effects or Tilt)"},
      {"settings Key.Bogus", "'settings': 'Bogus' is not a key a binding may name"},
      {"settings Key.J", ""},
      {"settings Pad.Bogus", "'settings': 'Bogus' is not a gamepad button a binding may name"},
      {"settings Pad.X", ""},
      {"settings Bind.Fly.Key1", "'settings': no binding 'Fly.Key1' (Bind.ACTION.Key1, Key2 or Pad)"},
      {"settings Bind.Jump.Key3", "'settings': no binding 'Jump.Key3' (Bind.ACTION.Key1, Key2 or Pad)"},
      {"settings Bind.Jump.Pad", ""},
      {"settings Defaults", ""},
      {"level 0", "'level': '0' is not a level number (1 to 20)"},
      {"level 21", "'level': '21' is not a level number (1 to 20)"},
      {"level 20", ""},
  };
  for (const auto& c : cases) {
    const ScriptParse p = parseScript("wait 1\n" + c.line + "\n");
    if (c.error.empty()) {
      EXPECT_TRUE(p.ok()) << c.line << ": " << p.error;
    } else {
      EXPECT_EQ(p.error.substr(0, 8 + c.error.size()), "line 2: " + c.error) << c.line;
      EXPECT_TRUE(p.commands.empty()) << c.line;
    }
  }
}

// Numbers that would make a wait never end or wrap round when handed on as an int.
TEST(ScriptTest, NumbersThatAreNotFiniteOrDoNotFitAreRefused) {
  struct Case {
    std::string line;
    std::string error;  // empty: accepted
  };
  const std::string secs = "is not a number of seconds (0 to 1e9)";
  const std::string count = "is not a frame count (0 to 2147483647)";
  // The level values are picked for what a 32-bit int would make of them: 4294967297 is 2^32 + 1
  // and would wrap to level 1, a valid one. 1e309 is beyond the largest double, and NaN compares
  // false with both ends of a range, so a plain "below or above" test would let it through.
  const std::vector<Case> cases = {
      {"until-end nan", "'until-end': 'nan' " + secs},
      {"until-end NaN", "'until-end': 'NaN' " + secs},
      {"wait inf", "'wait': 'inf' " + secs},
      {"wait infinity", "'wait': 'infinity' " + secs},
      {"wait 1e309", "'wait': '1e309' " + secs},
      {"wait 1e10", "'wait': '1e10' " + secs},
      {"wait 1e9", ""},
      {"until-scene menu -inf", "'until-scene': '-inf' " + secs},
      {"until-scene menu nan", "'until-scene': 'nan' " + secs},
      {"axis Horizontal nan", "'axis': value must be a number within -1…1, got 'nan'"},
      {"frames 2147483648", "'frames': '2147483648' " + count},
      {"frames 99999999999999999999", "'frames': '99999999999999999999' " + count},
      {"frames 2147483647", ""},
      {"level 4294967297", "'level': '4294967297' is not a level number (1 to 20)"},
      {"level -2147483649", "'level': '-2147483649' is not a level number (1 to 20)"},
  };
  for (const auto& c : cases) {
    const ScriptParse p = parseScript("wait 1\n" + c.line + "\n");
    if (c.error.empty()) {
      EXPECT_TRUE(p.ok()) << c.line << ": " << p.error;
    } else {
      // Unlike the names test above, the whole message must match, with the number quoted as the
      // script spelled it: "NaN" stays "NaN".
      EXPECT_EQ(p.error, "line 2: " + c.error) << c.line;
    }
  }
}

}  // namespace
}  // namespace gallop

// The gallop command, run as a player's machine would run it: headless, scripted.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>

namespace {

// What one run left behind. A status of -1 means the process could not be started or did not exit
// on its own, so it can never match the 0, 1 or 2 the tests expect.
struct GallopRun {
  int status = -1;
  std::string out;
};

// Runs gallop with `args`, feeding `script` on standard input; stderr joins stdout.
GallopRun gallop(const std::string& args, const std::string& script = "") {
  // The process id keeps test processes running side by side out of each other's script. Calls
  // within one process reuse the same file, which works because each call waits for its run to end
  // before returning.
  const auto dir = std::filesystem::temp_directory_path() / ("gallop-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto scriptFile = dir / "script.txt";
  // The unnamed stream closes at the end of this statement, so the script is on disk before the
  // shell opens it. An empty script still makes a file, and the run meets end of input at once.
  std::ofstream(scriptFile) << script;
  // The shell splits `args`, so '' in a test case arrives as an empty argument and a path with
  // spaces would need its own quotes. popen reads standard output only, hence the redirection of
  // stderr.
  const std::string cmd = std::string(GALLOP_BINARY) + " --headless " + args + " < " + scriptFile.string() + " 2>&1";
  GallopRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  // A line longer than 4095 characters arrives in pieces that are joined again in `out`. Reading
  // to the end before pclose keeps the run from blocking on a full pipe.
  std::array<char, 4096> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
  const int st = ::pclose(p);
  // pclose gives a wait status, not the exit code: on Linux an exit with 2 comes back as 512. The
  // code may be taken out only when the process exited normally.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Gives the last dump in the output, or a null value when there is none. Text that does not parse
// gives a discarded value instead of an exception, so callers check is_object() before they index.
nlohmann::json lastState(const std::string& out) {
  const auto at = out.rfind("STATE ");
  if (at == std::string::npos) return nullptr;
  const auto end = out.find('\n', at);
  // 6 is the length of the marker. Without a closing newline `end` is npos, the count stays huge
  // and substr stops at the end of the output.
  return nlohmann::json::parse(out.substr(at + 6, end - at - 6), nullptr, false);
}

TEST(CliTest, AnUnknownCommandStopsTheRunWithStatusTwoNamingTheLine) {
  const GallopRun r = gallop("--script -", "wait 0.1\n# fine\nsprint now\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("line 3: unknown command 'sprint'"), std::string::npos) << r.out;
}

TEST(CliTest, AnUnknownOperationIsABadArgument) {
  const GallopRun r = gallop("--script -", "call GController.explode\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("line 1: call: unknown operation 'GController.explode'"), std::string::npos) << r.out;
}

TEST(CliTest, ADumpDescribesTheMenuAfterTheSplash) {
  const GallopRun r = gallop("--seed 7 --script -", "until-scene menu 30\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto state = lastState(r.out);
  ASSERT_TRUE(state.is_object()) << r.out;
  EXPECT_EQ(state["scene"], "menu");
  // At 60 frames a second 3.5 s is 210 frames, so the bound of 180 leaves half a second of room.
  EXPECT_GT(state["frame"].get<int>(), 3 * 60);  // the splash lasts 3.5 s
  for (const char* key : {"timeScale", "audioPaused", "store", "selection", "controller", "ads", "analytics", "log"}) {
    EXPECT_TRUE(state.contains(key)) << key;
  }
  EXPECT_EQ(state["selection"]["currentLevel"], 1);
  EXPECT_EQ(state["selection"]["laps"].size(), 6U);
  // The ad service started in the splash and logged as it went.
  EXPECT_FALSE(state["log"].empty());
}

TEST(CliTest, UntilRunningOutOfTimeFailsTheRun) {
  // The splash alone outlasts the limit of 1 s. Status 1 marks a run that started and missed its
  // goal, where 2 marks input that was refused.
  const GallopRun r = gallop("--script -", "until-scene race 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("line 1: until-scene"), std::string::npos) << r.out;
}

TEST(CliTest, BadOptionsAndABadSettingsFileAreReported) {
  // With --autoplay present, only the level number is left to refuse.
  EXPECT_EQ(gallop("--level 99 --autoplay").status, 2);
  const auto bad = std::filesystem::temp_directory_path() / "gallop-bad-settings.toml";
  // The table header is never closed, so the file cannot be parsed as TOML.
  std::ofstream(bad) << "[ads\n";
  const GallopRun r = gallop("--settings " + bad.string() + " --script -", "wait 0.1\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find(bad.string()), std::string::npos) << r.out;
}

}  // namespace

namespace {

struct BadOption {
  const char* args;
  const char* says;  // part of the one line on standard error
};

// Every option that used to run with a silently changed meaning is refused before the game
// starts, naming the option.
TEST(CliTest, OptionsOutOfTheirRangeAreRefusedNamingTheOption) {
  const auto folder = std::filesystem::temp_directory_path() / ("gallop-cli-folder-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The table below keeps a pointer into this string, so it has to outlive the loop.
  const std::string scriptFolder = "--script " + folder.string();
  // 18446744073709551616 is 2^64, one more than 64 bits hold. A render scale of 0.3 is refused for
  // its value and 0.75 for the missing window, so the value has to be judged first.
  const BadOption cases[] = {
      {"--max-seconds nan", "--max-seconds"},
      {"--max-seconds inf", "--max-seconds"},
      {"--max-seconds -1", "--max-seconds"},
      {"--seed -1", "--seed"},
      {"--seed 18446744073709551616", "--seed"},
      {"--seed 1.5", "--seed"},
      {"--seed ''", "--seed"},
      {scriptFolder.c_str(), "is a folder"},
      {"--store ''", "--store"},
      {"--level 5", "--level needs --autoplay"},
      {"--campaign", "--campaign needs --autoplay"},
      {"--level 3 --campaign --autoplay", "--campaign"},
      {"--demo --autoplay", "--demo"},
      {"--fullscreen", "--fullscreen needs a window"},
      {"--frames 10", "--frames needs a window"},
      {"--quality low", "--quality needs a window"},
      {"--render-scale 0.3", "--render-scale: '0.3' is not auto or a number from 0.5 to 1"},
      {"--render-scale 1.01", "--render-scale: '1.01'"},
      {"--render-scale 0.75x", "--render-scale: '0.75x'"},
      {"--render-scale nan", "--render-scale: 'nan'"},
      {"--render-scale ''", "--render-scale: ''"},
      {"--render-scale 0.75", "--render-scale needs a window"},
  };
  for (const auto& c : cases) {
    const GallopRun r = gallop(c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    // A log line in the output would mean the game was already running when the option was
    // refused.
    EXPECT_EQ(r.out.find("[info]"), std::string::npos) << c.args << ": the game started\n" << r.out;
  }
  std::filesystem::remove_all(folder);
}

TEST(CliTest, TheLargestSeedIsTakenAsGiven) {
  // This is 2^64 - 1, the largest unsigned 64-bit value.
  const GallopRun r = gallop("--seed 18446744073709551615 --script -", "frames 2\n");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(CliTest, AScreenshotInAHeadlessScriptIsRefusedBeforeTheRun) {
  const GallopRun r = gallop("--script -", "wait 1\nscreenshot shot.png\n");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find("line 2: screenshot: needs a window"), std::string::npos) << r.out;
}

struct CapCase {
  const char* args;
  const char* script;
  int status;
  const char* says;  // nullptr: no failure line
};

// The time cap ends every run; a run it cut short before its script or autoplay finished
// says so and fails, a run with nothing else to do just ends.
TEST(CliTest, TheTimeCapEndsTheRunAndACutShortRunFails) {
  // With a cap of 2 s, a wait of 10 s is cut short and fails, while a wait of 1 s and its dump
  // finish in time and give 0.
  const CapCase cases[] = {
      {"--autoplay --level 1 --max-seconds 5", "", 1, "stopped at the time cap"},
      {"--max-seconds 2 --script -", "wait 10\ndump\n", 1, "line 1: wait: stopped at the time cap"},
      {"--max-seconds 2 --script -", "until-scene race\n", 1, "line 1: until-scene: stopped at the time cap"},
      {"--max-seconds 2 --script -", "wait 1\ndump\n", 0, nullptr},
      {"--max-seconds 2", "", 0, nullptr},
  };
  for (const auto& c : cases) {
    const GallopRun r = gallop(c.args, c.script);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    if (c.says) {
      EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    } else {
      EXPECT_EQ(r.out.find("gallop: "), std::string::npos) << c.args << "\n" << r.out;
    }
  }
}

// "Yes" on the quit panel ends the run there: nothing after it runs, the status is 0 and
// what the game wrote is in the save for the next run.
TEST(CliTest, YesOnTheQuitPanelEndsAHeadlessRunWithTheSaveWritten) {
  // Both runs share this folder. It is cleared first so that a save left under the same process id
  // cannot leak in.
  const auto dir = std::filesystem::temp_directory_path() / ("gallop-cli-quit-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string store = "--store " + (dir / "save.db").string();
  const GallopRun first = gallop(store + " --script -",
                                 "until-scene menu 30\nmenu Start\nmenu Buy\ndump\nback\nmenu Quit\nmenu Yes\n"
                                 "wait 600\ndump\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const auto states = [](const std::string& out) {
    std::size_t n = 0;
    for (auto at = out.find("STATE "); at != std::string::npos; at = out.find("STATE ", at + 1)) ++n;
    return n;
  };
  // The script dumps once before Yes and once after the long wait, so a second state would show
  // that it went on.
  EXPECT_EQ(states(first.out), 1U) << "the script went on after Yes:\n" << first.out;
  const auto before = lastState(first.out);
  ASSERT_TRUE(before.is_object()) << first.out;

  const GallopRun second = gallop(store + " --script -", "until-scene menu 30\ndump\n");
  ASSERT_EQ(second.status, 0) << second.out;
  const auto after = lastState(second.out);
  ASSERT_TRUE(after.is_object()) << second.out;
  // Compared one way only: the second run may hold further keys, but each one dumped before
  // quitting must come back with its value.
  for (const auto& [key, value] : before["store"].items()) {
    EXPECT_EQ(after["store"][key], value) << key;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// The whole game through the real binary: menus, races by autopilot, results, the store.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test starts the real game binary as a separate headless process, drives it with a text
// script, and judges it by its exit status, its printed text and the JSON it prints on lines
// marked STATE. A run's script goes into a per-test directory, and the captured output comes back
// split into parsed states in print order. The save file sits in that same directory, so a second
// run within one test sees what the first left on disk, while another test starts from nothing.
class GameE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name together keep tests running in parallel out of each other's
    // save files.
    dir_ = fs::temp_directory_path() /
           ("gallop-e2e-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Result {
    // Stays -1 if the process could not be started or was ended by a signal, so a check for 0
    // fails in both cases.
    int status = -1;
    std::string out;
    std::vector<json> states;
  };

  Result run(const std::string& args, const std::string& script = "") {
    const auto scriptFile = dir_ / "script.txt";
    std::ofstream(scriptFile) << script;
    // Joining stderr to stdout puts error messages into the text that failed assertions print.
    // With an empty script the --script option is left out altogether.
    const std::string cmd = std::string(GALLOP_BINARY) + " --headless --store " + store().string() + " " + args +
                            (script.empty() ? "" : " --script " + scriptFile.string()) + " 2>&1";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 1 << 16> buf{};
    std::string line;
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::size_t at = 0;
    while ((at = r.out.find("STATE ", at)) != std::string::npos) {
      const auto end = r.out.find('\n', at);
      // Skips the six characters of the marker and parses up to the line end. With exceptions off,
      // malformed JSON becomes a discarded value instead of throwing.
      r.states.push_back(json::parse(r.out.substr(at + 6, end - at - 6), nullptr, false));
      at = end;
    }
    return r;
  }
  fs::path store() const { return dir_ / "save.db"; }

  // The text ends in a newline, so callers can append further commands directly.
  static std::string toLevel(int level, const std::string& mode = "on") {
    return "until-scene menu\nmenu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel " + std::to_string(level) +
           "\nframes 2\nstart-level\nuntil-scene race\nautopilot " + mode + "\n";
  }

  fs::path dir_;
};

TEST_F(GameE2E, TheCampaignFromAFreshStoreCompletesAllTwentyLevels) {
  const Result campaign = run("--autoplay --campaign");
  ASSERT_EQ(campaign.status, 0) << campaign.out.substr(campaign.out.size() > 4000 ? campaign.out.size() - 4000 : 0);
  for (int n = 1; n <= 20; ++n) {
    EXPECT_NE(campaign.out.find("Level " + std::to_string(n) + " completed"), std::string::npos) << "level " << n;
  }
  // A new process reads the store, so these values must have reached the disk.
  const Result after = run("", "until-scene menu\ndump\n");
  ASSERT_EQ(after.status, 0) << after.out;
  ASSERT_FALSE(after.states.empty());
  // Twenty levels at 400 coins each give 8000, in line with the 400 expected after level 1 alone
  // in the last test.
  EXPECT_EQ(after.states.back()["store"]["gamecoins"], 8000);
  EXPECT_EQ(after.states.back()["store"]["levels"], 19);
}

TEST_F(GameE2E, NeverJumpingFailsLevelTwoOnTheHurdles) {
  const Result r = run("", toLevel(2, "nojump") + "until-end\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const json& s = r.states.back();
  EXPECT_TRUE(s["controller"]["failPanel"]["active"]);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the message free.
  EXPECT_EQ(s["controller"]["reason"]["text"].get<std::string>().rfind("Target not achieved, Barriers to crossed ", 0), 0U);
}

TEST_F(GameE2E, NeverSprintingMissesTheRankOnALaterLevel) {
  const Result r = run("", toLevel(6, "nosprint") + "until-end\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const json& s = r.states.back();
  EXPECT_TRUE(s["controller"]["failPanel"]["active"]);
  EXPECT_EQ(s["controller"]["reason"]["text"], "Target rank not achieved ");
}

TEST_F(GameE2E, PauseAndResumeInTheMiddleOfARace) {
  const Result r = run("", toLevel(2) + "wait 12\nrace Pause\nframes 2\ndump\nwait 5\ndump\nrace Resume\nframes 2\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.states.size(), 3U);
  const json& paused = r.states[0];
  const json& later = r.states[1];
  // The pause slows time rather than stopping it: 5 s of waiting advance the game by about
  // 0.000005 s, hence the tolerance on the position below.
  EXPECT_DOUBLE_EQ(paused["timeScale"].get<double>(), 0.000001);
  EXPECT_TRUE(paused["controller"]["pausePanel"]["active"]);
  EXPECT_FALSE(paused["controller"]["hud"]["active"]);
  // Frozen: five seconds later the horse has hardly moved.
  const auto& p0 = paused["player"]["position"];
  const auto& p1 = later["player"]["position"];
  EXPECT_NEAR(p0[2].get<double>(), p1[2].get<double>(), 0.01);
  EXPECT_DOUBLE_EQ(r.states[2]["timeScale"].get<double>(), 1.0);
  EXPECT_TRUE(r.states[2]["controller"]["hud"]["active"]);
}

TEST_F(GameE2E, RestartReloadsTheSameLevel) {
  // The restart's interstitial covers the app for its 5 s, then the 3 s loading delay runs.
  const Result r = run("", toLevel(3) + "wait 8\nrace Pause\nrace Restart\nwait 9\nuntil-scene race\ndump\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const json& s = r.states.back();
  EXPECT_EQ(s["scene"], "race");
  EXPECT_EQ(s["selection"]["currentLevel"], 3);
  EXPECT_EQ(s["controller"]["hurdlesTouched"], 0);
}

TEST_F(GameE2E, AProcessKilledMidRaceKeepsTheProgressWrittenBefore) {
  // One process completes level 1, starts level 2 and, in the middle of that race, reports
  // its state and is killed without any chance to close the store.
  const std::string script = (dir_ / "long.txt").string();
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the fork. Its huge final wait keeps the game alive until the kill.
  std::ofstream(script) << toLevel(1) + "until-end\nrace Next\nuntil-scene menu\nlevel 2\nframes 2\nstart-level\n"
                           "until-scene race\nwait 6\nrace Pause\ndump\nwait 1000000\n";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The run helper returns only after the game exits, so this test forks itself to hold the
  // process id it must kill.
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::execl(GALLOP_BINARY, GALLOP_BINARY, "--headless", "--store", store().c_str(), "--script", script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  FILE* out = ::fdopen(fds[0], "r");
  std::array<char, 1 << 16> buf{};
  json midRace;
  // Stops at the first state; if the child dies early, the pipe ends and the loop does too,
  // because the parent has closed its own write end.
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), out)) {
    const std::string line = buf.data();
    if (line.rfind("STATE ", 0) == 0) {
      midRace = json::parse(line.substr(6), nullptr, false);
      break;
    }
  }
  ::kill(child, SIGKILL);
  // Waiting for the child ensures it is gone before the next process opens the same store.
  int st = 0;
  ::waitpid(child, &st, 0);
  ::fclose(out);
  // Without a state line the value is still null, and bad JSON leaves it discarded; neither is an
  // object.
  ASSERT_TRUE(midRace.is_object());
  EXPECT_EQ(midRace["scene"], "race");
  EXPECT_EQ(midRace["selection"]["currentLevel"], 2);
  // With neither result panel showing, level 2 was still undecided at the kill.
  EXPECT_FALSE(midRace["controller"]["completePanel"]["active"]);
  EXPECT_FALSE(midRace["controller"]["failPanel"]["active"]);

  const Result after = run("", "until-scene menu\ndump\n");
  ASSERT_EQ(after.status, 0) << after.out;
  // Only level 1 counts: its 400 coins survive and the interrupted race adds nothing.
  EXPECT_EQ(after.states.back()["store"]["gamecoins"], 400);
  EXPECT_EQ(after.states.back()["store"]["levels"], 1);
}

}  // namespace

// The gallop program in a window (the offscreen video driver, Mesa's software GL): the same
// game as headless, its exits and what it writes, and its pictures.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

std::vector<std::string> states(const std::string& out) {
  std::vector<std::string> v;
  for (auto at = out.find("STATE "); at != std::string::npos; at = out.find("STATE ", at + 1)) {
    v.push_back(out.substr(at, out.find('\n', at) - at));
  }
  return v;
}

nlohmann::json lastState(const std::string& out) {
  const auto v = states(out);
  return v.empty() ? nlohmann::json() : nlohmann::json::parse(v.back().substr(6), nullptr, false);
}

// Menus, a level's start, a race under the autopilot and an app pause: drawing reads the
// world and never writes it, so fixed-step window frames end where the headless frames end.
TEST(WindowRun, AScriptWithFixedStepsEndsInTheSameDumpAsHeadless) {
  const std::string script =
      "until-scene menu 30\ndump\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 1\nstart-level\n"
      "until-scene race 30\nautopilot on\nwait 4\napp pause\nwait 1\napp resume\nwait 2\ndump\n";
  TempDir dir;
  const ProgramRun window = runGallop(
      "--fixed-step --no-vsync --width 320 --height 180 --seed 5 --store " + (dir / "w.db").string() + " --script -",
      script);
  const ProgramRun headless =
      runGallop("--headless --seed 5 --store " + (dir / "h.db").string() + " --script -", script);
  ASSERT_EQ(window.status, 0) << window.out;
  ASSERT_EQ(headless.status, 0) << headless.out;
  const auto w = states(window.out);
  const auto h = states(headless.out);
  ASSERT_EQ(h.size(), 2U) << headless.out;
  ASSERT_EQ(w.size(), h.size()) << window.out;
  for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(w[i], h[i]) << "dump " << i + 1;
}

struct NoWindowCase {
  const char* name;
  const char* env;
  const char* cause;  // named in the one line
};

// Without a display or a GL 3.3 driver the run stops before the save is opened: one line
// naming the cause and the way out, status 2, no save and no data folder.
TEST(WindowRun, WithoutADisplayOrGl33TheRunStopsAndWritesNothing) {
  const NoWindowCase cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", "no display"},
      {"GL 3.0 only", "MESA_GL_VERSION_OVERRIDE=3.0", "OpenGL 3.3 is not available"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string env = std::string(c.env) + " XDG_DATA_HOME=" + dir.path().string();
    for (const std::string& args : {std::string(""), "--store " + (dir / "given.db").string()}) {
      const ProgramRun r = runGallop(args + " --frames 5", "", env);
      EXPECT_EQ(r.status, 2) << c.name << "\n" << r.out;
      EXPECT_NE(r.out.find(c.cause), std::string::npos) << c.name << "\n" << r.out;
      EXPECT_NE(r.out.find("--headless"), std::string::npos) << c.name << "\n" << r.out;
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.name << "\n" << r.out;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.name << ": something was written";
    }
  }
}

// The default save in a window: under $XDG_DATA_HOME, its folder made.
TEST(WindowRun, TheDefaultSaveLivesInTheDataFolder) {
  TempDir dir;
  const ProgramRun r = runGallop("--frames 3", "", "XDG_DATA_HOME=" + (dir / "data").string());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "data/gallop/save.db")) << r.out;
  EXPECT_NE(r.out.find("Seed "), std::string::npos) << "the fresh seed is printed\n" << r.out;
}

// "Yes" on the quit panel and closing the window (SIGTERM arrives as the window's quit
// event) both end the run at once with status 0 and the save written.
TEST(WindowRun, QuitAndCloseEndTheRunCleanlyWithTheSaveWritten) {
  TempDir dir;
  const std::string store = (dir / "save.db").string();
  const ProgramRun quit = runGallop("--store " + store + " --script -",
                                    "until-scene menu 30\nmenu Quit\nmenu Yes\nwait 600\ndump\n");
  EXPECT_EQ(quit.status, 0) << quit.out;
  EXPECT_TRUE(states(quit.out).empty()) << "the script went on after Yes\n" << quit.out;

  const std::string closedStore = (dir / "closed.db").string();
  const ProgramRun closed = runShell("sh -c '" + std::string(GALLOP_BINARY) + " --store " + closedStore +
                                     " & pid=$!; sleep 6; kill -TERM $pid; wait $pid; echo exit=$?'");
  EXPECT_NE(closed.out.find("exit=0"), std::string::npos) << closed.out;
  // The consent answer the splash stored is in the save for the next run.
  const ProgramRun next = runGallop("--headless --store " + closedStore + " --script -", "dump\n");
  ASSERT_EQ(next.status, 0) << next.out;
  const auto state = lastState(next.out);
  ASSERT_TRUE(state.is_object()) << next.out;
  EXPECT_FALSE(state["store"].empty()) << next.out;
}

TEST(WindowRun, AScreenshotThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  const ProgramRun r =
      runGallop("--screenshot /nonexistent-folder/shot.png --frames 2 --store " + (dir / "save.db").string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("/nonexistent-folder/shot.png"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace gallop::test

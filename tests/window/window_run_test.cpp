// The gallop program in a window (the offscreen video driver, Mesa's software GL): the same
// game as headless, its exits and what it writes, and its pictures.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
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

// Menus, a whole level-2 race under the autopilot with an app pause in it, its results and
// the way back to the menu: drawing reads the world and never writes it, so fixed-step
// window frames end where the headless frames end, dump for dump, whichever picture preset
// draws them.
TEST(WindowRun, AScriptWithFixedStepsEndsInTheSameDumpAsHeadless) {
  const std::string script =
      "until-scene menu 30\ndump\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 2\nstart-level\n"
      "until-scene race 30\nautopilot on\nwait 4\napp pause\nwait 1\napp resume\nwait 2\ndump\n"
      "until-end 300\ndump\nautopilot off\nwait 1\ndump\n";
  TempDir dir;
  const ProgramRun headless =
      runGallop("--headless --seed 5 --store " + (dir / "h.db").string() + " --script -", script);
  ASSERT_EQ(headless.status, 0) << headless.out;
  const auto h = states(headless.out);
  ASSERT_EQ(h.size(), 4U) << headless.out;
  for (const std::string quality : {"low", "high"}) {
    SCOPED_TRACE("--quality " + quality);
    const ProgramRun window = runGallop(
        "--quality " + quality + " --fixed-step --no-vsync --width 320 --height 180 --seed 5 --store " +
            (dir / ("w-" + quality + ".db")).string() + " --script -",
        script);
    ASSERT_EQ(window.status, 0) << window.out;
    const auto w = states(window.out);
    ASSERT_EQ(w.size(), h.size()) << window.out;
    for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(w[i], h[i]) << "dump " << i + 1;
  }
  // The race ran to its end: the autopilot won it.
  const auto ended = nlohmann::json::parse(h[2].substr(6), nullptr, false);
  EXPECT_EQ(ended["scene"], "race") << h[2];
  EXPECT_EQ(ended["controller"]["completePanel"]["active"], true) << h[2];
}

struct NoWindowCase {
  const char* name;
  const char* env;
  const char* cause;  // named in the one line
};

// Without a display or a GL 3.3 driver the run stops before the save is opened: one line
// naming the cause and the way out, status 2, no save and no data folder. SDL's offscreen and
// dummy drivers are taken only when SDL_VIDEODRIVER names them.
TEST(WindowRun, WithoutADisplayOrGl33TheRunStopsAndWritesNothing) {
  const NoWindowCase cases[] = {
      {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", "no display"},
      // Nothing asked for: SDL would take its offscreen driver and play unseen.
      {"no display, no driver asked", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "set DISPLAY"},
      {"empty display", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=", "set DISPLAY"},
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

// In a window the developer log goes to gallop.log beside the save, wherever the save is;
// standard output keeps to the seed line and what scripts print.
TEST(WindowRun, TheLogGoesBesideTheSaveAndNotToStandardOutput) {
  struct Case {
    const char* name;
    std::string args;
    std::filesystem::path folder;  // where the save and the log are
  };
  TempDir dir;
  const Case cases[] = {{"the default save", "", dir / "data/gallop"},
                        {"a save given by --store", "--store " + (dir / "given/save.db").string(), dir / "given"}};
  for (const Case& c : cases) {
    const ProgramRun r = runGallop(c.args + " --script -", "until-scene menu 30\ndump\n",
                                   "XDG_DATA_HOME=" + (dir / "data").string());
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
    // (The script's dump carries the log inside its line.)
    EXPECT_EQ(("\n" + r.out).find("\n[info]"), std::string::npos) << c.name << ": log lines on standard output\n"
                                                                   << r.out;
    EXPECT_NE(r.out.find("STATE "), std::string::npos) << c.name << ": the script's output is kept";
    std::ifstream log(c.folder / "gallop.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("[info]"), std::string::npos) << c.name << ": no log beside the save";
    EXPECT_TRUE(std::filesystem::exists(c.folder / "analytics.db")) << c.name;
  }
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
  // Once the menu shows (its picture is the sign), the window is closed under a script that
  // would wait ten minutes more.
  const std::string ready = (dir / "ready.png").string();
  const auto script = dir / "close.txt";
  writeFile(script, "until-scene menu 30\nscreenshot " + ready + "\nwait 600\ndump\n");
  const ProgramRun closed = runShell(
      "sh -c '" + std::string(GALLOP_BINARY) + " --store " + closedStore + " --script " + script.string() +
      " & pid=$!; n=0; while [ ! -f " + ready + " ] && [ $n -lt 1200 ]; do sleep 0.1; n=$((n+1)); done; " +
      "kill -TERM $pid; wait $pid; echo exit=$?'");
  EXPECT_NE(closed.out.find("exit=0"), std::string::npos) << closed.out;
  EXPECT_TRUE(states(closed.out).empty()) << "the script went on after the close\n" << closed.out;
  // What the splash and the menu stored is in the save for the next run.
  const ProgramRun next = runGallop("--headless --store " + closedStore + " --script -", "dump\n");
  ASSERT_EQ(next.status, 0) << next.out;
  const auto state = lastState(next.out);
  ASSERT_TRUE(state.is_object()) << next.out;
  EXPECT_FALSE(state["store"].empty()) << next.out;
}

// Pictures a run saves: the script's `screenshot` at the window's size, wherever the script
// is; --screenshot with --frames keeps the last frame. One that cannot be written fails the
// run naming the file (and the script line).
TEST(WindowRun, ScreenshotsAreSavedAtTheWindowsSizeOrFailTheRun) {
  TempDir dir;
  const std::string store = " --no-vsync --fixed-step --store " + (dir / "save.db").string();
  const std::string shot = (dir / "menu.png").string();
  const ProgramRun scripted = runGallop("--width 320 --height 200" + store + " --script -",
                                        "until-scene menu 30\nscreenshot " + shot + "\nframes 2\n");
  ASSERT_EQ(scripted.status, 0) << scripted.out;
  const Image menu = loadPng(shot);
  EXPECT_EQ(menu.width, 320);
  EXPECT_EQ(menu.height, 200);

  const std::string last = (dir / "last.png").string();
  const ProgramRun frames = runGallop("--width 200 --height 120 --frames 4 --screenshot " + last + store);
  ASSERT_EQ(frames.status, 0) << frames.out;
  EXPECT_EQ(loadPng(last).width, 200);

  struct Bad {
    std::string args;
    std::string script;
    int status;
    std::string says;
  };
  const Bad cases[] = {
      {"--screenshot /nonexistent-folder/shot.png --frames 2", "", 1, "/nonexistent-folder/shot.png"},
      {"--script -", "frames 2\nscreenshot /nonexistent-folder/s.png\n", 1, "line 2: screenshot"},
      {"--screenshot " + last, "", 2, "--screenshot needs --frames"},
  };
  for (const auto& c : cases) {
    const ProgramRun r = runGallop(c.args + store, c.script);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

}  // namespace
}  // namespace gallop::test

// Replays of runs played in a window: whatever reached the game there — the autopilot's
// input, the measured frame times, clicks and keys from a real X server — played back
// headless ends in exactly the state the window run ended in.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include "app/game_session.h"
#include "app/replay.h"
#include "content/game_scenes.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/temp_dir.h"
#include "window/window_support.h"
#include "window/desktop_run.h"

namespace gallop::test {
namespace {

using namespace std::chrono_literals;

Replay load(const std::filesystem::path& file) {
  std::string error;
  auto r = readReplay(file, error);
  EXPECT_TRUE(r) << error;
  return r ? *r : Replay{};
}

// Records a 320×180 window run of `script` (with `args`), replays it headless and expects both
// to end in one state; returns that state, empty when a run failed.
std::string windowRunReplayed(const std::string& args, const std::filesystem::path& file, const std::string& script) {
  const ProgramRun window =
      runGallop(args + " --no-vsync --width 320 --height 180 --record " + file.string() + " --script -", script);
  EXPECT_EQ(window.status, 0) << window.out;
  const ProgramRun headless = runGallop("--headless --replay " + file.string());
  EXPECT_EQ(headless.status, 0) << headless.out;
  const std::string state = finalState(window.out);
  EXPECT_FALSE(state.empty()) << window.out;
  EXPECT_EQ(finalState(headless.out), state);
  return window.status == 0 && headless.status == 0 ? state : std::string();
}

// The tutorial level by autopilot in an offscreen window, once with fixed 1/60 s frames and
// once with the frame times the window measures, each replayed headless.
TEST(WindowReplay, AWindowRunReplaysHeadlessToTheSameState) {
  const std::string script =
      "until-scene menu 30\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 1\nstart-level\n"
      "until-scene race 30\nautopilot on\nwait 6\n";
  for (const bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed steps" : "measured frame times");
    TempDir dir;
    const auto file = dir / "run.replay";
    const std::string state =
        windowRunReplayed(std::string(fixed ? "--fixed-step" : "") + " --store " + (dir / "w.db").string(), file, script);
    ASSERT_FALSE(state.empty());
    EXPECT_NE(state.find("\"scene\":\"race\""), std::string::npos) << state.substr(0, 300);

    const Replay r = load(file);
    EXPECT_TRUE(r.complete);
    EXPECT_FALSE(r.header.headless);
    EXPECT_TRUE(r.header.effects) << "a window draws the hoof effects";
    std::size_t uneven = 0;
    for (const auto& f : r.frames) uneven += f.delta != 1.0 / 60.0 ? 1 : 0;
    if (fixed) {
      EXPECT_EQ(uneven, 0U);
    } else {
      EXPECT_GT(uneven, r.frames.size() / 2) << "the frame times were not measured";
    }
  }
}

// A window run from a save that holds a record of the level and changed settings: the window
// races the record's ghost, in the rider's view the player chose, and the replay, headless on
// a fresh save, brings that save along and ends alike.
TEST(WindowReplay, AWindowRunAgainstAStoredGhostReplaysHeadlessToTheSameState) {
  TempDir dir;
  const std::string save = (dir / "w.db").string();
  const std::string toLevel1 =
      "until-scene menu 30\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 1\nstart-level\n"
      "until-scene race 30\nautopilot on\n";
  const ProgramRun first = runGallop("--headless --store " + save + " --script -",
                                     toLevel1 + "until-end\nrace Home\nuntil-scene menu 30\nsettings Open\n"
                                                "settings Camera\nsettings Close\n");
  ASSERT_EQ(first.status, 0) << first.out;

  const auto file = dir / "ghost.replay";
  const std::string state = windowRunReplayed("--fixed-step --store " + save, file, toLevel1 + "wait 4\n");
  ASSERT_FALSE(state.empty());
  EXPECT_NE(state.find("\"ghost\":{"), std::string::npos) << "no ghost raced: " << state.substr(0, 600);
  EXPECT_NE(state.find("\"camera\":\"rider\""), std::string::npos);

  const Replay r = load(file);
  EXPECT_TRUE(r.header.ghost) << "a window races ghosts";
  EXPECT_EQ(r.header.tables.size(), 2U);
}

// ---- a real X server ----------------------------------------------------------------------

constexpr int kWidth = 640;
constexpr int kHeight = 360;

using Point = WindowPoint;
Point menuButton(const std::string& name) { return menuButtonIn(name, kWidth, kHeight); }

// A player's click and key, sent through XTEST: Start pressed with the mouse opens the
// garage, Esc from the keyboard goes back; the replay of that run, headless, ends alike.
TEST(WindowReplay, AClickAndAKeyOnARealWindowReplayHeadless) {
  XServer x;
  if (!x.running()) GTEST_SKIP() << x.why();
  if (!haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it)";
  TempDir dir;
  const auto file = dir / "desk.replay";
  const auto ready = dir / "ready.png";
  DesktopRun run(x, dir.path(), kWidth, kHeight, "--record " + file.string() + " --script -",
                 "until-scene menu 30\nwait 2\nscreenshot " + ready.string() + "\nwait 7\n");
  ASSERT_TRUE(run.started());
  const std::string win = run.windowOnce(ready);
  if (!win.empty()) {
    run.xdotool("windowfocus --sync " + win);
    run.mouseTo(win, menuButton("Start"));
    run.xdotool("click 1");
    std::this_thread::sleep_for(1500ms);
    run.xdotool("key Escape");
  }
  const std::optional<int> status = run.finish();
  const std::string out = run.out();
  ASSERT_FALSE(win.empty()) << out;
  ASSERT_EQ(status, 0) << out;

  const Replay r = load(file);
  bool clicked = false;
  for (const auto& f : r.frames) {
    for (const auto& e : f.events) clicked = clicked || e.kind == InputKind::Click;
  }
  EXPECT_TRUE(clicked) << "the click on Start was not recorded";
  const ProgramRun replayed = runGallop("--headless --replay " + file.string());
  ASSERT_EQ(replayed.status, 0) << replayed.out;
  const std::string state = finalState(out);
  ASSERT_FALSE(state.empty()) << out;
  EXPECT_EQ(finalState(replayed.out), state);
  EXPECT_NE(state.find("\"scene\":\"menu\""), std::string::npos) << state.substr(0, 300);
}

}  // namespace
}  // namespace gallop::test

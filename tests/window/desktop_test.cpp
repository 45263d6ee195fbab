// The game on a real X server, driven the way a desktop drives it: keys and clicks through
// XTEST (xdotool), and the close request a window manager sends when the player closes the
// window. Each test starts its own Xvfb; without Xvfb or xdotool they skip, saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "app/game_session.h"
#include "content/game_scenes.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/temp_dir.h"
#include "window/window_support.h"
#include "window/desktop_run.h"

namespace gallop::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

nlohmann::json lastState(const std::string& out) {
  const auto at = out.rfind("STATE ");
  if (at == std::string::npos) return {};
  return nlohmann::json::parse(out.substr(at + 6, out.find('\n', at) - at - 6), nullptr, false);
}

using Point = WindowPoint;
Point menuButton(const std::string& name) { return menuButtonIn(name, kWidth, kHeight); }

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.running()) GTEST_SKIP() << x_.why();
    if (!haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it)";
  }
  void TearDown() override { run_.reset(); }

  // Starts gallop on the X server in the background; `script` (if any) on its standard input.
  void start(const std::string& args, const std::string& script = "") {
    run_.reset();
    run_.emplace(x_, dir_.path(), kWidth, kHeight, args, script);
  }
  // The exit status once gallop ends, or nullopt if it is still running after `limit`.
  std::optional<int> finish(std::chrono::seconds limit) { return run_ ? run_->finish(limit) : std::nullopt; }
  std::string out() const { return readFile(dir_ / "out.txt"); }
  std::string store() const { return (dir_ / "save.db").string(); }

  ProgramRun xdotool(const std::string& args) { return runShell(x_.env() + " timeout 30 xdotool " + args); }
  // The game's window, once it shows; 0 when it never does.
  unsigned long window() {
    const ProgramRun r = xdotool("search --sync --onlyvisible --name '^Gallop$'");
    return r.status == 0 ? std::stoul(r.out) : 0UL;
  }
  static bool waitForFile(const std::filesystem::path& file, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (std::filesystem::exists(file)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void click(unsigned long win, Point p) {
    const std::string id = std::to_string(win);
    EXPECT_EQ(xdotool("mousemove --sync --window " + id + " " + std::to_string(p.x) + " " + std::to_string(p.y)).status,
              0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(xdotool("click 1").status, 0);
  }
  nlohmann::json savedState() {
    const ProgramRun r = runGallop("--headless --store " + store() + " --script -", "dump\n");
    EXPECT_EQ(r.status, 0) << r.out;
    return lastState(r.out);
  }

  XServer x_;
  TempDir dir_;
  std::optional<DesktopRun> run_;
};

// The player closes the window on the menu: the run ends at once with status 0 (a script
// waiting for ten minutes ends with it) and what the game stored is in the save.
TEST_F(Desktop, ClosingTheWindowEndsTheGameWithTheSaveWritten) {
  const auto ready = dir_ / "ready.png";
  start("--script -", "until-scene menu 30\nscreenshot " + ready.string() + "\nwait 600\ndump\n");
  const unsigned long win = window();
  ASSERT_NE(win, 0UL) << out();
  ASSERT_TRUE(waitForFile(ready, 90s)) << out();
  ASSERT_TRUE(askToClose(x_.display(), win));
  const auto status = finish(30s);
  ASSERT_TRUE(status.has_value()) << "the game did not end on the close request\n" << out();
  EXPECT_EQ(*status, 0) << out();
  EXPECT_EQ(out().find("STATE "), std::string::npos) << "the script went on after the close\n" << out();
  const auto state = savedState();
  ASSERT_TRUE(state.is_object());
  EXPECT_FALSE(state["store"].empty()) << "nothing reached the save";
}

// Clicks land on the buttons under the pointer: Start opens the garage, and in a second run
// Quit then Yes ends the game at once with status 0 and the save written.
TEST_F(Desktop, ClicksPressTheMenusButtons) {
  const auto menuShot = dir_ / "menu.png";
  const auto garageShot = dir_ / "garage.png";
  start("--script -", "until-scene menu 30\nwait 2\nscreenshot " + menuShot.string() + "\nwait 4\nscreenshot " +
                          garageShot.string() + "\ndump\n");
  const unsigned long win = window();
  ASSERT_NE(win, 0UL) << out();
  ASSERT_TRUE(waitForFile(menuShot, 60s)) << out();
  click(win, menuButton("Start"));
  const auto status = finish(60s);
  ASSERT_TRUE(status.has_value()) << out();
  ASSERT_EQ(*status, 0) << out();
  const auto state = lastState(out());
  ASSERT_TRUE(state.is_object()) << out();
  EXPECT_EQ(state["controller"]["geragePanel"]["active"], true) << "the click did not press Start";
  EXPECT_GT(changedShare(loadPng(menuShot), loadPng(garageShot), 0.0, 1.0), 0.05) << "the picture did not change";
  std::filesystem::copy_file(menuShot, artifact("desktop-menu.png"), std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(garageShot, artifact("desktop-garage.png"),
                             std::filesystem::copy_options::overwrite_existing);

  const auto ready = dir_ / "ready.png";
  std::filesystem::remove(ready);
  start("--script -", "until-scene menu 30\nwait 2\nscreenshot " + ready.string() + "\nwait 30\ndump\n");
  const unsigned long again = window();
  ASSERT_NE(again, 0UL) << out();
  ASSERT_TRUE(waitForFile(ready, 60s)) << out();
  click(again, menuButton("Quit"));
  std::this_thread::sleep_for(1s);
  click(again, menuButton("Yes"));
  const auto quit = finish(20s);
  ASSERT_TRUE(quit.has_value()) << "Yes did not end the game\n" << out();
  EXPECT_EQ(*quit, 0) << out();
  EXPECT_EQ(out().find("STATE "), std::string::npos) << "the script went on after Yes\n" << out();
  EXPECT_FALSE(savedState()["store"].empty());
}

// F11 from the keyboard takes the window to the whole screen and back; the picture follows.
TEST_F(Desktop, F11FromTheKeyboardFillsTheScreen) {
  const auto before = dir_ / "before.png";
  const auto full = dir_ / "full.png";
  start("--script -", "until-scene menu 30\nscreenshot " + before.string() + "\nwait 3\nscreenshot " + full.string() +
                          "\n");
  const unsigned long win = window();
  ASSERT_NE(win, 0UL) << out();
  ASSERT_TRUE(waitForFile(before, 60s)) << out();
  const std::string id = std::to_string(win);
  xdotool("windowfocus --sync " + id);
  EXPECT_EQ(xdotool("key F11").status, 0);  // XTEST: as typed on the keyboard
  const auto status = finish(60s);
  ASSERT_TRUE(status.has_value()) << out();
  ASSERT_EQ(*status, 0) << out();
  const Image small = loadPng(before);
  const Image large = loadPng(full);
  EXPECT_EQ(small.width, kWidth);
  EXPECT_EQ(large.width, 1920) << "F11 did not fill the 1920×1080 screen";
  EXPECT_EQ(large.height, 1080);
}


// Arrow keys held on the keyboard steer the horse in a real race: Left takes it left of
// where it was heading, Right to the right.
TEST_F(Desktop, ArrowKeysSteerTheHorseInARace) {
  struct Case {
    const char* key;
    double sign;
  };
  for (const Case c : {Case{"Left", -1.0}, Case{"Right", 1.0}}) {
    const auto sync = dir_ / (std::string("racing-") + c.key + ".png");
    start("--script -",
          "until-scene menu 30\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 2\nstart-level\n"
          "until-scene race 30\nwait 6\ndump\nscreenshot " +
              sync.string() + "\nwait 0.3\ndump\nwait 2\ndump\n");
    const unsigned long win = window();
    ASSERT_NE(win, 0UL) << out();
    xdotool("windowfocus --sync " + std::to_string(win));
    ASSERT_TRUE(waitForFile(sync, 90s)) << out();
    EXPECT_EQ(xdotool(std::string("keydown ") + c.key).status, 0);
    const auto status = finish(60s);
    xdotool(std::string("keyup ") + c.key);
    ASSERT_TRUE(status.has_value()) << out();
    ASSERT_EQ(*status, 0) << out();
    // From the dump just after the key went down (it may take a frame or two to arrive) to
    // the one two seconds later.
    std::vector<nlohmann::json> dumps;
    const std::string text = out();
    for (auto at = text.find("STATE "); at != std::string::npos; at = text.find("STATE ", at + 1)) {
      dumps.push_back(nlohmann::json::parse(text.substr(at + 6, text.find('\n', at) - at - 6), nullptr, false));
    }
    ASSERT_EQ(dumps.size(), 3U) << text;
    const double moved = dumps[2]["player"]["position"][0].get<double>() - dumps[1]["player"]["position"][0].get<double>();
    EXPECT_GT(moved * c.sign, 2.0) << c.key << " held for two seconds moved the horse " << moved << " across";
  }
}

// A new player on a desktop, by the keyboard alone: through the menus to level 1, every
// tutorial prompt answered with the key it names, and on to the finish with the tutorial
// hurdle cleared and no prompt left open. The game's dumps (a few a second) say what is up,
// and the keys answer it as a player reading the screen would.
TEST_F(Desktop, TheTutorialFromStartToFinishByKeysAlone) {
  std::string script = "until-scene menu 60\nwait 1\n";
  for (int i = 0; i < 700; ++i) script += "wait 0.3\ndump\n";
  start("--script -", script);
  const unsigned long win = window();
  ASSERT_NE(win, 0UL) << out();
  xdotool("windowfocus --sync " + std::to_string(win));
  const auto active = [](const nlohmann::json& c, const char* field) {
    if (!c.is_object()) return false;
    const auto it = c.find(field);
    return it != c.end() && it->is_object() && it->value("active", false);
  };
  std::vector<std::string> pressed;
  std::size_t seen = 0;
  nlohmann::json last;
  const auto until = std::chrono::steady_clock::now() + 300s;
  bool won = false;
  while (!won && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(400ms);
    const std::string text = out();
    const auto at = text.rfind("STATE ");
    if (at == std::string::npos || at == seen) continue;
    const auto end = text.find('\n', at);
    if (end == std::string::npos) continue;
    seen = at;
    last = nlohmann::json::parse(text.substr(at + 6, end - at - 6), nullptr, false);
    if (!last.is_object() || !last.contains("controller") || !last.contains("scene")) continue;
    const nlohmann::json& c = last["controller"];
    std::string key;
    if (last["scene"] == "menu") {
      key = "Return";  // the first press picks a screen's main button, the next presses it
    } else if (last["scene"] == "race") {
      if (active(c, "completePanel") || active(c, "failPanel")) {
        won = active(c, "completePanel");
        break;
      }
      if (active(c, "tut1")) key = "Escape";
      else if (active(c, "tut2")) key = "space";
      else if (active(c, "tut3") || active(c, "SettingPanel")) key = "o";
    }
    if (key.empty()) continue;
    // XTEST, as typed on the keyboard, into the focused window.
    ASSERT_EQ(xdotool("key " + key).status, 0) << "keys pressed: " << ::testing::PrintToString(pressed) << "\n"
                                               << last.dump().substr(0, 400);
    pressed.push_back(last["scene"].get<std::string>() + ":" + key);
  }
  ASSERT_TRUE(last.is_object()) << out();
  const nlohmann::json& c = last["controller"];
  EXPECT_TRUE(won) << "level 1 is not won; keys pressed: " << ::testing::PrintToString(pressed) << "\nscene "
                   << last["scene"];
  EXPECT_GE(c.value("hurdlesTouched", 0), 1) << "the tutorial hurdle is not cleared";
  for (const char* prompt : {"tut1", "tut2", "tut3", "SettingPanel"}) {
    EXPECT_FALSE(active(c, prompt)) << prompt << " is left open";
  }
  for (const char* answer : {"race:Escape", "race:space", "race:o"}) {
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), answer), pressed.end()) << answer << " never needed";
  }
}

}  // namespace
}  // namespace gallop::test

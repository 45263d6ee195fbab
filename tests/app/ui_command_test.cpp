// A tap on a button and the script line that names its command leave the game in the same
// state: both run through one dispatcher.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "menu/menu_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"
#include "support/ads_fixture.h"
#include "support/menu_fixture.h"
#include "support/race_fixture.h"
#include "support/test_session.h"

namespace gallop {
namespace {

class Session : public test::ScriptedSession {
 public:
  // A tap at the middle of the button at `path` under the scene's canvas: false unless the
  // tap lands on that button.
  bool tap(const std::string& path) {
    SceneObject* canvas = world().find("Canvas");
    SceneObject* o = canvas ? canvas->findPath(path) : nullptr;
    if (!o || !o->get<RectLayout>()) return false;
    Button* b = hitTest(world(), o->get<RectLayout>()->screenRect().center());
    if (!b || &b->object() != o) return false;
    b->click();
    return true;
  }
  // What a player could tell apart: every shown object of the scene, the store and the
  // level selection.
  std::string state() {
    std::ostringstream s;
    std::vector<SceneObject*> stack;
    for (const auto& r : world().roots()) stack.push_back(r.get());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      if (o->live()) s << o->name() << ' ';
      for (const auto& c : o->children()) stack.push_back(c.get());
    }
    s << "| coins " << world().store().getInt("gamecoins") << " levels " << world().store().getInt("levels")
      << " mat " << world().store().getInt("mat") << " | level " << MenuManager::currentLevel << " rank "
      << MenuManager::rank << " barriers " << MenuManager::barriers << " | scale " << world().time().timeScale();
    return s.str();
  }
};

TEST(UiCommands, ATapAndItsScriptLineDoTheSame) {
  struct Case {
    std::string setup;  // script lines that bring both runs to the screen
    std::string button;  // under the canvas
    std::string line;    // what the script writes for it
  };
  const std::string menu = "until-scene menu\nframes 2\n";
  const std::string race = menu + "menu Start\nmenu SelectHorse\nlevel 2\nstart-level\nuntil-scene race\nwait 8\n";
  const std::vector<Case> cases = {
      {menu, "MainmenuPanel/Start", "menu Start"},
      {menu, "MainmenuPanel/Gerage", "menu Gerage"},
      {menu, "MainmenuPanel/Quit", "menu Quit"},
      {menu, "MainmenuPanel/Setting", "menu Setting\ncall MenuManager.settingOn"},
      {menu + "menu Setting\n", "settingPanel/Window/Close", "back\ncall MenuManager.settingOff"},
      {menu + "menu Start\n", "geragePanel/Next", "menu Next"},
      {menu + "menu Start\n", "geragePanel/Back", "back"},
      {menu + "menu Start\n", "geragePanel/SelectHorse", "menu SelectHorse"},
      {menu + "menu Start\nmenu SelectHorse\n", "levelPanel/LevelScroll/Viewport/Levels/Level1", "level 1"},
      {menu + "menu Start\nmenu SelectHorse\nlevel 1\n", "leveldetails/Window/Play", "start-level"},
      {menu + "menu Start\nmenu SelectHorse\nlevel 1\n", "leveldetails/Window/Back", "back"},
      {race, "HUD/PauseButton", "race Pause"},
      {race + "race Pause\n", "PausePanel/Window/Resume", "race Resume"},
  };
  // One run at a time: the game's class-level values belong to the process.
  const auto play = [](const Case& c, bool byTap) {
    testing::resetMenuStatics();
    test::resetRaceStatics();
    testing::resetAdsStatics();
    Session run;
    std::vector<std::string> states;
    EXPECT_EQ(run.script(c.setup), 0);
    states.push_back(run.state());
    if (byTap) {
      EXPECT_TRUE(run.tap(c.button)) << "the tap lands on " << c.button;
    } else {
      EXPECT_EQ(run.script(c.line + "\n"), 0);
    }
    states.push_back(run.state());
    // And so they stay, through the delayed work the command started.
    EXPECT_EQ(run.script("frames 240\n"), 0);
    states.push_back(run.state());
    return states;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const auto tapped = play(c, true);
    const auto scripted = play(c, false);
    ASSERT_EQ(tapped.size(), 3U);
    EXPECT_EQ(tapped[0], scripted[0]) << "the runs part before the tap";
    EXPECT_TRUE(tapped[0] != tapped[1] || tapped[0] != tapped[2]) << "the tap does something";
    EXPECT_EQ(tapped[1], scripted[1]);
    EXPECT_EQ(tapped[2], scripted[2]);
  }
}

}  // namespace
}  // namespace gallop

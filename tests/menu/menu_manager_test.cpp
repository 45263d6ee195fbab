// The menu controller: start sequence, coin label, command table, back navigation, music,
// sound, the settings banner switch and the rewarded-coins button.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>

#include "platform/audio.h"
#include "race/race_controller.h"
#include "support/menu_fixture.h"
#include "track/finish_line.h"

namespace gallop {
namespace {

using testing::MenuFixture;

// The simulated network's banner views: the banner first, then the rectangle banner.
const ads::SimBannerState* banner(MenuFixture& f, std::size_t which) {
  // Asks the network again at each call and gives null when there is no such view. Check the
  // result before dereferencing it where the views may not have been created yet.
  const auto views = f.ads.sim.network->banners();
  return which < views.size() ? views[which] : nullptr;
}

TEST(MenuStart, FreshStoreOpensOnTheMainMenuWithHorseZeroAndLevelOne) {
  MenuFixture f;
  // Static counters outlive scenes and worlds. Values other than 1 are planted in the first and
  // last of them so that the resets at menu start can be seen.
  LapsComp::counterLaps = 3;
  LapsComp::counterLaps5 = 4;
  MenuManager::currentMat = 2;  // left over from an earlier visit; "mat" is what counts
  // A changed time scale and paused audio are set up as leftovers too. Without the reset the menu
  // would run fast and silent.
  f.w().time().setTimeScale(1.2);
  f.w().audio().setPaused(true);
  f.openMenu();
  MenuManager& m = f.menu();

  // The static handle must point to the controller of the scene just loaded, not to one from an
  // earlier visit.
  EXPECT_EQ(MenuManager::mManager.get(), &m);
  EXPECT_FALSE(f.w().audio().paused());
  EXPECT_DOUBLE_EQ(f.w().time().timeScale(), 1.0);
  for (int lap : {LapsComp::counterLaps, LapsComp::counterLaps1, LapsComp::counterLaps2,
                  LapsComp::counterLaps3, LapsComp::counterLaps4, LapsComp::counterLaps5}) {
    EXPECT_EQ(lap, 1);
  }
  EXPECT_EQ(f.store().getInt("mat0"), 1);
  EXPECT_EQ(m.index, 0);
  EXPECT_EQ(MenuManager::currentMat, 0);
  EXPECT_EQ(f.scene().horseSkin->material(), f.scene().skins[0]);
  EXPECT_TRUE(m.horseDetails[0]->activeSelf());
  EXPECT_FALSE(m.horseDetails[1]->activeSelf());
  EXPECT_TRUE(m.horsePrices[0]->activeSelf()) << "horse 0 keeps its price display";
  EXPECT_EQ(m.cointext->text, "0");
  // The start looks up the Image components on the two buttons. The sound and music switches later
  // change their sprites through these pointers.
  EXPECT_EQ(m.spritee, m.soundBtn->get<Image>());
  EXPECT_EQ(m.spritee2, m.soundBtn2->get<Image>());

  EXPECT_TRUE(f.scene().levelOpen(1));
  EXPECT_FALSE(f.scene().lockIcon(1)->activeSelf());
  EXPECT_TRUE(f.scene().marker(1)->activeSelf());
  for (int level = 2; level <= 20; ++level) {
    EXPECT_FALSE(f.scene().levelOpen(level)) << level;
    EXPECT_TRUE(f.scene().lockIcon(level)->activeSelf()) << level;
    EXPECT_FALSE(f.scene().marker(level)->activeSelf()) << level;
  }

  EXPECT_TRUE(m.MainmenuPanel->activeSelf());
  EXPECT_FALSE(m.levelPanel->activeSelf());
  EXPECT_TRUE(m.menucam->activeSelf());
  EXPECT_FALSE(m.geragecam->activeSelf());
  // ASSERT rather than EXPECT, because the visibility checks below dereference both pointers.
  ASSERT_NE(banner(f, 0), nullptr);
  ASSERT_NE(banner(f, 1), nullptr);
  EXPECT_TRUE(banner(f, 0)->visible);
  EXPECT_FALSE(banner(f, 1)->visible);

  // On to the level list: the scrollbar goes to the first region.
  m.LevelSlider->setValue(0.5F);
  // "Start" opens the garage, not the level list. The list comes after SelectHorse, which works at
  // once because horse 0 is owned.
  m.MenuFunc("Start");
  m.MenuFunc("SelectHorse");
  EXPECT_TRUE(m.levelPanel->activeSelf());
  // No progress is stored, which counts as 0 and belongs to the first scroll region, so the slider
  // must leave the 0.5 set above.
  EXPECT_FLOAT_EQ(m.LevelSlider->value(), 0.0F);
}

TEST(MenuStart, ReturnWithNextOpensTheLevelListWithTheGarageCamera) {
  MenuFixture f;
  f.store().setInt("levels", 7);
  // The flag is static and the menu start reads it, so it has to be set before openMenu().
  GController::isNext = true;
  f.openMenu();
  MenuManager& m = f.menu();
  EXPECT_FALSE(m.MainmenuPanel->activeSelf());
  EXPECT_TRUE(m.levelPanel->activeSelf());
  EXPECT_TRUE(m.geragecam->activeSelf());
  EXPECT_FALSE(m.menucam->activeSelf());
  // The start clears the flag once it has acted on it. Left set, it would send the next visit to
  // the level list again, which the second half of this test rules out.
  EXPECT_FALSE(GController::isNext);
  // Progress 7 lies in the 6 to 10 region. The slider must be placed on this route as well,
  // although SelectHorse was never called.
  EXPECT_FLOAT_EQ(m.LevelSlider->value(), 0.33F);

  // The next visit without the flag opens on the main menu again.
  f.openMenu();
  EXPECT_TRUE(f.menu().MainmenuPanel->activeSelf());
  EXPECT_FALSE(f.menu().levelPanel->activeSelf());
  EXPECT_TRUE(f.menu().menucam->activeSelf());
}

TEST(MenuStart, CoinLabelFollowsTheStoreEveryFrame) {
  MenuFixture f;
  f.store().setInt("gamecoins", 1200);
  f.openMenu();
  EXPECT_EQ(f.menu().cointext->text, "1200");
  f.store().setInt("gamecoins", 1700);
  // Writing the store does not touch the label. It is rewritten in the controller's frame update,
  // so one step is needed before the new amount shows.
  f.w().step();
  EXPECT_EQ(f.menu().cointext->text, "1700");
}

TEST(MenuStart, DamagedSelectedHorseFallsBackToHorseZero) {
  // The fixture's four horses have indexes 0 to 3, so 4 is the first value past the end and -1 the
  // first below the start.
  for (int stored : {4, -1, INT_MAX}) {
    MenuFixture f;
    f.store().setInt("mat", stored);
    f.openMenu();
    EXPECT_EQ(f.menu().index, 0) << stored;
    EXPECT_EQ(MenuManager::currentMat, 0) << stored;
    EXPECT_EQ(f.scene().horseSkin->material(), f.scene().skins[0]) << stored;
    EXPECT_TRUE(f.menu().horseDetails[0]->activeSelf()) << stored;
    EXPECT_EQ(f.store().getInt("mat"), stored) << "the save itself is left as it is";
    EXPECT_TRUE(f.logged("MenuManager: stored \"mat\" " + std::to_string(stored) +
                         " is not a horse of the garage; horse 0 is used"))
        << stored;
  }
}

TEST(MenuCommands, PanelsAndCameras) {
  struct Case {
    const char* command;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  // "Start" and "Gerage" have the same effect. "Setting" and "Quit" open their panels but leave
  // the menu camera on.
  const std::vector<Case> cases = {
      {"Start", {"geragePanel", "geragecam"}, {"MainmenuPanel", "menucam"}},
      {"Gerage", {"geragePanel", "geragecam"}, {"MainmenuPanel", "menucam"}},
      {"Setting", {"settingPanel", "menucam"}, {"MainmenuPanel", "geragecam"}},
      {"Quit", {"quitPanel", "menucam"}, {"MainmenuPanel", "geragecam"}},
  };
  for (const Case& c : cases) {
    // A fresh menu per row, since a command hides the main menu and its effects would otherwise
    // carry over into the next row.
    MenuFixture f;
    f.openMenu();
    MenuManager& m = f.menu();
    // The pointers are taken from the menu after it has opened, because they belong to the loaded
    // scene. The names serve for lookup and for the failure text.
    const std::map<std::string, SceneObject*> objects = {
        {"MainmenuPanel", m.MainmenuPanel}, {"geragePanel", m.geragePanel}, {"settingPanel", m.settingPanel},
        {"quitPanel", m.quitPanel},         {"menucam", m.menucam},         {"geragecam", m.geragecam}};
    m.MenuFunc(c.command);
    for (const char* name : c.shown) EXPECT_TRUE(objects.at(name)->activeSelf()) << c.command << " " << name;
    for (const char* name : c.hidden)
      EXPECT_FALSE(objects.at(name)->activeSelf()) << c.command << " " << name;
  }
}

TEST(MenuCommands, QuitAndExternalPages) {
  MenuFixture f;
  f.openMenu();
  f.menu().MenuFunc("Rate");
  f.menu().MenuFunc("More");
  f.menu().MenuFunc("Privacy");
  // The list is compared as a whole, so the order and the absence of extra pages are checked too.
  const std::vector<std::string> expected = {testing::kStorePage, testing::kDeveloperPage,
                                             testing::kPrivacyPage};
  EXPECT_EQ(f.w().pages().opened(), expected);
  EXPECT_FALSE(f.w().app().quitRequested());
  // "Yes" is the answer on the quit panel and the command that ends the app. "Quit" just opens
  // that panel.
  f.menu().MenuFunc("Yes");
  EXPECT_TRUE(f.w().app().quitRequested());
}

TEST(MenuCommands, NamesOutsideTheTableDoNothing) {
  MenuFixture f;
  f.store().setInt("gamecoins", 5000);
  f.openMenu();
  MenuManager& m = f.menu();
  const auto storeBefore = f.store().all();
  // Commands match exactly, including case and spaces: "Yes " is not "Yes". "Reward" is a method
  // of the controller but not a command. A loose match would show below: "start" would open a
  // panel, "next" would move the index, "yes" would quit and "rate" would open a page.
  for (const char* name : {"start", "GERAGE", "gerage", "yes", "Yes ", "buy", "BUY", "selecthorse", "next",
                           "PREV", "rate", "privacy", "", "Reward"}) {
    m.MenuFunc(name);
  }
  EXPECT_TRUE(m.MainmenuPanel->activeSelf());
  EXPECT_FALSE(m.geragePanel->activeSelf());
  EXPECT_FALSE(m.levelPanel->activeSelf());
  EXPECT_TRUE(m.menucam->activeSelf());
  EXPECT_EQ(m.index, 0);
  EXPECT_EQ(f.store().all(), storeBefore);
  EXPECT_FALSE(f.w().app().quitRequested());
  EXPECT_TRUE(f.w().pages().opened().empty());
}

// Every case of the back button with its own panel and every later one showing, so the
// earliest case must win.
TEST(MenuBack, EachCaseInOrder) {
  struct Case {
    const char* active;
    const char* opens;
  };
  // The order of the rows is the order in which BackFunc tests the panels. Reordering them breaks
  // the setup below, which relies on later rows having lower priority.
  const std::vector<Case> cases = {
      {"MainmenuPanel", "quitPanel"}, {"levelPanel", "geragePanel"},    {"leveldetails", "levelPanel"},
      {"quitPanel", "MainmenuPanel"}, {"geragePanel", "MainmenuPanel"}, {"settingPanel", "MainmenuPanel"},
  };
  for (std::size_t first = 0; first < cases.size(); ++first) {
    MenuFixture f;
    f.openMenu();
    MenuManager& m = f.menu();
    const std::map<std::string, SceneObject*> panels = {
        {"MainmenuPanel", m.MainmenuPanel}, {"levelPanel", m.levelPanel},   {"leveldetails", m.leveldetails},
        {"quitPanel", m.quitPanel},         {"geragePanel", m.geragePanel}, {"settingPanel", m.settingPanel}};
    // Panels before the tested one are off, it and the later ones are on. For first = 2, the main
    // menu and level list are off and the other four are on; BackFunc must close leveldetails,
    // open levelPanel and leave the last three alone.
    for (std::size_t i = 0; i < cases.size(); ++i) panels.at(cases[i].active)->setActive(i >= first);
    // Garage camera on, menu camera off and rectangle banner showing: the opposite of what going
    // back can set, so a switch in the wrong case is noticed.
    m.geragecam->setActive(true);
    m.menucam->setActive(false);
    m.settingOn();
    m.BackFunc();

    const Case& c = cases[first];
    const std::string active = c.active;
    EXPECT_FALSE(panels.at(c.active)->activeSelf()) << active;
    EXPECT_TRUE(panels.at(c.opens)->activeSelf()) << active;
    for (std::size_t i = first + 1; i < cases.size(); ++i) {
      // The panel just opened may itself be a later row, as quitPanel is for the main menu. It has
      // been checked above, so it is left out here.
      if (std::string(cases[i].active) != c.opens) {
        EXPECT_TRUE(panels.at(cases[i].active)->activeSelf()) << active << " left " << cases[i].active;
      }
    }
    // Leaving the garage for the main menu is the one case that changes cameras. Going back from
    // the level list leads into the garage and has to keep the garage camera.
    const bool camerasSwitch = active == "geragePanel";
    EXPECT_EQ(m.menucam->activeSelf(), camerasSwitch) << active;
    EXPECT_EQ(m.geragecam->activeSelf(), !camerasSwitch) << active;
    // Going back from the settings hides the rectangle banner that settingOn() showed. The other
    // five cases must leave it visible.
    EXPECT_EQ(banner(f, 1)->visible, active != "settingPanel") << active;
  }
}

TEST(MenuBack, NoPanelShowingDoesNothing) {
  MenuFixture f;
  f.openMenu();
  MenuManager& m = f.menu();
  // The main menu is the one panel up after a fresh start, so hiding it leaves BackFunc with no
  // case that applies.
  m.MainmenuPanel->setActive(false);
  m.BackFunc();
  for (SceneObject* p :
       {m.MainmenuPanel, m.levelPanel, m.leveldetails, m.quitPanel, m.geragePanel, m.settingPanel}) {
    EXPECT_FALSE(p->activeSelf()) << p->name();
  }
  EXPECT_TRUE(m.menucam->activeSelf());
  EXPECT_FALSE(m.geragecam->activeSelf());
}

TEST(MenuSettings, BannerSwitchChangesNoPanel) {
  MenuFixture f;
  f.openMenu();
  MenuManager& m = f.menu();
  m.MenuFunc("Setting");
  // settingOn() swaps the banner for the rectangle banner, and settingOff() swaps them back.
  // Neither closes the settings panel, which is left to BackFunc.
  m.settingOn();
  EXPECT_FALSE(banner(f, 0)->visible);
  EXPECT_TRUE(banner(f, 1)->visible);
  EXPECT_TRUE(m.settingPanel->activeSelf());
  m.settingOff();
  EXPECT_TRUE(banner(f, 0)->visible);
  EXPECT_FALSE(banner(f, 1)->visible);
  EXPECT_TRUE(m.settingPanel->activeSelf());
  EXPECT_FALSE(m.MainmenuPanel->activeSelf());
}

TEST(MenuMusic, AbsentKeyMeansOnAndTheSwitchTwiceRestoresIt) {
  // The stored value is inverted: 0 means on and 1 means off. An absent key reads as 0 and
  // therefore means on.
  for (int stored : {-1, 0, 1}) {  // -1: never written
    MenuFixture f;
    if (stored >= 0) f.store().setInt("music", stored);
    f.openMenu();
    MenuManager& m = f.menu();
    // Checks the button sprite and both music sources together, as a switch that misses one of
    // them leaves the button and the sound out of step. The sources have different levels when on,
    // 0.25 and 0.2.
    const auto expectMusic = [&](bool on, const char* when) {
      EXPECT_EQ(m.spritee2->sprite, on ? "MusicOn" : "MusicOff") << stored << " " << when;
      EXPECT_FLOAT_EQ(m.MainMenusound->volume(), on ? 0.25F : 0.0F) << stored << " " << when;
      EXPECT_FLOAT_EQ(m.MainMenusound2->volume(), on ? 0.2F : 0.0F) << stored << " " << when;
    };
    // For a stored 1 the music starts off; the first press stores 0 and turns it on, the second
    // stores 1 and turns it off. For 0 and the absent key the presses store 1 and then 0.
    const bool onAtStart = stored != 1;
    expectMusic(onAtStart, "at start");
    m.musicONOFF();
    EXPECT_EQ(f.store().getInt("music"), onAtStart ? 1 : 0) << stored;
    expectMusic(!onAtStart, "after one press");
    m.musicONOFF();
    EXPECT_EQ(f.store().getInt("music"), onAtStart ? 0 : 1) << stored;
    // Holds for the absent key as well: a press writes the setting explicitly, so it no longer
    // depends on the default.
    EXPECT_EQ(f.store().hasKey("music"), true);
    expectMusic(onAtStart, "after two presses");
  }
}

// Reads the effects category alone. The switch must act on this and not on the overall volume,
// which would silence the music too.
float effectsVolume(MenuFixture& f) { return f.w().audio().categoryVolume(AudioCategory::Effects); }

TEST(MenuSound, SwitchStartsOnAgainAfterAMenuReload) {
  MenuFixture f;
  f.openMenu();
  f.menu().SoundONOff();
  EXPECT_FLOAT_EQ(effectsVolume(f), 0.0F);
  EXPECT_FLOAT_EQ(f.w().audio().categoryVolume(AudioCategory::Music), 1.0F);  // the music plays on
  EXPECT_FLOAT_EQ(f.w().audio().volume(), 1.0F);
  EXPECT_EQ(f.menu().spritee->sprite, "SoundOff");
  // isPressedbtn is true while the switch stands at on, so the first press takes it to false.
  EXPECT_FALSE(f.menu().isPressedbtn);

  // A race and back: the effects volume lasts, the switch does not.
  f.w().loadSceneNow(testing::kRaceScene);
  f.w().step();
  f.openMenu();
  MenuManager& m = f.menu();
  EXPECT_TRUE(m.isPressedbtn);
  EXPECT_FLOAT_EQ(effectsVolume(f), 0.0F);
  // The new controller's switch stands at on although the effects are still at 0. This press
  // therefore moves it to off and the volume stays 0; the next one moves it to on and brings the
  // volume back to 1.
  m.SoundONOff();
  EXPECT_FLOAT_EQ(effectsVolume(f), 0.0F);
  EXPECT_EQ(m.spritee->sprite, "SoundOff");
  m.SoundONOff();
  EXPECT_FLOAT_EQ(effectsVolume(f), 1.0F);
  EXPECT_EQ(m.spritee->sprite, "SoundOn");
  EXPECT_TRUE(m.isPressedbtn);
}

TEST(MenuReward, RewardedAdGrantsCoinsThatTheLabelShows) {
  MenuFixture f;
  f.store().setInt("gamecoins", 300);
  f.openMenu();
  f.menu().Reward();
  ASSERT_TRUE(f.ads.sim.network->showing().has_value());
  EXPECT_EQ(*f.ads.sim.network->showing(), ads::SimFullScreenKind::Rewarded);
  // The reward arrives during this run, not at the Reward() call: 300 + 500 = 800. The frames run
  // here also refresh the label.
  f.run(3.0);  // watched to the end; headless closes it by itself
  EXPECT_EQ(f.store().getInt("gamecoins"), 800);
  EXPECT_EQ(f.menu().cointext->text, "800");
}

TEST(MenuReward, BalanceAtTheTopOfTheRangeDoesNotWrap) {
  MenuFixture f;
  // There is room for 100 coins but the reward is 500, so a plain addition would overflow by 400.
  // The balance must stop at INT_MAX.
  f.store().setInt("gamecoins", INT_MAX - 100);
  f.openMenu();
  f.menu().Reward();
  f.run(3.0);
  EXPECT_EQ(f.store().getInt("gamecoins"), INT_MAX);
  EXPECT_EQ(f.menu().cointext->text, std::to_string(INT_MAX));
}

TEST(MenuWiring, MissingFieldsAreLoggedOnceAndSkipped) {
  MenuFixture f;
  f.openMenu();
  MenuManager& m = f.menu();
  // Cleared after the start, so the start sequence itself runs with full wiring and just the later
  // uses meet the null fields.
  m.quitPanel = nullptr;
  m.cointext = nullptr;
  m.MenuFunc("Quit");
  // The label is updated in each of these frames, so the missing cointext is met three times but
  // may be logged once. Otherwise the log would grow with every frame.
  f.w().stepFrames(3);
  // The part of "Quit" that hides the main menu still runs although the panel to open is missing.
  EXPECT_FALSE(m.MainmenuPanel->activeSelf());
  EXPECT_TRUE(f.logged("MenuManager: quitPanel is not wired"));
  const auto texts = f.ads.logTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "MenuManager: cointext is not wired"), 1);
}

}  // namespace
}  // namespace gallop

// The whole game by mouse and finger in a window without a display: SDL click and tap events
// take the player from the splash through the tutorial and level 2 to their results, and
// then to the garage to buy a horse. The consent form and every ad are answered and closed
// on screen, as a player does. The horse is ridden by the autopilot; every button, prompt
// and panel on the way is pressed where it is drawn.
#include <gtest/gtest.h>

#include <string>

#include "app/frame_driver.h"
#include "menu/menu_manager.h"
#include "platform/object.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

using Control = AdOverlayLayout::Control;
using Cover = AdOverlayLayout::Cover;

class UiPlay : public UiWindowTest {
 protected:
  // Frames until `done`, closing any full-screen ad on the way with its close button (a
  // rewarded ad once its countdown has run); false after `limit` frames.
  bool playUntil(const std::function<bool()>& done, int limit = 4000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      const AdOverlayLayout l = overlay();
      if (l.cover == Cover::FullScreen && l.find(Control::Close)) {
        ++adsClosed;
        pressOverlay(Control::Close);
        continue;
      }
      frames(1);
    }
    return done();
  }
  bool scene(const char* name) { return runner_->driver().sceneReady(name); }
  MenuManager& menu() { return *MenuManager::mManager.get(); }

  // Rides the race to its results; the prompts and the settings they open are tapped shut.
  // A lost race is restarted from its results, as a player would, a few times at most.
  bool rideToWin() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!ride()) return false;
      GController* gc = GController::gc.get();
      if (gc->completePanel->live()) return true;
      if (!playUntil([&] { return overlay().cover == Cover::None; })) return false;
      const auto loads = world().loadCount();
      click(*gc->failPanel->findPath("Window/Restart"));
      if (!playUntil([&] {
            GController* g = GController::gc.get();
            return world().loadCount() != loads && g && scene("race") && g->hud->live();
          })) {
        return false;
      }
    }
    return false;
  }
  bool ride(int limit = 20000) {
    runner_->driver().setAutopilot(AutopilotMode::On);
    const bool ended = playUntil([&] {
      GController* gc = GController::gc.get();
      if (!gc) return false;
      for (SceneObject* prompt : {gc->tut1, gc->tut2, gc->tut3}) {
        if (prompt && prompt->live()) {
          tap(*prompt->findPath("Close"));
          ++promptsTapped;
          return false;
        }
      }
      if (gc->SettingPanel->live()) {
        tap(*gc->SettingPanel->findPath("Window/Close"));
        return false;
      }
      return gc->completePanel->live() || gc->failPanel->live();
    }, limit);
    runner_->driver().setAutopilot(AutopilotMode::Off);
    return ended;
  }

  // From the level list: the level's button, then Start on its details, to the race's HUD.
  void startLevel(int level) {
    MenuManager& m = menu();
    ASSERT_TRUE(m.levelPanel->live());
    click(*m.levels->child(static_cast<std::size_t>(level - 1)));
    ASSERT_TRUE(m.leveldetails->live()) << "level " << level << "'s details";
    click(*m.leveldetails->findPath("Window/Play"));
    ASSERT_TRUE(playUntil([&] { return scene("race") && GController::gc.get()->hud->live(); }))
        << "level " << level << " begins";
    EXPECT_EQ(MenuManager::currentLevel, level);
  }

  int adsClosed = 0;
  int promptsTapped = 0;
};

TEST_F(UiPlay, ClicksAndTapsPlayTheTutorialAndLevelTwoThenBuyAHorse) {
  open(800, 450, true);
  Store& store = world().store();

  // The consent form comes up over the splash and waits for an answer.
  ASSERT_TRUE(framesUntil([&] { return session_->ads().consent->formShowing(); }, 1200));
  ASSERT_TRUE(pressOverlay(Control::Consent));
  ASSERT_TRUE(playUntil([&] { return scene("menu"); }));

  // Main menu → garage → level list, by a tap and two clicks.
  MenuManager* m = &menu();
  tap(*m->MainmenuPanel->findPath("Start"));
  ASSERT_TRUE(m->geragePanel->live());
  click(*m->selectBtn);
  ASSERT_TRUE(m->levelPanel->live());

  // The tutorial: its prompts are tapped shut as they come.
  startLevel(1);
  ASSERT_TRUE(rideToWin());
  GController* gc = GController::gc.get();
  ASSERT_TRUE(gc->completePanel->live()) << "the tutorial is won";
  EXPECT_GE(promptsTapped, 3);
  EXPECT_EQ(store.getInt(progress::kGameCoins), progress::kRaceReward);
  EXPECT_GE(store.getInt(progress::kLevels), 1);

  // Next: back to the menu's level list, where level 2 is open now.
  ASSERT_TRUE(playUntil([&] { return overlay().cover == Cover::None; }));
  click(*gc->completePanel->findPath("Window/Next"));
  ASSERT_TRUE(playUntil([&] { return scene("menu"); }));
  m = &menu();
  ASSERT_TRUE(m->levelPanel->live());
  EXPECT_TRUE(m->levels->child(1)->get<Button>()->interactable);

  startLevel(2);
  ASSERT_TRUE(rideToWin()) << "level 2 is won";
  gc = GController::gc.get();
  EXPECT_EQ(store.getInt(progress::kGameCoins), 2 * progress::kRaceReward);
  EXPECT_GE(adsClosed, 3) << "the interstitials were closed on screen";

  // Home: the splash, then the menu; two rewarded videos make up the horse's price.
  ASSERT_TRUE(playUntil([&] { return overlay().cover == Cover::None; }));
  click(*gc->completePanel->findPath("Window/Home"));
  ASSERT_TRUE(playUntil([&] { return scene("menu"); }));
  m = &menu();
  SceneObject& reward = *world().find("Canvas")->findPath("CoinBar/Reward");
  for (int watched = 1; watched <= 2; ++watched) {
    const int before = store.getInt(progress::kGameCoins);
    ASSERT_TRUE(playUntil([&] { return overlay().cover == Cover::None; }));
    // The video may still be loading; the button is pressed again until one shows.
    ASSERT_TRUE(playUntil([&] {
      if (overlay().cover == Cover::FullScreen) return true;
      click(reward);
      return overlay().cover == Cover::FullScreen;
    }, 1200));
    ASSERT_TRUE(playUntil([&] { return store.getInt(progress::kGameCoins) == before + 500; }, 3000))
        << "video " << watched << " pays";
  }
  ASSERT_TRUE(playUntil([&] { return overlay().cover == Cover::None; }));
  ASSERT_GE(store.getInt(progress::kGameCoins), MenuManager::kHorsePrice);

  // The garage: the next horse, bought with a click.
  const int coins = store.getInt(progress::kGameCoins);
  click(*m->MainmenuPanel->findPath("Gerage"));
  ASSERT_TRUE(m->geragePanel->live());
  click(*m->geragePanel->findPath("Next"));
  ASSERT_TRUE(m->buyBtn->live()) << "horse 2 is for sale";
  click(*m->buyBtn);
  EXPECT_EQ(store.getInt(progress::matKey(1)), 1) << "horse 2 is owned";
  EXPECT_EQ(store.getInt(progress::kGameCoins), coins - MenuManager::kHorsePrice);
  EXPECT_TRUE(m->selectBtn->live());
  frames(2);
  shot("bought");
}

}  // namespace
}  // namespace gallop::ui_test

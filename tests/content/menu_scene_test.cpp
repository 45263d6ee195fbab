// The game's menu scene in a real session: reached from the splash, fully wired, every
// button reachable by a tap where it is drawn, and the way from the main menu to a race.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "content/menu_scene.h"
#include "content/race_parts.h"
#include "menu/level_select.h"
#include "menu/menu_manager.h"
#include "menu/move_around.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/menu_fixture.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace gallop {
namespace {

// Every object under `root`, depth first, hidden ones included.
void collect(SceneObject& root, std::vector<SceneObject*>& out) {
  // The object goes in before its children, so a parent stands ahead of its descendants in the
  // list.
  out.push_back(&root);
  for (const auto& child : root.children()) collect(*child, out);
}

// Owns one game session on a temporary save file and drives it frame by frame. A test calls
// openMenu() first and stops if that fails, since menu() and the lookups rely on the loaded scene.
// After that it acts through tap(), which goes by screen position as a finger would, and reads the
// results from the manager, the world and the store.
class MenuSession {
 public:
  explicit MenuSession(bool quittable = true) {
    // The manager pointer and the chosen level are statics that outlive a session, so they are
    // cleared before a new one starts and again when it ends. Otherwise one test would see the
    // menu of the test before.
    testing::resetMenuStatics();
    session_ = test::openTestSession(dir_ / "save.db");
    // A constructor cannot report a test failure by returning, so a session that did not open
    // stays null, and ok() and openMenu() turn that into false.
    if (!session_) return;
    // Set before the session begins, so the menu already finds the right answer when it decides
    // whether to show Quit.
    session_->world().app().setQuittable(quittable);
    session_->begin();
  }
  // The statics are cleared while the session still exists, because members are destroyed after
  // this body.
  ~MenuSession() { testing::resetMenuStatics(); }
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  bool ok() const { return session_ != nullptr; }
  World& w() { return session_->world(); }

  // Runs frames until the scene `index` is loaded and has had its first frame.
  bool runUntilScene(int index, double seconds) {
    // Counts simulated time in frames of a sixtieth of a second, so the limit does not depend on
    // how fast the machine is. Ten seconds come to about 600 steps.
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      w().step();
      if (w().activeSceneIndex() == index) {
        // One more frame after the scene turns active, so that its start work is done before a
        // test looks at it.
        w().step();
        return true;
      }
    }
    return false;
  }
  // The check for a session comes first, since running frames would dereference it.
  bool openMenu() { return ok() && runUntilScene(kMenuScene, 10.0); }

  // Valid once openMenu() has succeeded; before that there may be no manager to point to.
  MenuManager& menu() { return *MenuManager::mManager.get(); }

  // Taps the middle of `target` as a player would. Fails unless the tap lands on that
  // object's own button and the button takes it.
  ::testing::AssertionResult tap(SceneObject* target) {
    if (!target) return ::testing::AssertionFailure() << "no object to tap";
    const RectLayout* layout = target->get<RectLayout>();
    if (!layout) return ::testing::AssertionFailure() << target->name() << " has no layout";
    // Asks which button lies under the target's centre instead of clicking the target directly, so
    // a button covered by a panel or placed under another one fails the tap.
    Button* hit = hitTest(w(), layout->screenRect().center());
    if (!hit || &hit->object() != target) {
      return ::testing::AssertionFailure() << "a tap on " << target->name() << " lands on "
                                           << (hit ? hit->object().name() : std::string("nothing"));
    }
    // The click goes to the button that was hit, locked or not. A locked one can have its own
    // answer, as the level list shows.
    hit->click();
    // Runs a frame so that callers see what the click led to.
    w().step();
    return ::testing::AssertionSuccess();
  }

  // Passes null through, so a wrong path ends as a readable failure in tap() and not as a crash.
  SceneObject* find(SceneObject* under, std::string_view path) { return under ? under->findPath(path) : nullptr; }

  // Every object of the menu's canvas.
  std::vector<SceneObject*> canvasObjects() {
    // Stays empty if there is no canvas, so a caller that loops over the list should first check
    // that it holds something.
    std::vector<SceneObject*> out;
    if (SceneObject* canvas = w().find("Canvas")) collect(*canvas, out);
    return out;
  }

 private:
  test::TempDir dir_;
  std::unique_ptr<GameSession> session_;
};

// Checks the wiring first and then the state the start sequence leaves on a fresh save.
TEST(MenuScene, SplashLeadsToAFullyWiredMenu) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  ASSERT_TRUE(MenuManager::mManager);
  MenuManager& m = s.menu();

  // The fields have different pointer types, so they are held as untyped pointers next to their
  // names; the loop can then report which one was left unset.
  const std::vector<std::pair<const char*, const void*>> fields = {
      {"MainmenuPanel", m.MainmenuPanel}, {"levels", m.levels},         {"settingPanel", m.settingPanel},
      {"loadingPanel", m.loadingPanel},   {"levelPanel", m.levelPanel}, {"leveldetails", m.leveldetails},
      {"quitPanel", m.quitPanel},         {"geragePanel", m.geragePanel}, {"playerHorse", m.playerHorse},
      {"buyBtn", m.buyBtn},               {"selectBtn", m.selectBtn},   {"menucam", m.menucam},
      {"geragecam", m.geragecam},         {"necc", m.necc},             {"cointext", m.cointext},
      {"MainMenusound", m.MainMenusound}, {"MainMenusound2", m.MainMenusound2}, {"soundBtn", m.soundBtn},
      {"soundBtn2", m.soundBtn2},         {"spritee", m.spritee},       {"spritee2", m.spritee2},
      {"LevelSlider", m.LevelSlider},
  };
  for (const auto& [name, field] : fields) EXPECT_NE(field, nullptr) << name;
  // The sizes are asserted, not just expected, because the loop below indexes these lists.
  ASSERT_EQ(m.horseMat.size(), 4U);
  ASSERT_EQ(m.horsePrices.size(), 4U);
  ASSERT_EQ(m.horseDetails.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NE(m.horsePrices[i], nullptr) << i;
    EXPECT_NE(m.horseDetails[i], nullptr) << i;
  }
  EXPECT_EQ(m.soundSP.size(), 2U);
  EXPECT_EQ(m.MusicSp.size(), 2U);

  // What the start sequence made of it.
  EXPECT_EQ(m.spritee, m.soundBtn->get<Image>());
  EXPECT_EQ(m.spritee2, m.soundBtn2->get<Image>());
  // Entry 1 is the picture for music on; the switch test further down expects entry 0 once music
  // is off.
  EXPECT_EQ(m.spritee2->sprite, m.MusicSp[1]);
  EXPECT_EQ(m.cointext->text, "0");
  EXPECT_TRUE(m.MainmenuPanel->live());
  EXPECT_TRUE(m.menucam->live() && m.menucam->get<Camera>());
  // The garage camera exists from the start but is switched off, so one camera is active until
  // Start is pressed.
  EXPECT_FALSE(m.geragecam->activeSelf());
  EXPECT_NE(m.geragecam->get<Camera>(), nullptr);
  EXPECT_NE(m.leveldetails->get<LevelDetails>(), nullptr);
  EXPECT_TRUE(m.MainMenusound->isPlaying());
  EXPECT_FLOAT_EQ(m.MainMenusound->volume(), 0.25F);
  ASSERT_EQ(m.levels->childCount(), static_cast<std::size_t>(kLevelCount));
  // Each level button relies on the order of its children: 0 is the number, 1 the lock and 2 the
  // marker of the chosen level. On a fresh save level 1 alone is unlocked and marked.
  for (int k = 0; k < kLevelCount; ++k) {
    SceneObject* b = m.levels->child(static_cast<std::size_t>(k));
    ASSERT_NE(b->get<Button>(), nullptr) << k;
    ASSERT_GE(b->childCount(), 3U) << k;
    ASSERT_NE(b->child(0)->get<Text>(), nullptr) << k;
    EXPECT_EQ(b->child(0)->get<Text>()->text, std::to_string(k + 1));
    EXPECT_EQ(b->child(1)->activeSelf(), k > 0) << "lock of " << k + 1;
    EXPECT_EQ(b->child(2)->activeSelf(), k == 0) << "marker of " << k + 1;
  }
  const auto* move = s.w().findObjectOfType<MoveAround>();
  ASSERT_NE(move, nullptr);
  for (const SceneObject* o : {move->Car1, move->Car2, move->Car3, move->LeftArrow, move->RightArrow}) {
    EXPECT_NE(o, nullptr);
  }
}

TEST(MenuScene, EveryWidgetIsLaidOutAndEveryLabelHasText) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  const auto objects = s.canvasObjects();
  // Guards the loop below, which would pass without checking anything if the canvas were missing
  // or nearly empty.
  ASSERT_GT(objects.size(), 100U);
  for (SceneObject* o : objects) {
    // The canvas object itself is in the list but is the one thing not expected to have a layout.
    if (o->get<UiCanvas>()) continue;
    EXPECT_NE(o->get<RectLayout>(), nullptr) << o->name() << " is not laid out";
    if (const Text* t = o->get<Text>()) {
      EXPECT_FALSE(t->text.empty()) << o->name();
    }
    if (const Button* b = o->get<Button>()) {
      EXPECT_TRUE(b->onClick) << o->name() << " does nothing";
    }
    if (const RectLayout* r = o->get<RectLayout>()) {
      // Hidden panels are measured too, so a widget that leaves the canvas is caught even on a
      // screen that is not open.
      const Rect rect = r->screenRect();
      EXPECT_TRUE(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= kCanvasWidth &&
                  rect.y + rect.height <= kCanvasHeight)
          << o->name() << " leaves the canvas";
    }
  }
  // The main menu says what the game is, and what its buttons do.
  MenuManager& m = s.menu();
  // Gives an empty string when the path or its text is missing, so the comparison fails with the
  // expected caption shown and nothing is dereferenced.
  const auto caption = [&](const char* path) {
    SceneObject* o = m.MainmenuPanel->findPath(path);
    return o && o->get<Text>() ? o->get<Text>()->text : std::string();
  };
  EXPECT_EQ(caption("Title"), "Gallop");
  EXPECT_EQ(caption("Start/Label"), "Start");
  EXPECT_EQ(caption("Setting/Label"), "Settings");
  EXPECT_EQ(caption("More/Label"), "More games");
  EXPECT_EQ(caption("Quit/Label"), "Quit");
}

// What a player reads or presses on a screen: no two of them cover each other (a widget may
// sit on the one it belongs to, like a caption on its button).
void expectNoOverlaps(const std::vector<SceneObject*>& roots) {
  // Gathers what is on show now: hidden objects, and those with neither text nor a button, such as
  // plain backgrounds, are left out because covering them is no fault.
  std::vector<SceneObject*> shown;
  for (SceneObject* root : roots) {
    std::vector<SceneObject*> all;
    collect(*root, all);
    for (SceneObject* o : all) {
      if (o->live() && o->get<RectLayout>() && (o->get<Text>() || o->get<Button>())) shown.push_back(o);
    }
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Starting at i + 1 compares each pair once and never a widget with itself.
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      SceneObject& a = *shown[i];
      SceneObject& b = *shown[j];
      if (a.isDescendantOf(b) || b.isDescendantOf(a)) continue;
      const Rect ra = a.get<RectLayout>()->screenRect();
      const Rect rb = b.get<RectLayout>()->screenRect();
      // Two rectangles are apart if one ends before the other begins on either axis. Touching
      // edges count as apart: a widget from 0 to 100 and one starting at 100 do not overlap.
      const bool apart = ra.x + ra.width <= rb.x || rb.x + rb.width <= ra.x || ra.y + ra.height <= rb.y ||
                         rb.y + rb.height <= ra.y;
      EXPECT_TRUE(apart) << a.parent()->name() << "/" << a.name() << " overlaps " << b.parent()->name() << "/"
                         << b.name();
    }
  }
}

// Which buttons of a screen a tap reaches, screen by screen along the way into a race.
TEST(MenuScene, ATapReachesEveryShownButtonOnEveryScreen) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  MenuManager& m = s.menu();
  // Checks one panel as it stands, so it has to be called while that panel is open; buttons that
  // are not live are skipped.
  const auto tappable = [&](SceneObject* panel) {
    std::vector<SceneObject*> out;
    collect(*panel, out);
    for (SceneObject* o : out) {
      const Button* b = o->get<Button>();
      if (!b || !o->live()) continue;
      Button* hit = hitTest(s.w(), o->get<RectLayout>()->screenRect().center());
      // Three cases: a usable button must take the tap at its centre, a locked one with an answer
      // must take it too, and a locked one without an answer must leave the tap to nobody.
      if (b->interactable) {
        EXPECT_EQ(hit, b) << o->name() << " on " << panel->name() << " is covered by "
                          << (hit ? hit->object().name() : std::string("nothing"));
      } else if (b->onLockedClick) {
        EXPECT_EQ(hit, b) << o->name() << " is locked and says why, yet is covered";
      } else {
        EXPECT_EQ(hit, nullptr) << o->name() << " is locked yet takes taps";
      }
    }
    // Full-screen panels share the screen with the coin bar; the dimmed windows cover it.
    SceneObject* coins = s.w().find("Canvas")->findChild("CoinBar");
    if (panel == m.MainmenuPanel || panel == m.geragePanel || panel == m.levelPanel) {
      expectNoOverlaps({panel, coins});
    } else {
      expectNoOverlaps({panel});
    }
  };
  tappable(m.MainmenuPanel);
  ASSERT_TRUE(s.tap(s.find(m.MainmenuPanel, "Setting")));
  EXPECT_TRUE(m.settingPanel->live());
  tappable(m.settingPanel);
  // The main menu under the settings takes no taps.
  EXPECT_EQ(hitTest(s.w(), s.find(m.MainmenuPanel, "Start")->get<RectLayout>()->screenRect().center()), nullptr);
  ASSERT_TRUE(s.tap(s.find(m.settingPanel, "Window/Close")));
  EXPECT_TRUE(m.MainmenuPanel->live());
  ASSERT_TRUE(s.tap(s.find(m.MainmenuPanel, "Quit")));
  EXPECT_TRUE(m.quitPanel->live());
  tappable(m.quitPanel);
  ASSERT_TRUE(s.tap(s.find(m.quitPanel, "Window/No")));
  EXPECT_TRUE(m.MainmenuPanel->live());
  // Answering No must close the window without a request to quit having been made.
  EXPECT_FALSE(s.w().app().quitRequested());

  // The list was built when the menu started, so after the stored progress changes it has to be
  // refreshed by hand. Level 4, tapped below, would otherwise still be locked.
  s.w().store().setInt("levels", 6);
  m.LevelsUnlock();
  ASSERT_TRUE(s.tap(s.find(m.MainmenuPanel, "Start")));
  tappable(m.geragePanel);
  ASSERT_TRUE(s.tap(m.selectBtn));
  tappable(m.levelPanel);
  ASSERT_TRUE(s.tap(m.levels->child(3)));
  tappable(m.leveldetails);
}

TEST(MenuScene, FromTheMainMenuThroughTheGarageAndLevelListIntoARace) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  MenuManager& m = s.menu();
  // Written after the menu has opened and without a refresh, so the level list still shows the
  // state of a fresh save until LevelsUnlock is called further down.
  s.w().store().setInt("levels", 4);

  ASSERT_TRUE(s.tap(s.find(m.MainmenuPanel, "Start")));
  EXPECT_FALSE(m.MainmenuPanel->activeSelf());
  EXPECT_TRUE(m.geragePanel->live());
  // Opening the garage swaps the cameras along with the panels; both halves are checked so that
  // two cameras are not left active.
  EXPECT_TRUE(m.geragecam->activeSelf());
  EXPECT_FALSE(m.menucam->activeSelf());

  ASSERT_TRUE(s.tap(m.selectBtn));
  EXPECT_FALSE(m.geragePanel->activeSelf());
  EXPECT_TRUE(m.levelPanel->live());
  EXPECT_FLOAT_EQ(m.LevelSlider->value(), 0.0F);

  // Level 4 is not open yet in this menu visit (the list unlocked at start): a tap says why
  // and opens nothing, and the word goes after a moment. Level 1 is open.
  SceneObject* notice = s.find(m.levelPanel, "LockedNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->activeSelf());
  ASSERT_TRUE(s.tap(m.levels->child(3)));
  EXPECT_TRUE(notice->live());
  EXPECT_EQ(notice->get<Text>()->text, "Finish level 3 to unlock");
  EXPECT_TRUE(m.levelPanel->live());
  EXPECT_FALSE(m.leveldetails->activeSelf());
  // A tap on a locked level must not change the chosen level either, or Play could later start one
  // that is not open.
  EXPECT_EQ(MenuManager::currentLevel, 1);
  s.w().runFor(3.0);
  EXPECT_FALSE(notice->activeSelf());
  ASSERT_TRUE(s.tap(m.levels->child(0)));
  EXPECT_EQ(MenuManager::currentLevel, 1);
  EXPECT_TRUE(m.leveldetails->live());
  EXPECT_FALSE(m.levelPanel->activeSelf());
  const LevelDetails& d = *m.leveldetails->get<LevelDetails>();
  EXPECT_EQ(d.level->text, "1");
  // Level 1 is run alone, in line with the level data, which gives it no opponents.
  EXPECT_EQ(d.opponent->text, "0");
  EXPECT_EQ(MenuManager::rank, 1);
  EXPECT_EQ(MenuManager::barriers, 1);

  // Back to the list and on to a race level after reopening with progress.
  ASSERT_TRUE(s.tap(s.find(m.leveldetails, "Window/Back")));
  EXPECT_TRUE(m.levelPanel->live());
  // Now the list picks up the stored progress of 4, which opens level 5, the button at index 4.
  m.LevelsUnlock();
  ASSERT_TRUE(s.tap(m.levels->child(4)));
  EXPECT_EQ(MenuManager::currentLevel, 5);
  EXPECT_EQ(d.level->text, "5");
  EXPECT_EQ(d.rank->text, "2");
  EXPECT_EQ(d.barriers->text, "5");
  // Choosing a level moves the marker, so the old one must be cleared as well as the new one set.
  EXPECT_FALSE(m.levels->child(0)->child(2)->activeSelf()) << "level 1 is no longer marked";
  EXPECT_TRUE(m.levels->child(4)->child(2)->activeSelf());

  ASSERT_TRUE(s.tap(s.find(m.leveldetails, "Window/Play")));
  EXPECT_TRUE(m.loadingPanel->live());
  // The loading screen covers the details: a second tap on Start reaches nothing.
  EXPECT_EQ(hitTest(s.w(), s.find(m.leveldetails, "Window/Play")->get<RectLayout>()->screenRect().center()),
            nullptr);
  // The loading screen is held for a while: after 2.8 seconds the menu is still the active scene,
  // and the race must follow within the next half second.
  s.w().runFor(2.8);
  EXPECT_EQ(s.w().activeSceneIndex(), kMenuScene);
  EXPECT_TRUE(s.runUntilScene(kRaceScene, 0.5));
  // The chosen level is a static and must survive the change of scene.
  EXPECT_EQ(MenuManager::currentLevel, 5);
}

TEST(MenuScene, TheGarageShowsFourHorsesInTheRaceSkinsPricedAt1500) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  MenuManager& m = s.menu();
  // Enough for one horse at 1500 but not for two, which the purchases at the end of this test
  // depend on.
  s.w().store().setInt("gamecoins", 2000);
  ASSERT_TRUE(s.tap(s.find(m.MainmenuPanel, "Start")));

  // The garage and the race must use the same list of skins in the same order, so that the horse
  // chosen is the horse raced.
  EXPECT_EQ(m.horseMat, raceAssets().horseSkins);
  const Renderer* skin = nullptr;
  // The horse may have several renderers; the skinned one carries the coat that changes with the
  // index.
  for (const Renderer* r : m.playerHorse->getAllInChildren<Renderer>()) {
    if (r->kind == RendererKind::Skinned) skin = r;
  }
  ASSERT_NE(skin, nullptr);
  ASSERT_NE(skin->mesh, nullptr);

  std::vector<std::string> names;
  // Each round checks one horse and then taps Next, so the fourth tap also proves that the index
  // wraps from 3 to 0.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.index, i);
    EXPECT_EQ(skin->material(), m.horseMat[static_cast<std::size_t>(i)]) << i;
    SceneObject* card = m.horseDetails[static_cast<std::size_t>(i)];
    EXPECT_TRUE(card->live()) << i;
    names.push_back(card->findChild("Name")->get<Text>()->text);
    EXPECT_FALSE(card->findChild("Line")->get<Text>()->text.empty()) << i;
    SceneObject* price = m.horsePrices[static_cast<std::size_t>(i)];
    EXPECT_TRUE(price->isDescendantOf(*card)) << "the price shows on its horse's card";
    if (i == 0) {
      EXPECT_TRUE(price->live());
      EXPECT_EQ(price->get<Text>()->text, "Owned") << "every player's first horse is their own";
      EXPECT_TRUE(m.selectBtn->live());
    } else {
      // A horse not yet owned shows its price and Buy, and hides Select, so it cannot be taken
      // into a race unpaid.
      EXPECT_EQ(price->get<Text>()->text, "1500") << i;
      EXPECT_TRUE(price->live()) << i;
      EXPECT_TRUE(m.buyBtn->live()) << i;
      EXPECT_FALSE(m.selectBtn->activeSelf()) << i;
    }
    ASSERT_TRUE(s.tap(s.find(m.geragePanel, "Next")));
  }
  EXPECT_EQ(m.index, 0) << "Next on the last horse comes round to the first";
  EXPECT_EQ(names, (std::vector<std::string>{"Chestnut", "Midnight", "Palomino", "Dapple Grey"}));

  // Buying the second horse with the coins, then the notice for the third.
  ASSERT_TRUE(s.tap(s.find(m.geragePanel, "Next")));
  ASSERT_TRUE(s.tap(m.buyBtn));
  EXPECT_EQ(s.w().store().getInt("gamecoins"), 500);
  EXPECT_EQ(s.w().store().getInt("mat1"), 1);
  EXPECT_FALSE(m.horsePrices[1]->activeSelf());
  EXPECT_TRUE(s.find(m.horseDetails[1], "Owned")->live()) << "a bought horse says so where its price stood";
  EXPECT_TRUE(m.selectBtn->live());
  ASSERT_TRUE(s.tap(s.find(m.geragePanel, "Next")));
  // With 500 coins left the third horse is out of reach, so the same button brings up the notice
  // and takes nothing.
  ASSERT_TRUE(s.tap(m.buyBtn));
  EXPECT_TRUE(m.necc->live());
  EXPECT_TRUE(m.buyBtn->live()) << "the notice takes no taps";
  // The notice lies on the screen but must let taps through to the button beneath it.
  EXPECT_EQ(hitTest(s.w(), m.buyBtn->get<RectLayout>()->screenRect().center()), m.buyBtn->get<Button>());
  s.w().runFor(2.1);
  EXPECT_FALSE(m.necc->activeSelf());
  // The failed purchase must leave the balance as it was.
  EXPECT_EQ(m.cointext->text, "500");
}

TEST(MenuScene, SwitchesAndTheRewardButtonReachTheController) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  MenuManager& m = s.menu();
  ASSERT_TRUE(s.tap(s.find(m.MainmenuPanel, "Setting")));
  // The first tap mutes the effects and shows picture 0; the second brings the volume back to 1,
  // which shows that the button toggles.
  ASSERT_TRUE(s.tap(m.soundBtn));
  EXPECT_FLOAT_EQ(s.w().audio().categoryVolume(AudioCategory::Effects), 0.0F);
  EXPECT_EQ(m.spritee->sprite, m.soundSP[0]);
  ASSERT_TRUE(s.tap(m.soundBtn));
  EXPECT_FLOAT_EQ(s.w().audio().categoryVolume(AudioCategory::Effects), 1.0F);
  ASSERT_TRUE(s.tap(m.soundBtn2));
  // The stored value is 1 when music is off, the reverse of what the key suggests.
  EXPECT_EQ(s.w().store().getInt("music"), 1);
  // Music is silenced in two places, at the source itself and for its whole category, so turning
  // it back on has to undo both.
  EXPECT_FLOAT_EQ(m.MainMenusound->volume(), 0.0F);
  EXPECT_FLOAT_EQ(s.w().audio().categoryVolume(AudioCategory::Music), 0.0F);
  EXPECT_FLOAT_EQ(m.MainMenusound->heardVolume(), 0.0F);
  EXPECT_EQ(m.spritee2->sprite, m.MusicSp[0]);
  ASSERT_TRUE(s.tap(s.find(m.settingPanel, "Window/Close")));
  EXPECT_TRUE(m.MainmenuPanel->live());

  // The rewarded video pays 500 coins once it has been watched; the label follows. The
  // simulated network now and then fails to show one, as real ones do: the player tries again.
  SceneObject* reward = s.w().find("Canvas")->findPath("CoinBar/Reward");
  ASSERT_NE(reward, nullptr);
  EXPECT_EQ(reward->findChild("Label")->get<Text>()->text, "+500");
  // Tries at most five times and stops as soon as coins arrive. A second success would pay again
  // and break the exact 500 expected below.
  for (int attempt = 0; attempt < 5 && s.w().store().getInt("gamecoins") == 0; ++attempt) {
    ASSERT_TRUE(s.tap(reward));
    // Long enough to let a video run to its end within one attempt.
    s.w().runFor(40.0);
  }
  EXPECT_EQ(s.w().store().getInt("gamecoins"), 500);
  EXPECT_EQ(m.cointext->text, "500");
}

TEST(MenuScene, TheCarouselArrowsTurnTheTipCards) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  MoveAround& move = *s.w().findObjectOfType<MoveAround>();
  EXPECT_TRUE(move.Car1->live());
  // The first card has nothing before it, so the arrow leading back is hidden; LeftArrow is the
  // one that leads on.
  EXPECT_FALSE(move.RightArrow->activeSelf());
  ASSERT_TRUE(s.tap(move.LeftArrow));
  // The tap has already run one frame; this gives the carousel another to switch its cards before
  // they are checked.
  s.w().step();
  EXPECT_TRUE(move.Car2->live());
  EXPECT_FALSE(move.Car1->activeSelf());
  // This tap also shows that the arrow has appeared, since it was hidden on the first card.
  ASSERT_TRUE(s.tap(move.RightArrow));
  s.w().step();
  EXPECT_TRUE(move.Car1->live());
}

// The tip cards speak the language of the device last used: a phone's by touch, the player's
// keys once a key is pressed, and back.
TEST(MenuScene, TheTipCardsNameTheControlsOfTheDeviceInUse) {
  MenuSession s;
  ASSERT_TRUE(s.openMenu());
  MoveAround& move = *s.w().findObjectOfType<MoveAround>();
  Input& in = s.w().input();
  // The key names are set by hand so that the expected sentences do not depend on the default
  // bindings.
  in.setControlName("Jump", InputDevice::Keyboard, "Space");
  in.setControlName("SteerLeft", InputDevice::Keyboard, "Left");
  in.setControlName("SteerRight", InputDevice::Keyboard, "Right");
  const auto line = [](SceneObject* card) { return card->findChild("Line")->get<Text>()->text; };
  in.setLastDevice(InputDevice::Touch);
  // The cards follow the device when a frame runs, not at the moment it is set, so each change
  // needs a step before the text is read.
  s.w().step();
  EXPECT_EQ(line(move.Car1), "Tilt the phone or hold the arrow buttons to keep to the track.");
  in.setLastDevice(InputDevice::Keyboard);
  s.w().step();
  EXPECT_EQ(line(move.Car1), "Hold Left or Right to keep to the track.");
  // The bound name stands inside the sentence, so a different key for Jump would change this line.
  EXPECT_EQ(line(move.Car3), "Press Space just before a hurdle. Knocked hurdles do not count.");
  // Going back to touch must bring back the touch wording, not leave the key names standing.
  in.setLastDevice(InputDevice::Touch);
  s.w().step();
  EXPECT_EQ(line(move.Car3), "Tap Jump just before a hurdle. Knocked hurdles do not count.");
}

}  // namespace
}  // namespace gallop

namespace gallop {
namespace {

// A page cannot close its own tab: where the app cannot be quit, the main menu shows no Quit
// and Back there stays on it, while everything else works as before.
TEST(MenuScene, AnAppThatCannotBeQuitOffersNoQuit) {
  for (const bool quittable : {true, false}) {
    SCOPED_TRACE(quittable ? "quittable" : "not quittable");
    // A new session for each round, because the setting is given before the menu is built.
    MenuSession s(quittable);
    ASSERT_TRUE(s.openMenu());
    MenuManager& m = s.menu();
    SceneObject* quit = s.find(m.MainmenuPanel, "Quit");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->live(), quittable);
    // Called directly because this stands for the Back key and not for a button on the screen.
    m.BackFunc();
    EXPECT_EQ(m.quitPanel->activeSelf(), quittable) << "Back on the main menu";
    // The main panel is expected in the opposite state to the flag: hidden behind the quit window
    // where quitting is possible, still open where it is not.
    EXPECT_NE(m.MainmenuPanel->activeSelf(), quittable);
    // Where the quit window did open, a second Back closes it again, so that both rounds go on
    // from the main menu.
    if (quittable) m.BackFunc();
    EXPECT_TRUE(s.tap(s.find(m.MainmenuPanel, "Start")));
    EXPECT_TRUE(m.geragePanel->activeSelf());
  }
}

}  // namespace
}  // namespace gallop

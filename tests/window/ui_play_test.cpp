// The whole game by mouse and finger in a window without a display: SDL click and tap events
// take the player from the splash through the tutorial and level 2 to their results, and
// then to the garage to buy a horse. The consent form and every ad are answered and closed
// on screen, as a player does. The tutorial is ridden with the keyboard, key events through
// the window's input as a player's fingers make them; level 2 by the autopilot. Every
// button, prompt and panel on the way is pressed where it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/frame_driver.h"
#include "app/game_session.h"
#include "content/race_parts.h"
#include "horse/horse_controller.h"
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

// A player on the keyboard: the arrow keys held to keep the horse on the track's centre line
// (or beside an obstacle ahead), Space at the right distance before a hurdle, Left Shift
// held while the stamina lasts. Only key events reach the game.
class KeyRider {
 public:
  KeyRider(SDL_Window* window, World& world, const LevelData& level)
      : window_(window), world_(world), path_(levelGeometry(level).path) {
    lap_ = path_.length();
    for (float h : level.hurdles) hurdles_.push_back(h * lap_);
    for (const auto& o : level.obstacles) obstacles_.emplace_back(o.at * lap_, o.offset);
  }
  ~KeyRider() { letGo(); }
  KeyRider(const KeyRider&) = delete;
  KeyRider& operator=(const KeyRider&) = delete;

  // The keys for the coming frame.
  void beforeFrame() {
    if (jumpHeld_ > 0 && --jumpHeld_ == 0) key(SDLK_SPACE, false);
    const HorseController* horse = world_.findObjectOfType<HorseController>(false);
    if (!horse || !horse->object().live() || lap_ <= 0.0F) return letGo();
    const Vec3 pos = horse->transform().position();
    const TrackLocation here = path_.locate(pos, last_);
    const double dt = world_.time().deltaTime();
    if (last_ >= 0.0F && dt > 1e-4) {
      float step = here.distance - last_;
      if (path_.closed() && step < -lap_ / 2) step += lap_;
      speed_ = 0.8F * speed_ + 0.2F * std::max(0.0F, step) / static_cast<float>(dt);
    }
    last_ = here.distance;
    auto ahead = [&](float at) {
      float d = at - here.distance;
      if (path_.closed() && d < 0.0F) d += lap_;
      return d;
    };
    float lateral = 0.0F;
    for (const auto& [at, off] : obstacles_) {
      const float d = ahead(at);
      if (d > 0.0F && d < 25.0F) lateral = off > 0.0F ? off - 5.5F : off + 5.5F;
    }
    const TrackPoint aim = path_.at(here.distance + std::clamp(speed_ * 1.2F, 6.0F, 18.0F));
    Vec3 want = aim.position + aim.side * lateral - pos;
    Vec3 fwd = horse->transform().forward();
    want.y = fwd.y = 0.0F;
    float angle = 0.0F;
    if (glm::length(want) > 1e-3F && glm::length(fwd) > 1e-3F) {
      want = glm::normalize(want);
      fwd = glm::normalize(fwd);
      angle = std::atan2(fwd.z * want.x - fwd.x * want.z, glm::dot(fwd, want));
    }
    hold(SDLK_RIGHT, right_, angle > 0.08F);
    hold(SDLK_LEFT, left_, angle < -0.08F);
    const float stamina = horse->Stamina ? horse->Stamina->fillAmount() : 0.0F;
    hold(SDLK_LSHIFT, sprint_, stamina > 0.25F || (sprint_ && stamina > 0.05F));
    const float speed = std::max(1.0F, speed_);
    for (float at : hurdles_) {
      const float d = ahead(at);
      if (jumpHeld_ == 0 && d > 0.0F && d <= Autopilot::jumpDistance(speed) &&
          here.distance - lastJump_ > 5.0F) {
        key(SDLK_SPACE, true);
        jumpHeld_ = 3;
        lastJump_ = here.distance;
        ++jumps;
        break;
      }
    }
  }
  void letGo() {
    hold(SDLK_RIGHT, right_, false);
    hold(SDLK_LEFT, left_, false);
    hold(SDLK_LSHIFT, sprint_, false);
  }

  int jumps = 0;
  int keyEvents = 0;

 private:
  void key(SDL_Keycode sym, bool down) {
    test::push(test::keyEvent(window_, sym, down));
    ++keyEvents;
  }
  void hold(SDL_Keycode sym, bool& held, bool want) {
    if (held == want) return;
    held = want;
    key(sym, want);
  }

  SDL_Window* window_;
  World& world_;
  TrackPath path_;
  float lap_ = 0.0F;
  std::vector<float> hurdles_;
  std::vector<std::pair<float, float>> obstacles_;
  float last_ = -1.0F;
  float speed_ = 0.0F;
  float lastJump_ = -100.0F;
  int jumpHeld_ = 0;
  bool left_ = false, right_ = false, sprint_ = false;
};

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
  bool rideToWin(bool byKeys = false) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!ride(byKeys)) return false;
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
  bool ride(bool byKeys, int limit = 20000) {
    std::optional<KeyRider> rider;
    if (byKeys) {
      const LevelData* level = session_->content().levels.level(MenuManager::currentLevel);
      if (!level) return false;
      rider.emplace(runner_->window(), world(), *level);
    } else {
      runner_->driver().setAutopilot(AutopilotMode::On);
    }
    // The race itself is not looked at (its pictures are other tests'): nothing is drawn but
    // what is tapped.
    Skim skim(*this);
    const bool ended = playUntil([&] {
      GController* gc = GController::gc.get();
      if (!gc) return false;
      for (SceneObject* prompt : {gc->tut1, gc->tut2, gc->tut3}) {
        if (prompt && prompt->live()) {
          redraw();
          tap(*prompt->findPath("Close"));
          ++promptsTapped;
          return false;
        }
      }
      if (gc->SettingPanel->live()) {
        redraw();
        tap(*gc->SettingPanel->findPath("Window/Close"));
        return false;
      }
      if (gc->completePanel->live() || gc->failPanel->live()) return true;
      if (rider) rider->beforeFrame();
      return false;
    }, limit);
    if (rider) {
      keyEvents += rider->keyEvents;
      jumpsByKey += rider->jumps;
    }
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
  int keyEvents = 0;
  int jumpsByKey = 0;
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

  // The tutorial, ridden on the keyboard: its prompts are tapped shut as they come.
  startLevel(1);
  ASSERT_EQ(runner_->driver().autopilot(), AutopilotMode::Off);
  ASSERT_TRUE(rideToWin(true));
  GController* gc = GController::gc.get();
  ASSERT_TRUE(gc->completePanel->live()) << "the tutorial is won";
  EXPECT_GE(promptsTapped, 3);
  EXPECT_GT(keyEvents, 10) << "the horse was not steered by the keys";
  EXPECT_GE(jumpsByKey, 1);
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
    {
      Skim skim(*this);  // the video's picture is the ad overlay tests'
      ASSERT_TRUE(playUntil([&] { return store.getInt(progress::kGameCoins) == before + 500; }, 3000))
          << "video " << watched << " pays";
    }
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

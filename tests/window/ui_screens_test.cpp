// The interface as a player sees it: pictures of every screen read back from a hidden
// window, each checked where a drawing fault would show. The pictures are kept under the
// build's artefacts (ui/*.png).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "ads/ads_manager.h"
#include "app/front/ui_draw.h"
#include "menu/menu_manager.h"
#include "platform/input.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/star_rating.h"
#include "platform/store.h"
#include "platform/world.h"
#include "race/progress.h"
#include "race/race_controller.h"
#include "support/fault_vfs.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

// A button is drawn when its face shows and its caption reads on it in the cream lettering.
void expectButton(const Picture& p, const UiWindowTest& t, SceneObject& button,
                  bool (*face)(Rgb) = orangeFace) {
  SCOPED_TRACE(button.name());
  EXPECT_GT(share(p, t.pixelsOf(button), face), 0.3) << "the button's face";
  if (SceneObject* label = button.findChild("Label")) {
    EXPECT_GT(share(p, t.pixelsOf(*label), cream), 0.01) << "its caption";
  }
}

bool red(Rgb c) { return c.r > 180 && c.g < 110 && c.b < 110; }

// Where the meshes under `root` fall on the canvas of a `windowSize` window, seen by `cam`.
Rect projectedBounds(SceneObject& root, const Camera& cam, Vec2 windowSize) {
  const Vec2 canvas = canvasSizeFor(windowSize);
  const Mat4 viewProjection = cam.projection(windowSize.x / windowSize.y) * cam.view();
  Vec2 lo{1e9F, 1e9F}, hi{-1e9F, -1e9F};
  const std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
    if (!o.live()) return;
    if (const Renderer* r = o.get<Renderer>(); r && r->visible && r->mesh) {
      const Mat4 world = o.transform().localToWorld();
      for (const Vec3& v : r->mesh->positions) {
        const glm::vec4 clip = viewProjection * world * glm::vec4(v, 1.0F);
        const Vec2 ndc{clip.x / clip.w, clip.y / clip.w};
        const Vec2 at{(ndc.x + 1.0F) * 0.5F * canvas.x, (ndc.y + 1.0F) * 0.5F * canvas.y};
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
      }
    }
    for (const auto& child : o.children()) visit(*child);
  };
  visit(root);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

class UiScreens : public UiWindowTest {
 protected:
  MenuManager& menu() { return *MenuManager::mManager.get(); }
  GController& race() { return *GController::gc.get(); }
};

// The main menu shows the stored coins (the label's pixels are those of the same text drawn
// there, and not of another number) and readable buttons; a panel shown and hidden again
// leaves the picture exactly as it was.
TEST_F(UiScreens, MainMenuCoinsButtonsAndAPanelThatLeavesNoTrace) {
  open(960, 540, false, 1234);
  ASSERT_TRUE(toMenu());
  frames(10);
  const Picture shown = shot("menu");
  MenuManager& m = menu();
  for (const char* name : {"Start", "Gerage", "Setting", "Quit"}) expectButton(shown, *this, part(m.MainmenuPanel, name));
  EXPECT_GT(share(shown, pixelsOf(part(m.MainmenuPanel, "Title")), gold), 0.08) << "the title";

  ASSERT_EQ(m.cointext->text, "1234");
  const Pixels coins = pixelsOf(m.cointext->object());
  EXPECT_GT(share(shown, coins, gold), 0.05);
  m.cointext->text = std::to_string(world().store().getInt(progress::kGameCoins));
  EXPECT_EQ(changed(shown, runner_->capture(), coins), 0.0) << "the same text draws the same pixels";
  m.cointext->text = "1243";
  EXPECT_GT(changed(shown, runner_->capture(), coins), 0.02) << "another number shows";
  m.cointext->text = "1234";

  m.settingPanel->setActive(true);
  const Picture settings = shot("menu_settings");
  const Pixels window = pixelsOf(part(m.settingPanel, "Window"));
  EXPECT_GT(changed(shown, settings, window), 0.5);
  EXPECT_GT(share(settings, pixelsOf(part(m.settingPanel, "Window/Title")), gold), 0.04);
  m.settingPanel->setActive(false);
  const Picture after = runner_->capture();
  EXPECT_EQ(changed(shown, after, {0, 0, after.width, after.height}, 0), 0.0) << "the hidden panel left a trace";
}

// The garage card, the buy button of a horse not owned, the level list with its one open
// level among locked ones, and the chosen level's details.
TEST_F(UiScreens, GarageLevelListAndLevelDetails) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  MenuManager& m = menu();
  ASSERT_EQ(script("menu Start\nframes 5\n"), 0);
  const Picture garage = shot("garage");
  EXPECT_GT(share(garage, pixelsOf(part(m.horseDetails[0], "Name")), gold), 0.03);
  expectButton(garage, *this, *m.selectBtn);
  ASSERT_EQ(script("menu Next\nframes 5\n"), 0);
  const Picture second = shot("garage_buy");
  expectButton(second, *this, *m.buyBtn, greenFace);
  EXPECT_GT(share(second, pixelsOf(part(m.horsePrices[1], "Coin")), gold), 0.2) << "the price's coin";
  EXPECT_GT(share(second, pixelsOf(*m.horsePrices[1]), gold), 0.05) << "the price";
  EXPECT_GT(changed(garage, second, pixelsOf(*m.horseDetails[1])), 0.05) << "the card follows the horse";

  ASSERT_EQ(script("menu Prev\nmenu SelectHorse\nframes 5\n"), 0);
  const Picture levels = shot("level_list");
  SceneObject& open1 = *m.levels->child(0);
  SceneObject& locked2 = *m.levels->child(1);
  EXPECT_GT(share(levels, pixelsOf(*open1.child(0)), cream), 0.01) << "level 1's number";
  EXPECT_LT(share(levels, pixelsOf(*locked2.child(1)), cream), 0.01);
  EXPECT_GT(share(levels, pixelsOf(*locked2.child(1)), gold), 0.15) << "level 2's lock";
  EXPECT_GT(share(levels, pixelsOf(*open1.child(2)), gold), 0.2) << "the marker under level 1";
  // A locked level's tile is greyed: less colourful than the open one.
  const Rgb a = mean(levels, pixelsOf(open1));
  const Rgb b = mean(levels, pixelsOf(*m.levels->child(7)));
  EXPECT_GT(a.r - a.b, b.r - b.b + 10);
  // Its number reads in the grey lettering, and none of it lies under the lock: the lock's
  // shackle over a digit reads as another digit.
  const auto ink = [](Rgb c) { return c.r > 150 && c.g > 150 && c.b > 130; };
  for (int i : {1, 9, 19}) {
    SceneObject& tile = *m.levels->child(i);
    SCOPED_TRACE(tile.name());
    EXPECT_GT(share(levels, pixelsOf(*tile.child(0)), ink), 0.02) << "the number";
    tile.child(1)->setActive(false);
    const Picture unlocked = runner_->capture();
    tile.child(1)->setActive(true);
    EXPECT_LT(share(unlocked, pixelsOf(*tile.child(1)), ink), 0.01) << "the number under the lock";
  }

  ASSERT_EQ(script("level 1\nframes 5\n"), 0);
  const Picture details = shot("level_details");
  SceneObject& w = part(m.leveldetails, "Window");
  EXPECT_GT(share(details, pixelsOf(part(&w, "Rank")), gold), 0.01) << "the rank's value";
  EXPECT_GT(share(details, pixelsOf(part(&w, "RankCaption")), cream), 0.01);
  expectButton(details, *this, part(&w, "Play"), greenFace);
  expectButton(details, *this, part(&w, "Back"));
}

// The garage horse stands whole between the title and its card, hooves and ears in sight, on
// 16:9, 19.5:9 and 4:3 windows.
TEST_F(UiScreens, TheGarageShowsTheWholeHorse) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  MenuManager& m = menu();
  ASSERT_EQ(script("menu Start\nframes 5\n"), 0);
  const Camera& cam = *m.geragecam->get<Camera>();
  SceneObject& card = *m.horseDetails[0];
  SceneObject& title = part(m.geragePanel, "Title");
  for (const Vec2 window : {Vec2{1920, 1080}, Vec2{2340, 1080}, Vec2{1024, 768}}) {
    SCOPED_TRACE(std::to_string(window.x) + "x" + std::to_string(window.y));
    setCanvasWindow(world(), window);
    const Rect horse = projectedBounds(*m.playerHorse, cam, window);
    const Rect c = card.get<RectLayout>()->screenRect();
    const Rect t = title.get<RectLayout>()->screenRect();
    EXPECT_GT(horse.height, 250.0F) << "the horse is big enough to look at";
    EXPECT_GE(horse.y, c.y + c.height) << "the card hides the hooves";
    EXPECT_LE(horse.y + horse.height, t.y + 20.0F) << "the ears run into the title";
    EXPECT_GT(horse.x, 0.0F);
    EXPECT_LT(horse.x + horse.width, canvasSizeFor(window).x);
  }
  frames(1);  // the window's own canvas again
}

// The HUD keeps to the window's corners whatever its shape, and a click where a control is
// drawn reaches that control.
class UiHudShapes : public UiScreens, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(UiHudShapes, CornersStayInTheCornersAndClicksLandWhereDrawn) {
  const auto [w, h] = GetParam();
  open(w, h);
  ASSERT_TRUE(toRace(2));
  GController& gc = race();
  SceneObject& status = part(gc.hud, "StatusCard");
  SceneObject& pause = part(gc.hud, "PauseButton");
  SceneObject& jump = *gc.jumpbtn;
  SceneObject& left = part(gc.Buttons, "Left");
  // Half the stamina, so the bar shows both its fill and its empty part.
  Image& stamina = *part(&status, "StaminaBar").get<Image>();
  stamina.setFillAmount(0.5F);
  const Picture p = shot("hud_" + std::to_string(w) + "x" + std::to_string(h));

  const int margin = height_ / 12;
  const Pixels s = pixelsOf(status), q = pixelsOf(pause), j = pixelsOf(jump), l = pixelsOf(left);
  EXPECT_LT(s.x0, margin);
  EXPECT_LT(s.y0, margin);
  EXPECT_GT(q.x1, width_ - margin);
  EXPECT_LT(q.y0, margin);
  EXPECT_GT(j.x1, width_ - margin);
  EXPECT_GT(j.y1, height_ - margin);
  EXPECT_LT(l.x0, margin);
  EXPECT_GT(l.y1, height_ - margin);
  EXPECT_LE(q.x1, width_);
  EXPECT_LE(j.y1, height_);
  EXPECT_GT(share(p, q, gold), 0.05) << "the pause button's rim";
  EXPECT_GT(share(p, pixelsOf(part(&status, "HurdlesCount")), gold), 0.05);

  const Pixels bar = pixelsOf(stamina.object());
  const int mid = (bar.y0 + bar.y1) / 2;
  const Pixels filled{bar.x0 + bar.width() / 8, mid - 2, bar.x0 + bar.width() * 3 / 8, mid + 2};
  const Pixels empty{bar.x0 + bar.width() * 5 / 8, mid - 2, bar.x0 + bar.width() * 7 / 8, mid + 2};
  EXPECT_GT(mean(p, filled).r, mean(p, empty).r + 80) << "half the bar is filled";

  click(pause);
  EXPECT_TRUE(gc.pausePanel->live()) << "the click at the drawn pause button";
}

INSTANTIATE_TEST_SUITE_P(Shapes, UiHudShapes,
                         ::testing::Values(std::pair{960, 540}, std::pair{1170, 540}, std::pair{720, 540}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Without a mouse: the first key picks the screen's main button, Tab and the arrows move
// the focus, Enter presses it and Esc goes back, from the main menu to a race.
TEST_F(UiScreens, EveryScreenWorksFromTheKeyboard) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  MenuManager& m = menu();
  key(SDLK_TAB);
  key(SDLK_RETURN);  // Start, the largest button
  ASSERT_TRUE(m.geragePanel->live());
  key(SDLK_ESCAPE);
  ASSERT_TRUE(m.MainmenuPanel->live()) << "Esc went back";
  key(SDLK_DOWN);
  key(SDLK_RETURN);  // the focus is on Start again; down once is the garage button
  ASSERT_TRUE(m.geragePanel->live());
  key(SDLK_RIGHT);  // picks Select, the main button of the garage
  key(SDLK_RETURN);
  ASSERT_TRUE(m.levelPanel->live());
  key(SDLK_TAB);
  shot("level_list_focus");
  key(SDLK_RETURN);  // the one open level
  ASSERT_TRUE(m.leveldetails->live());
  EXPECT_EQ(MenuManager::currentLevel, 1);
  key(SDLK_TAB);   // Back, first in reading order among the two equal buttons
  key(SDLK_RIGHT);  // Start
  key(SDLK_RETURN);
  EXPECT_TRUE(m.loadingPanel->live()) << "the race is on its way";
  ASSERT_TRUE(framesUntil([&] { return runner_->driver().sceneReady("race"); }));
}

// A disk that refuses the save: while progress lives only in memory the player sees a notice
// naming the disk's trouble along the bottom edge; once a later write gets through it is
// gone without a trace.
TEST_F(UiScreens, ANoticeShowsWhileProgressCannotBeSaved) {
  test::FaultVfs disk;  // before the save opens, so its connection goes through the failing disk
  open(960, 540);
  ASSERT_TRUE(toMenu());
  frames(5);
  Store& store = world().store();
  const Picture saved = shot("save_ok");
  const Rect edge{0.0F, 0.0F, canvasSize(world()).x, 70.0F};
  const Pixels band = pixelsOf(edge);

  disk.arm(test::kFaultWrite | test::kFaultSync, 1, SQLITE_FULL, true);
  store.setInt(progress::kGameCoins, 700);
  ASSERT_GT(disk.failed(), 0);
  ASSERT_FALSE(session_->saveNotice().empty());
  frames(2);
  const Picture failing = shot("save_failing");
  EXPECT_GT(changed(saved, failing, band), 0.05) << "a notice along the bottom";
  EXPECT_GT(share(failing, band, gold), 0.005) << "its heading";
  EXPECT_GT(share(failing, band, cream), 0.005) << "its line";
  EXPECT_LT(changed(saved, failing, pixelsOf(Rect{0.0F, 300.0F, canvasSize(world()).x, 600.0F})), 0.002)
      << "the rest stays as it was";
  // Low enough to leave the caption of the button it overlaps readable.
  const Pixels caption = pixelsOf(part(menu().MainmenuPanel, "More/Label"));
  EXPECT_EQ(changed(saved, failing, {caption.x0, caption.y0 + caption.height() / 4, caption.x1,
                                     caption.y1 - caption.height() / 4}),
            0.0);

  disk.disarm();
  store.setInt(progress::kGameCoins, 800);  // the next save takes the refused one with it
  ASSERT_TRUE(session_->saveNotice().empty());
  frames(2);
  const Picture healed = shot("save_healed");
  EXPECT_LT(changed(saved, healed, band), 0.002) << "the notice is gone once the save got through";
}

// A gamepad alone: the left stick moves the focus (once per push, then repeating while held)
// and A presses the focused button.
TEST_F(UiScreens, TheLeftStickAndAWorkTheMenus) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  MenuManager& m = menu();
  const auto pad = [&](Uint32 type, int code, int value) {
    test::push(type == SDL_CONTROLLERAXISMOTION ? test::padAxisEvent(3, code, value)
                                                : test::padButtonEvent(3, code, type == SDL_CONTROLLERBUTTONDOWN));
  };
  const auto stickDown = [&](int value) {
    pad(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLER_AXIS_LEFTY, value);
    frames(1);
  };
  stickDown(30000);  // the first move picks the screen's main button, Start
  stickDown(0);
  ASSERT_TRUE(runner_->ui().focused());
  EXPECT_EQ(runner_->ui().focused()->object().name(), "Start");
  stickDown(30000);
  stickDown(0);
  EXPECT_EQ(runner_->ui().focused()->object().name(), "Gerage");
  stickDown(30000);
  frames(40);  // held over: past the pause, the focus walks on down the column
  stickDown(0);
  EXPECT_NE(runner_->ui().focused()->object().name(), "Gerage");
  stickDown(-30000);
  stickDown(0);
  stickDown(-30000);
  stickDown(0);
  stickDown(-30000);
  stickDown(0);
  ASSERT_EQ(runner_->ui().focused()->object().name(), "Start") << "up the column again";
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A, 0);
  pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A, 0);
  frames(1);
  EXPECT_TRUE(m.geragePanel->live()) << "A pressed Start";
}

// Hold controls under several fingers at once, and the mouse: each holds its own input while
// pressed, a thumb rolls from Left onto Right without lifting, and lifting lets go.
TEST_F(UiScreens, HoldControlsTakeSeveralFingersAndTheMouse) {
  open(960, 540);
  ASSERT_TRUE(toRace(2));
  GController& gc = race();
  Input& in = world().input();
  const auto centre = [](SceneObject& o) { return o.get<RectLayout>()->screenRect().center(); };
  SceneObject& left = part(gc.Buttons, "Left");
  SceneObject& right = part(gc.Buttons, "Right");
  SceneObject& sprint = part(gc.hud, "SprintButton");

  const Picture idle = runner_->capture();
  fingerDown(1, centre(left));
  fingerDown(2, centre(sprint));
  frames(2);
  EXPECT_EQ(in.axis("Horizontal1"), -1.0F);
  EXPECT_TRUE(in.held("LeftShift"));
  const Picture held = shot("hud_held");
  // The race runs on behind the controls' see-through faces, so the one not held changes a
  // little too: the held one changes by far more.
  const double heldChange = changed(idle, held, pixelsOf(left));
  const double otherChange = changed(idle, held, pixelsOf(right));
  EXPECT_GT(heldChange, 0.2) << "a held control lights up";
  EXPECT_LT(otherChange, heldChange / 2) << "the one not held does not: " << heldChange << " against " << otherChange;
  fingerMove(1, centre(right));
  frames(2);
  EXPECT_EQ(in.axis("Horizontal1"), 1.0F) << "the thumb rolled onto Right";
  EXPECT_TRUE(in.held("LeftShift")) << "the other finger still holds Sprint";
  mouseDown(centre(*gc.jumpbtn));
  frames(1);
  EXPECT_TRUE(in.held("Jump"));
  mouseUp(centre(*gc.jumpbtn));
  fingerUp(2, centre(sprint));
  frames(2);
  EXPECT_FALSE(in.held("Jump"));
  EXPECT_FALSE(in.held("LeftShift"));
  EXPECT_EQ(in.axis("Horizontal1"), 1.0F);
  fingerUp(1, centre(right));
  frames(2);
  EXPECT_EQ(in.axis("Horizontal1"), 0.0F);
}

// The tutorial's first prompt over the track, closed by a tap; the pause panel dims the race.
TEST_F(UiScreens, TutorialPromptAndPausePanel) {
  open(960, 540);
  ASSERT_TRUE(toRace(1));
  GController& gc = race();
  ASSERT_TRUE(framesUntil([&] { return gc.tut1->live(); }, 1200));
  frames(2);
  const Picture prompt = shot("tutorial");
  EXPECT_GT(share(prompt, pixelsOf(part(gc.tut1, "Title")), gold), 0.03);
  EXPECT_GT(share(prompt, pixelsOf(part(gc.tut1, "Text")), cream), 0.02);
  expectButton(prompt, *this, part(gc.tut1, "Close"), greenFace);
  tap(part(gc.tut1, "Close"));
  EXPECT_FALSE(gc.tut1->live());
  frames(5);
  const Picture racing = shot("tutorial_closed");
  EXPECT_GT(changed(prompt, racing, pixelsOf(part(gc.tut1, "Title"))), 0.1);

  click(part(gc.hud, "PauseButton"));
  ASSERT_TRUE(gc.pausePanel->live());
  frames(2);
  const Picture paused = shot("pause");
  SceneObject& w = part(gc.pausePanel, "Window");
  expectButton(paused, *this, part(&w, "Resume"), greenFace);
  expectButton(paused, *this, part(&w, "Restart"));
  expectButton(paused, *this, part(&w, "Home"));
  const Pixels corner{width_ * 9 / 10, height_ / 3, width_, height_ / 2};
  const Rgb before = mean(racing, corner), after = mean(paused, corner);
  EXPECT_LT(after.r + after.g + after.b, (before.r + before.g + before.b) * 3 / 4) << "the race is dimmed";
}

// A won race: the results table with the player's row, three stars revealed over it, and
// the rating request drawn the same way.
TEST_F(UiScreens, CompletionTableWithStarsAndTheRatingPanel) {
  open(800, 450);
  ASSERT_TRUE(toRace(2));
  ASSERT_TRUE(rideToTheEnd(AutopilotMode::On));
  GController& gc = race();
  ASSERT_TRUE(gc.completePanel->live());
  ASSERT_TRUE(uncovered());
  StarRatingEffect& fx = *gc.myStarFxController;
  ASSERT_TRUE(framesUntil([&] { return !fx.revealing(); }, 600));
  frames(30);
  const Picture done = shot("complete");
  SceneObject& w = part(gc.completePanel, "Window");
  EXPECT_GT(share(done, pixelsOf(part(&w, "Title")), gold), 0.1);
  // Three stars for first place, two for second, one below.
  int place = 0;
  while (place < 6 && gc.compitatorsName[static_cast<std::size_t>(place)]->text != "Player") ++place;
  ASSERT_LT(place, 6);
  ASSERT_EQ(fx.revealed(), place == 0 ? 3 : place == 1 ? 2 : 1);
  for (int i = fx.revealed(); i < 3; ++i) EXPECT_FALSE(fx.stars[static_cast<std::size_t>(i)]->live());
  for (int i = 0; i < 3; ++i) {
    SceneObject& star = *fx.stars[static_cast<std::size_t>(i)];
    const double lit = share(done, pixelsOf(star), gold);
    if (i < fx.revealed()) {
      EXPECT_GT(lit, 0.12) << star.name();
    } else {
      EXPECT_LT(lit, 0.05) << star.name() << " is not revealed and leaves no trace";
    }
  }
  if (place == 0) {
    EXPECT_GT(share(done, pixelsOf(gc.compitatorsName[0]->object()), greenFace), 0.03) << "the winner's row";
  }
  EXPECT_GT(share(done, pixelsOf(gc.compitatorsTime[1]->object()), cream), 0.03);
  expectButton(done, *this, part(&w, "Next"), greenFace);

  gc.completePanel->setActive(false);
  gc.fxcam->setActive(false);
  gc.rateusPanel->setActive(true);
  const Picture rate = shot("rating");
  SceneObject& r = part(gc.rateusPanel, "Window");
  EXPECT_GT(share(rate, pixelsOf(part(&r, "Title")), gold), 0.1);
  for (int i = 1; i <= 5; ++i) EXPECT_GT(share(rate, pixelsOf(part(&r, "Star" + std::to_string(i))), gold), 0.12);
  expectButton(rate, *this, part(&r, "RateUs"), greenFace);
  expectButton(rate, *this, part(&r, "RateUsClose"));
}

// The results come up with the banner at the top of the screen: on 16:9, 19.5:9 and 4:3
// windows it covers no title, star or button of the completion, failure and rating panels.
// A one-star result shows all three star places, the two not earned as empty ones.
TEST_F(UiScreens, ResultsPanelsKeepClearOfTheBannerAndShowEveryStarPlace) {
  open(960, 540);
  ASSERT_TRUE(toRace(2));
  GController& gc = race();
  AdsManager* service = AdsManager::Instance();
  ASSERT_TRUE(service);
  service->showBanner();
  ASSERT_TRUE(framesUntil([&] { return !overlay().banners.empty(); }, 120)) << "no banner to test against";
  gc.hud->setActive(false);
  StarRatingEffect& fx = *gc.myStarFxController;
  fx.ea = 1;
  gc.completePanel->setActive(true);
  gc.fxcam->setActive(true);
  ASSERT_TRUE(framesUntil([&] { return !fx.revealing(); }, 600));
  ASSERT_EQ(fx.revealed(), 1);
  frames(30);  // the pop settles

  SceneObject& complete = part(gc.completePanel, "Window");
  SceneObject& failed = part(gc.failPanel, "Window");
  SceneObject& rating = part(gc.rateusPanel, "Window");
  const auto overlaps = [](const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  const auto rectOf = [](SceneObject& o) { return o.get<RectLayout>()->screenRect(); };
  for (const auto& [w, h] : {std::pair{960, 540}, std::pair{1170, 540}, std::pair{720, 540}}) {
    const std::string shape = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(shape);
    SDL_SetWindowSize(runner_->window(), w, h);
    frames(2);
    SDL_GL_GetDrawableSize(runner_->window(), &width_, &height_);
    ASSERT_EQ(width_ * h, height_ * w) << "the window took its new shape";
    const AdOverlayLayout ads = overlay();
    ASSERT_EQ(ads.banners.size(), 1U);
    const Rect banner = ads.banners.front().rect;
    const Rect canvas = ads.canvas;

    const auto clear = [&](SceneObject& window, std::initializer_list<const char*> parts) {
      EXPECT_FALSE(overlaps(banner, rectOf(part(&window, "Title")))) << window.parent()->name() << "'s title";
      for (const char* name : parts) {
        const Rect r = rectOf(part(&window, name));
        EXPECT_FALSE(overlaps(banner, r)) << name;
        EXPECT_GE(r.y, canvas.y) << name << " is off the bottom";
      }
      EXPECT_LE(rectOf(window).y + rectOf(window).height, banner.y) << "the panel reaches under the banner";
    };
    clear(complete, {"Home", "Restart", "Next", "StarSlot1", "StarSlot2", "StarSlot3"});
    for (int i = 0; i < 3; ++i) {
      // Each star pops in exactly over its place, wherever the panel sits.
      const Rect star = rectOf(*fx.stars[static_cast<std::size_t>(i)]);
      const Rect slot = rectOf(part(&complete, "StarSlot" + std::to_string(i + 1)));
      EXPECT_NEAR(star.center().x, slot.center().x, 0.5F) << i;
      EXPECT_NEAR(star.center().y, slot.center().y, 0.5F) << i;
      EXPECT_NEAR(star.width, slot.width, 0.5F) << i;
    }
    const Picture p = shot("complete_one_star_" + shape);
    const Pixels earned = pixelsOf(*fx.stars[0]);
    EXPECT_GT(share(p, earned, gold), 0.12) << "the earned star";
    const Rgb panel = mean(p, pixelsOf(Rect{rectOf(complete).x + 40.0F, rectOf(complete).y + 300.0F, 60.0F, 60.0F}));
    for (int i = 1; i < 3; ++i) {
      const Pixels slot = pixelsOf(part(&complete, "StarSlot" + std::to_string(i + 1)));
      EXPECT_LT(share(p, slot, gold), 0.05) << "place " << i + 1 << " is not earned";
      // The empty place reads as a star pressed into the panel: darker than the panel in its middle.
      const int cx = (slot.x0 + slot.x1) / 2, cy = (slot.y0 + slot.y1) / 2, r = slot.width() / 8;
      const Rgb middle = mean(p, {cx - r, cy - r, cx + r, cy + r});
      EXPECT_LT(middle.r + middle.g + middle.b, (panel.r + panel.g + panel.b) * 3 / 4) << "place " << i + 1;
    }
    expectButton(p, *this, part(&complete, "Next"), greenFace);

    gc.completePanel->setActive(false);
    gc.fxcam->setActive(false);
    gc.failPanel->setActive(true);
    clear(failed, {"Reason", "Home", "Restart"});
    const Picture f = shot("fail_banner_" + shape);
    EXPECT_GT(share(f, pixelsOf(part(&failed, "Title")), red), 0.08) << "the red title";
    gc.failPanel->setActive(false);
    gc.rateusPanel->setActive(true);
    clear(rating, {"RateUs", "RateUsClose"});
    gc.rateusPanel->setActive(false);
    gc.completePanel->setActive(true);
    gc.fxcam->setActive(true);
    fx.popSeconds = 0.0;  // the next shape's picture without waiting for the pop
    ASSERT_TRUE(framesUntil([&] { return !fx.revealing(); }, 600));
  }
}

// A race lost on the hurdles: the failure table with its reason and the hurdles cleared.
TEST_F(UiScreens, FailureTable) {
  open(800, 450);
  ASSERT_TRUE(toRace(2));
  ASSERT_TRUE(rideToTheEnd(AutopilotMode::NoJump));
  GController& gc = race();
  ASSERT_TRUE(gc.failPanel->live());
  ASSERT_TRUE(uncovered());
  frames(5);
  const Picture failed = shot("fail");
  SceneObject& w = part(gc.failPanel, "Window");
  EXPECT_GT(share(failed, pixelsOf(part(&w, "Title")), red), 0.08) << "the red title";
  EXPECT_GT(share(failed, pixelsOf(gc.reason->object()), cream), 0.02);
  // The race marks the count it missed, and the player's row, in red.
  EXPECT_GT(share(failed, pixelsOf(gc.hurdlesTextFailpanel->object()), red), 0.03);
  // The race writes the player's row in red, the others stay cream; every row is filled in.
  for (std::size_t i = 0; i < gc.failTime.size(); ++i) {
    const bool player = gc.oppFailName[i]->text == "Player";
    EXPECT_GT(share(failed, pixelsOf(gc.failTime[i]->object()), player ? red : cream), 0.02) << "row " << i + 1;
    // The riders' names are the horses' own; a short one fills little of its label.
    EXPECT_GT(share(failed, pixelsOf(gc.oppFailName[i]->object()), player ? red : cream), 0.01) << "row " << i + 1;
  }
  expectButton(failed, *this, part(&w, "Restart"), greenFace);
  expectButton(failed, *this, part(&w, "Home"));
}

}  // namespace
}  // namespace gallop::ui_test

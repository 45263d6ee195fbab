// The options screen in a window: its pictures at two window sizes, checked where a drawing
// fault would show, and bindings changed on it by mouse, keys and a gamepad driving the
// horse in the race that follows.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "app/replay.h"
#include "app/front/mixer_audio.h"
#include "app/front/ui_draw.h"
#include "content/player_settings.h"
#include "content/settings_screen.h"
#include "horse/horse_controller.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/world.h"
#include "race/race_controller.h"
#include "track/camera_view.h"
#include "ui_window_fixture.h"
#include "window/desktop_run.h"

namespace gallop::ui_test {
namespace {

constexpr SDL_JoystickID kPad = 9;  // a controller we only hear of through its events

class OptionsWindow : public UiWindowTest {
 protected:
  SettingsScreen& screen() { return *SettingsScreen::instance.get(); }
  SceneObject& win() { return part(screen().panel, "Window"); }
  const PlayerSettings& settings() { return playerSettings(world()); }

  void padButton(SDL_GameControllerButton button) {
    for (const bool down : {true, false}) {
      test::push(test::padButtonEvent(kPad, button, down));
      frames(1);
    }
  }
  void keyHeld(SDL_Keycode sym, bool down) { test::push(test::keyEvent(runner_->window(), sym, down)); }
  void padHeld(SDL_GameControllerButton button, bool down) { test::push(test::padButtonEvent(kPad, button, down)); }

  HorseController* horse() { return test::playerHorseIn(world()); }
  bool running() { return test::raceRunning(world()); }
  // How far the horse turned (radians, + to its right) over `n` frames.
  double turnOver(int n) {
    return test::turnWhile(*horse(), [&] { frames(n); });
  }
  bool jumpsWithin(int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      if (horse()->isJumping(1.0F, true)) return true;
    }
    return false;
  }
  void land() {
    for (int i = 0; i < 300 && horse()->isJumping(1.0F, false); ++i) frames(1);
    frames(60);
  }
};

// The screen at a laptop's window and a small one: every row's caption, value and button
// drawn where it is laid out and inside the window; a volume turned down shows on its bar; a
// waiting binding covers the screen with its prompt.
class OptionsShapes : public OptionsWindow, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(OptionsShapes, EveryRowIsDrawnAndAVolumeShowsOnItsBar) {
  const auto [w, h] = GetParam();
  open(w, h);
  ASSERT_TRUE(toMenu());
  click(part(MenuManager::mManager->MainmenuPanel, "Options"));
  ASSERT_TRUE(screen().open()) << "the main menu's Options button";
  frames(5);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  const Picture p = shot("options_" + size);
  SceneObject& window = win();
  EXPECT_GT(share(p, pixelsOf(part(&window, "Title")), gold), 0.05) << "the title";
  for (const char* caption : {"MusicCaption", "FullscreenCaption", "CameraCaption", "JumpCaption", "CameraCaption"}) {
    EXPECT_GT(share(p, pixelsOf(part(&window, caption)), cream), 0.02) << caption;
  }
  for (GameAction a : kGameActions) {
    for (const char* slot : {"Key1", "Pad"}) {
      SceneObject& b = part(&window, std::string(actionName(a)) + slot);
      SCOPED_TRACE(b.name());
      EXPECT_GT(share(p, pixelsOf(b), orangeFace), 0.3) << "the button's face";
      EXPECT_GT(share(p, pixelsOf(part(&b, "Label")), cream), 0.01) << "its caption";
    }
  }
  EXPECT_GT(share(p, pixelsOf(screen().musicValue->object()), gold), 0.05) << "the volume's value";
  // Everything on the screen lies inside the window.
  for (const char* name : {"Title", "Music-", "Music+", "Back", "Defaults", "CameraPad", "TiltValue"}) {
    const Pixels r = pixelsOf(part(&window, name));
    EXPECT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= width_ && r.y1 <= height_) << name << " leaves the window";
  }

  for (int i = 0; i < 10; ++i) click(part(&window, "Music-"));
  EXPECT_EQ(settings().musicVolume, 0);
  EXPECT_EQ(screen().musicValue->text, "0%");
  const Picture quiet = shot("options_quiet_" + size);
  const Pixels bar = pixelsOf(part(&window, "MusicBar"));
  const Pixels left{bar.x0 + bar.width() / 5, bar.y0 + bar.height() / 3, bar.x0 + bar.width() * 2 / 5,
                    bar.y1 - bar.height() / 3};
  EXPECT_GT(mean(p, left).r, mean(quiet, left).r + 60) << "the bar still shows full";

  click(part(&window, "JumpKey1"));
  ASSERT_TRUE(screen().capturing());
  const Picture waiting = shot("options_capture_" + size);
  EXPECT_GT(share(waiting, pixelsOf(screen().captureText->object()), gold), 0.05) << "the prompt";
  EXPECT_GT(share(waiting, pixelsOf(part(screen().capturePanel, "Window/Cancel")), orangeFace), 0.3);
  EXPECT_LT(mean(waiting, pixelsOf(part(&window, "JumpPad"))).r, mean(p, pixelsOf(part(&window, "JumpPad"))).r - 60)
      << "the screen under the prompt is dimmed";
}

INSTANTIATE_TEST_SUITE_P(Shapes, OptionsShapes, ::testing::Values(std::pair{1280, 720}, std::pair{640, 480}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Without a mouse: keys and a gamepad work the whole screen, and Esc and B leave what they
// are in, a waiting binding first.
TEST_F(OptionsWindow, KeysAndAGamepadWorkTheScreen) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  ASSERT_EQ(script("settings Open\nsettings Bind.Jump.Key1\nsettings Key.J\n"), 0);
  ASSERT_EQ(settings().binding(GameAction::Jump).key1, "J");
  key(SDLK_TAB);     // the screen's main button: restoring the controls
  key(SDLK_RETURN);
  EXPECT_EQ(settings().binding(GameAction::Jump).key1, "Space") << "Enter pressed the focused button";
  EXPECT_TRUE(screen().notice->object().live());

  // A binding started from the gamepad takes the next gamepad button; B cancels one.
  ASSERT_EQ(script("settings Bind.Sprint.Pad\n"), 0);
  padButton(SDL_CONTROLLER_BUTTON_X);
  EXPECT_FALSE(screen().capturing());
  EXPECT_EQ(settings().binding(GameAction::Sprint).pad, "X");
  ASSERT_EQ(script("settings Bind.Sprint.Pad\n"), 0);
  padButton(SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(screen().capturing());
  EXPECT_TRUE(screen().open()) << "B cancelled the binding, not the screen";
  EXPECT_EQ(settings().binding(GameAction::Sprint).pad, "X");
  ASSERT_EQ(script("settings Bind.Jump.Key2\n"), 0);
  key(SDLK_ESCAPE);
  EXPECT_FALSE(screen().capturing());
  EXPECT_TRUE(screen().open());
  key(SDLK_ESCAPE);
  EXPECT_FALSE(screen().open());
  EXPECT_TRUE(MenuManager::mManager->MainmenuPanel->live()) << "Esc returned to the main menu";
}

// The volume and tilt sliders move as a player moves them: dragged by the mouse (on past the
// track's end too) or a finger, and by the left and right keys or the d-pad once focused; up
// and down move the focus on. Each stop is a whole step of the setting, shown on the bar and
// in its value.
TEST_F(OptionsWindow, SlidersFollowADragAndTheArrowKeys) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  ASSERT_EQ(script("settings Open\nframes 2\n"), 0);
  SettingsScreen& s = screen();
  // A point `t` of the way along a slider's bar, at its middle height.
  const auto along = [](Slider& bar, float t) {
    const Rect r = bar.object().get<RectLayout>()->screenRect();
    return Vec2{r.x + r.width * t, r.center().y};
  };
  const Picture before = shot("options_slider_full");

  mouseDown(along(*s.musicBar, 1.0F));  // the knob, at 100 %
  frames(1);
  EXPECT_EQ(settings().musicVolume, 100);
  mouseMove(along(*s.musicBar, 0.4F), true);
  frames(1);
  EXPECT_EQ(settings().musicVolume, 40);
  EXPECT_EQ(s.musicBar->value(), 40.0F);
  EXPECT_EQ(s.musicValue->text, "40%");
  mouseMove(along(*s.musicBar, -0.6F), true);  // past the end, off the bar: still held
  frames(1);
  EXPECT_EQ(settings().musicVolume, 0);
  mouseUp(along(*s.musicBar, -0.6F));
  frames(1);
  mouseMove(along(*s.musicBar, 0.9F), false);  // let go: passing over it moves nothing
  frames(1);
  EXPECT_EQ(settings().musicVolume, 0);
  const Picture dragged = shot("options_slider_dragged");
  const Pixels bar = pixelsOf(s.musicBar->object());
  const Pixels left{bar.x0 + bar.width() / 5, bar.y0 + bar.height() / 3, bar.x0 + bar.width() * 2 / 5,
                    bar.y1 - bar.height() / 3};
  EXPECT_GT(mean(before, left).r, mean(dragged, left).r + 60) << "the bar still shows full";

  fingerDown(3, along(*s.effectsBar, 0.3F));
  frames(1);
  EXPECT_EQ(settings().effectsVolume, 30);
  fingerMove(3, along(*s.effectsBar, 0.75F));
  frames(1);
  fingerUp(3, along(*s.effectsBar, 0.75F));
  frames(1);
  EXPECT_EQ(settings().effectsVolume, 80);
  click(along(*s.tiltBar, 1.0F / 3.0F));
  EXPECT_EQ(settings().tiltSensitivity, 100) << "a third of 50…200";
  // A press beside a slider's "+" goes to the button, not the bar under its edge.
  click(part(&win(), "Tilt+"));
  EXPECT_EQ(settings().tiltSensitivity, 110);

  // The tilt slider has the focus since it was pressed: the arrows move it, up moves on.
  key(SDLK_LEFT);
  EXPECT_EQ(settings().tiltSensitivity, 100);
  EXPECT_EQ(runner_->ui().focusedSlider(), s.tiltBar);
  const Picture focused = shot("options_slider_focused");
  const Rect track = s.tiltBar->object().get<RectLayout>()->screenRect();
  const Rect above{track.x, track.center().y + 30.0F, track.width, 24.0F};  // where the ring's top edge runs
  EXPECT_GT(changed(dragged, focused, pixelsOf(above)), 0.05) << "the focus ring around it";
  key(SDLK_UP);
  key(SDLK_UP);
  key(SDLK_UP);
  ASSERT_EQ(runner_->ui().focusedSlider(), s.effectsBar) << "up, past the two switches, to the effects";
  key(SDLK_RIGHT);
  EXPECT_EQ(settings().effectsVolume, 90);
  key(SDLK_UP);
  ASSERT_EQ(runner_->ui().focusedSlider(), s.musicBar);
  padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(settings().musicVolume, 20) << "the d-pad";
  key(SDLK_LEFT);
  key(SDLK_LEFT);
  key(SDLK_LEFT);
  EXPECT_EQ(settings().musicVolume, 0) << "it stops at the end";
  EXPECT_EQ(s.musicValue->text, "0%");
}

// A slider dragged on a real window with a desktop's mouse: the recording carries the drag as
// the options screen's commands, and its replay, headless, ends in the same state with the
// volume where the drag left it.
TEST(OptionsReplay, ASliderDraggedOnARealWindowReplaysHeadless) {
  test::XServer x;
  if (!x.running()) GTEST_SKIP() << x.why();
  if (!test::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it)";
  constexpr int kWidth = 640, kHeight = 360;
  test::TempDir dir;
  const auto file = dir / "drag.replay";
  const auto ready = dir / "ready.png";
  test::DesktopRun run(x, dir.path(), kWidth, kHeight, "--record " + file.string() + " --script -",
                       "until-scene menu 30\nsettings Open\nwait 2\nscreenshot " + ready.string() + "\nwait 7\n");
  ASSERT_TRUE(run.started());
  const std::string win = run.windowOnce(ready);
  if (!win.empty()) {
    const test::WindowRect bar = test::menuWidgetIn("MusicBar", kWidth, kHeight);
    const auto along = [&](double t) {
      return test::WindowPoint{bar.topLeft.x + static_cast<int>(t * (bar.bottomRight.x - bar.topLeft.x)), bar.centre().y};
    };
    run.xdotool("windowfocus --sync " + win);
    run.mouseTo(win, along(1.0));  // the knob, at 100 %
    run.xdotool("mousedown 1");
    for (const double t : {0.8, 0.55, 0.3}) run.mouseTo(win, along(t));
    run.xdotool("mouseup 1");
  }
  const std::optional<int> status = run.finish();
  const std::string out = run.out();
  ASSERT_FALSE(win.empty()) << out;
  ASSERT_EQ(status, 0) << out;

  std::string error;
  const auto replay = readReplay(file, error);
  ASSERT_TRUE(replay) << error;
  std::vector<std::string> dragged;
  for (const auto& f : replay->frames) {
    for (const auto& e : f.events) {
      if (e.kind == InputKind::Command && e.name == "settings" && e.source.starts_with("Music=")) dragged.push_back(e.source);
    }
  }
  ASSERT_FALSE(dragged.empty()) << "the drag was not recorded as the screen's commands";
  EXPECT_EQ(dragged.back(), "Music=30");
  const test::ProgramRun replayed = test::runGallop("--headless --replay " + file.string());
  ASSERT_EQ(replayed.status, 0) << replayed.out;
  const std::string state = test::finalState(out);
  ASSERT_FALSE(state.empty()) << out;
  EXPECT_EQ(test::finalState(replayed.out), state);
  EXPECT_NE(state.find("\"music_volume\":\"30\""), std::string::npos) << state.substr(0, 400);
}

// The window carries out the screen's choices as they are made: the volumes reach the mixer
// beside the music switch, the quality starts a renderer of that preset, fullscreen and F11
// agree with each other.
TEST_F(OptionsWindow, TheWindowCarriesOutTheChoicesAtOnce) {
  open(640, 360);
  ASSERT_TRUE(toMenu());
  AudioBackend& audio = world().audio().backend();
  if (!mixerState(audio).device) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
  const AudioSource& music = *MenuManager::mManager->MainMenusound;
  const int full = Mix_Volume(mixerChannelOf(audio, music), -1);
  ASSERT_GT(full, 0);
  ASSERT_EQ(script("settings Open\nsettings Music-\nsettings Music-\nsettings Music-\nsettings Music-\n"
                   "settings Music-\nframes 1\n"),
            0);
  EXPECT_EQ(Mix_Volume(mixerChannelOf(audio, music), -1), full / 2) << "the music at half";
  MenuManager::mManager->musicONOFF();
  EXPECT_EQ(Mix_Volume(mixerChannelOf(audio, music), -1), 0) << "the music switch still silences it";
  MenuManager::mManager->musicONOFF();
  EXPECT_EQ(Mix_Volume(mixerChannelOf(audio, music), -1), full / 2);

  ASSERT_EQ(runner_->renderer().quality(), Quality::Low);
  ASSERT_EQ(settings().quality, QualityPreset::High) << "the stored default, which the test window overrides";
  // The window's quality is the test's (as --quality low gives it): the screen says what is
  // drawn, and one press gives the other.
  EXPECT_EQ(screen().qualityValue->text, "Low") << "the options screen shows the quality in force";
  ASSERT_EQ(script("settings Quality\nframes 2\n"), 0);
  EXPECT_EQ(screen().qualityValue->text, "High");
  EXPECT_EQ(runner_->renderer().quality(), Quality::High) << "the renderer follows the choice";
  const Picture high = shot("options_high_quality");
  EXPECT_GT(share(high, pixelsOf(part(&win(), "Title")), gold), 0.05) << "the new renderer draws";
  ASSERT_EQ(script("settings Quality\nframes 1\n"), 0);
  EXPECT_EQ(runner_->renderer().quality(), Quality::Low);

  const auto fullscreen = [&] { return (SDL_GetWindowFlags(runner_->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
  ASSERT_FALSE(fullscreen());
  ASSERT_EQ(script("settings Fullscreen\nframes 2\n"), 0);
  EXPECT_TRUE(fullscreen());
  EXPECT_EQ(part(&win(), "Fullscreen/Label").get<Text>()->text, "On");
  key(SDLK_F11);
  frames(1);
  EXPECT_FALSE(fullscreen());
  EXPECT_FALSE(settings().fullscreen) << "F11 is kept as the setting";
  EXPECT_EQ(part(&win(), "Fullscreen/Label").get<Text>()->text, "Off");
}

// Bindings changed on the screen, by mouse and a key or a gamepad button, drive the horse:
// the new key and button jump and steer, the ones they replaced do not any more.
TEST_F(OptionsWindow, BindingsChangedOnTheScreenDriveTheHorse) {
  open(960, 540);
  ASSERT_TRUE(toMenu());
  click(part(MenuManager::mManager->MainmenuPanel, "Options"));
  ASSERT_TRUE(screen().open());
  click(part(&win(), "JumpKey1"));
  key(SDLK_j);
  click(part(&win(), "SteerRightKey1"));
  key(SDLK_l);
  click(part(&win(), "JumpPad"));
  padButton(SDL_CONTROLLER_BUTTON_Y);
  ASSERT_EQ(part(&win(), "JumpKey1/Label").get<Text>()->text, "J");
  ASSERT_EQ(part(&win(), "SteerRightKey1/Label").get<Text>()->text, "L");
  ASSERT_EQ(part(&win(), "JumpPad/Label").get<Text>()->text, "Y");
  ASSERT_EQ(settings().binding(GameAction::Camera).pad, "A") << "the camera took the jump's old button";
  key(SDLK_ESCAPE);

  ASSERT_TRUE(toRace(2));
  for (int i = 0; i < 2400 && !running(); ++i) frames(1);
  ASSERT_TRUE(running()) << "the race never started";
  frames(30);

  struct Jump {
    const char* what;
    std::function<void(bool)> hold;
    bool jumps;
  };
  const Jump jumps[] = {
      {"J, the new key", [&](bool d) { keyHeld(SDLK_j, d); }, true},
      {"Space, the old one", [&](bool d) { keyHeld(SDLK_SPACE, d); }, false},
      {"Y, the new button", [&](bool d) { padHeld(SDL_CONTROLLER_BUTTON_Y, d); }, true},
      {"A, the old one (the camera's now)", [&](bool d) { padHeld(SDL_CONTROLLER_BUTTON_A, d); }, false},
  };
  for (const Jump& j : jumps) {
    SCOPED_TRACE(j.what);
    ASSERT_FALSE(horse()->isJumping(1.0F, true));
    j.hold(true);
    EXPECT_EQ(jumpsWithin(12), j.jumps);
    j.hold(false);
    land();
  }
  // A is the camera's button now: pressed above, it switched to the rider's view, which is
  // kept as the setting; pressed again it switches back, and so does the HUD's camera button.
  RaceCameraView* view = GController::gc->mainCam ? GController::gc->mainCam->get<RaceCameraView>() : nullptr;
  ASSERT_TRUE(view);
  EXPECT_EQ(view->view(), CameraView::FirstPerson);
  EXPECT_TRUE(settings().firstPerson);
  shot("race_rider_view");
  padHeld(SDL_CONTROLLER_BUTTON_A, true);
  frames(2);
  padHeld(SDL_CONTROLLER_BUTTON_A, false);
  frames(1);
  EXPECT_EQ(view->view(), CameraView::Follow);
  EXPECT_FALSE(settings().firstPerson);
  click(part(GController::gc->hud, "CameraButton"));
  frames(1);
  EXPECT_EQ(view->view(), CameraView::FirstPerson) << "the HUD's camera button";
  EXPECT_TRUE(settings().firstPerson);
  click(part(GController::gc->hud, "CameraButton"));
  frames(1);

  const double straight = turnOver(20);
  keyHeld(SDLK_l, true);
  const double byL = turnOver(20);
  keyHeld(SDLK_l, false);
  frames(1);
  EXPECT_EQ(horse()->horizontal, 0.0F) << "the horse still steers after letting go of L";
  keyHeld(SDLK_RIGHT, true);
  frames(1);
  EXPECT_EQ(horse()->horizontal, 0.0F) << "the right arrow still steers";
  keyHeld(SDLK_RIGHT, false);
  EXPECT_GT(byL - straight, 0.05) << "L did not turn the horse right";
}

}  // namespace
}  // namespace gallop::ui_test

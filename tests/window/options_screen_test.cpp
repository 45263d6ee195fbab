// The options screen in a window: its pictures at two window sizes, checked where a drawing
// fault would show, and bindings changed on it by mouse, keys and a gamepad driving the
// horse in the race that follows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <SDL_mixer.h>

#include "app/window/mixer_audio.h"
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

namespace gallop::ui_test {
namespace {

constexpr SDL_JoystickID kPad = 9;  // a controller we only hear of through its events

class OptionsWindow : public UiWindowTest {
 protected:
  SettingsScreen& screen() { return *SettingsScreen::instance.get(); }
  SceneObject& win() { return part(screen().panel, "Window"); }
  const PlayerSettings& settings() { return playerSettings(world()); }

  void padButton(SDL_GameControllerButton button) {
    for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.cbutton.which = kPad;
      e.cbutton.button = static_cast<Uint8>(button);
      e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      SDL_PushEvent(&e);
      frames(1);
    }
  }
  void keyHeld(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(runner_->window());
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void padHeld(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = kPad;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }

  HorseController* horse() {
    for (HorseController* h : world().findObjectsOfType<HorseController>(false)) {
      if (h->PlayerControlled) return h;
    }
    return nullptr;
  }
  bool running() {
    return world().activeSceneName() == "race" && horse() && world().time().timeScale() == GController::kRaceScale;
  }
  // How far the horse turned (radians, + to its right) over `n` frames.
  double turnOver(int n) {
    const Vec3 before = horse()->transform().forward();
    const Vec3 right = horse()->transform().right();
    frames(n);
    const Vec3 after = horse()->transform().forward();
    return std::atan2(glm::dot(after, right), glm::dot(after, before));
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
  ASSERT_EQ(script("settings Quality\nframes 1\nsettings Quality\nframes 2\n"), 0);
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

// Devices in a real race: SDL events as the keyboard, a gamepad and a finger send them go
// through the window's event pump and move the player's horse.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "app/game_session.h"
#include "app/script.h"
#include "app/front/device_input.h"
#include "app/desktop/window_runner.h"
#include "app/web/web_tilt.h"
#include "horse/horse_controller.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

constexpr SDL_JoystickID kPad = 7;  // a controller we only hear of through its events

class DeviceRace : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game_.open(testWindow(320, 180), testSession(5), error)) << error;
    ASSERT_EQ(script("until-scene menu 30\nframes 5\nmenu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 2\n"
                     "start-level\nuntil-scene race 30\n"),
              0);
    // The intro runs, then the race clock: the horse is the player's once time runs at 1.
    for (int i = 0; i < 2400 && !running(); ++i) frames(1);
    ASSERT_TRUE(running()) << "the race never started";
    frames(30);
  }

  World& world() { return game_.world(); }
  WindowRunner& runner() { return game_.runner(); }
  void frames(int n) { game_.frames(n); }
  int script(const std::string& text) { return game_.script(text); }
  HorseController* horse() { return playerHorseIn(world()); }
  bool running() { return raceRunning(world()); }

  void key(SDL_Keycode sym, bool down) { push(keyEvent(runner().window(), sym, down)); }
  void padAxis(SDL_GameControllerAxis axis, int value) { push(padAxisEvent(kPad, axis, value)); }
  void padButton(SDL_GameControllerButton button, bool down) { push(padButtonEvent(kPad, button, down)); }
  // A finger on the centre of the on-screen control at `path`.
  void finger(const std::string& path, SDL_FingerID id, bool down) {
    SceneObject* o = world().find("Canvas");
    SceneObject* control = o ? o->findPath(path) : nullptr;
    ASSERT_TRUE(control) << path;
    const Rect r = control->get<RectLayout>()->screenRect();
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(runner().window(), &w, &h);
    const Vec2 size{static_cast<float>(w), static_cast<float>(h)};
    push(fingerEvent(down ? SDL_FINGERDOWN : SDL_FINGERUP, id, canvasToWindow(r.center(), size), size));
  }

  // How far the horse turned (radians, + to its right) over `n` frames.
  double turnOver(int n) {
    return turnWhile(*horse(), [&] { frames(n); });
  }
  // Metres the horse covered over `n` frames.
  double runOver(int n) {
    const Vec3 before = horse()->transform().position();
    frames(n);
    const Vec3 d = horse()->transform().position() - before;
    return std::hypot(d.x, d.z);
  }
  // The horse leaves the gallop for the jump within a few frames.
  bool jumpsWithin(int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      if (horse()->isJumping(1.0F, true)) return true;
    }
    return false;
  }

  WindowSession game_;
};

// Each way of steering turns the horse its way; letting go straightens it again.
TEST_F(DeviceRace, EveryDeviceSteersTheHorse) {
  struct Way {
    const char* name;
    std::function<void(bool)> left;
    std::function<void(bool)> right;
  };
  const Way ways[] = {
      {"arrow keys", [&](bool d) { key(SDLK_LEFT, d); }, [&](bool d) { key(SDLK_RIGHT, d); }},
      {"A and D", [&](bool d) { key(SDLK_a, d); }, [&](bool d) { key(SDLK_d, d); }},
      {"left stick", [&](bool d) { padAxis(SDL_CONTROLLER_AXIS_LEFTX, d ? -32768 : 0); },
       [&](bool d) { padAxis(SDL_CONTROLLER_AXIS_LEFTX, d ? 32767 : 0); }},
      {"d-pad", [&](bool d) { padButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, d); },
       [&](bool d) { padButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, d); }},
      {"fingers on the steering buttons", [&](bool d) { finger("HUD/SteeringButtons/Left", 11, d); },
       [&](bool d) { finger("HUD/SteeringButtons/Right", 12, d); }},
  };
  const double straight = turnOver(20);
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    w.right(true);
    const double right = turnOver(20);
    w.right(false);
    frames(1);
    EXPECT_EQ(horse()->horizontal, 0.0F) << "the horse still steers after letting go";
    w.left(true);
    const double left = turnOver(20);
    w.left(false);
    frames(1);
    EXPECT_GT(right - straight, 0.05) << "right did not turn the horse right";
    EXPECT_LT(left - straight, -0.05) << "left did not turn the horse left";
  }
}

// Space and the gamepad's A jump; Left Shift, RB and the right trigger sprint.
TEST_F(DeviceRace, JumpAndSprintFromKeysAndGamepad) {
  const double gallop = runOver(30);
  struct Control {
    const char* name;
    std::function<void(bool)> hold;
  };
  const Control sprints[] = {
      {"Left Shift", [&](bool d) { key(SDLK_LSHIFT, d); }},
      {"RB", [&](bool d) { padButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, d); }},
      {"right trigger", [&](bool d) { padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, d ? 32767 : 0); }},
  };
  for (const Control& c : sprints) {
    SCOPED_TRACE(c.name);
    c.hold(true);
    frames(10);  // the gait changes over a few frames
    EXPECT_TRUE(horse()->Shift);
    EXPECT_GT(runOver(30), gallop * 1.1) << "sprinting is no quicker";
    c.hold(false);
    frames(30);
    EXPECT_FALSE(horse()->Shift);
  }

  const Control jumps[] = {
      {"Space", [&](bool d) { key(SDLK_SPACE, d); }},
      {"A", [&](bool d) { padButton(SDL_CONTROLLER_BUTTON_A, d); }},
  };
  const AudioSource* jumpSound = world().find("Sounds")->findPath("JumpSound")->get<AudioSource>();
  for (const Control& c : jumps) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(horse()->isJumping(1.0F, true));
    const int heard = jumpSound->playCount();
    c.hold(true);
    EXPECT_TRUE(jumpsWithin(10)) << "no jump";
    frames(1);
    EXPECT_EQ(jumpSound->playCount(), heard + 1) << "the take-off is not heard once";
    c.hold(false);
    // Land before the next one.
    for (int i = 0; i < 300 && horse()->isJumping(1.0F, false); ++i) frames(1);
    frames(60);
  }
  // A in a running race is the horse's jump, not a press of some focused button.
  EXPECT_FALSE(world().find("Canvas")->findPath("PausePanel")->live());
}

// A stick left at rest, or the other control let go, does not cancel a held key; with tilt
// steering on, the keys stand in for tilting the laptop.
TEST_F(DeviceRace, ControlsShareTheSteeringAndStandInForTilt) {
  const Input& in = world().input();
  key(SDLK_RIGHT, true);
  frames(1);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 2000);  // inside the dead zone
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  frames(1);
  EXPECT_EQ(in.axis("Horizontal1"), 1.0F) << "a stick at rest cancelled the key";
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  frames(1);
  EXPECT_EQ(in.axis("Horizontal1"), -1.0F) << "the stick pushed harder did not take over";
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  frames(1);
  EXPECT_EQ(in.axis("Horizontal1"), 1.0F) << "the key did not take the axis back";
  key(SDLK_RIGHT, false);
  frames(1);
  EXPECT_EQ(in.axis("Horizontal1"), 0.0F);

  // Tilt steering: the horse reads the tilt axis, which the keys and the stick feed here.
  GController::gc->TiltON();
  horse()->istilt = true;
  const double straight = turnOver(20);
  key(SDLK_LEFT, true);
  frames(1);
  EXPECT_EQ(horse()->horizontal, -1.0F);
  EXPECT_LT(turnOver(20) - straight, -0.05) << "emulated tilt did not turn the horse";
  key(SDLK_LEFT, false);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  frames(1);
  EXPECT_EQ(horse()->horizontal, 1.0F);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  frames(1);
  EXPECT_EQ(horse()->horizontal, 0.0F);
}

// Focus lost with keys and buttons down: nothing stays held for when the game comes back
// (the window may never hear those keys go up).
TEST_F(DeviceRace, LosingFocusLetsGoOfEverything) {
  key(SDLK_LSHIFT, true);
  key(SDLK_LEFT, true);
  padButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
  padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  frames(2);
  Input& in = world().input();
  ASSERT_TRUE(in.held("LeftShift"));
  ASSERT_EQ(in.axis("Horizontal1"), -1.0F);
  push(windowEvent(runner().window(), SDL_WINDOWEVENT_FOCUS_LOST));
  frames(1);
  ASSERT_TRUE(world().appPaused());
  in.latch();  // what the first frame back reads
  EXPECT_FALSE(in.held("LeftShift"));
  EXPECT_EQ(in.axis("Horizontal1"), 0.0F);
  EXPECT_EQ(in.axis("Horizontal"), 0.0F);
  // Keys seen going up afterwards are harmless; the keyboard works again at once.
  key(SDLK_LSHIFT, false);
  key(SDLK_LEFT, false);
  key(SDLK_RIGHT, true);
  frames(1);
  in.latch();
  EXPECT_FALSE(in.held("LeftShift"));
  EXPECT_EQ(in.axis("Horizontal1"), 1.0F);
}

// Outside a race: keys and buttons that work the interface send their actions; the death key
// is bound only for developers; a held key's repeats move the focus but press nothing twice.
TEST(DeviceKeys, ActionsOutsideARaceAndTheDeveloperKey) {
  World world;
  struct Case {
    const char* name;
    SDL_EventType type;
    int code;
    Uint8 repeat;
    std::vector<UiAction> actions;
  };
  const Case cases[] = {
      {"Enter", SDL_KEYDOWN, SDLK_RETURN, 0, {UiAction::Confirm}},
      {"Enter repeating", SDL_KEYDOWN, SDLK_RETURN, 1, {}},
      {"Esc", SDL_KEYDOWN, SDLK_ESCAPE, 0, {UiAction::Back}},
      {"Down repeating", SDL_KEYDOWN, SDLK_DOWN, 1, {UiAction::Down}},
      {"Tab", SDL_KEYDOWN, SDLK_TAB, 0, {UiAction::Next}},
      {"F1, bound to nothing", SDL_KEYDOWN, SDLK_F1, 0, {}},
      {"A on the gamepad", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A, 0, {UiAction::Confirm}},
      {"B on the gamepad", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B, 0, {UiAction::Back}},
      {"Start on the gamepad", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START, 0, {UiAction::Pause}},
      {"d-pad up", SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP, 0, {UiAction::Up}},
  };
  DeviceInput devices(false);
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    if (c.type == SDL_KEYDOWN) {
      e.key.keysym.sym = c.code;
      e.key.repeat = c.repeat;
    } else {
      e.cbutton.which = kPad;
      e.cbutton.button = static_cast<Uint8>(c.code);
    }
    std::vector<UiAction> sent;
    devices.handleEvent(world, e, [&](UiAction a) { sent.push_back(a); });
    EXPECT_EQ(sent, c.actions) << c.name;
  }
  // A outside a race confirms only: the horse is not made to jump behind a menu.
  world.input().latch();
  EXPECT_FALSE(world.input().held("Jump"));

  for (const bool dev : {false, true}) {
    World w;
    DeviceInput d(dev);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_k;
    d.handleEvent(w, e, {});
    w.input().latch();
    EXPECT_EQ(w.input().down("K"), dev) << (dev ? "with" : "without") << " the developer keys";
  }
}

// The left stick moves the focus as the d-pad does: once when pushed past its dead zone along
// its stronger axis, again only after it comes back near the centre (a wobble at the edge
// sends nothing more), and steadily while it is held over.
TEST(DeviceKeys, TheLeftStickMovesTheFocusWithADeadZoneAndRepeats) {
  struct Move {
    SDL_GameControllerAxis axis;
    int value;
  };
  struct Case {
    const char* name;
    std::vector<Move> moves;
    std::vector<UiAction> actions;
  };
  const auto X = SDL_CONTROLLER_AXIS_LEFTX;
  const auto Y = SDL_CONTROLLER_AXIS_LEFTY;
  const Case cases[] = {
      {"a nudge inside the dead zone", {{X, 9000}, {Y, -12000}}, {}},
      {"right", {{X, 30000}}, {UiAction::Right}},
      {"left", {{X, -30000}}, {UiAction::Left}},
      {"up (SDL's y grows down)", {{Y, -30000}}, {UiAction::Up}},
      {"down", {{Y, 30000}}, {UiAction::Down}},
      {"a wobble at the edge moves once", {{X, 20000}, {X, 14000}, {X, 21000}, {X, 12000}, {X, 25000}},
       {UiAction::Right}},
      {"back to the centre, then over again", {{X, 20000}, {X, 3000}, {X, 20000}}, {UiAction::Right, UiAction::Right}},
      {"the stronger axis wins a diagonal", {{X, 12000}, {Y, 26000}}, {UiAction::Down}},
      {"swung round from right to down", {{X, 18000}, {Y, 26000}}, {UiAction::Right, UiAction::Down}},
      {"swung straight across", {{X, 30000}, {X, -30000}}, {UiAction::Right, UiAction::Left}},
      {"the trigger moves nothing", {{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32000}}, {}},
  };
  for (const Case& c : cases) {
    World world;
    DeviceInput devices(false);
    std::vector<UiAction> sent;
    for (const Move& m : c.moves) {
      devices.handleEvent(world, padAxisEvent(kPad, m.axis, m.value), [&](UiAction a) { sent.push_back(a); });
    }
    EXPECT_EQ(sent, c.actions) << c.name;
  }

  // Held over: nothing more for a while, then a move every 0.15 s; let go, no more.
  World world;
  DeviceInput devices(false);
  std::vector<UiAction> sent;
  const auto record = [&](UiAction a) { sent.push_back(a); };
  const auto stick = [&](int x) { devices.handleEvent(world, padAxisEvent(kPad, SDL_CONTROLLER_AXIS_LEFTX, x), record); };
  const auto seconds = [&](double s) {
    for (int i = 0; i < static_cast<int>(std::lround(s * 60.0)); ++i) devices.beforeFrame(world, 1.0 / 60.0, record);
  };
  stick(-32000);
  seconds(0.4);
  EXPECT_EQ(sent.size(), 1U) << "no repeat before the pause";
  seconds(0.85);  // 0.45 s to the first repeat, then one each 0.15 s: held 1.25 s, 1 + 6 moves
  EXPECT_EQ(sent, std::vector<UiAction>(7, UiAction::Left));
  // A stalled frame moves once, not a burst of the moves it missed.
  devices.beforeFrame(world, 2.0, record);
  EXPECT_EQ(sent.size(), 8U);
  stick(0);
  seconds(1.0);
  EXPECT_EQ(sent.size(), 8U) << "let go";
}

// The browser's tilt: lowering the right-hand edge of the screen steers right, whichever way
// the phone is turned and however far it leans back; the desktop's scaling applies.
TEST(DeviceTilt, TheRightEdgeDownSteersRightInEveryTurnOfTheScreen) {
  struct Case {
    const char* name;
    double beta, gamma, angle;
    float share;  // the share of gravity towards the screen's right edge
  };
  const double s30 = 0.5;
  const Case cases[] = {
      {"lying flat", 0, 0, 90, 0.0F},
      {"standing upright in portrait", 90, 0, 0, 0.0F},
      {"portrait, lying back, right edge down", 0, 30, 0, static_cast<float>(s30)},
      {"portrait, left edge down", 0, -30, 0, -static_cast<float>(s30)},
      {"landscape turned left (90), right edge down", 30, 0, 90, static_cast<float>(s30)},
      {"landscape turned left (90), leaning back, left edge down", -30, 40, 90, -static_cast<float>(s30)},
      {"landscape turned right (270), right edge down", -30, 0, 270, static_cast<float>(s30)},
      {"landscape turned right, as -90", -30, 0, -90, static_cast<float>(s30)},
      {"portrait upside down (180), right edge down", 0, -30, 180, static_cast<float>(s30)},
      {"landscape, the edge all the way down", 90, 0, 90, 1.0F},
  };
  for (const Case& c : cases) {
    const std::optional<float> share = tiltShare(c.beta, c.gamma, c.angle);
    ASSERT_TRUE(share) << c.name;
    EXPECT_NEAR(*share, c.share, 1e-4) << c.name;
  }
  EXPECT_FALSE(tiltShare(std::nan(""), 0, 90)) << "a browser without the sensor";
  EXPECT_FALSE(tiltShare(0, 0, INFINITY));

  // Half of gravity sideways (30 degrees) steers fully at the normal sensitivity; letting go
  // of everything lets go of the tilt too.
  World world;
  DeviceInput devices(false);
  Input& in = world.input();
  devices.feedTilt(world, 0.25F);
  in.latch();
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.5F);
  EXPECT_FLOAT_EQ(in.axis("Horizontal1"), 0.0F) << "tilt steers only with tilt steering chosen";
  devices.feedTilt(world, -0.9F);
  in.latch();
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1.0F);
  devices.feedTilt(world, NAN);
  in.latch();
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0F);
  devices.feedTilt(world, 0.4F);
  devices.releaseAll(world);
  in.latch();
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0F);
}

}  // namespace
}  // namespace gallop::test

// Level 1's tutorial as a new player meets it: every prompt can be closed, and the jump
// prompt leaves the player able to clear the hurdle it is about.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/control_help.h"
#include "platform/ui.h"
#include "race/race_controller.h"
#include "support/test_session.h"

namespace gallop::test {
namespace {

bool live(const SceneObject* o) { return o && o->live(); }

// Runs frames until `done` or `frames` have passed; true when `done`.
bool until(ScriptedSession& s, const std::function<bool()>& done, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    s.frame();
  }
  return done();
}

struct JumpClose {
  const char* name;
  // How the player answers the jump prompt.
  std::function<void(World&, GController&)> answer;
};

class TutorialJump : public ::testing::TestWithParam<JumpClose> {};

TEST_P(TutorialJump, ClosingTheJumpPromptClearsTheHurdleAndTheLevel) {
  ScriptedSession s;
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.script("until-scene menu\nmenu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel 1\nframes 2\n"
                     "start-level\nuntil-scene race\n"),
            0);
  GController* gc = GController::gc.get();
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(until(s, [&] { return live(gc->tut1); }, 60 * 20)) << "the sprint prompt shows";
  gc->tutOneClose();

  ASSERT_TRUE(until(s, [&] { return live(gc->tut2); }, 60 * 30)) << "the jump prompt shows";
  EXPECT_TRUE(live(gc->jumpbtn));
  // Frozen: the player may take all the time they need.
  s.frame();
  EXPECT_TRUE(live(gc->tut2));
  GetParam().answer(s.world(), *gc);
  ASSERT_TRUE(until(s, [&] { return !live(gc->tut2); }, 3)) << "the answer closes the prompt";
  EXPECT_DOUBLE_EQ(s.world().time().timeScale(), GController::kRaceScale);
  ASSERT_TRUE(until(s, [&] { return gc->hurdlesTouched > 0; }, 60 * 3)) << "the tutorial hurdle is cleared";

  // The steering prompt closes when the settings open; they close again and the race runs on.
  ASSERT_TRUE(until(s, [&] { return live(gc->tut3); }, 60 * 60)) << "the steering prompt shows";
  gc->settingsOn();
  EXPECT_FALSE(live(gc->tut3));
  gc->settingsOff();
  // The rest of the way steered round the rock by the autopilot.
  ASSERT_EQ(s.script("autopilot nojump\nuntil-end 120\n"), 0);
  EXPECT_TRUE(live(gc->completePanel)) << "level 1 completed on the cleared tutorial hurdle";
  EXPECT_FALSE(live(gc->failPanel));
}

INSTANTIATE_TEST_SUITE_P(Answers, TutorialJump,
                         ::testing::Values(JumpClose{"ThePromptsButton",
                                                     [](World&, GController& gc) {
                                                       SceneObject* b = gc.tut2->findPath("Close");
                                                       ASSERT_NE(b, nullptr);
                                                       b->get<Button>()->click();
                                                     }},
                                           JumpClose{"TheJumpControl",
                                                     [](World& w, GController&) { w.input().tap("Jump"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the prompts and the hint call the controls, per device: the player's own bindings on
// a keyboard and a gamepad, the on-screen buttons by touch, and the on-screen wording where
// the front end names no key.
TEST(ControlNames, PromptsNameTheControlsOfTheDeviceInUse) {
  Input in;
  in.setControlName("Jump", InputDevice::Keyboard, "Space");
  in.setControlName("Jump", InputDevice::Gamepad, "A");
  in.setControlName("Sprint", InputDevice::Keyboard, "Shift");
  in.setControlName("SteerLeft", InputDevice::Keyboard, "\u2190");
  in.setControlName("SteerRight", InputDevice::Keyboard, "\u2192");
  in.setControlName("Pause", InputDevice::Keyboard, "Esc");
  in.setControlName("Settings", InputDevice::Keyboard, "O");
  struct Case {
    InputDevice device;
    std::string jump;
  };
  for (const Case& c : {Case{InputDevice::Keyboard, "Press Space to jump"}, Case{InputDevice::Gamepad, "Press A to jump"},
                        Case{InputDevice::Touch, "Tap Jump"}, Case{InputDevice::Mouse, "Click Jump"}}) {
    EXPECT_EQ(controlPhrase(in, c.device, "Jump", "Jump", "jump"), c.jump);
    EXPECT_NE(jumpPromptText(in, c.device).find(c.jump), std::string::npos) << jumpPromptText(in, c.device);
  }
  EXPECT_EQ(controlsHintText(in, InputDevice::Keyboard),
            "\u2190 \u2192 steer \u00b7 Space jump \u00b7 Shift sprint \u00b7 Esc pause");
  EXPECT_NE(steerPromptText(in, InputDevice::Keyboard).find("Press O to open Settings"), std::string::npos)
      << steerPromptText(in, InputDevice::Keyboard);
  EXPECT_NE(steerPromptText(in, InputDevice::Touch).find("Tap the Settings button"), std::string::npos);
  // A gamepad without a sprint name falls back to the on-screen button's.
  EXPECT_EQ(controlPhrase(in, InputDevice::Gamepad, "Sprint", "Sprint", "sprint", true), "Hold Sprint");
}

// The main menu's tip cards: the phone's wording by touch, the on-screen buttons by mouse (no
// tilt on a desktop), the player's bindings on a keyboard or gamepad, and the buttons'
// wording where a device has no name for a control.
TEST(ControlNames, TheMenuTipsNameTheControlsOfTheDeviceInUse) {
  Input in;
  in.setControlName("Jump", InputDevice::Keyboard, "Space");
  in.setControlName("Sprint", InputDevice::Keyboard, "Shift");
  in.setControlName("SteerLeft", InputDevice::Keyboard, "\u2190");
  in.setControlName("SteerRight", InputDevice::Keyboard, "\u2192");
  in.setControlName("Jump", InputDevice::Gamepad, "A");
  in.setControlName("SteerLeft", InputDevice::Gamepad, "left stick");
  in.setControlName("SteerRight", InputDevice::Gamepad, "left stick");
  struct Case {
    InputDevice device;
    const char* steer;
    const char* sprint;
    const char* jump;
  };
  const Case cases[] = {
      {InputDevice::Touch, "Tilt the phone or hold the arrow buttons to keep to the track.",
       "Hold Sprint to gallop faster while your stamina lasts. Apples refill it.",
       "Tap Jump just before a hurdle. Knocked hurdles do not count."},
      {InputDevice::Mouse, "Hold the Left and Right buttons to keep to the track.",
       "Hold Sprint to gallop faster while your stamina lasts. Apples refill it.",
       "Click Jump just before a hurdle. Knocked hurdles do not count."},
      {InputDevice::Keyboard, "Hold \u2190 or \u2192 to keep to the track.",
       "Hold Shift to gallop faster while your stamina lasts. Apples refill it.",
       "Press Space just before a hurdle. Knocked hurdles do not count."},
      {InputDevice::Gamepad, "Steer with the left stick to keep to the track.",
       "Hold Sprint to gallop faster while your stamina lasts. Apples refill it.",
       "Press A just before a hurdle. Knocked hurdles do not count."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.device));
    EXPECT_EQ(steerTipText(in, c.device), c.steer);
    EXPECT_EQ(sprintTipText(in, c.device), c.sprint);
    EXPECT_EQ(jumpTipText(in, c.device), c.jump);
  }
  // A keyboard that names one way only falls back to the buttons' wording.
  Input half;
  half.setControlName("SteerLeft", InputDevice::Keyboard, "A");
  EXPECT_EQ(steerTipText(half, InputDevice::Keyboard), "Hold the Left and Right buttons to keep to the track.");
}

}  // namespace
}  // namespace gallop::test

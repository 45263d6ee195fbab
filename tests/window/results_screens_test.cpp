// The results and the progress bar as a player sees them. The tables: the player's row with
// the race clock's time, the very time the records keep and "New best" says; only racers who
// raced; opponents at the line with their times, the ones still out with the time their pace
// gives them. The progress bar: its knob where the share of the whole course run puts it, in
// a window at a fixed step and at another frame rate. Pictures under the build's artefacts
// (ui/results_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/levels.h"
#include "content/race_parts.h"
#include "menu/menu_manager.h"
#include "platform/star_rating.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "race/race_format.h"
#include "race/records.h"
#include "track/finish_line.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

bool red(Rgb c) { return c.r > 180 && c.g < 110 && c.b < 110; }
bool green(Rgb c) { return c.g > 180 && c.r < 120 && c.b < 120; }

class ResultsScreens : public UiWindowTest {
 protected:
  GController& race() { return *GController::gc.get(); }

  // `label` reads `text` in the picture: drawn again with that text its pixels stay, with
  // `other` they change.
  void expectShows(const Picture& shown, Text& label, const std::string& text, const std::string& other) {
    const std::string was = label.text;
    const Pixels at = pixelsOf(label.object());
    label.text = text;
    EXPECT_LT(changed(shown, runner_->capture(), at), 0.002) << "the label does not read \"" << text << "\"";
    label.text = other;
    EXPECT_GT(changed(shown, runner_->capture(), at), 0.005) << "\"" << other << "\" draws like \"" << text << "\"";
    label.text = was;
  }

  // Rides to the end and waits until the panel's stars, if any, are revealed.
  bool toEnd(AutopilotMode mode) {
    if (!rideToTheEnd(mode) || !uncovered()) return false;
    if (StarRatingEffect* fx = race().myStarFxController) {
      if (!skimUntil([&] { return !fx->revealing(); }, 600)) return false;
    }
    frames(10);
    return true;
  }

  // The player's row of a table: its time, and that the picture shows it.
  std::string playerTime(const Picture& shown, const std::vector<Text*>& names, const std::vector<Text*>& times) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i]->text != "Player") continue;
      expectShows(shown, *times[i], times[i]->text, "9:59.99");
      return times[i]->text;
    }
    ADD_FAILURE() << "no player row";
    return {};
  }

  // Every row below the ones at the line reads an expected time; the rows are in the order
  // the times give.
  void expectRealOrder(const std::vector<Text*>& times) {
    bool projected = false;
    double last = -1.0;
    bool lastProjected = false;
    for (const Text* t : times) {
      const bool expected = t->text.rfind("\u2248 ", 0) == 0;
      EXPECT_TRUE(expected || !projected) << "a time at the line below an expected one: " << t->text;
      projected = projected || expected;
      const auto s = parseRaceClock(expected ? t->text.substr(4) : t->text);
      ASSERT_TRUE(s) << t->text;
      if (expected == lastProjected) {
        EXPECT_GE(*s, last - 0.05) << t->text;
      }
      last = *s;
      lastProjected = expected;
    }
  }
};

TEST_F(ResultsScreens, TablesShowTheRacersOwnTimesInTheRealOrder) {
  open(960, 540);

  // Level 1 is raced alone: the player's row only, its time the record's and "New best"'s.
  ASSERT_TRUE(toRace(1));
  ASSERT_TRUE(toEnd(AutopilotMode::On));
  GController* gc = &race();
  ASSERT_TRUE(gc->completePanel->live());
  Picture done = shot("results_complete_level1");
  ASSERT_EQ(gc->compitatorsName.size(), 1U) << "one row: the player raced alone";
  EXPECT_EQ(gc->compitatorsName[0]->text, "Player");
  EXPECT_GT(share(done, pixelsOf(gc->compitatorsTime[0]->object()), green), 0.02) << "the winner's row in green";
  std::string time = playerTime(done, gc->compitatorsName, gc->compitatorsTime);
  auto record = Records::of(world()).level(1);
  ASSERT_TRUE(record && record->bestTime);
  EXPECT_EQ(time, formatRecordTime(*record->bestTime)) << "the row and the records agree to the hundredth";
  Text& line = *part(gc->completePanel, "Window/Record").get<Text>();
  EXPECT_EQ(line.text, "New best " + time);
  expectShows(done, line, line.text, "New best 9:59.99");

  // Level 1 failed: the player's row only, with its time at the line. The jump prompt's
  // button jumps, so even a rider who never presses Jump clears the tutorial's hurdle; the
  // failure is made with a hurdle target above the course's four hurdles.
  ASSERT_TRUE(restart());
  MenuManager::barriers = 5;
  ASSERT_TRUE(toEnd(AutopilotMode::NoJump));
  gc = &race();
  ASSERT_TRUE(gc->failPanel->live()) << "a hurdle target the course cannot meet is missed";
  Picture failed = shot("results_fail_level1");
  ASSERT_EQ(gc->oppFailName.size(), 1U);
  time = playerTime(failed, gc->oppFailName, gc->failTime);
  EXPECT_GT(share(failed, pixelsOf(gc->failTime[0]->object()), red), 0.02) << "the player's row in red";
  ASSERT_EQ(trigCube::instance->Positions, std::vector<std::string>{"Player"});
  EXPECT_EQ(time, trigCube::instance->timeVal[0]) << "the race clock at the line";

  // Level 2, with its field of five: completed, and failed.
  ASSERT_EQ(skimScript("race Home\n"), 0);
  ASSERT_TRUE(toRace(2));
  ASSERT_TRUE(toEnd(AutopilotMode::On));
  gc = &race();
  ASSERT_TRUE(gc->completePanel->live());
  done = shot("results_complete_level2");
  ASSERT_EQ(gc->compitatorsName.size(), 6U);
  time = playerTime(done, gc->compitatorsName, gc->compitatorsTime);
  record = Records::of(world()).level(2);
  ASSERT_TRUE(record && record->bestTime);
  EXPECT_EQ(time, formatRecordTime(*record->bestTime));
  EXPECT_EQ(part(gc->completePanel, "Window/Record").get<Text>()->text, "New best " + time);
  expectRealOrder(gc->compitatorsTime);
  const LevelData& level2 = *session_->content().levels.level(2);
  for (const Text* name : gc->compitatorsName) {
    const bool known = name->text == "Player" || std::any_of(level2.opponents.begin(), level2.opponents.end(),
                                                              [&](const OpponentData& o) { return o.name == name->text; });
    EXPECT_TRUE(known) << "\"" << name->text << "\" is no racer of level 2";
  }

  ASSERT_TRUE(restart());
  ASSERT_TRUE(toEnd(AutopilotMode::NoJump));
  gc = &race();
  ASSERT_TRUE(gc->failPanel->live());
  failed = shot("results_fail_level2");
  ASSERT_EQ(gc->oppFailName.size(), 6U);
  time = playerTime(failed, gc->oppFailName, gc->failTime);
  const auto& order = trigCube::instance->Positions;
  const auto at = std::find(order.begin(), order.end(), "Player") - order.begin();
  ASSERT_LT(static_cast<std::size_t>(at), order.size());
  EXPECT_EQ(time, trigCube::instance->timeVal[static_cast<std::size_t>(at)]);
  EXPECT_EQ(gc->oppFailName[static_cast<std::size_t>(at)]->text, "Player") << "the player at its place at the line";
  expectRealOrder(gc->failTime);
}

// The progress bar on a lap level: the share of both laps, at two moments (the second lap
// included), its knob where that share puts it, the same at 60 and at 20 frames a second.
TEST_F(ResultsScreens, ProgressBarShowsTheShareOfTheWholeCourse) {
  constexpr int kLevel = 11;
  std::vector<float> shares[2];
  const double steps[2] = {1.0 / 60.0, 1.0 / 20.0};
  open(960, 540);
  ASSERT_TRUE(toRace(kLevel));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "fixed 1/60 s" : "20 frames a second");
    GController& gc = race();
    const LevelData& level = *session_->content().levels.level(kLevel);
    const TrackPath& path = levelGeometry(level).path;
    SceneObject& bar = part(gc.hud, "ProgressBar");
    Slider& slider = *bar.get<Slider>();
    const TimerController& clock = *gc.horseAndrider->get<TimerController>();
    const float start = path.locate(startPose(level, 0.0F).position).distance;
    const float whole = static_cast<float>(level.laps) * path.length() - start;
    FrameDriver& driver = runner_->driver();
    driver.setAutopilot(AutopilotMode::On);
    float lastAlong = start;
    float covered = 0.0F;  // along the centre line, both laps
    for (const double moment : {25.0, 70.0}) {
      while (clock.elapsed() < moment) {
        driver.frame(steps[run]);
        const float along = path.locate(gc.horseAndrider->transform().position(), lastAlong).distance;
        float step = along - lastAlong;
        if (step < -path.length() / 2) step += path.length();
        covered += step;
        lastAlong = along;
        ASSERT_FALSE(driver.raceEnded());
      }
      driver.setAutopilot(AutopilotMode::Off);
      const Picture shown = shot("results_progress_" + std::to_string(run) + "_" + std::to_string(static_cast<int>(moment)));
      const float share = covered / whole;
      EXPECT_NEAR(slider.normalizedValue(), share, 0.005) << "at " << moment << " s";
      shares[run].push_back(share);
      // The knob stands where the share puts it: drawn there again, the bar is unchanged;
      // a little further on, it is not.
      const Pixels around = pixelsOf(bar);
      const Pixels band{around.x0 - around.height(), around.y0 - around.height(), around.x1 + around.height(),
                        around.y1 + around.height()};
      const float was = slider.value();
      slider.setValue(share * slider.maxValue());
      EXPECT_LT(changed(shown, runner_->capture(), band), 0.01) << "the knob is not at " << share;
      slider.setValue((share + 0.04F) * slider.maxValue());
      EXPECT_GT(changed(shown, runner_->capture(), band), 0.01) << "a knob further on draws the same";
      slider.setValue(was);
      driver.setAutopilot(AutopilotMode::On);
    }
    driver.setAutopilot(AutopilotMode::Off);
    EXPECT_GT(shares[run][1], 0.5F) << "into the second lap, past half the course";
    EXPECT_LT(shares[run][1], 0.8F);
    if (run == 0) {
      // The same race again, at the other frame rate.
      ASSERT_TRUE(restart());
    }
  }
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(shares[0][i], shares[1][i], 0.01) << "the frame rate moves the bar at moment " << i;
  }
}

}  // namespace
}  // namespace gallop::ui_test

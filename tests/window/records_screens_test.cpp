// The records as a player sees them: the results panel's record line after a race, the
// ghost of that run on the next attempt, and the level details with the level's records.
// The pictures are kept under the build's artefacts (ui/records_*.png).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "menu/menu_manager.h"
#include "platform/star_rating.h"
#include "platform/world.h"
#include "race/ghost.h"
#include "race/race_controller.h"
#include "race/records.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

SceneObject& part(SceneObject* under, std::string_view path) {
  SceneObject* o = under ? under->findPath(path) : nullptr;
  if (!o) throw std::runtime_error("no widget at " + std::string(path));
  return *o;
}

class RecordsScreens : public UiWindowTest {};

TEST_F(RecordsScreens, TheResultsTheGhostAndTheLevelDetailsShowTheRecords) {
  open(960, 540);
  // The fixture's session is a scripted one; the game's window races ghosts.
  session_->setGhostEnabled(true);
  ASSERT_TRUE(toRace(1));
  EXPECT_EQ(world().findObjectOfType<GhostRunner>(true), nullptr) << "no ghost on a first attempt";
  ASSERT_EQ(script("autopilot on\nuntil-end 400\n"), 0);
  GController& gc = *GController::gc.get();
  ASSERT_TRUE(gc.completePanel->live());
  ASSERT_TRUE(uncovered());
  StarRatingEffect& fx = *gc.myStarFxController;
  ASSERT_TRUE(framesUntil([&] { return !fx.revealing(); }, 600));
  frames(10);
  const Picture done = shot("records_complete");
  SceneObject& line = part(gc.completePanel, "Window/Record");
  const auto record = Records::of(world()).level(1);
  ASSERT_TRUE(record && record->bestTime);
  EXPECT_EQ(line.get<Text>()->text, "New best " + formatRecordTime(*record->bestTime));
  EXPECT_GT(share(done, pixelsOf(line), gold), 0.02) << "the record line reads in gold";

  // The next attempt races the ghost of this run beside the player: without sprinting, the
  // player falls behind it, so it is seen ahead.
  const auto loads = world().loadCount();
  ASSERT_EQ(script("race Restart\n"), 0);
  ASSERT_TRUE(framesUntil([&] { return world().loadCount() != loads; }, 2000));
  ASSERT_TRUE(framesUntil([&] {
    GController* g = GController::gc.get();
    return g && g->hud && g->hud->live() && overlay().cover == AdOverlayLayout::Cover::None;
  }));
  GhostRunner* ghost = world().findObjectOfType<GhostRunner>(true);
  ASSERT_NE(ghost, nullptr);
  ASSERT_EQ(script("autopilot nosprint\nwait 6\n"), 0);
  ASSERT_TRUE(ghost->figure->live());
  const Picture racing = shot("records_ghost");
  EXPECT_GT(glm::length(ghost->figure->transform().position() - GController::gc.get()->horseAndrider->transform().position()), 2.0F)
      << "the ghost is ahead of the player";
  (void)racing;

  ASSERT_EQ(script("race Home\nuntil-scene menu 60\nmenu Start\nmenu SelectHorse\nlevel 1\nframes 5\n"), 0);
  ASSERT_TRUE(uncovered());
  MenuManager& m = *MenuManager::mManager.get();
  const Picture details = shot("records_level_details");
  SceneObject& summary = part(m.leveldetails, "Window/Record");
  EXPECT_EQ(summary.get<Text>()->text, recordSummary(record));
  EXPECT_GT(share(details, pixelsOf(summary), gold), 0.02) << "the level's records read in gold";
  // The line sits clear of the goals above it and the buttons below.
  for (const char* other : {"Laps", "LapsCaption", "Play", "Back"}) {
    const Pixels a = pixelsOf(summary);
    const Pixels b = pixelsOf(part(m.leveldetails, std::string("Window/") + other));
    EXPECT_TRUE(a.y1 <= b.y0 || b.y1 <= a.y0) << other;
  }
}

}  // namespace
}  // namespace gallop::ui_test

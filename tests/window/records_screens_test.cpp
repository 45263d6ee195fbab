// The records as a player sees them: the results panel's "New best" line with the time it
// beat, the ghost of the best run racing ahead of the player, see-through, the options
// screen's ghost switch, and the level details with the level's records. The pictures are
// kept under the build's artefacts (ui/records_*.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/settings_screen.h"
#include "menu/menu_manager.h"
#include "platform/render.h"
#include "platform/star_rating.h"
#include "platform/world.h"
#include "race/ghost.h"
#include "race/race_controller.h"
#include "race/records.h"
#include "ui_window_fixture.h"

namespace gallop::ui_test {
namespace {

// The pixels where two pictures of one size differ, as indices into the picture.
std::vector<std::size_t> differing(const Picture& a, const Picture& b, int tolerance = 24) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int d = 0;
    for (std::size_t c = 0; c < 3; ++c) d += std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
    if (d > tolerance) out.push_back(i / 4);
  }
  return out;
}

double channel(const Picture& p, std::size_t pixel, std::size_t c) { return p.rgba[pixel * 4 + c]; }

// The mean row of `pixels` in a picture `width` wide.
double meanRow(const std::vector<std::size_t>& pixels, int width) {
  double sum = 0.0;
  for (const std::size_t i : pixels) sum += static_cast<double>(i / static_cast<std::size_t>(width));
  return pixels.empty() ? 0.0 : sum / static_cast<double>(pixels.size());
}

void setVisible(SceneObject& o, bool visible) {
  for (Renderer* r : o.getAllInChildren<Renderer>(true)) r->visible = visible;
}

class RecordsScreens : public UiWindowTest {
 protected:
  GController& race() { return *GController::gc.get(); }
  MenuManager& menu() { return *MenuManager::mManager.get(); }
  GhostRunner* ghost() { return world().findObjectOfType<GhostRunner>(); }

  // Rides to the end and waits for the results panel with its stars revealed.
  bool toResults(AutopilotMode mode) {
    if (!rideToTheEnd(mode) || !race().completePanel->live() || !uncovered()) return false;
    StarRatingEffect& fx = *race().myStarFxController;
    if (!skimUntil([&] { return !fx.revealing(); }, 600)) return false;
    frames(10);
    return true;
  }
  // The label shows `text`: drawn again with that text, its pixels stay as they are; with
  // `other`, they change.
  void expectShows(const Picture& shown, Text& label, const std::string& text, const std::string& other) {
    const std::string was = label.text;
    const Pixels at = pixelsOf(label.object());
    label.text = text;
    EXPECT_EQ(changed(shown, runner_->capture(), at), 0.0) << "the label does not read \"" << text << "\"";
    label.text = other;
    EXPECT_GT(changed(shown, runner_->capture(), at), 0.005) << "\"" << other << "\" draws like \"" << text << "\"";
    label.text = was;
  }
};

TEST_F(RecordsScreens, ResultsGhostOptionsAndLevelDetailsShowTheRecords) {
  open(960, 540);
  // The fixture's session is a scripted one; the game's window races ghosts.
  session_->setGhostEnabled(true);

  // A first, unhurried run: the level's first record, and no ghost to race yet.
  ASSERT_TRUE(toRace(1));
  EXPECT_EQ(ghost(), nullptr) << "no ghost on a first attempt";
  ASSERT_TRUE(toResults(AutopilotMode::NoSprint));
  const auto slow = Records::of(world()).level(1);
  ASSERT_TRUE(slow && slow->bestTime && !slow->ghost.empty());

  // Sprinting, the second run beats it: the results say so, with the time it beat.
  ASSERT_TRUE(restart());
  ASSERT_NE(ghost(), nullptr) << "the second attempt races the first one's ghost";
  ASSERT_TRUE(toResults(AutopilotMode::On));
  const auto fast = Records::of(world()).level(1);
  ASSERT_TRUE(fast && fast->bestTime);
  ASSERT_LT(*fast->bestTime, *slow->bestTime);
  const Picture done = shot("records_new_best");
  Text& line = *part(race().completePanel, "Window/Record").get<Text>();
  const std::string newBest =
      "New best " + formatRecordTime(*fast->bestTime) + ", beat " + formatRecordTime(*slow->bestTime);
  EXPECT_EQ(line.text, newBest);
  expectShows(done, line, newBest, "New best " + formatRecordTime(*slow->bestTime) + ", beat " +
                                       formatRecordTime(*fast->bestTime));
  EXPECT_GT(share(done, pixelsOf(line.object()), gold), 0.02) << "the record line reads in gold";

  // Without sprinting the third run falls behind the ghost of the second: seen ahead, where
  // the best run's track puts it at this moment of the race, and see-through.
  ASSERT_TRUE(restart());
  GhostRunner* g = ghost();
  ASSERT_NE(g, nullptr);
  const auto track = GhostTrack::decode(fast->ghost);
  ASSERT_TRUE(track);
  // Until it is a few lengths ahead: near enough to be seen large.
  SceneObject& player = *race().horseAndrider;
  const auto gap = [&] { return glm::length(g->figure->transform().position() - player.transform().position()); };
  FrameDriver& driver = runner_->driver();
  driver.setAutopilot(AutopilotMode::NoSprint);
  for (int i = 0; i < 20 * 60 && !(g->figure->live() && gap() > 4.0F); ++i) driver.frame(1.0 / 60.0);
  driver.setAutopilot(AutopilotMode::Off);
  frames(1);
  const GhostRecorder& run = *world().findObjectOfType<GhostRecorder>();
  ASSERT_TRUE(g->figure->live());
  const Vec3 at = g->figure->transform().position();
  // The figure moved in the last frame step; the track's pose lies within it.
  const float offTrack = std::min(glm::length(at - track->at(run.elapsed()).position),
                             glm::length(at - track->at(run.elapsed() - 1.0F / 60.0F).position));
  EXPECT_LT(offTrack, 0.05F) << "the ghost is not where its track puts it";
  EXPECT_GT(gap(), 4.0F) << "the ghost is ahead of the player";
  EXPECT_GT(glm::dot(at - player.transform().position(), player.transform().forward()), 3.0F)
      << "the ghost is not ahead of the player";

  const Picture racing = shot("records_ghost");
  setVisible(*g->figure, false);
  const Picture behind = runner_->capture();
  // The same figure drawn solid, in the ghost's own colour.
  std::vector<std::vector<MaterialRef>> kept;
  const MaterialRef solid = makeMaterial("ghost-solid", Color{0.80F, 0.90F, 1.0F, 1.0F});
  for (Renderer* r : g->figure->getAllInChildren<Renderer>(true)) {
    kept.push_back(r->materials);
    std::fill(r->materials.begin(), r->materials.end(), solid);
  }
  setVisible(*g->figure, true);
  const Picture opaque = shot("records_ghost_solid");
  std::size_t k = 0;
  for (Renderer* r : g->figure->getAllInChildren<Renderer>(true)) r->materials = kept[k++];
  setVisible(player, false);
  const Picture noPlayer = runner_->capture();
  setVisible(player, true);

  const std::vector<std::size_t> figure = differing(opaque, behind, 60);
  ASSERT_GT(figure.size(), 200U) << "the ghost is not in the picture";
  // Where the solid figure stands out, the ghost lies part of the way from what is behind it
  // towards the figure's colour: it blends, neither hidden nor solid.
  std::vector<double> blend;
  for (const std::size_t i : figure) {
    double dot = 0.0, len = 0.0;
    for (std::size_t c = 0; c < 3; ++c) {
      const double d = channel(opaque, i, c) - channel(behind, i, c);
      dot += (channel(racing, i, c) - channel(behind, i, c)) * d;
      len += d * d;
    }
    blend.push_back(dot / len);
  }
  std::sort(blend.begin(), blend.end());
  const double median = blend[blend.size() / 2];
  std::cout << "the ghost covers " << figure.size() << " pixels, blended at " << median << " (median)\n";
  EXPECT_GT(median, 0.15) << "the ghost hardly shows";
  EXPECT_LT(median, 0.7) << "the ghost is drawn solid";
  // Ahead of the player means further up the picture, the camera riding behind the player.
  const std::vector<std::size_t> horse = differing(racing, noPlayer, 60);
  ASSERT_GT(horse.size(), 200U) << "the player's horse is not in the picture";
  EXPECT_LT(meanRow(figure, racing.width), meanRow(horse, racing.width)) << "the ghost is not drawn ahead";

  // Home; the options screen turns the ghost off.
  const auto loads = world().loadCount();
  {
    Skim skim(*this);
    ASSERT_EQ(script("race Home\n"), 0);
    ASSERT_TRUE(framesUntil([&] { return world().loadCount() != loads; }, 2000));
    ASSERT_TRUE(toMenu());
    ASSERT_TRUE(framesUntil([&] { return menu().MainmenuPanel->live(); }, 600));
  }
  click(part(menu().MainmenuPanel, "Options"));
  SettingsScreen& options = *SettingsScreen::instance.get();
  ASSERT_TRUE(options.open());
  frames(3);
  SceneObject& window = part(options.panel, "Window");
  EXPECT_EQ(options.ghostValue->text, "On");
  click(part(&window, "Ghost"));
  frames(2);
  const Picture off = shot("records_options_ghost_off");
  EXPECT_FALSE(playerSettings(world()).ghost);
  expectShows(off, *options.ghostValue, "Off", "On");
  EXPECT_GT(share(off, pixelsOf(part(&window, "GhostCaption")), cream), 0.02) << "the ghost row's caption";
  click(part(&window, "Back"));
  ASSERT_FALSE(options.open());

  // The level details: the record of the fast run.
  ASSERT_EQ(script("menu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel 1\nframes 5\n"), 0);
  ASSERT_TRUE(uncovered());
  frames(2);
  const Picture details = shot("records_level_details");
  Text& summary = *part(menu().leveldetails, "Window/Record").get<Text>();
  const auto best = Records::of(world()).level(1);
  ASSERT_TRUE(best && best->bestTime);
  EXPECT_EQ(*best->bestTime, *fast->bestTime);
  const std::string expected = "Best time " + formatRecordTime(*fast->bestTime) + "   Best place " +
                               placeName(best->bestPlace) + "   Stars " + std::to_string(best->stars) + "/3";
  expectShows(details, summary, expected, "Best time " + formatRecordTime(*slow->bestTime) + "   Best place " +
                                              placeName(best->bestPlace) + "   Stars " +
                                              std::to_string(best->stars) + "/3");
  EXPECT_GT(share(details, pixelsOf(summary.object()), gold), 0.02) << "the level's records read in gold";
  // The line sits clear of the goals above it and the buttons below.
  for (const char* other : {"Laps", "LapsCaption", "Play", "Back"}) {
    const Pixels a = pixelsOf(summary.object());
    const Pixels b = pixelsOf(part(menu().leveldetails, std::string("Window/") + other));
    EXPECT_TRUE(a.y1 <= b.y0 || b.y1 <= a.y0) << other;
  }

  // With the ghost switched off, the next race has none, though the level has a record.
  ASSERT_EQ(skimScript("start-level\nuntil-scene race 60\nframes 5\n"), 0);
  EXPECT_EQ(ghost(), nullptr) << "the options screen turned the ghost off";
}

}  // namespace
}  // namespace gallop::ui_test

// The simulated networks behave like real ones: delayed, seeded, and they take the app away.
#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

// Records the app's trips to the background and back.
class PauseRecorder final : public Component {
 public:
  // Keeps the notifications in order, so {true, false} means exactly one trip away and back.
  void onApplicationPause(bool paused) override { seen.push_back(paused); }
  std::vector<bool> seen;
};

// Sends every request before the world advances, then runs 0.2 s and returns one entry for each
// result delivered; true takes an ad and no error. The fill of 0.5 makes both outcomes common, so
// two seeds are very unlikely to give the same sequence.
std::vector<bool> fillOutcomes(std::uint64_t seed, int count) {
  Settings s = adsTestSettings();
  s.simulation.seed = seed;
  s.simulation.interstitial.fill = 0.5;
  AdsFixture f(s, true, /*createService=*/false);
  std::vector<bool> out;
  for (int k = 0; k < count; ++k) {
    f.sim.network->loadInterstitial(
        "id", {}, [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::LoadAdError> e) {
          out.push_back(ad && !e);
        });
  }
  EXPECT_TRUE(out.empty()) << "results arrive later, on the main loop";
  f.w().runFor(0.2);
  return out;
}

TEST(SimulatedNetworks, FillIsSeededAndFollowsTheProbability) {
  const auto a = fillOutcomes(11, 400);
  const auto b = fillOutcomes(11, 400);
  const auto c = fillOutcomes(12, 400);
  // Without this check two empty lists would pass as equal; it also shows that every request was
  // answered once.
  ASSERT_EQ(a.size(), 400u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  const auto filled = std::count(a.begin(), a.end(), true);
  // With 400 draws at 0.5 the mean is 200 and the standard deviation is 10, so the limits lie five
  // deviations out on either side.
  EXPECT_GT(filled, 150);
  EXPECT_LT(filled, 250);
}

TEST(SimulatedNetworks, ResultsArriveAfterTheLatency) {
  Settings s = adsTestSettings();
  s.simulation.rewarded.latency = 0.5;
  AdsFixture f(s, true, false);
  bool arrived = false;
  f.sim.network->loadRewarded("id", {}, [&](auto, auto) { arrived = true; });
  // The checks at 0.45 s and 0.55 s bracket the latency of 0.5 s, with room for the length of a
  // frame.
  f.w().runFor(0.45);
  EXPECT_FALSE(arrived);
  f.w().runFor(0.1);
  EXPECT_TRUE(arrived);
}

TEST(SimulatedNetworks, AHiddenBannerStaysHiddenWhenItsAdArrives) {
  AdsFixture f(adsTestSettings(), true, false);
  auto view = f.sim.network->createBannerView("id", ads::AdSize::Banner, ads::AdPosition::Top);
  int impressions = 0;
  view->events.onAdImpressionRecorded = [&] { ++impressions; };
  // Hiding comes before the load, so the ad arrives while the view is already hidden.
  view->hide();
  view->loadAd({{"k"}});
  f.w().runFor(0.5);
  const auto* state = f.sim.network->banners().at(0);
  EXPECT_TRUE(state->hasAd);
  EXPECT_FALSE(state->visible);
  // The ad is there but has not been seen: an impression counts the display and not the load, so
  // it comes only after show.
  EXPECT_EQ(impressions, 0);
  view->show();
  f.w().step();
  EXPECT_EQ(impressions, 1);
  view->destroy();
  EXPECT_TRUE(f.sim.network->banners().empty());
}

TEST(SimulatedNetworks, FullScreenAdsPauseTheAppWhileOnScreen) {
  // In this headless run the ad closes by itself; the reward test below passes false and has to
  // close it by hand.
  AdsFixture f(adsTestSettings(), /*headless=*/true, false);
  PauseRecorder* rec = nullptr;
  f.w().build([&] { rec = &f.w().createObject("Recorder").add<PauseRecorder>(); });
  std::shared_ptr<ads::InterstitialAd> ad;
  f.sim.network->loadInterstitial("id", {}, [&](auto loaded, auto) { ad = loaded; });
  f.w().runFor(0.2);
  ASSERT_TRUE(ad && ad->canShowAd());
  bool closed = false;
  ad->events.onAdFullScreenContentClosed = [&] { closed = true; };
  ad->show();
  f.w().step();
  EXPECT_EQ(rec->seen, std::vector<bool>{true});
  EXPECT_FALSE(ad->canShowAd()) << "an ad shows once";
  // With the single frame before it this makes about 0.92 s on screen, and the next run brings it
  // to about 1.12 s. The display time in the test settings has to lie between the two.
  f.w().runFor(0.9);
  EXPECT_FALSE(closed);
  f.w().runFor(0.2);  // the display time has passed: it closes by itself
  EXPECT_TRUE(closed);
  EXPECT_EQ(rec->seen, (std::vector<bool>{true, false}));
}

TEST(SimulatedNetworks, RewardOnlyWhenShownToTheEnd) {
  for (const bool toTheEnd : {true, false}) {
    SCOPED_TRACE(toTheEnd);
    AdsFixture f(adsTestSettings(), /*headless=*/false, false);
    std::shared_ptr<ads::RewardedAd> ad;
    f.sim.network->loadRewarded("id", {}, [&](auto loaded, auto) { ad = loaded; });
    f.w().runFor(0.2);
    ASSERT_TRUE(ad);
    int rewards = 0;
    ad->show([&](const ads::Reward& r) {
      ++rewards;
      EXPECT_EQ(r.type, "coins");
    });
    // 1.1 s outlasts the display time and 0.4 s stops short of it. In both runs the ad is still
    // showing afterwards, so only the time watched can decide the reward.
    f.w().runFor(toTheEnd ? 1.1 : 0.4);
    EXPECT_EQ(f.sim.network->showing(), ads::SimFullScreenKind::Rewarded)
        << "the window waits for the player";
    ASSERT_TRUE(f.sim.network->closeShowing());
    // The reward and the end of the showing are read one frame after the close.
    f.w().step();
    EXPECT_EQ(rewards, toTheEnd ? 1 : 0);
    EXPECT_FALSE(f.sim.network->showing().has_value());
  }
}

TEST(SimulatedNetworks, ConsentFollowsTheRegionWithoutDebugSettings) {
  const std::pair<ConsentRegion, ads::ConsentStatus> cases[] = {
      {ConsentRegion::EEA, ads::ConsentStatus::Required},
      {ConsentRegion::Other, ads::ConsentStatus::NotRequired}};
  for (const auto& [region, expected] : cases) {
    Settings s = adsTestSettings();
    s.simulation.consent.region = region;
    AdsFixture f(s, true, false);
    // The status stays Unknown until an update has finished, whatever the region.
    EXPECT_EQ(f.sim.consent->consentStatus(), ads::ConsentStatus::Unknown);
    // Empty parameters carry no debug geography, so the region from the settings decides the
    // result.
    f.sim.consent->update({}, {});
    f.w().runFor(0.2);
    EXPECT_EQ(f.sim.consent->consentStatus(), expected);
  }
}

}  // namespace
}  // namespace gallop::testing

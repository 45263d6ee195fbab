// Rewarded ads on both networks, the coin grant and the second network's callbacks.
#include <gtest/gtest.h>

#include <limits>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

// Rewarded ads are followed from the request to the coins stored under "gamecoins", on the first
// network and, when that has no ad, on the second. A grant is 500 coins whatever the ad reports:
// here it reports 10 and the balance becomes 500. Closing destroys the ad and requests the next
// one before the closed line is written, so the order of the expected lines matters. The second
// network answers through the OnOvraAds callbacks, which some tests call directly.
// ShowRewardBasedVideo sets OpenAppPause, and the return to the foreground clears it.
TEST(AdsRewarded, WatchedToTheEndGrantsExactly500ThenClosingReloads) {
  AdsFixture f;
  f.w().runFor(1.0);
  EXPECT_FALSE(f.w().store().hasKey("gamecoins"));
  const std::size_t from = f.logSize();
  f.manager->ShowRewardBasedVideo();
  EXPECT_TRUE(AdsManager::OpenAppPause);
  f.w().runFor(1.2);
  const std::vector<std::string> expected = {
      "I Showing rewarded ad.",
      "I Rewarded ad full screen content opened.",
      "I Rewarded ad recorded an impression.",
      "I Rewarded ad paid 24000 USD.",
      "I Rewarded ad granted a reward: 10 coins",
      "I Destroying rewarded ad.",
      "I Loading rewarded ad.",
      "I Rewarded ad full screen content closed.",
      "I Rewarded ad loaded with response : { \"ResponseId\": \"sim-rewarded-6\", \"Mediation Adapter Class "
      "Name\": \"SimulatedAdapter\" }",
  };
  EXPECT_EQ(f.logSince(from), expected);
  EXPECT_EQ(f.w().store().getInt("gamecoins"), 500);
  EXPECT_FALSE(AdsManager::OpenAppPause);
  EXPECT_EQ(f.sim.network->stats().rewardedLoads, 2);
  EXPECT_EQ(f.sim.network->stats().shows, 1) << "no app-open ad after the game's own ad";
  EXPECT_TRUE(f.manager->_rewardedAd);
}

TEST(AdsRewarded, ClosedBeforeTheEndGrantsNothingButStillReloads) {
  AdsFixture f(adsTestSettings(), /*headless=*/false);
  f.w().runFor(1.0);
  // Starting from 1200 makes a wrong grant visible, since it would leave 1700.
  f.w().store().setInt("gamecoins", 1200);
  f.manager->ShowRewardBasedVideo();
  f.w().runFor(0.5);
  ASSERT_TRUE(f.sim.network->closeShowing());
  // The close handlers run in the next step and not inside closeShowing, so a mark taken here
  // still catches all three lines.
  const std::size_t from = f.logSize();
  f.w().step();
  EXPECT_EQ(f.logSince(from), (std::vector<std::string>{"I Destroying rewarded ad.", "I Loading rewarded ad.",
                                                        "I Rewarded ad full screen content closed."}));
  EXPECT_EQ(f.w().store().getInt("gamecoins"), 1200);
}

TEST(AdsRewarded, NotReadyOnTheFirstNetworkGoesToTheSecond) {
  Settings s = adsTestSettings();
  s.simulation.rewarded.fill = 0.0;
  AdsFixture f(s, /*headless=*/false);
  f.w().runFor(1.0);
  f.manager->ShowRewardBasedVideo();
  f.w().step();
  // The show call falls through to the second network because a fill of 0.0 left the first one
  // without an ad.
  ASSERT_EQ(f.sim.secondNetwork->showing(), "Rewarded_Android");
  f.w().runFor(0.3);
  ASSERT_TRUE(f.sim.secondNetwork->closeShowing());  // skipped half way
  const std::size_t from = f.logSize();
  f.w().step();
  EXPECT_EQ(f.logSince(from), std::vector<std::string>{"I Ovra Ads Rewarded Ad Completed"});
  EXPECT_EQ(f.w().store().getInt("gamecoins"), 500) << "a skipped show pays all the same";
  // Completion also asks for the next ad, so the rewarded placement is the latest load request.
  EXPECT_EQ(f.sim.secondNetwork->stats().loadRequests.back(), "Rewarded_Android");
  EXPECT_FALSE(AdsManager::OpenAppPause);
  EXPECT_EQ(f.sim.network->stats().rewardedLoads, 1) << "that path does not ask the first network again";
}

TEST(AdsRewarded, SecondNetworkNotInitializedReportsTheShowFailureAndPaysNothing) {
  Settings s = adsTestSettings();
  s.simulation.rewarded.fill = 0.0;
  // This many failures keep the second network uninitialized for the whole test.
  s.simulation.secondInitFailures = 1000;
  AdsFixture f(s);
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  // Unlike ShowAds, this path asks the second network to show without checking that it is
  // initialized, so the failure comes back through the show callback. The flag is set by then, and
  // as no ad screen opened, no return clears it.
  f.manager->ShowRewardBasedVideo();
  f.w().step();
  EXPECT_EQ(f.logSince(from),
            std::vector<std::string>{"I Error showing Ovra Rewarded Unit: Rewarded_Android - "
                                     "NOT_INITIALIZED - Ads are not initialized."});
  EXPECT_FALSE(f.w().store().hasKey("gamecoins"));
  EXPECT_TRUE(AdsManager::OpenAppPause) << "stays set until the next return to the foreground";
}

TEST(AdsRewarded, DirectShowWhenNotReadyRequestsANewAd) {
  Settings s = adsTestSettings();
  s.simulation.rewarded.fill = 0.0;
  s.simulation.rewarded.loadErrorText = "No fill.";
  AdsFixture f(s);
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  f.manager->ShowShowAdloRewardBasedVideoAd();
  f.w().runFor(0.2);
  // The new load is requested before the not-ready line is written, and its failure arrives during
  // the 0.2 seconds that follow.
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{
                "I Loading rewarded ad.", "E Rewarded ad is not ready yet.",
                "E Rewarded ad failed to load an ad with error : Code: 3, Message: No fill."}));
  EXPECT_FALSE(AdsManager::OpenAppPause);
}

TEST(AdsRewarded, FailureToOpenKeepsTheAd) {
  Settings s = adsTestSettings();
  s.simulation.rewarded.showFailure = 1.0;
  s.simulation.rewarded.showErrorText = "Busy.";
  AdsFixture f(s);
  f.w().runFor(1.0);
  auto ad = f.manager->_rewardedAd;
  const std::size_t from = f.logSize();
  f.manager->ShowRewardBasedVideo();
  f.w().runFor(0.5);
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{
                "I Showing rewarded ad.",
                "E Rewarded ad failed to open full screen content with error : Code: 0, Message: Busy."}));
  // The same ad stays in place after a failed show, and no replacement is requested.
  EXPECT_EQ(f.manager->_rewardedAd, ad);
  // Checking for the key is stricter than reading the balance, because it also rules out a write
  // of 0.
  EXPECT_FALSE(f.w().store().hasKey("gamecoins"));
}

TEST(AdsRewarded, UnknownPlacementIdsAreIgnoredWithoutALog) {
  AdsFixture f;
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  const std::size_t loads = f.sim.secondNetwork->stats().loadRequests.size();
  // Ids are matched exactly, including case: "rewarded_android" differs from the real placement
  // only in its first letter and is still ignored, as is an empty id.
  for (const std::string id : {"Banner_Android", "rewarded_android", ""}) {
    f.manager->OnOvraAdsAdLoaded(id);
    f.manager->OnOvraAdsFailedToLoad(id, ads::OvraLoadError::NO_FILL, "No fill.");
    f.manager->OnOvraAdsShowFailure(id, ads::OvraShowError::NOT_READY, "Not ready.");
    f.manager->OnOvraAdsShowStart(id);
    f.manager->OnOvraAdsShowClick(id);
    f.manager->OnOvraAdsShowComplete(id, ads::OvraShowCompletionState::COMPLETED);
  }
  // Running on gives a delayed effect, such as a reload after the completion callback, time to
  // show up.
  f.w().runFor(0.5);
  EXPECT_EQ(f.logSince(from), std::vector<std::string>{});
  EXPECT_EQ(f.sim.secondNetwork->stats().loadRequests.size(), loads);
  EXPECT_FALSE(f.w().store().hasKey("gamecoins"));
}

TEST(AdsRewarded, SecondNetworkCallbackTexts) {
  AdsFixture f;
  f.w().runFor(1.0);
  const std::size_t from = f.logSize();
  f.manager->OnOvraAdsFailedToLoad("Rewarded_Android", ads::OvraLoadError::TIMEOUT, "slow");
  f.manager->OnOvraAdsFailedToLoad("Interstitial_Android", ads::OvraLoadError::NO_FILL, "none");
  f.manager->OnOvraAdsShowFailure("Rewarded_Android", ads::OvraShowError::VIDEO_PLAYER_ERROR, "codec");
  f.manager->OnOvraAdsShowFailure("Interstitial_Android", ads::OvraShowError::NO_CONNECTION, "offline");
  EXPECT_EQ(f.logSince(from),
            (std::vector<std::string>{
                "I Error loading Ovra Rewarded Unit: Rewarded_Android - TIMEOUT - slow",
                "I Error loading Ovra Simple Unit: Interstitial_Android - NO_FILL - none",
                "I Error showing Ovra Rewarded Unit: Rewarded_Android - VIDEO_PLAYER_ERROR - codec",
                "I Error showing Ovra Simple Unit: Interstitial_Android - NO_CONNECTION - offline",
            }));
}

TEST(AdsRewarded, CoinGrantStopsAtTheLargestBalance) {
  // The third row is the edge: max - 500 reaches the largest int exactly, while max - 499 would
  // pass it by one and has to stop there instead of overflowing. A negative balance is added to as
  // usual, so -200 becomes 300.
  const std::pair<int, int> cases[] = {
      {0, 500},
      {std::numeric_limits<int>::max() - 500, std::numeric_limits<int>::max()},
      {std::numeric_limits<int>::max() - 499, std::numeric_limits<int>::max()},
      {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
      {-200, 300},
  };
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    AdsFixture f;
    f.w().store().setInt("gamecoins", before);
    // No time passes before the check, so the grant has to be written to the store inside the
    // callback itself.
    f.manager->OnOvraAdsShowComplete("Rewarded_Android", ads::OvraShowCompletionState::COMPLETED);
    EXPECT_EQ(f.w().store().getInt("gamecoins"), after);
  }
}

TEST(AdsRewarded, ShowOvraAdsOnlyWhenInitialized) {
  Settings s = adsTestSettings();
  s.simulation.secondInitFailures = 1000;
  AdsFixture f(s);
  f.w().step();
  f.manager->ShowOvraADS();
  // The flag is static and so shared by both fixtures. It has to be checked here, before the
  // second half sets it.
  EXPECT_FALSE(AdsManager::OpenAppPause);
  EXPECT_TRUE(f.sim.secondNetwork->stats().showRequests.empty());

  AdsFixture g;
  g.w().runFor(1.0);
  const std::size_t from = g.logSize();
  g.manager->ShowOvraADS();
  EXPECT_TRUE(AdsManager::OpenAppPause);
  EXPECT_EQ(g.sim.secondNetwork->stats().showRequests, std::vector<std::string>{"Interstitial_Android"});
  // The log is read before another step runs, so it shows that the request alone writes nothing.
  EXPECT_EQ(g.logSince(from), std::vector<std::string>{});
}

}  // namespace
}  // namespace gallop::testing
